/*
 * Shared pieces of the sign-in pages: a process-wide navigator pointer and a replaceable exit
 * hook, a blue title bar, asset pictures with a drawn fallback, line icons painted at any size,
 * button factories and a centred white card. A page typically builds a TitleBar, adds buttons made
 * by iconButton or pictureButton to it, and hands the bar and its content to layOutTitledCard.
 * Every picture and icon here is painted from scratch with QPainter, so none of them depends on a
 * style or theme.
 */
#include "pagebits.h"

#include "navigator.h"

#include "common/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{
// A function-local static gives navigator() and setNavigator() one shared pointer; returning a
// reference lets setNavigator assign through it. It is null until something sets it, so every
// caller checks it.
Navigator *&current()
{
    static Navigator *n = nullptr;
    return n;
}
} // namespace

Navigator *navigator() { return current(); }
// The pointer is only stored, never deleted here, and stays as set until it is set again, for
// example to nullptr.
void setNavigator(Navigator *n) { current() = n; }

std::function<void(int)> &processExit()
{
    // By default this leaves the Qt event loop with the code; because a reference to the
    // std::function is returned, a test can assign any other callable.
    static std::function<void(int)> exit = [](int code) { QCoreApplication::exit(code); };
    return exit;
}

TitleBar::TitleBar(QWidget *parent) : QWidget(parent), m_title(new QLabel(this)), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("titleBar"));
    // Without WA_StyledBackground a plain QWidget subclass does not paint the style-sheet
    // background.
    setAttribute(Qt::WA_StyledBackground);
    // The selectors are keyed to the object name, so the blue fill applies to this bar and the
    // white text only to labels inside it.
    setStyleSheet(QStringLiteral("#titleBar { background: %1; } #titleBar QLabel { color: white; }").arg(QLatin1String(kPrimaryBlue)));
    setFixedHeight(56);
    m_layout->setContentsMargins(12, 4, 12, 4);
    m_title->setObjectName(QStringLiteral("title"));
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSize(13);
    m_title->setFont(f);
    // Stretch factor 1 gives the title all free width, which pushes later buttons to the right
    // end.
    m_layout->addWidget(m_title, 1);
    // Holds the layout count just after the title, which is 1 at this point.
    m_actionsAt = m_layout->count();
}

// Inserting at index 0 places the widget before the title.
void TitleBar::setLeading(QWidget *w) { m_layout->insertWidget(0, w); }
void TitleBar::setTitle(const QString &title) { m_title->setText(title); }
QString TitleBar::title() const { return m_title->text(); }
// Buttons are appended after the title, so they appear in the order they are added.
void TitleBar::addButton(QWidget *button) { m_layout->addWidget(button); }

QPixmap assetPicture(const QString &relativePath, const QSize &size, const QString &fallbackText)
{
    const QString file = paths::assetPath(relativePath);
    QPixmap picture;
    // A file that exists but fails to load also falls through to the drawn picture.
    // KeepAspectRatio may make the result smaller than `size` in one dimension.
    if (QFile::exists(file) && picture.load(file))
        return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The drawn picture is exactly `size`: a light rounded box with the text centred.
    picture = QPixmap(size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(QStringLiteral("#e3f2fd")));
    p.setPen(QPen(QColor(QLatin1String(kPrimaryBlue)), 2));
    // Inset by one pixel so the 2-pixel pen is not clipped at the edges.
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 8, 8);
    QFont f = p.font();
    f.setBold(true);
    // Short texts get half the height, longer ones a quarter, never below 8 pixels: at 100 high,
    // "TH" is drawn at 50 pixels, a five-letter text at 25.
    f.setPixelSize(std::max(8, size.height() / (fallbackText.size() > 3 ? 4 : 2)));
    p.setFont(f);
    p.setPen(QColor(QLatin1String(kPrimaryBlue)));
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap, fallbackText);
    return picture;
}

QPixmap flagPicture(const QString &code, const QSize &size)
{
    // For "th" this loads assets/flags/th.png and falls back to a box reading "TH".
    return assetPicture(QStringLiteral("assets/flags/") + code + QStringLiteral(".png"), size, code.toUpper());
}

QIcon lineIcon(LineIcon kind, const QColor &color, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // Every shape is a fraction of `size`, so icons scale; the pen grows with it, at 28 pixels
    // 28/14 = 2.0, never thinner than 1.5.
    QPen pen(color, std::max(1.5, s / 14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case LineIcon::Person:
        p.drawEllipse(QPointF(s / 2, s * 0.32), s * 0.17, s * 0.17);
        // Arc angles are in sixteenths of a degree; 0 to 180*16 is the upper half, drawn as
        // shoulders below the head.
        p.drawArc(QRectF(s * 0.18, s * 0.55, s * 0.64, s * 0.6), 0, 180 * 16);
        break;
    case LineIcon::Lock:
        p.drawRoundedRect(QRectF(s * 0.2, s * 0.45, s * 0.6, s * 0.42), 3, 3);
        p.drawArc(QRectF(s * 0.32, s * 0.15, s * 0.36, s * 0.5), 0, 180 * 16);
        // The shackle's arc rectangle has its middle at 0.4, so these short lines join its ends to
        // the body's top edge at 0.45.
        p.drawLine(QPointF(s * 0.32, s * 0.4), QPointF(s * 0.32, s * 0.46));
        p.drawLine(QPointF(s * 0.68, s * 0.4), QPointF(s * 0.68, s * 0.46));
        break;
    case LineIcon::Eye:
        p.drawEllipse(QRectF(s * 0.1, s * 0.3, s * 0.8, s * 0.4));
        // The brush is set only after the outline, so only the pupil is filled.
        p.setBrush(color);
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.1, s * 0.1);
        break;
    case LineIcon::Gear:
        // Eight teeth, one every 45 degrees, from 0.26 to 0.4 of the size away from the centre;
        // save/restore undoes each translate and rotate.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(s / 2, s / 2);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, s * 0.26), QPointF(0, s * 0.4));
            p.restore();
        }
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.26, s * 0.26);
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.09, s * 0.09);
        break;
    case LineIcon::SignOut:
        p.drawPolyline(QPolygonF({QPointF(s * 0.45, s * 0.15), QPointF(s * 0.15, s * 0.15), QPointF(s * 0.15, s * 0.85),
                                  QPointF(s * 0.45, s * 0.85)}));
        p.drawLine(QPointF(s * 0.35, s / 2), QPointF(s * 0.88, s / 2));
        p.drawPolyline(QPolygonF({QPointF(s * 0.7, s * 0.32), QPointF(s * 0.88, s / 2), QPointF(s * 0.7, s * 0.68)}));
        break;
    case LineIcon::CardTerminal:
        p.drawRoundedRect(QRectF(s * 0.25, s * 0.1, s * 0.5, s * 0.8), 3, 3);
        p.drawRect(QRectF(s * 0.35, s * 0.2, s * 0.3, s * 0.2));
        // Two rows of three key points on the terminal body.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawPoint(QPointF(s * (0.36 + c * 0.14), s * (0.55 + r * 0.15)));
        break;
    case LineIcon::FullScreen:
        // One corner bracket is drawn for the top-left and rotated in 90-degree steps round the
        // centre into all four corners.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(s / 2, s / 2);
            p.rotate(i * 90);
            p.drawPolyline(QPolygonF({QPointF(-s * 0.38, -s * 0.15), QPointF(-s * 0.38, -s * 0.38), QPointF(-s * 0.15, -s * 0.38)}));
            p.restore();
        }
        break;
    case LineIcon::FullScreenExit:
        // The corners of the full-screen picture turned inwards.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(s / 2, s / 2);
            p.rotate(i * 90);
            p.drawPolyline(QPolygonF({QPointF(-s * 0.38, -s * 0.15), QPointF(-s * 0.15, -s * 0.15),
                                      QPointF(-s * 0.15, -s * 0.38)}));
            p.restore();
        }
        break;
    case LineIcon::More:
        p.setBrush(color);
        // Three filled dots stacked vertically at 0.22, 0.5 and 0.78 of the height.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(s / 2, s * (0.22 + i * 0.28)), s * 0.07, s * 0.07);
        break;
    }
    return QIcon(picture);
}

QToolButton *pictureButton(const QPixmap &picture, const QString &objectName, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(QIcon(picture));
    // The icon size is taken from the picture, so it is shown unscaled; auto-raise keeps the
    // button flat until hovered.
    b->setIconSize(picture.size());
    b->setAutoRaise(true);
    return b;
}

QToolButton *iconButton(const QIcon &icon, const QString &objectName, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(icon);
    // 28 matches the default size of lineIcon.
    b->setIconSize(QSize(28, 28));
    b->setAutoRaise(true);
    return b;
}

QWidget *centredCard(QWidget *content, int maxWidth, QWidget *parent)
{
    auto *outer = new QWidget(parent);
    auto *row = new QHBoxLayout(outer);
    auto *card = new QFrame(outer);
    card->setObjectName(QStringLiteral("card"));
    // The selector matches only the widget named "card", so border and background do not cascade
    // onto the content's widgets.
    card->setStyleSheet(QStringLiteral("#card { background: white; border-radius: 12px; border: 1px solid #cfd8dc; }"));
    card->setMaximumWidth(maxWidth);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(24, 24, 24, 24);
    inner->addWidget(content);
    row->addStretch();
    // Equal stretches on both sides centre the card; its own factor lets it grow up to maxWidth.
    row->addWidget(card, 1);
    row->addStretch();
    return outer;
}

void layOutTitledCard(QWidget *page, QWidget *title, QWidget *content, int maxWidth)
{
    // This becomes the page's layout, so the page must not have a layout yet.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addStretch();
    layout->addWidget(centredCard(content, maxWidth, page));
    layout->addStretch();
}

} // namespace zelu::ui
