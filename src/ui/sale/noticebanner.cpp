#include "noticebanner.h"

#include "common/cashiernotices.h"
#include "common/translation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace zelu::ui
{

NoticeBanner::NoticeBanner(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("noticeBanner"));
    setStyleSheet(
        QStringLiteral("QFrame#noticeBanner { background: #ffcdd2; border-bottom: 2px solid #c62828; }"
                       "QLabel { color: #b71c1c; font-size: 14pt; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    // A few lines high however many notices there are: the sale screen stays usable below it.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(110);
    // Never taller than the screen can give: at the smallest till screen a long notice scrolls
    // rather than push the sale screen past its bottom edge.
    scroll->setMinimumHeight(40);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    m_text = new QLabel(scroll);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(m_text);
    row->addWidget(scroll, 1);
    m_close = new QPushButton(language(QStringLiteral("close")), this);
    m_close->setObjectName(QStringLiteral("noticeBannerClose"));
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(&cashierNotices(), &CashierNotices::posted, this, [this] {
        // Only a banner the cashier can see takes them; a hidden one leaves them waiting.
        if (parentWidget() && parentWidget()->isVisible())
            takeNotices();
    });
    if (parent)
        parent->installEventFilter(this);
    hide(); // until there is something to tell
}

bool NoticeBanner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Show)
        QTimer::singleShot(0, this, [this] { takeNotices(); });
    return QFrame::eventFilter(watched, event);
}

void NoticeBanner::takeNotices()
{
    const QStringList fresh = cashierNotices().takeAll();
    if (fresh.isEmpty())
        return;
    m_shown.append(fresh);
    while (m_shown.size() > CashierNotices::kMaxWaiting)
        m_shown.removeFirst();
    QStringList newestFirst(m_shown.crbegin(), m_shown.crend());
    m_text->setText(newestFirst.join(QLatin1Char('\n')));
    show();
}

void NoticeBanner::dismiss()
{
    m_shown.clear();
    m_text->clear();
    hide();
}

} // namespace zelu::ui
