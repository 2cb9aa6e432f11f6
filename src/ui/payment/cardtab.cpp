/*
 * The card payment tab. Its form records a card paid on a separate terminal by receiving account,
 * bank, card number, approval code and amount, it offers a button that charges through a connected
 * card terminal, and it lists the card lines already in the working payment record below the form.
 * Every change goes through changed(), which tells the payment screen and then rebuilds the whole
 * column from the tab's own fields. Buttons are therefore new objects after each rebuild, and
 * m_terminalButton is reset each time. Hand-typed values come back from CardEntryDialog and are
 * applied only while a bank is picked. A terminal sale runs through one EdcSalePage at a time, and
 * its approval appends a line built from the terminal's reply.
 */
#include "cardtab.h"

#include "cardentrydialog.h"
#include "cardqrtabs.h"
#include "edcsalepage.h"
#include "flowrow.h"
#include "paywidgets.h"

#include "common/appstate.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "payment/edclink.h"
#include "payment/pospaymodel.h"
#include "store/helpers/cataloguehelpers.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

QString nameIn(const std::optional<QList<LanguageDataModel>> &names, const QString &code)
{
    // Gives the name whose code matches the language, or "*" when there are no names or none
    // matches.
    if (names)
        for (const auto &n : *names)
            if (n.code == code)
                return n.name;
    return QStringLiteral("*");
}

// A tall button with its value in large type above its caption.
QPushButton *fieldButton(const QString &value, const QString &captionKey, QWidget *parent)
{
    // The newline in the button text puts the value on the first line and the caption under it.
    auto *b = new QPushButton(value + QLatin1Char('\n') + language(captionKey), parent);
    b->setMinimumHeight(90);
    QFont f = b->font();
    f.setPointSize(14);
    b->setFont(f);
    return b;
}

// The picture of a card line: the scheme's own for VISA and MASTER, else its bank's logo.
QString cardPicture(const QString &bankCode)
{
    if (bankCode == QLatin1String("VISA"))
        return QStringLiteral("assets/images/visa.png");
    if (bankCode == QLatin1String("MASTER"))
        return QStringLiteral("assets/images/master.png");
    // An empty bank code gives no picture rather than a logo lookup.
    return bankCode.isEmpty() ? QString() : findBankLogo(bankCode);
}

} // namespace

CardTab::CardTab(const PaymentTabContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    // Every method dereferences m_ctx.pay without checking it.
    Q_ASSERT(m_ctx.pay);
    setObjectName(QStringLiteral("cardTab"));
    const auto &accounts = posConfig().creditcards;
    // The first configured card account is the default receiving account. With none configured,
    // m_bookBankCode stays empty, because selectAccount then has nothing to pick.
    if (!accounts.isEmpty())
        m_bookBankCode = accounts.first().bookbank.accountcode.value_or(QString());

    m_content = scrollingColumn(this);
    rebuild();
}

void CardTab::showEvent(QShowEvent *event)
{
    // Rebuilding on each show lists the payment record's card lines as they are now, and refills a
    // zero amount from what remains.
    QWidget::showEvent(event);
    rebuild();
}

QString CardTab::maskedCardNumber(const QString &lastFour)
{
    return QStringLiteral("XXXXXXXX") + edc::cardLastFour(lastFour);
}

bool CardTab::terminalButtonShown() const
{
    // True only when the last rebuild found a connected terminal.
    return m_terminalButton != nullptr;
}

void CardTab::changed()
{
    // The screen is told first, then the form is drawn again from the tab's fields.
    if (m_ctx.changed)
        m_ctx.changed();
    rebuild();
}

void CardTab::rebuild()
{
    // The amount is prefilled only while it is zero, so a typed amount survives rebuilds. An
    // overpaid remainder gives 0; a remainder of 150.50 gives 15050 satang.
    if (m_amount == 0 && m_ctx.amountRemaining)
        m_amount = qMax<qint64>(0, toSatang(m_ctx.amountRemaining()));
    // The old widgets are deleted later, so the pointer to the old terminal button is dropped
    // here. buildForm sets it again only when a terminal is connected.
    clearColumn(m_content);
    m_terminalButton = nullptr;
    m_content->addWidget(buildForm());
    for (int i = 0; i < int(m_ctx.pay->credit_card.size()); ++i)
        m_content->addWidget(buildLine(i));
    // The stretch keeps the form and the lines at the top of the column.
    m_content->addStretch();
}

QWidget *CardTab::buildForm()
{
    auto *form = new QWidget;
    auto *grid = new QGridLayout(form);

    // Accounts, then the terminal while one is connected; they carry on in a further row rather
    // than make the tab scroll sideways.
    auto *accounts = new FlowRow;
    const auto &cards = posConfig().creditcards;
    // The index i is captured, and selectAccount looks the account up again. Object names
    // account0, account1 and so on follow the configuration's order.
    for (int i = 0; i < cards.size(); ++i) {
        // The logo of the account's bank (none when the bank is not in the table), its name below.
        const QString bankCode = cards[i].bookbank.bankcode.value_or(QString());
        const QString logo = bankCode.isEmpty() ? QString() : findBankLogo(bankCode);
        auto *b = pictureButton(logo, QSize(100, 50), bankCode,
                                nameIn(cards[i].names, appState().userLanguage) + QLatin1Char(' '), form);
        b->setObjectName(QStringLiteral("account%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { selectAccount(i); });
        accounts->addWidget(b);
    }
    // The terminal button appears only while a card-terminal device name is set.
    if (!edc::edcDeviceName().isEmpty()) {
        m_terminalButton = pictureButton(
            QStringLiteral("assets/images/creditcard1.png"), QSize(100, 50), QStringLiteral("EDC"),
            language(QStringLiteral("pay_by_creditcard")) + QLatin1Char(' '), form);
        m_terminalButton->setObjectName(QStringLiteral("terminalButton"));
        connect(m_terminalButton, &QPushButton::clicked, this, &CardTab::payOnTerminal);
        accounts->addWidget(m_terminalButton);
    }
    grid->addLayout(accounts, 0, 0, 1, 2);

    // The number, approval and amount buttons are disabled until a bank is picked, and their
    // setters also ignore input without one.
    const bool haveBank = !m_bankCode.isEmpty();
    // The picked bank's logo above its name; no picture until a bank is picked.
    auto *bank = pictureButton(haveBank ? findBankLogo(m_bankCode) : QString(), QSize(100, 50),
                               haveBank ? m_bankCode : QString(),
                               m_bankName.isEmpty() ? language(QStringLiteral("bank")) : m_bankName, form);
    bank->setMinimumHeight(90);
    bank->setObjectName(QStringLiteral("bankButton"));
    connect(bank, &QPushButton::clicked, this, &CardTab::pickBank);
    grid->addWidget(bank, 1, 0);

    auto *number = fieldButton(m_cardNumber, QStringLiteral("card_number"), form);
    number->setObjectName(QStringLiteral("cardNumberButton"));
    number->setEnabled(haveBank);
    connect(number, &QPushButton::clicked, this, [this] {
        openEntry(QStringLiteral("card_number"), false, [this](const QString &t) { setCardNumber(t); });
    });
    grid->addWidget(number, 1, 1);

    auto *approval = fieldButton(m_approvalCode, QStringLiteral("authorization_code"), form);
    approval->setObjectName(QStringLiteral("approvalButton"));
    approval->setEnabled(haveBank);
    connect(approval, &QPushButton::clicked, this, [this] {
        openEntry(QStringLiteral("authorization_code"), false,
                  [this](const QString &t) { setApprovalCode(t); });
    });
    grid->addWidget(approval, 2, 0);

    // m_amount is kept in satang and shown in baht, so 15050 shows as the money format of 150.5.
    auto *amount = fieldButton(moneyFormat().format(toBaht(m_amount)), QStringLiteral("amount"), form);
    amount->setObjectName(QStringLiteral("amountButton"));
    amount->setEnabled(haveBank);
    connect(amount, &QPushButton::clicked, this, [this] {
        openEntry(QStringLiteral("amount"), true, [this](const QString &t) { setAmountText(t); });
    });
    grid->addWidget(amount, 2, 1);

    auto *save = new QPushButton(language(QStringLiteral("credit_card_save")), form);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setMinimumHeight(56);
    save->setStyleSheet(QStringLiteral("background: #2e7d32; color: white; font-weight: bold;"));
    connect(save, &QPushButton::clicked, this, [this] { saveData(); });
    grid->addWidget(save, 3, 0, 1, 2);
    // The refusal from the last failed save stays under the form until a save succeeds.
    if (!m_refusal.isEmpty()) {
        auto *refusal = new QLabel(m_refusal, form);
        refusal->setObjectName(QStringLiteral("refusalMessage"));
        refusal->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold"));
        refusal->setWordWrap(true);
        grid->addWidget(refusal, 4, 0, 1, 2);
    }
    return form;
}

QWidget *CardTab::buildLine(int index)
{
    // The index must lie within credit_card; rebuild passes only 0 to size-1.
    const PayCreditCardModel &line = m_ctx.pay->credit_card[size_t(index)];
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("cardLine%1").arg(index));
    // The object-name selector keeps the border on the line's frame and off the labels inside it.
    card->setStyleSheet(
        QStringLiteral("#cardLine%1 { border: 1px solid #bbb; border-radius: 8px; }").arg(index));
    auto *row = new QHBoxLayout(card);
    row->addWidget(pictureLabel(cardPicture(line.bank_code), QSize(60, 60),
                                line.bank_code.isEmpty() ? QStringLiteral("CARD") : line.bank_code, card));
    auto *number = new QLabel(maskedCardNumber(line.card_number), card);
    number->setObjectName(QStringLiteral("maskedNumber"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setBold(true);
    mono.setPointSize(14);
    number->setFont(mono);
    row->addWidget(number);
    // Caption and value are HTML-escaped because the label shows rich text.
    auto detail = [card](const QString &caption, const QString &value) {
        auto *l = new QLabel(
            QStringLiteral(
                "<small style='color:grey'>%1</small><br><b style='color:green;font-size:16pt'>%2</b>")
                .arg(caption.toHtmlEscaped(), value.toHtmlEscaped()),
            card);
        return l;
    };
    // The two details side by side, or one above the other where the tab is narrow.
    auto *details = new FlowRow;
    details->addWidget(detail(language(QStringLiteral("authorization_code")), line.approved_code));
    details->addWidget(detail(language(QStringLiteral("amount")), moneyFormat().format(line.amount)));
    row->addLayout(details, 1);
    // The index is fixed when the line is built. confirmLineRemoval checks it again on confirm,
    // since the list may have changed meanwhile.
    row->addWidget(lineDeleteButton(this, card, [this, index] { deleteLine(index); }));
    return card;
}

void CardTab::selectAccount(int index)
{
    const auto &cards = posConfig().creditcards;
    // An index outside the configured accounts is ignored.
    if (index < 0 || index >= cards.size())
        return;
    // The receiving account is stored by its account code, as the first account is and as the
    // transfer tab stores it.
    m_bookBankCode = cards[index].bookbank.accountcode.value_or(QString());
    changed();
}

void CardTab::selectBank(const QString &code, const QString &name)
{
    m_bankCode = code;
    m_bankName = name;
    changed();
}

void CardTab::setCardNumber(const QString &text)
{
    // A number typed without a picked bank is dropped.
    if (m_bankCode.isEmpty())
        return;
    m_cardNumber = text;
    changed();
}

void CardTab::setApprovalCode(const QString &text)
{
    if (m_bankCode.isEmpty())
        return;
    m_approvalCode = text;
    changed();
}

void CardTab::setAmountText(const QString &text)
{
    if (m_bankCode.isEmpty())
        return;
    bool ok = false;
    // Text that does not parse, zero or a negative value sets the amount to 0. The following
    // rebuild then refills it from what remains, so typing "0" restores the due amount.
    const double value = text.trimmed().toDouble(&ok);
    m_amount = ok && value > 0 ? toSatang(value) : 0;
    changed();
}

VoidResult CardTab::fitsDue(qint64 satang) const
{
    // Without a fitsNonCash check, any amount fits.
    return m_ctx.fitsNonCash ? m_ctx.fitsNonCash(toBaht(satang)) : VoidResult{};
}

bool CardTab::saveData()
{
    // With no card number or no amount the save does nothing and shows no refusal.
    if (m_cardNumber.trimmed().isEmpty() || m_amount <= 0)
        return false;
    if (const VoidResult fits = fitsDue(m_amount); !fits) {
        // The form stays as typed; the refusal shows under it.
        m_refusal = language(QStringLiteral("pay_amount_over_due"));
        // Only the form is redrawn here; the payment screen is not told, since the record did not
        // change.
        rebuild();
        return false;
    }
    m_refusal.clear();
    // Only the last four digits of a card number are ever kept.
    m_ctx.pay->credit_card.push_back({m_bookBankCode, m_bankCode, m_bankName, edc::cardLastFour(m_cardNumber),
                                      m_approvalCode, toBaht(m_amount)});
    // Bank code, number, approval code and amount are cleared for the next card, while the
    // receiving account stays selected.
    m_bankCode.clear();
    m_cardNumber.clear();
    m_approvalCode.clear();
    m_amount = 0;
    // With m_amount at 0, the rebuild prefills the next card from whatever amountRemaining reports
    // after this line.
    changed();
    return true;
}

void CardTab::deleteLine(int index)
{
    // The line goes only when the cashier confirms, and changed() runs only if the index is still
    // in the list.
    confirmLineRemoval(this, language(QStringLiteral("delete_confirm_warning")), m_ctx.pay->credit_card,
                       index, [this] { changed(); });
}

void CardTab::openEntry(const QString &titleKey, bool amount, std::function<void(const QString &)> apply)
{
    // No entry dialog opens before a bank is picked.
    if (m_bankCode.isEmpty())
        return;
    auto *dialog = new CardEntryDialog(language(titleKey),
                                       amount ? CardEntryDialog::Kind::amount : CardEntryDialog::Kind::digits,
                                       QString(), this);
    // The dialog deletes itself on close. Its signals are connected with the tab as context, so
    // they are dropped if the tab goes first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // apply gets the trimmed text, and each setter checks the bank again.
    connect(dialog, &QDialog::accepted, this, [dialog, apply = std::move(apply)] { apply(dialog->text()); });
    // finished comes on cancel as well as confirm, so the screen is told either way.
    connect(dialog, &QDialog::finished, this, [this] {
        if (m_ctx.changed)
            m_ctx.changed();
    });
    dialog->open();
}

void CardTab::pickBank()
{
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("bankDialog"));
    dialog->setWindowTitle(language(QStringLiteral("select_card_type")));
    dialog->resize(350, 300);
    auto *layout = new QVBoxLayout(dialog);
    auto *list = new QListWidget(dialog);
    // When the bank table cannot be read, the list stays empty.
    const auto banks = BankHelper().selectAll();
    if (banks) {
        for (const BankObjectBoxStruct &bank : *banks) {
            const QString name = bank.names.isEmpty() ? bank.code : bank.names.first();
            auto *item = new QListWidgetItem(name, list);
            item->setData(Qt::UserRole, bank.code);
            // Logos arrive later with the list as context. Each fills its item's icon, and the
            // icon size is set once a picture arrives.
            requestPicture(findBankLogo(bank.code), list, [list, item](const QPixmap &picture) {
                item->setIcon(QIcon(picture));
                list->setIconSize(QSize(100, 50));
            });
        }
    }
    layout->addWidget(list);
    connect(list, &QListWidget::itemClicked, this, [this, dialog](QListWidgetItem *item) {
        // The dialog is accepted before selectBank, and selectBank then rebuilds the form with the
        // picked bank.
        dialog->accept();
        selectBank(item->data(Qt::UserRole).toString(), item->text());
    });
    dialog->open();
    // The screen is told when the list opens, not when a bank is picked.
    if (m_ctx.changed)
        m_ctx.changed();
}

void CardTab::payOnTerminal()
{
    // A return is never charged on the terminal.
    if (m_ctx.isReturn()) {
        showMessage(this, language(QStringLiteral("edc_no_charge_on_return")));
        return;
    }
    // The dialog opens with what remains, to two places, so a remainder of 1234.5 shows "1234.50".
    const qint64 due = m_ctx.amountRemaining ? qMax<qint64>(0, toSatang(m_ctx.amountRemaining())) : 0;
    auto *dialog =
        new CardEntryDialog(language(QStringLiteral("card_terminal_amount")), CardEntryDialog::Kind::amount,
                            QString::number(toBaht(due), 'f', 2), this);
    dialog->setObjectName(QStringLiteral("terminalAmountDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Kept so that saleFinished can close this dialog.
    m_terminalAmount = dialog;
    // "ตกลง" opens the card-sale page and keeps the dialog until the sale is approved.
    auto *ok = dialog->findChild<QDialogButtonBox *>();
    // disconnect() drops every connection from the button box, the dialog's own accept handler
    // included, so "confirm" no longer closes the dialog. Cancel is connected again by hand.
    if (ok) {
        ok->disconnect();
        connect(ok, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        connect(ok, &QDialogButtonBox::accepted, this, [this, dialog] {
            // An amount past the bound shows its notice in the dialog and goes no further.
            if (dialog->refuseEntry())
                return;
            bool valid = false;
            const double value = dialog->text().toDouble(&valid);
            // Text that does not parse, or that gives no satang, is ignored without a message.
            if (!valid || toSatang(value) <= 0)
                return;
            // The customer is charged only an amount that still fits what is due.
            if (!fitsDue(toSatang(value))) {
                // The message opens over the amount dialog, which stays open for a new amount.
                showMessage(dialog, language(QStringLiteral("pay_amount_over_due")));
                return;
            }
            // The dialog stays open; if a sale is already running, startTerminalSale only returns
            // that page.
            startTerminalSale(toSatang(value));
        });
    }
    dialog->open();
}

EdcSalePage *CardTab::startTerminalSale(qint64 satang)
{
    if (m_ctx.isReturn()) {
        showMessage(this, language(QStringLiteral("edc_no_charge_on_return")));
        return nullptr;
    }
    // A second request while a sale page is open returns that page and starts no new charge.
    if (m_page)
        return m_page; // one sale at a time
    auto *page = new EdcSalePage(edc::SaleKind::card, satang, this);
    page->setAttribute(Qt::WA_DeleteOnClose);
    m_page = page;
    // The approval may arrive after the tab is gone; the guarded pointer turns that into a no-op.
    QPointer<CardTab> self(this);
    page->setOnApproved([self, satang](const edc::Reply &reply) {
        if (!self)
            return;
        // The terminal's card type fills both the account field and the bank field, and the
        // holder's name fills the bank-name field. The amount is the one asked for, not one read
        // from the reply.
        self->m_ctx.pay->credit_card.push_back({reply.cardType, reply.cardType, reply.cardHolderName,
                                                reply.cardLastFour, reply.approvalCode, toBaht(satang)});
        if (self->m_ctx.changed)
            self->m_ctx.changed();
    });
    // Approved, declined on the terminal or refused (NAK): the sale is over and the amount dialog
    // closes. Left while the terminal may still approve, the page takes the amount dialog with it:
    // the notice of a late approval then lies over the tab, and a tap meant for it never starts a
    // second charge. Only an error that left nothing with the terminal keeps the dialog open, so
    // the cashier can try again or cancel.
    connect(page, &EdcSalePage::saleFinished, this, [this, page](edc::SaleStatus status) {
        // Success, Cancel and DuplicateSend close the amount dialog as accepted and rebuild the
        // tab. Any other status closes it as rejected only when the page was left without an
        // answer, and otherwise leaves it open for a retry.
        const bool over = status == edc::SaleStatus::Success || status == edc::SaleStatus::Cancel ||
                          status == edc::SaleStatus::DuplicateSend;
        if (m_terminalAmount && (over || page->leftWithoutAnswer()))
            m_terminalAmount->done(over ? QDialog::Accepted : QDialog::Rejected);
        if (over)
            changed();
    });
    // The page is opened before start(), so it is on screen before the terminal is contacted.
    page->open();
    page->start();
    return page;
}

} // namespace zelu::ui
