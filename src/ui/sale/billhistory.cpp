/*
 * Lists bills for reprinting, for a full tax invoice or for cancelling, and carries out the chosen
 * action on one bill. BillListScreen loads the bills from the bill state holder into cards. A card
 * opens BillDetailScreen for that bill's document number. The detail screen reloads the bill,
 * shows the input fields the action needs and the bill's lines, and asks for confirmation before
 * confirm runs the action. When the action succeeds, both dialogs are accepted, which takes the
 * user back to the sale screen.
 */
#include "billhistory.h"

#include "ui/signin/navigator.h"

#include "common/dateformat.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "ui/common/cardlist.h"
#include "ui/common/cashiertext.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// Any action other than reprint or full tax invoice gets the cancel titles, with a separate key
// for the detail screen.
QString titleKey(BillAction action, bool detail)
{
    switch (action) {
    case BillAction::reprint:
        return detail ? QStringLiteral("reprint_bill_detail") : QStringLiteral("reprint_bill");
    case BillAction::fullTaxInvoice:
        return detail ? QStringLiteral("pos_bill_vat_detail") : QStringLiteral("pos_bill_vat");
    default:
        return detail ? QStringLiteral("cancel_bill_detail") : QStringLiteral("cancel_bill");
    }
}

QString actionKey(BillAction action)
{
    return action == BillAction::reprint ? QStringLiteral("reprint_bill")
                                         : action == BillAction::fullTaxInvoice ? QStringLiteral("pos_bill_vat")
                                                                                : QStringLiteral("cancel_bill");
}

QLabel *bold(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

} // namespace

// Gives document number, total with the money symbol, and local date-time on three lines, for the
// confirmation question.
QString billConfirmText(const BillObjectBoxStruct &bill)
{
    return language(QStringLiteral("doc_number")) + QStringLiteral(" : ") + bill.doc_number +
           QLatin1Char('\n') + language(QStringLiteral("total_amount")) + QStringLiteral(" : ") +
           moneyFormatAndDot().format(bill.total_amount) + QLatin1Char(' ') +
           language(QStringLiteral("money_symbol")) + QLatin1Char('\n') +
           language(QStringLiteral("doc_date")) + QStringLiteral(" : ") +
           dateTimeFormatFull(bill.date_time.toLocal(), true);
}

BillListScreen::BillListScreen(BillAction action, PosScreenModeEnum mode, QWidget *parent)
    : TouchDialog(parent), m_action(action), m_mode(mode), m_bloc(stateHolder<BillBloc>())
{
    setObjectName(QStringLiteral("billList"));
    setWindowTitle(language(titleKey(action, false)));
    setPanelSize({1000, 700});
    // The loaded bills are copied into m_bills before the state holder's finish, and the cards are
    // built from that copy.
    layOutCardList(body(), windowTitle(), [this, mode](QWidget *cards, QGridLayout *grid) {
        m_bloc->load(mode);
        m_bills = m_bloc->bills();
        const auto &bills = m_bills;
        for (int i = 0; i < int(bills.size()); ++i) {
            const BillObjectBoxStruct &bill = bills[std::size_t(i)];
            auto *card = new QPushButton(cards);
            card->setObjectName(QStringLiteral("bill_") + bill.doc_number);
            card->setFixedWidth(300);
            card->setMinimumHeight(110);
            // Cancelled bills are drawn red and all others blue.
            card->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: black; text-align: left; }")
                    .arg(bill.is_cancel ? QStringLiteral("#FFCDD2") : QStringLiteral("#BBDEFB")));
            auto *table = new QGridLayout(card);
            const QList<std::pair<QString, QString>> rows{
                {QStringLiteral("doc_number"), bill.doc_number},
                {QStringLiteral("doc_date"), dateTimeFormatFull(bill.date_time.toLocal(), true)},
                {QStringLiteral("amount"), moneyFormat().format(bill.total_amount)},
                {QStringLiteral("copy"),
                 moneyFormat().format(double(bill.print_copy_bill_date_time.size()))}};
            for (int r = 0; r < rows.size(); ++r) {
                table->addWidget(new QLabel(language(rows[r].first), card), r, 0);
                table->addWidget(bold(rows[r].second, card), r, 1);
            }
            connect(card, &QPushButton::clicked, this, [this, i] { open(i); });
            // Three cards per row. For example, bill 4 goes to row 1, column 1.
            grid->addWidget(card, i / 3, i % 3);
        }
        // Gives the row below the last card row the remaining space. For example, with 7 bills the
        // cards fill rows 0 to 2 and row 3 stretches.
        grid->setRowStretch(int(bills.size()) / 3 + 1, 1);
        m_bloc->finish();
    });
}

void BillListScreen::open(int index)
{
    if (index < 0 || index >= int(bills().size()))
        return;
    // The detail screen is modal. Rejecting it leaves the list open so another bill can be picked.
    BillDetailScreen detail(m_action, m_mode, bills()[std::size_t(index)].doc_number, this);
    if (detail.exec() == QDialog::Accepted)
        accept(); // the action is done: back to the sale screen
}

BillDetailScreen::BillDetailScreen(BillAction action, PosScreenModeEnum mode, const QString &docNumber,
                                   QWidget *parent)
    : TouchDialog(parent), m_kind(action), m_mode(mode), m_docNumber(docNumber)
{
    setObjectName(QStringLiteral("billDetail"));
    setWindowTitle(language(titleKey(action, true)));
    setPanelSize({1000, 720});
    // The bill is read once here. If nothing is found, m_bill stays empty and the screen shows
    // only the not-found text.
    const std::shared_ptr<BillBloc> bloc = stateHolder<BillBloc>();
    bloc->loadByDocNumber(docNumber, mode);
    m_bill = bloc->bill();
    bloc->finish();

    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(body());
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // From here on, body is this scrolled content widget and no longer the dialog's body().
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    auto *title = new QLabel(windowTitle(), body);
    title->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    column->addWidget(title);

    if (action == BillAction::fullTaxInvoice) {
        auto *form = new QFormLayout;
        // The order matters: confirm reads m_taxFields[0] to [3] as tax id, branch number,
        // customer code and name. Values start from the bill's stored full-tax data.
        const QList<std::pair<QString, QString>> fields{
            {QStringLiteral("customer_tax_id"), m_bill ? m_bill->full_vat_tax_id : QString()},
            {QStringLiteral("customer_branch_number"), m_bill ? m_bill->full_vat_branch_number : QString()},
            {QStringLiteral("customer_code"), m_bill ? m_bill->customer_code : QString()},
            {QStringLiteral("customer_name"), m_bill ? m_bill->full_vat_name : QString()}};
        for (const auto &[key, value] : fields) {
            auto *field = new QLineEdit(value, body);
            field->setObjectName(key);
            if (key == QStringLiteral("customer_branch_number")) {
                // The branch number accepts digits only, and an empty value is allowed.
                field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
                field->setInputMethodHints(Qt::ImhDigitsOnly);
            }
            m_taxFields.append(field);
            form->addRow(language(key), field);
        }
        m_address = new QPlainTextEdit(m_bill ? m_bill->full_vat_address : QString(), body);
        m_address->setObjectName(QStringLiteral("customer_address"));
        // Sized to three text lines plus a 16px margin.
        m_address->setFixedHeight(QFontMetrics(m_address->font()).lineSpacing() * 3 + 16);
        m_address->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        m_address->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        form->addRow(language(QStringLiteral("customer_address")), m_address);
        column->addLayout(form);
    }
    // An already cancelled bill gets neither a description field nor an action button.
    const bool cancelForm = action == BillAction::cancel && m_bill && !m_bill->is_cancel;
    if (cancelForm) {
        auto *form = new QFormLayout;
        m_description = new QLineEdit(body);
        m_description->setObjectName(QStringLiteral("cancel_description"));
        form->addRow(language(QStringLiteral("cancel_description")), m_description);
        column->addLayout(form);
    }
    if (action != BillAction::cancel || cancelForm) {
        m_action = new QPushButton(language(actionKey(action)), body);
        m_action->setObjectName(QStringLiteral("billActionButton"));
        m_action->setMinimumHeight(48);
        connect(m_action, &QPushButton::clicked, this, [this] {
            if (!m_bill)
                return;
            // Only the "confirm" button runs the action. Cancel or closing the box does nothing.
            QMessageBox box(QMessageBox::Question, language(actionKey(m_kind)),
                            language(actionKey(m_kind)) + QLatin1Char('\n') + billConfirmText(*m_bill),
                            QMessageBox::NoButton, this);
            box.setObjectName(QStringLiteral("billConfirm"));
            box.addButton(language(QStringLiteral("cancel")), QMessageBox::RejectRole);
            QPushButton *yes = box.addButton(language(QStringLiteral("confirm")), QMessageBox::AcceptRole);
            box.exec();
            if (box.clickedButton() == yes)
                (void)confirm();
        });
        column->addWidget(m_action);
    }
    m_messageLabel = new QLabel(body);
    m_messageLabel->setObjectName(QStringLiteral("billMessage"));
    m_messageLabel->setStyleSheet(QStringLiteral("color: #d32f2f; font-weight: bold; font-size: 14pt;"));
    m_messageLabel->hide();
    column->addWidget(m_messageLabel);
    column->addWidget(detailView());
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
}

QLineEdit *BillDetailScreen::taxField(int index) const { return m_taxFields.value(index); }

// Head rows are followed by a line table. Row 0 holds the headers and bill line i goes in row i +
// 1.
QWidget *BillDetailScreen::detailView()
{
    if (!m_bill)
        return new QLabel(language(QStringLiteral("bill_not_found")) + QStringLiteral(" : ") + m_docNumber,
                          this);
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("billCard"));
    card->setStyleSheet(QStringLiteral("QWidget#billCard { background: white; border: 1px solid #9e9e9e; }"));
    auto *column = new QVBoxLayout(card);
    auto *head = new QGridLayout;
    const QList<std::pair<QString, QString>> rows{{QStringLiteral("doc_number"), m_bill->doc_number},
                                                  {QStringLiteral("doc_date"), dateTimeFormatFull(m_bill->date_time.toLocal(), false)},
                                                  {QStringLiteral("total_amount"), moneyFormat().format(m_bill->total_amount)},
                                                  {QStringLiteral("discount"), m_bill->discount_formula}};
    for (int r = 0; r < rows.size(); ++r) {
        head->addWidget(new QLabel(language(rows[r].first), card), r, 0);
        head->addWidget(bold(rows[r].second, card), r, 1);
    }
    column->addLayout(head);
    auto *lines = new QGridLayout;
    lines->setSpacing(0);
    const QStringList heads{QStringLiteral("line"), QStringLiteral("item_name"), QStringLiteral("unit_name"),
                            QStringLiteral("qty"),  QStringLiteral("price"),     QStringLiteral("total_amount")};
    // Column stretch weights for the six headers, in the same order as heads.
    const int weights[] = {1, 5, 2, 2, 2, 3};
    auto cell = [&](const QString &text, int row, int col, bool header) {
        auto *label = new QLabel(text, card);
        label->setStyleSheet(QStringLiteral("border: 1px solid #9e9e9e; padding: 3px; %1 %2")
                                 .arg(header ? QStringLiteral("background: #e0e0e0; font-weight: bold;") : QString(),
                                      (!header && row % 2 == 0) ? QStringLiteral("background: #f5f5f5;") : QStringLiteral("background: white;")));
        // Quantity, price and total (columns 3 and up) are right-aligned, and only the header of
        // the line-number column is centered.
        label->setAlignment((col >= 3 ? Qt::AlignRight : col == 0 && header ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        lines->addWidget(label, row, col);
    };
    for (int c = 0; c < heads.size(); ++c) {
        cell(language(heads[c]), 0, c, true);
        lines->setColumnStretch(c, weights[c]);
    }
    // If the lines cannot be read, the table keeps only its header row.
    auto found = billLines(m_bill->doc_number);
    if (found) {
        const QString lang = appState().userLanguage;
        for (std::size_t i = 0; i < found->size(); ++i) {
            const BillDetailObjectBoxStruct &line = (*found)[i];
            const int row = int(i) + 1;
            cell(QString::number(row), row, 0, false);
            // Item and unit names are stored as per-language JSON and shown in the user's
            // language.
            cell(getNameFromJsonLanguage(line.item_name, lang), row, 1, false);
            cell(getNameFromJsonLanguage(line.unit_name, lang), row, 2, false);
            cell(moneyFormat().format(line.qty), row, 3, false);
            cell(moneyFormat().format(line.price), row, 4, false);
            cell(moneyFormat().format(line.total_amount), row, 5, false);
        }
    }
    column->addLayout(lines);
    return card;
}

// Without a bill it returns a not-found error. Otherwise it runs the action for m_kind on
// m_docNumber.
VoidResult BillDetailScreen::confirm()
{
    if (!m_bill)
        return makeError(QStringLiteral("bill.not_found"), QStringLiteral("Bill {") + m_docNumber + QStringLiteral("} not found"));
    VoidResult done;
    switch (m_kind) {
    case BillAction::reprint:
        done = reprintBill(m_docNumber, m_mode);
        break;
    case BillAction::fullTaxInvoice:
        done = giveFullTaxInvoice(m_docNumber, m_mode,
                                  {m_taxFields[0]->text(), m_taxFields[1]->text(), m_taxFields[2]->text(), m_taxFields[3]->text(),
                                   m_address->toPlainText()});
        break;
    case BillAction::cancel:
        done = cancelBill(m_docNumber, m_mode, m_description ? m_description->text() : QString());
        break;
    }
    // On failure the dialog stays open and shows the cashier message, which is also kept in
    // m_message.
    if (!done) {
        m_message = cashierMessage(done.error(), QStringLiteral("bill_action_failed"));
        m_messageLabel->setText(m_message);
        m_messageLabel->show();
        return done;
    }
    // Accepting here makes BillListScreen::open accept the list as well.
    accept();
    return done;
}

} // namespace zelu::ui
