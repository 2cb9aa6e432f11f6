/*
 * Draws one keypad key and wires its press: a click plays the key sound and then runs the optional
 * action. Painting insets the key by the padding and draws a rounded face, darker while held down,
 * over a soft shadow. On the face goes either the icon, recoloured in the foreground colour and
 * centred in a square, or the text at the largest point size that fits, with a dark shadow under
 * it.
 */
#include "numpadbutton.h"

#include "platform/sound.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace zelu::ui
{

NumPadButton::NumPadButton(Options options, QWidget *parent) : QPushButton(parent), m_options(std::move(options))
{
    setAccessibleName(m_options.text);
    // The key neither takes focus nor becomes a dialog's default button, so an Enter typed into
    // the surrounding dialog never presses it.
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(this, &QPushButton::clicked, this, [this] {
        playSound(SoundEnum::buttonTing);
        // The action may be left empty; the sound plays either way.
        if (m_options.onPressed)
            m_options.onPressed();
    });
}

void NumPadButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect key = rect().adjusted(m_options.padding, m_options.padding, -m_options.padding, -m_options.padding);
    // darker(130) divides the colour's value by 1.3, so a held key reads as pressed without a
    // separate colour.
    const QColor face = isDown() ? m_options.background.darker(130) : m_options.background;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The shadow is drawn first, 2 px lower, so the face covers all of it but a strip along the
    // bottom edge.
    p.drawRoundedRect(key.translated(0, 2), 4, 4);
    p.setBrush(face);
    p.drawRoundedRect(key, 4, 4);

    const QRect content = key.adjusted(4, 4, -4, -4);
    if (showsIcon()) {
        const int side = std::min(content.width(), content.height());
        const QRect box(content.center() - QPoint(side / 2, side / 2), QSize(side, side));
        QPixmap picture = m_options.icon.pixmap(box.size());
        QPixmap tinted(picture.size());
        tinted.fill(Qt::transparent);
        {
            QPainter t(&tinted);
            t.drawPixmap(0, 0, picture);
            // SourceIn keeps the icon's alpha and replaces its colours with the foreground, giving
            // a one-colour glyph in the key's text colour.
            t.setCompositionMode(QPainter::CompositionMode_SourceIn);
            t.fillRect(tinted.rect(), m_options.foreground);
        }
        p.drawPixmap(box, tinted);
        return;
    }
    // The label is as large as fits, up to 80 points, with a dark shadow under it.
    QFont font = this->font();
    font.setBold(true);
    int size = 80;
    // Tries 80, 78, … 8 points and stops at the first size whose text fits both the width and the
    // height. If none fits, the loop ends with size at 6, and 6 is used.
    for (; size > 6; size -= 2) {
        font.setPointSize(size);
        const QRect needed = QFontMetrics(font).boundingRect(m_options.text);
        if (needed.width() <= content.width() && QFontMetrics(font).height() <= content.height())
            break;
    }
    font.setPointSize(size);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(content.translated(2, 2), Qt::AlignCenter, m_options.text);
    p.setPen(m_options.foreground);
    p.drawText(content, Qt::AlignCenter, m_options.text);
}

} // namespace zelu::ui
