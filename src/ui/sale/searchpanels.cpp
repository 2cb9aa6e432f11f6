/*
 * Builds the sale screen's product and member search panels and the employee picker dialog. Both
 * panels share one search text through SharedSearch: typing in either field stores the text and
 * runs that panel's search through the shared debounce, and syncText copies the stored text into
 * the other field with its signals blocked. A product search empties the member rows through
 * clearMembers, and a member search empties the product rows through clearProducts, so one list
 * shows results at a time. Product rows are painted by SearchResultModel and SearchRowDelegate,
 * and their buttons are hit-tested in the panel's event filter; member rows and employee buttons
 * are real widgets rebuilt on every redraw. Each panel takes results when its bloc reports
 * success, then finishes the bloc.
 */
#include "searchpanels.h"

#include "ui/signin/navigator.h"

#include "sale/posscreenstate.h"
#include "ui/common/imagecache.h"
#include "ui/common/numberpad.h"

#include "common/appstate.h"
#include "common/debounce.h"
#include "common/numberformat.h"
#include "common/numberinput.h"
#include "common/translation.h"
#include "model/languagedatamodel.h"
#include "order/posprocess.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace zelu::ui
{

namespace
{

// Puts a resizable scroll area into the column with stretch 1 and returns its inner widget. That
// widget's layout starts with a single stretch item; rows are inserted before it so they gather at
// the top, and clearList relies on the stretch staying last.
QWidget *scrollingList(QWidget *owner, QVBoxLayout *column)
{
    auto *scroll = new QScrollArea(owner);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    return list;
}

void clearList(QWidget *list)
{
    auto *rows = static_cast<QVBoxLayout *>(list->layout());
    // Every item but the last, the trailing stretch, is removed. Widgets are hidden at once and
    // deleted later, so a row can be removed even while one of its buttons is still delivering a
    // click.
    while (rows->count() > 1) {
        QLayoutItem *item = rows->takeAt(0);
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
}

} // namespace

// The primary phone, then the secondary after a comma only when it is present: "0811" and "0822"
// give "0811,0822"; an empty secondary gives "0811".
QString memberPhones(const MemberModel &member)
{
    QString phones = member.addressforbilling.phoneprimary;
    if (!member.addressforbilling.phonesecondary.isEmpty())
        phones += QLatin1Char(',') + member.addressforbilling.phonesecondary;
    return phones;
}

// ---- the text both searches share

void SharedSearch::bind(QLineEdit *field, QObject *context, std::function<void()> search)
{
    QObject::connect(field, &QLineEdit::textChanged, context,
                     [this, search = std::move(search)](const QString &typed) {
                         // An empty field that was already empty starts no search. Clearing a
                         // non-empty text still stores the empty text and searches with it.
                         if (typed.isEmpty() && text.isEmpty())
                             return;
                         text = typed;
                         // The search callbacks read the shared text when they run, not the text
                         // of this signal, so a delayed run uses the latest typing.
                         debounce->run(search);
                     });
}

void SharedSearch::showIn(QLineEdit *field) const
{
    // Writes only when the text differs, and blocks the field's signals so the write does not
    // reach the textChanged binding and start a second search.
    if (field->text() != text) {
        const QSignalBlocker block(field);
        field->setText(text);
    }
}

// ---- product search

ProductSearchPanel::ProductSearchPanel(PosScreenState &state, SharedSearch &shared,
                                       FindItemByCodeNameBarcodeBloc &bloc, QWidget *parent)
    : QWidget(parent), m_state(state), m_shared(shared), m_bloc(bloc), m_field(new QLineEdit(this))
{
    setObjectName(QStringLiteral("productSearch"));
    auto *column = new QVBoxLayout(this);
    m_field->setObjectName(QStringLiteral("findText"));
    m_field->setPlaceholderText(language(QStringLiteral("ข้อความบางส่วน (ชื่อ,รหัส)")));
    m_field->setClearButtonEnabled(true);
    column->addWidget(m_field);
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 4, 0);
    // The same weights as kCellWeights, so the heading columns follow the painted cells of each
    // row.
    const QList<std::pair<QString, int>> heads{{QStringLiteral("item_name"), 3}, {QStringLiteral("price"), 2}, {QStringLiteral("minus"), 1},
                                               {QStringLiteral("qty"), 1},       {QStringLiteral("plus"), 1},  {QStringLiteral("save"), 1}};
    for (const auto &[key, weight] : heads) {
        auto *label = new QLabel(language(key), header);
        label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        headerRow->addWidget(label, weight);
    }
    column->addWidget(header);
    m_model = new SearchResultModel(m_rows, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("searchRows"));
    m_list->setModel(m_model);
    m_delegate = new SearchRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // rows are as wide as the list
    // The rows lie on the panel's own background, as the row widgets did.
    QPalette listColours = m_list->palette();
    listColours.setColor(QPalette::Base, listColours.color(QPalette::Window));
    m_list->setPalette(listColours);
    // Rows have no real buttons; presses on the painted minus, quantity, plus and save cells are
    // found in eventFilter.
    m_list->viewport()->installEventFilter(this);
    column->addWidget(m_list, 1);
    m_shared.bind(m_field, this, [this] { search(); });
    connect(&m_bloc, &LoadHolder::stateChanged, this, [this](LoadState s) {
        if (s != LoadState::success)
            return;
        // Appended, not replaced: search() has already cleared the rows before it started the
        // bloc.
        m_rows.append(m_bloc.results());
        m_bloc.finish();
        redraw();
    });
}

void ProductSearchPanel::syncText()
{
    m_shared.showIn(m_field);
}

void ProductSearchPanel::search()
{
    // Clearing and redrawing first removes the old results before the new search starts.
    m_rows.clear();
    redraw();
    if (m_shared.clearMembers)
        m_shared.clearMembers();
    m_bloc.start(m_shared.text);
    // A search that answered has drawn its rows already; one that failed shows the empty list.
    if (m_bloc.state() != LoadState::stop)
        redraw();
}

void ProductSearchPanel::clearRows()
{
    m_rows.clear();
    redraw();
}

void ProductSearchPanel::changeQty(int row, double delta)
{
    // Actions arrive queued from eventFilter, so the rows may have been replaced since the click;
    // an index outside them is ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    // A minus on zero does nothing; otherwise the result is clamped at zero, so 0.5 minus 1 gives
    // 0, and 0 plus 1 gives 1.
    if (delta < 0 && m_rows[row].qty <= 0)
        return;
    m_rows[row].qty = std::max(0.0, m_rows[row].qty + delta);
    redrawRow(row);
}

void ProductSearchPanel::setQty(int row, const QString &typed)
{
    if (row < 0 || row >= m_rows.size() || typed.isEmpty())
        return;
    // Empty, unreadable, zero or negative input leaves the quantity as it was.
    const Result<double> qty = calcTextToNumber(typed);
    if (!qty || *qty <= 0)
        return;
    m_rows[row].qty = *qty;
    redrawRow(row);
}

void ProductSearchPanel::save(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // A reference, so the reset to one below changes the stored row.
    FindItemModel &item = m_rows[row];
    // A whole number as "2.0"; a fraction as typed, never cut to one decimal (2.25 stays 2.25).
    const QString qty = item.qty == std::floor(item.qty) ? QString::number(item.qty, 'f', 1) : QString::number(item.qty, 'g', 15);
    (void)m_state.logInsert(salecommand::addItem, QString(), {.barcode = item.barcode, .qty = qty});
    // The item is added to the order through the state with the active hold's code; the logInsert
    // result is not used.
    m_state.processEvent(item.barcode, appState().activeHoldCode);
    // The row returns to one unit, so the next save adds a single item unless the quantity is
    // changed again.
    item.qty = 1.0;
    redrawRow(row);
}

void ProductSearchPanel::redraw()
{
    m_model->reset();
}

void ProductSearchPanel::redrawRow(int row)
{
    m_model->rowChanged(row);
}

// Opens the number pad titled with the quantity and headed by the item name, current quantity and
// unit; the typed text goes through setQty, which checks the row again because the rows may change
// while the pad is open.
void ProductSearchPanel::editQty(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const FindItemModel &it = m_rows[row];
    auto *header = new QLabel(getNameFromJsonLanguage(it.item_names, appState().userLanguage) + QLatin1Char(' ') +
                              language(QStringLiteral("qty")) + QLatin1Char(' ') + moneyFormat().format(it.qty) + QLatin1Char(' ') +
                              getNameFromJsonLanguage(it.unit_names, appState().userLanguage));
    header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20pt;"));
    NumberPad::exec(this, {.title = language(QStringLiteral("qty")), .header = header, .refuse = refuseQuantity},
                    [this, row](const QString &text, const std::optional<QString> &) { setQty(row, text); });
}

QRect ProductSearchPanel::cellRect(int row, SearchRowDelegate::Cell cell) const
{
    // The row's rectangle on the list, mapped to one cell by the delegate's layout.
    return m_delegate->cellRect(m_list->visualRect(m_model->index(row)), cell);
}

// The text field is ready for typing whenever the panel comes into view.
void ProductSearchPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Gives the field focus as the panel appears.
    m_field->setFocus();
}

// As in the product panel, the member field takes the focus when the panel is shown.
void MemberSearchPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus();
}

bool ProductSearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Only left-button presses, releases and double clicks on the list's viewport are handled;
    // other events pass on.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint pos = mouse->position().toPoint();
    const QModelIndex index = m_list->indexAt(pos);
    // A click below the last row has no index, so row and cell are -1 and no button is hit.
    const int row = index.isValid() ? index.row() : -1;
    const int cell = index.isValid() ? m_delegate->cellAt(m_list->visualRect(index), pos) : -1;
    // Cells from minus to save are buttons; the name and price cells lie before minus.
    const bool onButton = cell >= SearchRowDelegate::minus && cell <= SearchRowDelegate::save;
    if (type != QEvent::MouseButtonRelease) {
        // A button acts when it is let go over the button it was pressed on, as a push button does.
        setPressed(onButton ? row : -1, onButton ? cell : -1);
        // A press on a button is swallowed and draws it sunken; a double click is treated as a
        // press. A press elsewhere clears the pressed cell and passes on.
        return onButton;
    }
    // The action runs only when the release is on the cell that was pressed: pressing plus on row
    // 2 and releasing on minus of row 2 does nothing but raise the button.
    const bool sameButton = onButton && row == m_pressedRow && cell == m_pressedCell;
    setPressed(-1, -1);
    if (!sameButton)
        return false;
    std::function<void()> action;
    switch (cell) {
    case SearchRowDelegate::minus:
        action = [this, row] { changeQty(row, -1); };
        break;
    case SearchRowDelegate::qty:
        action = [this, row] { editQty(row); };
        break;
    case SearchRowDelegate::plus:
        action = [this, row] { changeQty(row, 1); };
        break;
    // Only save is left here, since onButton limited the cell to minus through save.
    default:
        action = [this, row] { save(row); };
        break;
    }
    // The rows may be replaced by the action; let the click finish first.
    QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
    return true;
}

void ProductSearchPanel::setPressed(int row, int cell)
{
    // Both the previously pressed row and the new one are redrawn, so the old sunken button rises
    // again; rowChanged ignores -1.
    const int before = m_pressedRow;
    m_pressedRow = row;
    m_pressedCell = cell;
    m_delegate->setPressed(row, cell);
    redrawRow(before);
    redrawRow(row);
}

// ---- search rows

namespace
{

// Roles past Qt::UserRole carrying the formatted price and quantity of a row for the delegate.
enum SearchRole { priceRole = Qt::UserRole, qtyRole };

// Weights of the name, price, minus, quantity, plus and save cells; their sum of 9 is the total in
// cellRect.
constexpr int kCellWeights[SearchRowDelegate::cellCount] = {3, 2, 1, 1, 1, 1};
constexpr int kCellSpacing = 6;

} // namespace

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const FindItemModel &item = m_rows[index.row()];
    switch (role) {
    // The name and unit in the user's language, then the item code and barcode, joined by slashes.
    case Qt::DisplayRole: {
        const QString lang = appState().userLanguage;
        return QString(getNameFromJsonLanguage(item.item_names, lang) + QLatin1Char('/') + getNameFromJsonLanguage(item.unit_names, lang) +
                       QLatin1Char('/') + item.item_code + QLatin1Char('/') + item.barcode);
    }
    case priceRole: {
        double price = 0;
        // A product without a readable price shows zero.
        if (auto read = getProductPrice(item.prices))
            price = *read;
        return moneyFormat().format(price);
    }
    case qtyRole:
        return qtyShortFormat().format(item.qty);
    default:
        return {};
    }
}

void SearchResultModel::reset()
{
    // Nothing happens between begin and end: the views re-read the row count and every row after
    // the rows were changed.
    beginResetModel();
    endResetModel();
}

void SearchResultModel::rowChanged(int row)
{
    // An index outside the rows, including the -1 from setPressed, emits nothing.
    if (row >= 0 && row < m_rows.size())
        Q_EMIT dataChanged(index(row), index(row));
}

QRect SearchRowDelegate::cellRect(const QRect &row, Cell cell) const
{
    // A 4-pixel margin left and right and 2 pixels top and bottom; the spacing between the six
    // cells is taken out before the weights share the rest.
    const QRect inner = row.adjusted(4, 2, -4, -2);
    const int total = 3 + 2 + 1 + 1 + 1 + 1;
    const int free = std::max(0, inner.width() - kCellSpacing * (cellCount - 1));
    int x = inner.left();
    int used = 0;
    for (int i = 0; i < cellCount; ++i) {
        const int next = used + kCellWeights[i];
        // Widths come from rounded cumulative positions, so they add up exactly to free. For an
        // inner width of 200, free is 170 and the cells are 56, 38, 19, 19, 19 and 19 wide.
        const int width = free * next / total - free * used / total;
        if (i == cell) {
            // Name and price fill the row's height; buttons take the style button's height,
            // centred, and never exceed the row.
            if (cell < minus)
                return QRect(x, inner.top(), width, inner.height());
            const int height = std::min(inner.height(), m_styleButton->sizeHint().height());
            return QRect(x, inner.top() + (inner.height() - height) / 2, width, height);
        }
        x += width + kCellSpacing;
        used = next;
    }
    // An index outside the six cells gets an empty rectangle.
    return {};
}

int SearchRowDelegate::cellAt(const QRect &row, const QPoint &pos) const
{
    // The first cell holding the point; the 6-pixel gaps and margins between cells give -1, so a
    // press there is no button press.
    for (int i = 0; i < cellCount; ++i)
        if (cellRect(row, Cell(i)).contains(pos))
            return i;
    return -1;
}

SearchRowDelegate::SearchRowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_styleButton(new QPushButton(view))
{
    // The hidden button is never shown; its style, size hint and object name are used to draw and
    // size the painted buttons.
    m_styleButton->setObjectName(QStringLiteral("searchRowButton"));
    m_styleButton->setMinimumWidth(10);
    m_styleButton->hide();
}

QSize SearchRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int buttonHeight = m_styleButton->sizeHint().height();
    // A row is as wide as the list shows it; its height is what the name needs wrapped in its cell.
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    // The list's viewport width, at least 100 pixels; the option's width is used only when the
    // parent is no item view.
    const int width = std::max(view ? view->viewport()->width() : option.rect.width(), 100);
    // The 1000-pixel height only leaves the wrapped name room to be measured.
    const QRect nameCell = cellRect(QRect(0, 0, width, 1000), name);
    const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, std::max(1, nameCell.width()), 1000), Qt::TextWordWrap,
                                                       index.data(Qt::DisplayRole).toString());
    // The 4 extra pixels are the top and bottom margins of cellRect.
    return {width, std::max(buttonHeight, text.height()) + 4};
}

void SearchRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Counts every row painted.
    ++paintedRows;
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::WindowText));
    painter->drawText(cellRect(option.rect, name), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
    painter->drawText(cellRect(option.rect, price), Qt::AlignRight | Qt::AlignVCenter, index.data(priceRole).toString());
    const std::pair<Cell, QString> buttons[] = {{minus, QStringLiteral("-")},
                                                {qty, index.data(qtyRole).toString()},
                                                {plus, QStringLiteral("+")},
                                                {save, language(QStringLiteral("save"))}};
    QStyle *style = m_styleButton->style();
    for (const auto &[cell, text] : buttons) {
        QStyleOptionButton button;
        button.initFrom(m_styleButton);
        const bool down = index.row() == m_pressedRow && cell == m_pressedCell;
        // Only the pressed cell of the pressed row is drawn sunken; every other button is raised.
        button.state = QStyle::State_Enabled | (down ? QStyle::State_Sunken : QStyle::State_Raised);
        button.rect = cellRect(option.rect, cell);
        button.text = text;
        style->drawControl(QStyle::CE_PushButton, &button, painter, m_styleButton);
    }
    painter->restore();
}

// ---- member search

MemberSearchPanel::MemberSearchPanel(PosScreenState &state, SharedSearch &shared, FindMemberByTelNameBloc &bloc, QWidget *parent)
    : QWidget(parent), m_state(state), m_shared(shared), m_bloc(bloc), m_field(new QLineEdit(this))
{
    setObjectName(QStringLiteral("memberSearch"));
    auto *column = new QVBoxLayout(this);
    m_field->setObjectName(QStringLiteral("findMemberText"));
    m_field->setPlaceholderText(language(QStringLiteral("ข้อความบางส่วน (ชื่อ,รหัส,หมายเลขโทรศัพท์)")));
    m_field->setClearButtonEnabled(true);
    column->addWidget(m_field);
    m_list = scrollingList(this, column);
    // The member search clears the product rows and starts the bloc with the shared text; its own
    // rows stay until the answer replaces them.
    m_shared.bind(m_field, this, [this] {
        if (m_shared.clearProducts)
            m_shared.clearProducts();
        m_bloc.start(m_shared.text);
    });
    connect(&m_bloc, &LoadHolder::stateChanged, this, [this](LoadState s) {
        if (s != LoadState::success)
            return;
        // Replaced, unlike the product panel, which appends.
        m_rows = m_bloc.results();
        m_bloc.finish();
        redraw();
    });
}

void MemberSearchPanel::syncText()
{
    m_shared.showIn(m_field);
}

void MemberSearchPanel::clearRows()
{
    m_rows.clear();
    redraw();
}

void MemberSearchPanel::choose(const MemberModel &member)
{
    PosHoldProcessModel *hold = m_state.activeHold();
    // Without an active hold nothing is written and chosen is not emitted.
    if (!hold)
        return;
    hold->customerCode = member.code;
    hold->customerName = getNameFromLanguage(member.names, appState().userLanguage);
    hold->customerPhone = memberPhones(member);
    Q_EMIT chosen();
}

void MemberSearchPanel::redraw()
{
    clearList(m_list);
    auto *rows = static_cast<QVBoxLayout *>(m_list->layout());
    for (const MemberModel &member : m_rows) {
        auto *row = new QWidget(m_list);
        auto *line = new QHBoxLayout(row);
        line->addWidget(new QLabel(getNameFromLanguage(member.names, appState().userLanguage) + QStringLiteral(" (") + member.code +
                                       QLatin1Char(')'),
                                   row),
                        5);
        line->addWidget(new QLabel(memberPhones(member), row), 1);
        auto *select = new QPushButton(language(QStringLiteral("select")), row);
        select->setObjectName(QStringLiteral("selectMember_") + member.code);
        // The member is captured by value, so the button chooses that member even after the rows
        // change.
        connect(select, &QPushButton::clicked, this, [this, member] { choose(member); });
        line->addWidget(select, 1);
        // Inserted before the trailing stretch, which stays last.
        rows->insertWidget(rows->count() - 1, row);
    }
}

// ---- employee picker

FindEmployeeDialog::FindEmployeeDialog(QWidget *parent)
    : TouchDialog(parent), m_bloc(stateHolder<FindEmployeeByNameBloc>()), m_debounce(new Debounce(this)),
      m_field(new QLineEdit(body())), m_grid(new QWidget(body()))
{
    setObjectName(QStringLiteral("findEmployee"));
    setWindowTitle(language(QStringLiteral("find_employee")));
    setPanelSize({900, 600});
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    m_field->setPlaceholderText(language(QStringLiteral("ข้อความบางส่วน (ชื่อ)")));
    m_field->setClearButtonEnabled(true);
    column->addWidget(m_field);
    auto *scroll = new QScrollArea(body());
    scroll->setWidgetResizable(true);
    new QGridLayout(m_grid);
    scroll->setWidget(m_grid);
    column->addWidget(scroll, 1);
    connect(m_bloc.get(), &LoadHolder::stateChanged, this, [this](LoadState s) {
        if (s != LoadState::success)
            return;
        // Appended to the list that the debounced search cleared before starting.
        m_shown.append(m_bloc->results());
        m_bloc->finish();
        redraw();
    });
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Clearing the field empties the grid at once and starts no search.
        if (text.isEmpty()) { // the clear button: an empty grid until the text changes again
            m_shown.clear();
            redraw();
            return;
        }
        m_debounce->run([this] {
            // The old buttons stay until the answer redraws the grid; a click on one meanwhile is
            // ignored by choose's range check.
            m_shown.clear();
            m_bloc->start(m_field->text());
        });
    });
    // An empty-text search starts at once, so the grid shows what the bloc returns before anything
    // is typed.
    m_bloc->start(QString());
}

void FindEmployeeDialog::choose(int index)
{
    // Indexes outside the shown employees are ignored and the dialog stays open.
    if (index < 0 || index >= m_shown.size())
        return;
    m_chosen = std::make_pair(m_shown[index].code, m_shown[index].name);
    accept();
}

void FindEmployeeDialog::redraw()
{
    auto *grid = static_cast<QGridLayout *>(m_grid->layout());
    // The grid has no stretch item, so every item is taken until none is left.
    while (QLayoutItem *item = grid->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < m_shown.size(); ++i) {
        auto *button = new QPushButton(m_shown[i].name, m_grid);
        button->setObjectName(QStringLiteral("employee_") + m_shown[i].code);
        button->setMinimumSize(150, 100);
        button->setMaximumWidth(200);
        if (!m_shown[i].profile_picture.trimmed().isEmpty()) {
            QPointer<QPushButton> target = button;
            // The cache returns a pixmap it already has; otherwise the callback sets the icon
            // later, and the guarded pointer skips it if a later redraw has deleted the button.
            const QPixmap cached = ImageCache::instance().request(m_shown[i].profile_picture, button, [target](const QPixmap &p) {
                if (target) {
                    target->setIcon(QIcon(p));
                    target->setIconSize(QSize(100, 60));
                }
            });
            if (!cached.isNull()) {
                button->setIcon(QIcon(cached));
                button->setIconSize(QSize(100, 60));
            }
        }
        connect(button, &QPushButton::clicked, this, [this, i] { choose(i); });
        // Four buttons per row: the sixth employee, index 5, goes to row 1, column 1.
        grid->addWidget(button, i / 4, i % 4);
    }
}

void findEmployee(PosScreenState &state, QWidget *parent)
{
    FindEmployeeDialog dialog(parent);
    // A cancelled dialog, or one closed without a choice, changes nothing and refreshes nothing.
    if (dialog.exec() != QDialog::Accepted || !dialog.chosen())
        return;
    if (PosHoldProcessModel *hold = state.activeHold()) {
        hold->saleCode = dialog.chosen()->first;
        hold->saleName = dialog.chosen()->second;
    }
    // The refresh runs after any accepted choice, even when there is no active hold to write to.
    state.processEventRefresh();
}

} // namespace zelu::ui
