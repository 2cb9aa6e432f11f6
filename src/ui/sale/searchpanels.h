#pragma once

#include "ui/common/touchdialog.h"

#include "sale/searchholders.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractItemView;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace zelu
{
class Debounce;
class PosScreenState;
}

namespace zelu::ui
{

// The search text the product and member searches share, with its one 500 ms debounce.
struct SharedSearch {
    QString text;
    Debounce *debounce = nullptr;
    std::function<void()> clearProducts;
    std::function<void()> clearMembers;

    // Makes `field` type the shared text: each change (other than emptying a text that is empty
    // already) sets it and, once the debounce settles, runs `search`.
    void bind(QLineEdit *field, QObject *context, std::function<void()> search);
    // Shows the shared text in `field`, typed into the other field, without counting as typing.
    void showIn(QLineEdit *field) const;
};

// The rows of the product search as a list model over the panel's results.
class SearchResultModel : public QAbstractListModel
{
    Q_OBJECT
public:
    SearchResultModel(const QList<FindItemModel> &rows, QObject *parent = nullptr) : QAbstractListModel(parent), m_rows(rows) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    void reset();
    void rowChanged(int row);

private:
    const QList<FindItemModel> &m_rows;
};

// One search row drawn in place: name/unit/code/barcode, price, then the -, quantity, + and
// save buttons. The buttons are drawn by the style as a hidden push button of the list would draw
// itself, so they look like the push buttons around them whatever style sheet the list carries.
class SearchRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Cell { name, price, minus, qty, plus, save, cellCount };
    explicit SearchRowDelegate(QAbstractItemView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where a cell lies in a row: the columns share the row's width as the header does; a
    // button has its own height, centred in a taller row, as a push button in a row would.
    QRect cellRect(const QRect &row, Cell cell) const;
    int cellAt(const QRect &row, const QPoint &pos) const; // -1 when none
    // The button held down (drawn sunk in), none when row is -1.
    void setPressed(int row, int cell)
    {
        m_pressedRow = row;
        m_pressedCell = cell;
    }
    QPushButton *styleButton() const { return m_styleButton; }
    // Rows drawn so far; the benchmarks check that the rows on screen are drawn, and only they.
    mutable int paintedRows = 0;

private:
    QPushButton *m_styleButton;
    int m_pressedRow = -1;
    int m_pressedCell = -1;
};

// Products by part of their name, code or barcode; each row has its own quantity and adds the
// product to the order.
class ProductSearchPanel : public QWidget
{
    Q_OBJECT
public:
    ProductSearchPanel(PosScreenState &state, SharedSearch &shared, FindItemByCodeNameBarcodeBloc &bloc,
                       QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    const QList<FindItemModel> &rows() const { return m_rows; }
    void search(); // what the debounce runs
    void clearRows();
    void changeQty(int row, double delta);
    void setQty(int row, const QString &typed);
    void save(int row);
    void syncText();
    QListView *list() const { return m_list; }
    // Where a cell of a row is, in the list's viewport.
    QRect cellRect(int row, SearchRowDelegate::Cell cell) const;
    SearchRowDelegate *rowDelegate() const { return m_delegate; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    void redrawRow(int row);
    void editQty(int row);
    void setPressed(int row, int cell);

    PosScreenState &m_state;
    SharedSearch &m_shared;
    FindItemByCodeNameBarcodeBloc &m_bloc;
    QList<FindItemModel> m_rows;
    QLineEdit *m_field;
    SearchResultModel *m_model;
    QListView *m_list;
    SearchRowDelegate *m_delegate;
    int m_pressedRow = -1;
    int m_pressedCell = -1;
};

// Members of the shop from the back office; choosing one makes it the order's customer.
class MemberSearchPanel : public QWidget
{
    Q_OBJECT
public:
    MemberSearchPanel(PosScreenState &state, SharedSearch &shared, FindMemberByTelNameBloc &bloc, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    void choose(const MemberModel &member);
    void clearRows();
    void syncText();

Q_SIGNALS:
    void chosen();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();

    PosScreenState &m_state;
    SharedSearch &m_shared;
    FindMemberByTelNameBloc &m_bloc;
    QList<MemberModel> m_rows;
    QLineEdit *m_field;
    QWidget *m_list;
};

// The salesperson picker: enabled employees as buttons, narrowed by a text.
class FindEmployeeDialog : public TouchDialog
{
    Q_OBJECT
public:
    explicit FindEmployeeDialog(QWidget *parent = nullptr);
    // [code, name] of the employee chosen, none when left.
    std::optional<std::pair<QString, QString>> chosen() const { return m_chosen; }
    const QList<FindEmployeeModel> &shown() const { return m_shown; }
    QLineEdit *field() const { return m_field; }
    void choose(int index);

private:
    void redraw();

    std::shared_ptr<FindEmployeeByNameBloc> m_bloc;
    Debounce *m_debounce;
    QList<FindEmployeeModel> m_shown;
    QLineEdit *m_field;
    QWidget *m_grid;
    std::optional<std::pair<QString, QString>> m_chosen;
};

// Opens the picker and makes the chosen employee the salesperson of the order on screen.
void findEmployee(PosScreenState &state, QWidget *parent);

// The phones of a member as the customer row shows them: "primary" or "primary,secondary".
QString memberPhones(const MemberModel &member);

} // namespace zelu::ui
