#pragma once

#include "sale/searchholders.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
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
};

// Products by part of their name, code or barcode; each row has its own quantity and adds the
// product to the order.
class ProductSearchPanel : public QWidget
{
    Q_OBJECT
public:
    ProductSearchPanel(PosScreenState &state, SharedSearch &shared, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    const QList<FindItemModel> &rows() const { return m_rows; }
    void search(); // what the debounce runs
    void clearRows();
    void changeQty(int row, double delta);
    void setQty(int row, const QString &typed);
    void save(int row);
    void syncText();

private:
    void redraw();

    PosScreenState &m_state;
    SharedSearch &m_shared;
    FindItemByCodeNameBarcodeBloc m_bloc;
    QList<FindItemModel> m_rows;
    QLineEdit *m_field;
    QWidget *m_list;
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
class FindEmployeeDialog : public QDialog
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

    FindEmployeeByNameBloc m_bloc;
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
