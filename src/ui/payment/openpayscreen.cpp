#include "openpayscreen.h"

#include "payscreenpage.h"

#include "ui/common/fullscreen.h"

#include "order/holdresults.h"
#include "order/poscompileprocess.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// The frame of the page: the platform's back action (Escape) leaves like "back", and like it
// does nothing while the bill is being written.
class PayScreenFrame : public QDialog
{
public:
    using QDialog::QDialog;
    PayScreenPage *page = nullptr;

    void reject() override
    {
        if (page && page->backButton()->isEnabled())
            Q_EMIT page->finished(false);
    }
};

void markPaying(const QString &holdCode, bool paying)
{
    if (const int index = findPosHoldProcessResultIndex(holdCode); index >= 0)
        posHoldProcessResult()[std::size_t(index)].payScreenActive = paying ? 1 : 0;
    if (const auto &push = orderHooks().sendProcessToCustomerDisplay)
        push();
}

} // namespace

PayScreenPage *openPayScreen(QWidget *parent, const QString &holdCode, PosScreenModeEnum screenMode,
                             int initialTab, std::function<void(bool paid)> done)
{
    markPaying(holdCode, true);
    auto *frame = new PayScreenFrame(parent);
    frame->setObjectName(QStringLiteral("payScreenFrame"));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // The payment screen lies over the whole window it was opened from, as a page of it: no
    // frame of its own, and never larger than that window's screen, whatever its tabs hold.
    coverOwnerWindow(frame, parent);
    auto *page = new PayScreenPage(holdCode, docModeOf(screenMode), screenMode, initialTab, frame);
    layout->addWidget(page);
    frame->page = page;
    QObject::connect(page, &PayScreenPage::finished, frame,
                     [frame, holdCode, done = std::move(done)](bool paid) {
                         markPaying(holdCode, false);
                         frame->accept();
                         if (done)
                             done(paid);
                     });
    frame->open();
    return page;
}

} // namespace zelu::ui
