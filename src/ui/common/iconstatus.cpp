/*
 * Paints a fixed 30×24 status icon: the named PNG from the images folder is stretched over the
 * widget, with a 10-pixel dot at the lower right whose colour follows m_on. setOn repaints only
 * when the state actually changes.
 */
#include "iconstatus.h"

#include "common/paths.h"

#include <QPainter>

namespace zelu::ui
{

IconStatus::IconStatus(const QString &name, bool on, QWidget *parent)
    : QWidget(parent), m_picture(paths::assetPath(QStringLiteral("assets/images/") + name + QStringLiteral(".png"))), m_on(on)
{
    setObjectName(name);
    setFixedSize(30, 24);
}

void IconStatus::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    update();
}

void IconStatus::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_picture.isNull())
        p.drawPixmap(rect(), m_picture);
    // The dot sits 5 pixels in from the right edge and flush with the bottom; on 30×24 it spans x
    // 15–25 and y 14–24.
    const QRectF dot(width() - 5 - 10, height() - 10, 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // A faint shadow, offset by half a pixel, is drawn under the white-rimmed coloured dot.
    p.drawEllipse(dot.translated(0.5, 0.5));
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(m_on ? QColor(0x2e, 0x7d, 0x32) : QColor(0xd3, 0x2f, 0x2f));
    p.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace zelu::ui
