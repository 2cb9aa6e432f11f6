/*
 * Lays the categories out as a sideways-scrolling row of square cards, making a card only when it
 * comes near the visible part. setCategories does nothing for a list showing the same cards;
 * otherwise it keeps the cards already made, gives them their new categories in place, retires
 * those past the end, sizes the strip to one pitch per category and makes the cards now in view,
 * as scrolling and resizing do too. Each card styles itself with its colour or fetches its picture
 * through the image cache, and wraps its name to at most three lines. An event filter on the
 * viewport, the strip and each card follows a single left-button press, so a horizontal drag
 * scrolls the row and cancels the card's tap.
 */
#include "categorybar.h"

#include "ui/common/imagecache.h"

#include "common/appstate.h"
#include "common/colorfromhex.h"
#include "common/log.h"
#include "common/translation.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QWheelEvent>

namespace zelu::ui
{

namespace
{

// What a card shows of its category; the rest (its code list, its order) changes no card.
bool sameCard(const ProductCategoryObjectBoxStruct &a, const ProductCategoryObjectBoxStruct &b)
{
    // Only the fields a card draws from, plus its guid and parent, decide whether a new list needs
    // its cards updated.
    return a.guid_fixed == b.guid_fixed && a.names == b.names &&
           a.use_image_or_color == b.use_image_or_color && a.image_url == b.image_url &&
           a.colorselecthex == b.colorselecthex && a.category_count == b.category_count &&
           a.parent_guid_fixed == b.parent_guid_fixed;
}

// The name as lines that each fit `width`, broken where the script allows (between words, or
// between Thai syllables), at most `maxLines` of them, the last one cut with an ellipsis when the
// name is longer still.
QString wrappedName(const QString &name, const QFont &font, int width, int maxLines)
{
    QTextLayout layout(name, font);
    QTextOption option;
    // Breaks between words where it can and anywhere else when a single word is wider than the
    // card.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 3, two lines are laid out as they wrap; the third takes all the rest of
        // the name, with spaces collapsed, cut with an ellipsis to the width.
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetrics(font).elidedText(name.mid(line.textStart()).simplified(),
                                                       Qt::ElideRight, width));
            break;
        }
        // Trimmed, so the spaces where lines broke do not shift the lines.
        lines.append(name.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

CategoryCard::CategoryCard(QWidget *parent) : QPushButton(parent)
{
    setFixedSize(CategoryBar::cardSide, CategoryBar::cardSide);
}

void CategoryCard::setCategory(const ProductCategoryObjectBoxStruct &category)
{
    // The object name carries the category's guid, so each card can be found by its category.
    setObjectName(QStringLiteral("category_") + category.guid_fixed);
    m_name = getNameFromJsonLanguage(category.names, appState().userLanguage);
    QString style = QStringLiteral("font-weight: bold; font-size: 9pt;");
    // Only a colour card takes a background; an unreadable colour keeps the plain style and is
    // logged.
    if (!category.use_image_or_color) {
        if (auto colour = colorFromHex(category.colorselecthex))
            style += QStringLiteral("background: %1;").arg(colour->name());
        else
            qCInfo(lcOrder) << "category colour not readable:" << category.colorselecthex;
    }
    // The style sheet is set only when it differs, which saves restyling the card on each
    // unchanged update.
    if (styleSheet() != style)
        setStyleSheet(style);
    // A name wider than the card takes a second and a third line rather than losing both ends.
    ensurePolished();
    QStyleOptionButton button;
    initStyleOption(&button);
    const int room = QWidget::style()->subElementRect(QStyle::SE_PushButtonContents, &button, this).width();
    const QString wrapped = wrappedName(m_name, font(), room, 3);
    if (text() != wrapped)
        setText(wrapped);
    const QString picture = category.use_image_or_color ? category.image_url.trimmed() : QString();
    // The same picture as before keeps the pixmap already loaded and asks for nothing.
    if (picture == m_picture)
        return;
    m_picture = picture;
    m_pixmap = QPixmap();
    if (!m_picture.isEmpty()) {
        QPointer<CategoryCard> self(this);
        // The callback does nothing if the card is gone, or has since been given another picture,
        // so a late picture never lands on the wrong category.
        m_pixmap = ImageCache::instance().request(m_picture, this, [self, picture](const QPixmap &pixmap) {
            if (self && self->m_picture == picture) {
                self->m_pixmap = pixmap;
                self->update();
            }
        });
    }
    update();
}

void CategoryCard::paintEvent(QPaintEvent *event)
{
    // A card without a picture is an ordinary button, with its colour and its wrapped name.
    if (m_picture.isEmpty()) {
        QPushButton::paintEvent(event);
        return;
    }
    // The picture, corners rounded, over the name; a picture still on its way, or one that
    // could not be had, leaves the name alone.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    small.setBold(true);
    small.setPointSizeF(8);
    const int nameHeight = QFontMetrics(small).height() + 2;
    // The picture box is the card less one line of the small bold font, plus 2 px, kept for the
    // name.
    const QRect box(0, 0, width(), height() - nameHeight);
    if (!m_pixmap.isNull()) {
        QPainterPath rounded;
        rounded.addRoundedRect(box, 5, 5);
        p.save();
        p.setClipPath(rounded);
        drawCover(p, box, m_pixmap);
        p.restore();
    }
    // A pressed card is darkened with a translucent layer over the whole of it.
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(rect(), 5, 5);
    }
    p.setFont(small);
    p.setPen(Qt::black);
    const QRect nameRect(0, height() - nameHeight, width(), nameHeight);
    // A picture card shows its name on one line, cut with an ellipsis, not the wrapped text.
    p.drawText(nameRect, Qt::AlignCenter, QFontMetrics(small).elidedText(m_name, Qt::ElideRight, width()));
}

CategoryBar::CategoryBar(QWidget *parent) : QScrollArea(parent), m_strip(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    // The strip keeps its own size, which setCategories sets to one pitch per category.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(pitch);
    m_strip->setObjectName(QStringLiteral("categoryStrip"));
    m_strip->resize(0, pitch);
    setWidget(m_strip);
    // Cards receive the same filter when they are made, so a drag may start anywhere on the row.
    viewport()->installEventFilter(this);
    m_strip->installEventFilter(this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeVisibleCards(); });
}

QSize CategoryBar::sizeHint() const
{
    return {pitch, pitch};
}

QSize CategoryBar::minimumSizeHint() const
{
    return {0, pitch};
}

int CategoryBar::cardsMade() const
{
    // Slots still null are categories whose card has not been made yet.
    return int(std::count_if(m_cards.begin(), m_cards.end(),
                             [](const CategoryCard *card) { return card != nullptr; }));
}

void CategoryBar::setCategories(const std::vector<ProductCategoryObjectBoxStruct> &categories)
{
    if (categories.size() == m_categories.size() &&
        std::equal(categories.begin(), categories.end(), m_categories.begin(), sameCard))
        return;
    // The row goes back to its start only when its first category changed, or it was or becomes
    // empty; a path that grew by one keeps its scroll position.
    const bool otherList = m_categories.empty() || categories.empty() ||
                           categories.front().guid_fixed != m_categories.front().guid_fixed;
    m_categories = categories;
    // Cards already made show their new category in place; those past the end go.
    for (std::size_t i = m_categories.size(); i < m_cards.size(); ++i)
        retire(m_cards[i]);
    // New slots start null and get their card once they come near the view.
    m_cards.resize(m_categories.size(), nullptr);
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        if (m_cards[i])
            m_cards[i]->setCategory(m_categories[i]);
    // Twelve categories make a strip twelve pitches wide.
    m_strip->resize(int(m_categories.size()) * pitch, pitch);
    if (otherList)
        horizontalScrollBar()->setValue(0);
    makeVisibleCards();
}

void CategoryBar::retire(CategoryCard *card)
{
    // An empty slot has no card to retire.
    if (!card)
        return;
    // A card may be the one whose tap is being handled: it goes once that is over, and no
    // look-up finds it meanwhile.
    card->hide();
    // An emptied object name keeps a look-up by name from finding the card before it is deleted.
    card->setObjectName(QString());
    card->deleteLater();
}

void CategoryBar::makeVisibleCards()
{
    if (m_categories.empty())
        return;
    const int left = horizontalScrollBar()->value();
    const int last = int(m_categories.size()) - 1;
    // The cards in view plus one on either side: with a pitch of 80, a scroll of 200 and a 400 px
    // viewport, cards 1 to 8 are made, clamped to the list.
    const int from = std::clamp(left / pitch - 1, 0, last);
    const int to = std::clamp((left + std::max(viewport()->width(), pitch)) / pitch + 1, 0, last);
    for (int i = from; i <= to; ++i) {
        if (m_cards[std::size_t(i)])
            continue;
        auto *card = new CategoryCard(m_strip);
        card->setCategory(m_categories[std::size_t(i)]);
        card->move(i * pitch + 2, 2);
        card->installEventFilter(this);
        connect(card, &QPushButton::clicked, this, [this, i] {
            // The index is read against the list as it is at tap time, since cards are reused in
            // place; the category is copied before the signal goes out because a handler may call
            // setCategories and replace the list.
            if (i < int(m_categories.size())) {
                const ProductCategoryObjectBoxStruct category = m_categories[std::size_t(i)];
                Q_EMIT tapped(category);
            }
        });
        card->show();
        m_cards[std::size_t(i)] = card;
    }
}

void CategoryBar::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    makeVisibleCards();
}

void CategoryBar::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    // One wheel notch of 120 moves the row by one pitch; a horizontal wheel is used before a
    // vertical one.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step * pitch / 120);
    event->accept();
}

bool CategoryBar::eventFilter(QObject *watched, QEvent *event)
{
    // A press on a card or between the cards starts a possible drag; once the pointer has moved
    // far enough the row follows it, and the card under the press is not tapped.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_dragging = false;
            // The global position is kept, since the press may land on a card, the strip or the
            // viewport, each with its own coordinates.
            m_pressAt = mouse->globalPosition().toPoint();
            m_pressValue = horizontalScrollBar()->value();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
            break;
        const int dx = mouse->globalPosition().toPoint().x() - m_pressAt.x();
        // Until the pointer has moved the platform's drag distance, the press is still a possible
        // tap; then the card loses its pressed look.
        if (!m_dragging && std::abs(dx) >= QApplication::startDragDistance()) {
            m_dragging = true;
            if (auto *card = qobject_cast<QPushButton *>(watched))
                card->setDown(false);
        }
        if (m_dragging) {
            // Dragging 50 px to the right scrolls 50 px back toward the first cards; the move is
            // consumed so the card never sees it.
            horizontalScrollBar()->setValue(m_pressValue - dx);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const bool dragged = m_dragging;
        m_pressed = false;
        m_dragging = false;
        if (dragged) {
            // The card ends its press outside itself, which taps nothing.
            if (auto *card = qobject_cast<QPushButton *>(watched)) {
                // The release is sent at a point outside the card, so the button lets go without
                // emitting clicked; the real release is consumed.
                QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(-1, -1), mouse->globalPosition(),
                                    Qt::LeftButton, Qt::NoButton, mouse->modifiers());
                QApplication::sendEvent(card, &outside);
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace zelu::ui
