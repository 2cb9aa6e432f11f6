/*
 * Shows the open category's products as a grid of painted cards above the category rows, with the
 * product-lines panel between them when it is allowed. The model reports only the catalogue's
 * product count and each name; the delegate reads the catalogue itself to paint each card's colour
 * or picture, name, unit, price and badge. The viewport's event filter records where a press
 * landed, so the click handler can tell a badge tap, which picks the matching order line and opens
 * the product lines, from a card tap, which adds one of the product. refresh compares the barcodes
 * and badge counts last drawn with the catalogue's, and resets the model only when the product
 * list itself changed.
 */
#include "cataloguepanel.h"

#include "categorybar.h"
#include "orderlistview.h"

#include "sale/catalogue.h"
#include "sale/posscreenstate.h"
#include "ui/common/imagecache.h"

#include "common/appstate.h"
#include "common/colorfromhex.h"
#include "common/log.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "order/holdresults.h"
#include "order/posprocess.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// The select-all symbol an empty grid shows: a dashed square around a small filled one.
QPixmap emptyGridSymbol(int side)
{
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(0xbd, 0xbd, 0xbd);
    // For a side of 160 the dashed pen is about 13 px wide and the inset is 20, so the dashed
    // square spans 120 px; the filled square is 48 px wide and starts at 56, which centres it.
    QPen dashed(grey, side / 12.0, Qt::DashLine, Qt::FlatCap);
    p.setPen(dashed);
    const qreal inset = side / 8.0;
    p.drawRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawRect(QRectF(side * 0.35, side * 0.35, side * 0.3, side * 0.3));
    return picture;
}

} // namespace

int ProductCardModel::rowCount(const QModelIndex &parent) const
{
    // A flat list, so a valid parent has no children; the count is read from the catalogue each
    // time, which is why a changed product list needs reload before the view sees it.
    return parent.isValid() ? 0 : int(catalogue().products().size());
}

QVariant ProductCardModel::data(const QModelIndex &index, int role) const
{
    // A row beyond the catalogue's current list, as after the list shrank without a reload, gives
    // an empty value rather than an out-of-range read.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return getNameFromJsonLanguage(catalogue().products()[std::size_t(index.row())].names,
                                       appState().userLanguage);
    return {};
}

void ProductCardModel::reload()
{
    // The model keeps no copy of the products, so an empty reset is enough to make the view ask
    // rowCount and data again.
    beginResetModel();
    endResetModel();
}

QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Every card has the one size layoutGrid last set, which the grid's uniform item sizes rely
    // on.
    return cardSize;
}

QRect ProductCardDelegate::badgeRect(const QRect &card)
{
    // A 24 by 20 box at the top right, 4 px in from the right edge and 6 down: for a cell at x 0
    // and 100 wide (right edge 99) it starts at x 71. The click handler tests the press point
    // against the same box, so what is painted and what is hit agree.
    return {card.right() - 4 - 24, card.top() + 6, 24, 20};
}

void ProductCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const auto &products = catalogue().products();
    if (index.row() >= int(products.size()))
        return;
    // Counted for every card painted, including each repaint of the same card.
    ++paintedCards;
    const ProductBarcodeObjectBoxStruct &product = products[std::size_t(index.row())];
    const QString lang = appState().userLanguage;
    // Inset 4 px on every side, so neighbouring cards keep an 8 px gap.
    const QRect card = option.rect.adjusted(4, 4, -4, -4);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QColor background = Qt::white;
    // A card without a picture takes the back office's colour; a picture card stays white behind
    // its picture.
    if (!product.image_or_color) {
        // A colour the back office sent unreadable leaves the card white; it never hides it.
        auto colour = colorFromHex(product.color_select_hex);
        if (colour)
            background = *colour;
        else
            qCInfo(lcOrder) << "card colour of" << product.barcode
                            << "not readable:" << product.color_select_hex;
    }
    p->setPen(QColor(0xbd, 0xbd, 0xbd));
    p->setBrush(background);
    p->drawRoundedRect(card, 6, 6);
    const QString name = getNameFromJsonLanguage(product.names, lang);
    // The price strip is at least 18 px high, or a sixth of the card: a 150 px card gets 25. The
    // name area fills the rest less 8 px of margin.
    const int strip = std::max(18, card.height() / 6);
    const QRect upper(card.left() + 4, card.top() + 4, card.width() - 8, card.height() - strip - 8);
    QFont font = option.font;
    const QString picture = product.images_url.trimmed();
    // A picture takes the top two thirds of the name area with the name in a smaller font under
    // it; without one the name is larger, bold and centred.
    if (!picture.isEmpty()) {
        const int pictureHeight = upper.height() * 2 / 3;
        // The grid waits once per picture and redraws the cards on screen when it comes.
        auto *view = const_cast<QWidget *>(option.widget);
        QPointer<QWidget> target = view;
        // The callback holds only a guarded pointer, so a picture arriving after the grid is gone
        // does nothing; it redraws the whole viewport, so every card on screen showing that
        // picture takes it up.
        QPixmap pixmap = ImageCache::instance().request(picture, view, [target](const QPixmap &) {
            if (auto *grid = qobject_cast<QAbstractItemView *>(target.data()))
                grid->viewport()->update();
        });
        const QRect box(upper.left(), upper.top(), upper.width(), pictureHeight);
        // A null pixmap, still loading or not obtained, leaves a light grey box in its place.
        if (!pixmap.isNull())
            drawCover(*p, box, pixmap);
        else
            p->fillRect(box, QColor(0xee, 0xee, 0xee));
        // A 110 px wide card gets a 10 px name font here; it never drops below 9.
        font.setPixelSize(std::max(9, card.width() / 11));
        p->setFont(font);
        p->setPen(Qt::black);
        p->drawText(QRect(upper.left(), box.bottom() + 2, upper.width(), upper.bottom() - box.bottom() - 2),
                    Qt::AlignLeft | Qt::TextWordWrap, name);
    } else {
        // A 110 px wide card gets a 13 px bold name; it never drops below 10.
        font.setPixelSize(std::max(10, card.width() / 8));
        font.setBold(true);
        p->setFont(font);
        p->setPen(Qt::black);
        p->drawText(upper, Qt::AlignCenter | Qt::TextWordWrap, name);
    }
    // The price shown on a card with an unreadable price list is 0, with a log line.
    double price = 0;
    if (auto read = getProductPrice(product.prices))
        price = *read;
    else
        qCInfo(lcOrder) << "price list of" << product.barcode << "not readable";
    QFont stripFont = option.font;
    stripFont.setBold(true);
    stripFont.setPixelSize(std::max(9, card.width() / 10));
    p->setFont(stripFont);
    p->setPen(QColor(0x0d, 0x47, 0xa1));
    const QRect bottom(card.left() + 6, card.bottom() - strip, card.width() - 12, strip);
    // The unit name and the price share one strip, one aligned left and the other right.
    p->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, getNameFromJsonLanguage(product.unit_names, lang));
    p->drawText(bottom, Qt::AlignRight | Qt::AlignVCenter, moneyFormat().format(price));
    // The badge shows how many of the product the order holds, without trailing zeros; a count of
    // zero draws no badge.
    if (product.product_count != 0) {
        const QRect badge = badgeRect(option.rect);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x19, 0x76, 0xd2));
        p->drawRoundedRect(badge, 4, 4);
        p->setPen(Qt::white);
        p->drawText(badge, Qt::AlignCenter, formatDoubleTrailingZero(product.product_count));
    }
    // Undoes this card's pen, brush and font before the view paints the next one.
    p->restore();
}

CataloguePanel::CataloguePanel(PosScreenState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_model(new ProductCardModel(this)),
      m_delegate(new ProductCardDelegate(this)), m_grid(new QListView(this)),
      m_productLines(new OrderListPanel(state, this)), m_pathRow(new QWidget(this)),
      m_pathBar(new CategoryBar(m_pathRow)), m_lowerBar(new CategoryBar(this))
{
    setObjectName(QStringLiteral("catalogue"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_grid->setObjectName(QStringLiteral("productGrid"));
    // Icon mode with Adjust lays the cards out again on every resize; static movement, uniform
    // sizes and no selection keep taps as plain clicks.
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setUniformItemSizes(true);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setStyleSheet(QStringLiteral("QListView { background: #f5f5f5; }"));
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);
    // The filter records only where each press lands and lets it through.
    m_grid->viewport()->installEventFilter(this);
    // No category opened yet (or one without products): a large grey symbol in the middle.
    m_emptyGrid = new QLabel(m_grid->viewport());
    m_emptyGrid->setObjectName(QStringLiteral("emptyGrid"));
    m_emptyGrid->setPixmap(emptyGridSymbol(160));
    m_emptyGrid->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *centre = new QGridLayout(m_grid->viewport());
    centre->addWidget(m_emptyGrid, 0, 0, Qt::AlignCenter);
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The press point comes from the event filter, since clicked carries only the index. A tap
        // on the badge corner of a card showing no badge counts as a tap on the card.
        const QPoint at = m_pressPos;
        if (ProductCardDelegate::badgeRect(m_grid->visualRect(index)).contains(at) &&
            catalogue().products()[std::size_t(index.row())].product_count != 0)
            tapBadge(index.row());
        else
            tapProduct(index.row());
    });
    column->addWidget(m_grid, 1);
    m_productLines->setObjectName(QStringLiteral("productLines"));
    // Fixed at 250 px and hidden until refreshProductLines finds an active line to show.
    m_productLines->setFixedHeight(250);
    m_productLines->hide();
    column->addWidget(m_productLines);
    // The path row: the reset button, then the opened categories; both rows scroll sideways
    // within the catalogue's width.
    m_pathRow->setObjectName(QStringLiteral("categoryPath"));
    m_pathRow->setFixedHeight(CategoryBar::pitch);
    // Ignored width keeps a long path from widening the panel; the bar inside scrolls instead.
    m_pathRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_pathRow->setStyleSheet(QStringLiteral("background: white;"));
    auto *pathLine = new QHBoxLayout(m_pathRow);
    pathLine->setContentsMargins(2, 2, 0, 2);
    pathLine->setSpacing(2);
    auto *reset = new QPushButton(QStringLiteral("⟲"), m_pathRow);
    reset->setObjectName(QStringLiteral("categoryReset"));
    reset->setFixedSize(CategoryBar::cardSide, CategoryBar::cardSide);
    connect(reset, &QPushButton::clicked, this, [this] {
        // Reset empties the path and clears the option groups before the grid and rows are
        // redrawn.
        catalogue().reset();
        m_state.clearOptionGroups();
        refresh();
    });
    pathLine->addWidget(reset);
    pathLine->addWidget(m_pathBar, 1);
    column->addWidget(m_pathRow);
    m_lowerBar->setObjectName(QStringLiteral("categoryRow"));
    m_lowerBar->setStyleSheet(QStringLiteral("background: white;"));
    column->addWidget(m_lowerBar);
    // The path row passes false and the lower row true, which tells the catalogue which row the
    // category came from.
    connect(m_pathBar, &CategoryBar::tapped, this,
            [this](const ProductCategoryObjectBoxStruct &category) { openCategory(category, false); });
    connect(m_lowerBar, &CategoryBar::tapped, this,
            [this](const ProductCategoryObjectBoxStruct &category) { openCategory(category, true); });
    // The first refresh fills the grid and both category rows.
    refresh();
}

void CataloguePanel::tapProduct(int row)
{
    const auto &products = catalogue().products();
    if (row < 0 || row >= int(products.size()))
        return;
    // A card tap closes the product lines; the add command's result is not used here.
    m_showProductLines = false;
    (void)m_state.logInsert(salecommand::addItem, QString(),
                            {.barcode = products[std::size_t(row)].barcode, .qty = QStringLiteral("1.0")});
}

void CataloguePanel::tapBadge(int row)
{
    const auto &products = catalogue().products();
    PosHoldProcessModel *hold = m_state.activeHold();
    // Cleared first, so that without a hold, or with no order line for this product, the lines
    // stay hidden.
    m_showProductLines = false;
    if (row < 0 || row >= int(products.size()) || !hold)
        return;
    for (const PosProcessDetailModel &line : hold->posProcess.details) {
        // The first order line with the product's barcode becomes the active one.
        if (line.barcode == products[std::size_t(row)].barcode) {
            hold->activeLineGuid = line.guid;
            m_showProductLines = true;
            break;
        }
    }
    m_state.processEventRefresh();
}

void CataloguePanel::refresh()
{
    // Only the cards whose badge changed since they were drawn are drawn again; an order change
    // draws no other. The order engine may have recounted the badges already (it does after
    // every recompute), so what counts is the count each card was drawn with, not the one the
    // products held a moment ago.
    const auto &products = catalogue().products();
    // Counts are brought up to date before being compared with what the cards were drawn with.
    if (const PosHoldProcessModel *hold = m_state.activeHold())
        catalogue().recountBadges(hold->posProcess);
    // The same cards means the same number of products with the same barcodes in the same order.
    bool sameCards = m_shownBarcodes.size() == qsizetype(products.size());
    for (std::size_t i = 0; sameCards && i < products.size(); ++i)
        sameCards = m_shownBarcodes[qsizetype(i)] == products[i].barcode;
    if (!sameCards) {
        // Another product list than the one drawn (a loader filled it): the grid starts afresh.
        m_shownBarcodes.clear();
        for (const ProductBarcodeObjectBoxStruct &product : products)
            m_shownBarcodes.append(product.barcode);
        m_model->reload();
        m_grid->viewport()->update();
    } else {
        // A badge going from 2 to 3 on row 5 repaints row 5 alone.
        for (std::size_t i = 0; i < products.size() && i < m_shownCounts.size(); ++i)
            if (products[i].product_count != m_shownCounts[i])
                m_grid->update(m_model->index(int(i)));
    }
    // Stored after the comparison, so the next refresh compares against these counts.
    m_shownCounts.resize(products.size());
    for (std::size_t i = 0; i < products.size(); ++i)
        m_shownCounts[i] = products[i].product_count;
    // The grey symbol appears only over an empty product list.
    m_emptyGrid->setVisible(products.empty());
    refreshProductLines();
    showCategoryRows();
}

void CataloguePanel::setProductLinesAllowed(bool allowed)
{
    m_productLinesAllowed = allowed;
    refreshProductLines();
}

void CataloguePanel::refreshProductLines()
{
    const PosHoldProcessModel *hold = m_state.activeHold();
    const PosProcessDetailModel *active = nullptr;
    // The active line is looked up by its guid in the hold's lines; an empty guid means none.
    if (hold && !hold->activeLineGuid.isEmpty())
        for (const PosProcessDetailModel &line : hold->posProcess.details)
            if (line.guid == hold->activeLineGuid) {
                active = &line;
                break;
            }
    // Shown only when the arrangement allows it, a badge tap asked for it and the active line
    // still exists.
    const bool show = m_productLinesAllowed && m_showProductLines && active;
    // Shown first: the list places its line buttons only while it is on screen.
    m_productLines->setVisible(show);
    if (show) {
        m_productLines->setOnlyBarcode(active->barcode);
        m_productLines->refresh();
    }
}

void CataloguePanel::openCategory(const ProductCategoryObjectBoxStruct &category, bool fromLowerRow)
{
    const VoidResult opened = catalogue().openCategory(category, fromLowerRow);
    // A category that fails to open is only logged; the grid and rows are still redrawn from
    // whatever the catalogue now holds.
    if (!opened)
        qCWarning(lcOrder) << "category not opened:" << opened.error().toString();
    m_model->reload();
    m_state.clearOptionGroups();
    refresh();
}

void CataloguePanel::showCategoryRows()
{
    // The rows take the lists as they stand; lists they already show cost nothing.
    m_pathRow->setVisible(!catalogue().path().empty());
    m_pathBar->setCategories(catalogue().path());
    m_lowerBar->setCategories(catalogue().lowerRow());
}

void CataloguePanel::setCardScale(double scale)
{
    m_scale = scale;
    layoutGrid();
}

void CataloguePanel::layoutGrid()
{
    // The panel's own width: the grid's viewport lags behind while the panel is being placed.
    const int width = std::max(1, this->width() - m_grid->verticalScrollBar()->sizeHint().width() - 4);
    const int columns =
        Catalogue::columns(width, m_scale, appState().deviceMode == DeviceModeEnum::androidPhone);
    // With 6 columns of 780 px, each card is 129 px wide and 154 high (six fifths); never narrower
    // than 60.
    const int cardWidth = std::max(60, width / columns - 1);
    m_delegate->cardSize = QSize(cardWidth, cardWidth * 6 / 5);
    // The grid cell equals the card size, and the items are laid out again at once so the new size
    // takes effect.
    m_grid->setGridSize(m_delegate->cardSize);
    m_grid->doItemsLayout();
}

bool CataloguePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressPos = static_cast<QMouseEvent *>(event)->position().toPoint();
    return QWidget::eventFilter(watched, event);
}

void CataloguePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutGrid();
}

void CataloguePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutGrid();
}

} // namespace zelu::ui
