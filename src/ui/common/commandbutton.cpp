/*
 * Tile button with a label and an optional picture that paints itself and runs its options
 * callback when clicked.
 */
#include "commandbutton.h"

#include "imagecache.h"

#include "common/paths.h"

#include <QPainter>

namespace zelu::ui
{

CommandButton::CommandButton(Options options, QWidget *parent) : QAbstractButton(parent), m_options(std::move(options))
{
    setText(m_options.label);
    setFixedSize(m_options.size);
    // An asset path takes precedence; the network address is used only when no asset is given.
    if (!m_options.assetPath.isEmpty())
        m_picture = QPixmap(paths::assetPath(m_options.assetPath));
    else if (!m_options.networkAddress.isEmpty())
        m_picture = ImageCache::instance().request(m_options.networkAddress, this, [this](const QPixmap &p) {
            m_picture = p;
            update();
        });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_options.onPressed)
            m_options.onPressed();
    });
}

QString CommandButton::pictureSource() const
{
    if (!m_options.assetPath.isEmpty())
        return QStringLiteral("asset");
    return m_options.networkAddress.isEmpty() ? QString() : QStringLiteral("network");
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::gray, 1));
    // A pressed tile is drawn slightly darker.
    p.setBrush(isDown() ? m_options.background.darker(110) : m_options.background);
    p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 4, 4);
    const QRect inner = rect().adjusted(4, 4, -4, -4);
    QFont font = this->font();
    font.setBold(true);
    font.setPointSize(20);
    QFontMetrics metrics(font);
    // Starts at 20 pt and shrinks one point at a time until the label fits, stopping at 8 pt.
    while (font.pointSize() > 8 && metrics.horizontalAdvance(m_options.label) > inner.width()) {
        font.setPointSize(font.pointSize() - 1);
        metrics = QFontMetrics(font);
    }
    p.setFont(font);
    p.setPen(m_options.textColor);
    // Without a picture source the label is centred in the whole tile.
    if (!hasPicture()) {
        p.drawText(inner, Qt::AlignCenter, m_options.label);
        return;
    }
    // Without a label the picture is stretched to the whole inner area, with no aspect ratio kept.
    if (m_options.label.isEmpty()) {
        if (!m_picture.isNull())
            p.drawPixmap(inner, m_picture);
        return;
    }
    // The label takes one text line at the bottom, and the picture gets the rest above it.
    const QRect labelBox(inner.left(), inner.bottom() - metrics.height(), inner.width(), metrics.height());
    const QRect pictureBox(inner.left(), inner.top(), inner.width(), inner.height() - metrics.height());
    if (!m_picture.isNull()) {
        const QPixmap scaled = m_picture.scaled(pictureBox.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap(pictureBox.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
    }
    // Elided because the label can still be too wide even at the 8 pt floor.
    p.drawText(labelBox, Qt::AlignCenter, metrics.elidedText(m_options.label, Qt::ElideRight, inner.width()));
}

} // namespace zelu::ui
