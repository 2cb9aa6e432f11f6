/*
 * Builds a frameless, translucent modal dialog that covers its parent's window, or the primary
 * screen's available area, with a dark veil. A white rounded panel in the middle holds a close
 * button above the body. The panel's size and position are always worked out by place(), which
 * runs on setPanelSize, on show and on each resize. Both the close button and a press outside the
 * panel reject the dialog.
 */
#include "touchdialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{
constexpr int kMargin = 24;
}

TouchDialog::TouchDialog(QWidget *parent)
    : QDialog(parent), m_panel(new QWidget(this)), m_body(new QWidget(m_panel)),
      m_close(new QPushButton(QStringLiteral("✕"), m_panel))
{
    setModal(true);
    setWindowFlag(Qt::FramelessWindowHint);
    // The translucent background lets the semi-transparent fill in paintEvent show the window
    // underneath.
    setAttribute(Qt::WA_TranslucentBackground);
    m_panel->setObjectName(QStringLiteral("touchPanel"));
    // A plain QWidget paints its style-sheet background only with this attribute set.
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(
        QStringLiteral("#touchPanel { background: white; border: 1px solid #9e9e9e; border-radius: 8px; }"));
    m_close->setObjectName(QStringLiteral("touchClose"));
    m_close->setFixedSize(48, 48);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAutoDefault(false);
    m_close->setStyleSheet(
        QStringLiteral("QPushButton { background: #c62828; color: white; font-size: 20pt; font-weight: bold; "
                       "border-radius: 24px; }"));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(8, 8, 8, 8);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(m_close);
    column->addLayout(top);
    column->addWidget(m_body, 1);
}

void TouchDialog::setPanelSize(QSize size)
{
    m_want = size;
    place();
}

void TouchDialog::showEvent(QShowEvent *event)
{
    // The veil covers the window the dialog was opened from, or the screen without one.
    if (QWidget *owner = parentWidget())
        setGeometry(owner->window()->geometry());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    // The geometry is set before the base showEvent, and place() runs after it, so the panel is
    // centred in the final size.
    QDialog::showEvent(event);
    place();
}

void TouchDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    place();
}

void TouchDialog::place()
{
    // Example: a 1024×768 dialog leaves 976×720, and the wanted 900×640 fits as it is; an 800×600
    // dialog gives 752×552. The 200×150 floor wins even when it exceeds the room, and then the
    // offsets reach 0 or below.
    const QSize room = size() - QSize(2 * kMargin, 2 * kMargin);
    const QSize panel = m_want.boundedTo(room).expandedTo(QSize(200, 150));
    m_panel->setGeometry(
        QRect(QPoint((width() - panel.width()) / 2, (height() - panel.height()) / 2), panel));
}

void TouchDialog::mousePressEvent(QMouseEvent *event)
{
    // The press position and the panel's geometry are both in the dialog's coordinates. Presses on
    // the panel go on to the default handling.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        event->accept();
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void TouchDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The veil is black at alpha 110 of 255; the panel paints its own white background over it.
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

} // namespace zelu::ui
