#pragma once

#include "common/appstate.h"
#include "sale/billactions.h"

#include "ui/common/touchdialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zelu::ui
{

// The three kinds of work on a saved bill.
enum class BillAction { reprint, fullTaxInvoice, cancel };

// What a confirmation names the bill by: its number, total and time, one to a line.
QString billConfirmText(const BillObjectBoxStruct &bill);

// The newest bills of the screen's mode as cards (cancelled ones on light red); a tap opens the
// bill. A finished action closes the list too, back to the sale screen.
class BillListScreen : public TouchDialog
{
    Q_OBJECT
public:
    BillListScreen(BillAction action, PosScreenModeEnum mode, QWidget *parent = nullptr);
    const std::vector<BillObjectBoxStruct> &bills() const { return m_bills; }
    void open(int index);

private:
    BillAction m_action;
    PosScreenModeEnum m_mode;
    std::shared_ptr<BillBloc> m_bloc;
    // The bills the cards show, as the list loaded them.
    std::vector<BillObjectBoxStruct> m_bills;
};

// One saved bill with its lines, and the action: reprint, the full tax invoice form, or the
// cancellation form (absent for a cancelled bill).
class BillDetailScreen : public TouchDialog
{
    Q_OBJECT
public:
    BillDetailScreen(BillAction action, PosScreenModeEnum mode, const QString &docNumber, QWidget *parent = nullptr);

    // The action after the cashier confirmed it; the screen closes when it succeeded, and says
    // why when it did not.
    VoidResult confirm();
    QString lastMessage() const { return m_message; }
    QPushButton *actionButton() const { return m_action; }
    QLineEdit *taxField(int index) const;
    QPlainTextEdit *addressField() const { return m_address; }
    QLineEdit *descriptionField() const { return m_description; }

private:
    QWidget *detailView();

    BillAction m_kind;
    PosScreenModeEnum m_mode;
    QString m_docNumber;
    std::optional<BillObjectBoxStruct> m_bill;
    QList<QLineEdit *> m_taxFields;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_description = nullptr;
    QPushButton *m_action = nullptr;
    QLabel *m_messageLabel = nullptr;
    QString m_message;
};

} // namespace zelu::ui
