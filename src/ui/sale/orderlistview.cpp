/*
 * Shows the active hold's order lines as a list, with a floating bar of line actions and a footer
 * of totals. OrderListModel keeps its own copy of the lines and reports only the rows that
 * changed; OrderLineDelegate sizes and paints each line from orderLineRows, with the active line
 * taller. OrderListPanel's refresh reads the active hold from the screen state, can keep only one
 * barcode's lines, and feeds the model. It then rebuilds the footer and moves the button bar under
 * the active row. The line actions change no line directly: each logs a sale command through the
 * state with the active line's guid.
 */
#include "orderlistview.h"

#include "sale/orderlisttext.h"
#include "sale/posscreenstate.h"
#include "ui/common/discountpad.h"
#include "ui/common/numberpad.h"
#include "ui/common/scanburst.h"

#include "common/appstate.h"
#include "common/numberformat.h"
#include "common/numberinput.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "order/holdresults.h"
#include "platform/sound.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace zelu::ui
{

// ---- model

int OrderListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

QVariant OrderListModel::data(const QModelIndex &index, int role) const
{
    // Only the display role is answered, with the line's name in the user's language; the delegate
    // paints from the line itself.
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    if (role == Qt::DisplayRole)
        return getNameFromJsonLanguage(m_lines[std::size_t(index.row())].item_name, appState().userLanguage);
    return {};
}

void OrderListModel::refresh(const std::vector<PosProcessDetailModel> &lines, int activeIndex)
{
    // Rows are removed first, then shared rows compared, then new rows inserted, so each signal
    // matches m_lines as it stands when sent.
    const int oldCount = int(m_lines.size());
    const int newCount = int(lines.size());
    const int oldActive = m_active;
    int changed = 0;
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        m_lines.resize(std::size_t(newCount));
        endRemoveRows();
    }
    const int common = std::min(oldCount, newCount);
    m_active = activeIndex;
    int first = -1;
    int last = -1;
    for (int i = 0; i < common; ++i) {
        // A row whose active state flips counts as changed even when its data are equal, since the
        // delegate sizes and paints the active line differently. Example: the active line moves
        // from 2 to 5, so rows 2 and 5 are reported.
        const bool activity = (i == oldActive) != (i == activeIndex);
        if (!activity && m_lines[std::size_t(i)] == lines[std::size_t(i)])
            continue;
        m_lines[std::size_t(i)] = lines[std::size_t(i)];
        ++changed;
        // Neighbouring changes go out as one range, scattered ones one by one.
        if (first >= 0 && i != last + 1) {
            Q_EMIT dataChanged(index(first), index(last));
            first = -1;
        }
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0)
        Q_EMIT dataChanged(index(first), index(last));
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        m_lines.insert(m_lines.end(), lines.begin() + oldCount, lines.end());
        endInsertRows();
        changed += newCount - oldCount;
    }
    // The count covers rows replaced and rows added, not rows removed.
    m_lastChanged = changed;
}

// ---- delegate

int OrderLineDelegate::textPixelSize(int width) const
{
    // Text is a fiftieth of the row width times the scale, kept between 9 and 64 pixels: 800 wide
    // at scale 1 gives 16, 400 wide gives 8, which is raised to 9.
    return std::clamp(int(width / 50.0 * m_textScale), 9, 64);
}

QSize OrderLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const OrderListModel *>(index.model());
    const PosProcessDetailModel &line = model->line(index.row());
    const bool active = index.row() == model->activeIndex();
    // Example: a line with two options summing 20 and a discount has 1+2+1+2 = 6 rows; at 400 wide
    // each row is int(9*1.5) = 13 pixels, so 86 pixels before the active line's additions.
    int rows = 1 + int(line.extra.size());
    double optionSum = 0;
    for (const auto &e : line.extra)
        optionSum += e.total_amount;
    rows += optionSum != 0.0 ? 1 : 0;
    rows += line.discount != 0.0 ? 2 : 0;
    // A zero width, before the view has given one, is reckoned as 400.
    const int lineHeight = int(textPixelSize(option.rect.width() > 0 ? option.rect.width() : 400) * 1.5);
    int height = rows * lineHeight + 8;
    // The active line grows by a barcode row and, unless void, by the button bar's height; the
    // panel lays its bar over that space.
    if (active) {
        height += lineHeight; // the barcode under the name
        if (!line.is_void)
            height += buttonBarHeight;
    }
    return {option.rect.width(), height};
}

void OrderLineDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const OrderListModel *>(index.model());
    const PosProcessDetailModel &line = model->line(index.row());
    const bool active = index.row() == model->activeIndex();
    // Rows stripe by index; a void line is pink and the active one light blue, void taking
    // precedence.
    QColor background = (index.row() % 2) ? QColor(0xee, 0xee, 0xee) : QColor(Qt::white);
    if (line.is_void)
        background = QColor(0xff, 0xcd, 0xd2);
    else if (active)
        background = QColor(0xe0, 0xf7, 0xfa);
    p->save();
    p->fillRect(option.rect, background);
    const int px = textPixelSize(option.rect.width());
    const int lineHeight = int(px * 1.5);
    QFont font = option.font;
    font.setPixelSize(px);
    font.setBold(active);
    const QFont small = [&] {
        QFont f = font;
        f.setPixelSize(std::max(8, int(px * 0.75)));
        return f;
    }();
    const int left = option.rect.left() + 6;
    const int width = option.rect.width() - 12;
    // Names get seven ninths of the width and totals the rest, right-aligned, in line with the
    // header's 7:2 stretch.
    const int nameWidth = width * 7 / 9;
    int y = option.rect.top() + 4;
    const QList<OrderTextRow> rows = orderLineRows(line, active, appState().userLanguage);
    for (const OrderTextRow &row : rows) {
        QColor tone = Qt::black;
        switch (row.tone) {
        case OrderTextRow::Tone::option:
            tone = Qt::gray;
            break;
        case OrderTextRow::Tone::discount:
            tone = QColor(0xd3, 0x2f, 0x2f);
            break;
        case OrderTextRow::Tone::afterDiscount:
            tone = QColor(0x19, 0x76, 0xd2);
            break;
        default:
            break;
        }
        p->setFont(font);
        QFontMetrics metrics(font);
        const QRect rowRect(left, y, nameWidth, lineHeight);
        int x = left;
        // Each part is drawn right after the one before it and elided to the room left in the name
        // column, so a long name crowds out the quantity and prices after it.
        auto part = [&](const QString &text, const QColor &colour, bool strike = false) {
            QFont f = font;
            f.setStrikeOut(strike);
            p->setFont(f);
            p->setPen(colour);
            const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, std::max(0, rowRect.right() - x));
            p->drawText(QRect(x, y, rowRect.right() - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += QFontMetrics(f).horizontalAdvance(shown);
        };
        part(row.name, tone);
        if (row.qty != 0.0) {
            part(row.qtyText(), QColor(0x2e, 0x7d, 0x32));
            // The base price shows struck through in red, and the price in orange, only when the
            // row asks for them.
            if (row.showsBasePrice())
                part(QStringLiteral(" @") + moneyFormat().format(row.basePrice), QColor(0xd3, 0x2f, 0x2f), true);
            if (row.showsPrice())
                part(QStringLiteral(" @") + moneyFormat().format(row.price), QColor(0xf5, 0x7c, 0x00));
        }
        if (row.total != 0.0) {
            QFont bold = font;
            bold.setBold(true);
            p->setFont(bold);
            p->setPen(tone);
            p->drawText(QRect(left + nameWidth, y, width - nameWidth, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                        moneyFormat().format(row.total));
        }
        y += lineHeight;
        // Only the active line's main row gets the barcode beneath it, in the smaller font; this
        // is the extra row sizeHint adds.
        if (row.tone == OrderTextRow::Tone::main && active) {
            p->setFont(small);
            p->setPen(Qt::darkGray);
            p->drawText(QRect(left, y, nameWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, row.barcode);
            y += lineHeight;
        }
        Q_UNUSED(metrics)
    }
    p->restore();
}

// ---- panel

namespace
{

QLabel *cell(const QString &text, bool bold, Qt::Alignment align, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

} // namespace

OrderListPanel::OrderListPanel(PosScreenState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_model(new OrderListModel(this)), m_view(new QListView(this)),
      m_header(new QWidget(this)), m_footer(new QWidget(this)), m_bar(nullptr), m_minus(nullptr), m_plus(nullptr),
      m_empty(new QLabel(this))
{
    setObjectName(QStringLiteral("orderList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header->setStyleSheet(QStringLiteral("background: #bbdefb; border-bottom: 1px solid black;"));
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(6, 4, 6, 4);
    headerRow->addWidget(cell(language(QStringLiteral("item_grid_description")), true, Qt::AlignLeft, m_header), 7);
    headerRow->addWidget(cell(language(QStringLiteral("item_grid_total")), true, Qt::AlignRight, m_header), 2);
    column->addWidget(m_header);

    m_view->setModel(m_model);
    m_view->setItemDelegate(new OrderLineDelegate(m_textScale, m_view));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bars show; scrollToLine and the view itself move the list.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Adjust lays the items out again when the view resizes, so row widths follow the panel.
    m_view->setResizeMode(QListView::Adjust);
    column->addWidget(m_view, 1);

    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setObjectName(QStringLiteral("emptyOrder"));
    const QString logo = getShopLogoPathName();
    // Without a shop logo file a large grey glyph shows instead.
    if (QFile::exists(logo))
        m_empty->setPixmap(QPixmap(logo).scaledToHeight(200, Qt::SmoothTransformation));
    else
        m_empty->setText(QStringLiteral("<span style='font-size:96pt;color:#9e9e9e'>▥</span>"));
    column->addWidget(m_empty, 1);

    m_footer->setStyleSheet(QStringLiteral("QWidget#orderFooter { background: #bbdefb; border-top: 1px solid black; }"));
    m_footer->setObjectName(QStringLiteral("orderFooter"));
    // The footer's grid gets its labels from fillFooter.
    new QGridLayout(m_footer);
    column->addWidget(m_footer);

    // The bar of line actions floats over the list under the active line.
    m_bar = new QWidget(m_view->viewport());
    m_bar->setObjectName(QStringLiteral("lineButtons"));
    m_bar->setStyleSheet(QStringLiteral("QWidget#lineButtons { background: #e0f7fa; }"));
    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(2, 2, 2, 2);
    barRow->setSpacing(2);
    auto addButton = [&](const QString &name, const QString &label, std::function<void()> action) {
        auto *button = new QPushButton(label, m_bar);
        button->setObjectName(name);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMinimumWidth(10);
        connect(button, &QPushButton::clicked, this, [action] { action(); });
        barRow->addWidget(button, 1);
        return button;
    };
    m_minus = addButton(QStringLiteral("lineMinus"), QStringLiteral("-1"), [this] {
        const PosProcessDetailModel *line = activeLine();
        // -1 does nothing at a quantity of 1 or less; removing a line goes through delete.
        if (line && line->qty > 1)
            (void)m_state.logInsert(salecommand::qtyMinusOne, m_state.activeHold()->activeLineGuid);
    });
    addButton(QStringLiteral("lineQty"), language(QStringLiteral("qty")), [this] { openQtyPad(); });
    m_plus = addButton(QStringLiteral("linePlus"), QStringLiteral("+1"), [this] {
        if (activeLine())
            (void)m_state.logInsert(salecommand::qtyPlusOne, m_state.activeHold()->activeLineGuid);
    });
    addButton(QStringLiteral("linePrice"), language(QStringLiteral("price")), [this] { openPricePad(); });
    addButton(QStringLiteral("lineDiscount"), language(QStringLiteral("discount")), [this] { openDiscountPad(); });
    addButton(QStringLiteral("lineRemark"), language(QStringLiteral("remark")), [this] { openRemarkDialog(); });
    addButton(QStringLiteral("lineDelete"), language(QStringLiteral("delete")), [this] { openDeleteDialog(); });
    // The bar stays hidden until placeButtonBar finds an active line that is not void.
    m_bar->hide();

    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) { selectLine(index.row()); });
    // The bar is placed from the row's rect in the viewport, so every scroll has to place it
    // again.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeButtonBar(); });
    refresh();
}

const PosProcessDetailModel *OrderListPanel::activeLine() const
{
    const int row = m_model->activeIndex();
    // Null when there is no active row, e.g. an index of -1, or when it lies past the model's
    // rows.
    return row >= 0 && row < m_model->rowCount() ? &m_model->line(row) : nullptr;
}

void OrderListPanel::refresh()
{
    const PosHoldProcessModel *hold = m_state.activeHold();
    // Static, so the reference below stays valid when there is no hold.
    static const std::vector<PosProcessDetailModel> none;
    const std::vector<PosProcessDetailModel> &all = hold ? hold->posProcess.details : none;
    int active = findActiveLineIndex(appState().activeHoldCode);
    std::vector<PosProcessDetailModel> ofBarcode;
    // With a barcode filter, the active index is worked out again within the filtered lines by
    // guid; an active line of another barcode leaves none active.
    if (!m_onlyBarcode.isEmpty()) {
        const QString activeGuid = hold ? hold->activeLineGuid : QString();
        active = -1;
        for (const PosProcessDetailModel &line : all) {
            if (line.barcode != m_onlyBarcode)
                continue;
            if (line.guid == activeGuid)
                active = int(ofBarcode.size());
            ofBarcode.push_back(line);
        }
    }
    const std::vector<PosProcessDetailModel> &lines = m_onlyBarcode.isEmpty() ? all : ofBarcode;
    // Moving the active line changes two rows' heights, so the items are laid out again, and only
    // then.
    const bool heightsChange = m_model->activeIndex() != active;
    m_model->refresh(lines, active);
    if (heightsChange)
        m_view->doItemsLayout();
    const bool empty = lines.empty();
    // An empty order shows the logo area in place of the header, list and footer.
    m_empty->setVisible(empty);
    m_view->setVisible(!empty);
    m_header->setVisible(!empty);
    m_footer->setVisible(!empty);
    if (const PosProcessDetailModel *line = activeLine()) {
        // The step buttons carry the active line's unit name.
        const QString unit = getNameFromJsonLanguage(line->unit_name, appState().userLanguage);
        m_minus->setText(QStringLiteral("-1 ") + unit);
        m_plus->setText(QStringLiteral("+1 ") + unit);
    }
    rebuildFooter();
    placeButtonBar();
}

void OrderListPanel::rebuildFooter()
{
    // A rebuild asked for during a rebuild is only noted, and runs as a further pass of the loop
    // below.
    if (m_buildingFooter) {
        m_footerAgain = true;
        return;
    }
    m_buildingFooter = true;
    // A second pass takes the size the first one's rows gave; its texts change no row count.
    for (int pass = 0; pass < 3 && (pass == 0 || m_footerAgain); ++pass) {
        m_footerAgain = false;
        fillFooter();
    }
    m_buildingFooter = false;
}

void OrderListPanel::fillFooter()
{
    auto *grid = static_cast<QGridLayout *>(m_footer->layout());
    const PosHoldProcessModel *hold = m_state.activeHold();
    const QList<FooterRow> rows = hold ? orderFooterRows(hold->posProcess, m_showDetail, posConfig().isvatregister, posConfig().vattype)
                                       : QList<FooterRow>{};
    QFont font = this->font();
    // Example: 700 pixels wide at scale 1 gives 10-pixel text; the size is kept between 9 and 48.
    font.setPixelSize(std::clamp(int(width() / 70.0 * m_textScale), 9, 48));
    // The rows stay and take new texts; only a change in their number rebuilds them.
    if (grid->count() != 2 * rows.size()) {
        while (QLayoutItem *item = grid->takeAt(0)) {
            // Each old label is deleted along with its layout item.
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < rows.size(); ++i) {
            for (int column = 0; column < 2; ++column) {
                QLabel *label = cell(QString(), false, column ? Qt::AlignRight : Qt::AlignLeft, m_footer);
                grid->addWidget(label, i, column);
                // New labels are shown explicitly, since the footer may already be on screen.
                label->show();
            }
        }
        grid->setColumnStretch(0, 10);
        grid->setColumnStretch(1, 2);
    }
    for (int i = 0; i < rows.size(); ++i) {
        QFont f = font;
        f.setBold(rows[i].bold);
        // Each row has its label in column 0 and its amount in column 1, as the grid is built two
        // cells to a row.
        auto *label = static_cast<QLabel *>(grid->itemAtPosition(i, 0)->widget());
        auto *amount = static_cast<QLabel *>(grid->itemAtPosition(i, 1)->widget());
        // A font is set only when it differs, so a pass at the same size changes no label font.
        for (QLabel *l : {label, amount})
            if (l->font() != f)
                l->setFont(f);
        label->setText(rows[i].label);
        amount->setText(moneyFormatAndDot().format(rows[i].amount));
    }
}

void OrderListPanel::placeButtonBar()
{
    const PosProcessDetailModel *line = activeLine();
    // No bar for a void line, whose row sizeHint did not enlarge, nor while the list is hidden.
    if (!line || line->is_void || !m_view->isVisible()) {
        m_bar->hide();
        return;
    }
    const QRect rect = m_view->visualRect(m_model->index(m_model->activeIndex()));
    // The bar covers the last buttonBarHeight pixels of the active row: for a row from y 100 to
    // 199 and, say, a 40-pixel bar, it starts at 160.
    m_bar->setGeometry(rect.left(), rect.bottom() + 1 - OrderLineDelegate::buttonBarHeight, rect.width(),
                       OrderLineDelegate::buttonBarHeight);
    m_bar->show();
    // Raised above the viewport's other children.
    m_bar->raise();
    fitButtonLabels();
}

// The labels of the line actions take the panel's font while they fit the width each button
// gets, and a smaller one, down to 7 points, on a narrow order side.
void OrderListPanel::fitButtonLabels()
{
    const QList<QPushButton *> buttons = m_bar->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
    if (buttons.isEmpty())
        return;
    const auto *row = static_cast<QHBoxLayout *>(m_bar->layout());
    const QMargins margins = row->contentsMargins();
    const int count = int(buttons.size());
    // Example: a 400-pixel bar with margins of 2 and 2 and six gaps of 2 between 7 buttons gives
    // (400-4-12)/7 = 54 pixels a button.
    const int each =
        (m_bar->width() - margins.left() - margins.right() - row->spacing() * (count - 1)) / count;
    QStyleOptionButton option;
    option.initFrom(buttons.first());
    option.rect = QRect(0, 0, 400, OrderLineDelegate::buttonBarHeight);
    // The frame and padding are measured in a 400-wide probe with the first button's options, as
    // in the command bar.
    const int frame =
        option.rect.width() -
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, buttons.first()).width();
    QFont font = this->font();
    // A font set in pixels has no point size, and then the search starts at 11 points.
    const qreal start = font.pointSizeF() > 0 ? font.pointSizeF() : 11;
    // The size steps down by half a point; if nothing fits, the font keeps the last size tried, 7
    // points when the start is a whole or half point.
    for (qreal size = start; size >= 7; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QPushButton *b : buttons)
            widest = std::max(widest, metrics.horizontalAdvance(b->text()));
        if (widest + frame + 2 <= each)
            break;
    }
    for (QPushButton *b : buttons)
        if (b->font() != font)
            b->setFont(font);
}

void OrderListPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width changes the text size and so every row's height.
    m_view->doItemsLayout();
    rebuildFooter();
    placeButtonBar();
}

void OrderListPanel::setTextScale(double scale)
{
    m_textScale = scale;
    // Row heights follow the scale, so the view lays out again before the refresh.
    m_view->doItemsLayout();
    refresh();
}

void OrderListPanel::setOnlyBarcode(const QString &barcode)
{
    // Setting the same filter again does nothing.
    if (m_onlyBarcode == barcode)
        return;
    m_onlyBarcode = barcode;
    refresh();
}

void OrderListPanel::setShowDetail(bool on)
{
    // Detail changes only the footer's rows.
    m_showDetail = on;
    rebuildFooter();
}

void OrderListPanel::scrollToLine(int index)
{
    if (index < 0 || index >= m_model->rowCount())
        return;
    m_view->scrollTo(m_model->index(index), QAbstractItemView::PositionAtTop);
    // The bar is placed again for the new scroll position.
    placeButtonBar();
}

void OrderListPanel::selectLine(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const PosProcessDetailModel &line = m_model->line(row);
    // A void line cannot be made active.
    if (line.is_void)
        return;
    PosHoldProcessModel *hold = m_state.activeHold();
    if (!hold)
        return;
    // The choice is written into the hold itself; pending promotion choices are dropped and the
    // options panel turns to the line's barcode before the list is redrawn.
    hold->activeLineGuid = line.guid;
    hold->posProcess.select_promotion_temp_list.clear();
    m_state.showOptionsOf(line.barcode);
    refresh();
}

QString OrderListPanel::lineDescription(bool withPrice) const
{
    const PosProcessDetailModel *line = activeLine();
    if (!line)
        return {};
    const QString lang = appState().userLanguage;
    QString text = getNameFromJsonLanguage(line->item_name, lang) + QLatin1Char(' ') + language(QStringLiteral("qty")) +
                   QLatin1Char(' ') + moneyFormat().format(line->qty) + QLatin1Char(' ') +
                   getNameFromJsonLanguage(line->unit_name, lang);
    if (withPrice)
        text += QLatin1Char(' ') + language(QStringLiteral("price")) + QLatin1Char(' ') + moneyFormat().format(line->price) +
                QLatin1Char(' ') + language(QStringLiteral("money_symbol"));
    return text;
}

void OrderListPanel::numPadChangeQty(const QString &text)
{
    if (!m_state.activeHold() || text.isEmpty())
        return;
    const Result<double> qty = calcTextToNumber(text);
    // Zero, negative or unreadable quantities are dropped without a sound; the command logs the
    // text as typed, not the number.
    if (!qty || *qty <= 0)
        return;
    playSound(SoundEnum::buttonTing);
    (void)m_state.logInsert(salecommand::setQty, m_state.activeHold()->activeLineGuid, {.qty = text});
}

void OrderListPanel::numPadChangePrice(const QString &text)
{
    if (!m_state.activeHold())
        return;
    // An unreadable price reads as 0 and is refused like any price of zero or less; the parsed
    // number is what is logged.
    const double price = parseDecimal(text).value_or(0.0);
    if (price <= 0)
        return;
    playSound(SoundEnum::buttonTing);
    (void)m_state.logInsert(salecommand::setPrice, m_state.activeHold()->activeLineGuid, {.price = price});
}

void OrderListPanel::discountPadChange(const QString &text)
{
    if (!m_state.activeHold())
        return;
    // The discount text is logged as typed, with no check here.
    playSound(SoundEnum::beep);
    (void)m_state.logInsert(salecommand::lineDiscount, m_state.activeHold()->activeLineGuid, {.discount = text});
}

void OrderListPanel::saveRemark(const QString &text)
{
    if (!m_state.activeHold())
        return;
    (void)m_state.logInsert(salecommand::remark, m_state.activeHold()->activeLineGuid, {.remark = text});
    playSound(SoundEnum::buttonTing);
}

void OrderListPanel::deleteActiveLine()
{
    if (!m_state.activeHold())
        return;
    (void)m_state.logInsert(salecommand::voidLine, m_state.activeHold()->activeLineGuid);
    playSound(SoundEnum::buttonTing);
}

void OrderListPanel::openQtyPad()
{
    const PosProcessDetailModel *line = activeLine();
    if (!line)
        return;
    // The header label is made without a parent and handed to the pad.
    auto *header = new QLabel(lineDescription(false));
    header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20pt;"));
    // The pad gets refuseQuantity as its refuse rule; its optional second value is ignored here.
    NumberPad::exec(this,
                    {.title = language(QStringLiteral("qty")), .header = header, .extra = line->unit_name,
                     .refuse = refuseQuantity},
                    [this](const QString &text, const std::optional<QString> &) { numPadChangeQty(text); });
}

void OrderListPanel::openPricePad()
{
    const PosProcessDetailModel *line = activeLine();
    if (!line)
        return;
    auto *header = new QLabel(getNameFromJsonLanguage(line->item_name, appState().userLanguage) + QLatin1Char(' ') +
                              language(QStringLiteral("price")) + QLatin1Char(' ') + moneyFormat().format(line->price) +
                              QLatin1Char(' ') + language(QStringLiteral("money_symbol")));
    header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20pt;"));
    NumberPad::exec(this, {.title = language(QStringLiteral("price")), .header = header, .refuse = refuseAmount},
                    [this](const QString &text, const std::optional<QString> &) { numPadChangePrice(text); });
}

void OrderListPanel::openDiscountPad()
{
    if (!activeLine())
        return;
    DiscountPad::exec(this, language(QStringLiteral("discount")), lineDescription(true),
                      [this](const QString &text) { discountPadChange(text); });
}

void OrderListPanel::openRemarkDialog()
{
    const PosProcessDetailModel *line = activeLine();
    if (!line)
        return;
    // A modal dialog on the stack; the remark is saved only when it is accepted.
    QDialog dialog(this);
    dialog.setWindowTitle(language(QStringLiteral("remark")));
    auto *column = new QVBoxLayout(&dialog);
    auto *field = new QLineEdit(line->remark, &dialog);
    field->setObjectName(QStringLiteral("remarkField"));
    field->setPlaceholderText(language(QStringLiteral("remark")));
    field->setClearButtonEnabled(true);
    column->addWidget(field);
    auto *notice = new QLabel(&dialog);
    notice->setObjectName(QStringLiteral("remarkNotice"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold"));
    notice->hide();
    column->addWidget(notice);
    // A code scanned while the remark is open is no remark, and its Enter saves nothing.
    new ScanRefusal(field, [notice] {
        notice->setText(language(QStringLiteral("scan_not_a_value")));
        notice->show();
    });
    // Typing again hides the scan notice.
    connect(field, &QLineEdit::textEdited, notice, &QLabel::hide);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(language(QStringLiteral("save")), QDialogButtonBox::AcceptRole);
    buttons->addButton(language(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    field->setFocus();
    // Cancelling or closing keeps the old remark.
    if (dialog.exec() == QDialog::Accepted)
        saveRemark(field->text());
}

void OrderListPanel::openDeleteDialog()
{
    if (!activeLine())
        return;
    // The question repeats the line with its quantity and price; only the delete button deletes,
    // and cancel or Escape leaves the line as it is.
    QMessageBox box(QMessageBox::Question, language(QStringLiteral("delete")),
                    lineDescription(true) + QLatin1Char(' ') + language(QStringLiteral("delete_confirm")), QMessageBox::NoButton, this);
    QPushButton *remove = box.addButton(language(QStringLiteral("delete")), QMessageBox::AcceptRole);
    box.addButton(language(QStringLiteral("cancel")), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == remove)
        deleteActiveLine();
}

} // namespace zelu::ui
