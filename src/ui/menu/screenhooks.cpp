/*
 * Keeps the one shared table of screen hooks and builds the page for a hook. When the hook is
 * unset or returns null, it builds a placeholder with a titled bar, a back button that pops the
 * navigator, and a message naming the screen.
 */
#include "screenhooks.h"

#include "ui/signin/navigator.h"
#include "ui/signin/pagebits.h"

#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelu::ui
{

ScreenHooks &screenHooks()
{
    // A function-local static: it is created on the first call and shared by every caller
    // afterwards.
    static ScreenHooks hooks;
    return hooks;
}

QWidget *makeScreen(const std::function<QWidget *()> &make, const QString &what)
{
    if (make)
        if (QWidget *page = make())
            return page;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("notAvailable"));
    auto *title = new TitleBar(page);
    title->setTitle(what);
    auto *back = iconButton(page->style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("back"), page);
    title->setLeading(back);
    QObject::connect(back, &QToolButton::clicked, page, [] {
        if (Navigator *n = navigator())
            n->pop();
    });
    auto *text = new QLabel(what + QStringLiteral(" is not available yet."), page);
    text->setObjectName(QStringLiteral("message"));
    text->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(text, 1);
    return page;
}

} // namespace zelu::ui
