/*
 * Builds the QR tab from the configured QR providers and the working payment record, and redraws
 * all of it each time the tab is shown or something changes. Each provider button opens a
 * QrPaymentDialog for the amount of its block. When an EDC device name is set, a terminal button
 * opens an EdcSalePage. A successful result goes through savePayData and then afterPayment, which
 * resets the split entry, notifies the context and may complete the sale. The context's changed,
 * amountRemaining, fitsNonCash and completeIfPaid callbacks are tested before each call, while pay
 * must be set. The guarded pointers m_dialog and m_page keep to one open QR dialog and one open
 * terminal page.
 */
#include "qrtab.h"

#include "cardentrydialog.h"
#include "cardqrtabs.h"
#include "edcsalepage.h"
#include "flowrow.h"
#include "paywidgets.h"
#include "qrpaymentdialog.h"

#include "common/appstate.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "payment/edclink.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// The provider name stored on the QR line. It is the first entry of qrnames when there is one, and
// the provider code when qrnames is missing or empty.
QString firstName(const ProfileQrPaymentModel &p)
{
    return p.qrnames && !p.qrnames->isEmpty() ? p.qrnames->first().name : p.qrcode;
}

// Button caption in the user's language. A provider with no qrnames, or with no entry whose code
// equals appState().userLanguage, gets "*".
QString captionOf(const ProfileQrPaymentModel &p)
{
    if (p.qrnames)
        for (const auto &n : *p.qrnames)
            if (n.code == appState().userLanguage)
                return n.name;
    return QStringLiteral("*");
}

// Formats a satang amount as baht with the shared money pattern, then adds a space and the
// translated currency symbol.
QString money(qint64 satang)
{
    return moneyFormatAndDot().format(toBaht(satang)) + QLatin1Char(' ') +
           language(QStringLiteral("money_symbol"));
}

// Heading label for each block, set to 14 pt bold.
QLabel *header(const QString &text)
{
    auto *l = new QLabel(text);
    QFont f = l->font();
    f.setPointSize(14);
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// The description field is created once and survives every rebuild, so the text typed into it is
// kept across redraws. Every payment path dereferences m_ctx.pay, so it must be set.
QrTab::QrTab(const PaymentTabContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    Q_ASSERT(m_ctx.pay);
    setObjectName(QStringLiteral("qrTab"));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setPlaceholderText(language(QStringLiteral("description")));
    m_content = scrollingColumn(this);
    rebuild();
}

// Redraws on every show, so the due amount, the provider list and the terminal button reflect
// changes made while the tab was hidden.
void QrTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuild();
}

// Notifies the context before redrawing, so rebuild reads amountRemaining after the context has
// reacted.
void QrTab::changed()
{
    if (m_ctx.changed)
        m_ctx.changed();
    rebuild();
}

void QrTab::rebuild()
{
    // The description field lives on; everything else is drawn afresh.
    m_description->setParent(nullptr);
    clearColumn(m_content);
    m_fullBlockShown = false;
    m_terminalShown = false;
    // With no providers configured, the field is handed back to the tab and hidden so it still has
    // a parent. Nothing else is drawn.
    if (posConfig().qrcodes.isEmpty()) {
        m_description->setParent(this);
        m_description->hide();
        m_content->addStretch();
        return;
    }

    // Without an amountRemaining callback, the full-amount block offers 0, which promptPay and
    // payOnTerminal refuse.
    const qint64 due = m_ctx.amountRemaining ? toSatang(m_ctx.amountRemaining()) : 0;
    // The full-amount block appears only while pay->qr is empty. Once one QR line exists, only
    // split payments are offered.
    if (m_ctx.pay->qr.empty()) {
        m_fullBlockShown = true;
        m_content->addWidget(
            header(language(QStringLiteral("pay_qr_code_full_amount")) + QStringLiteral(" : ") + money(due)));
        m_content->addWidget(providerButtons(due));
    }

    auto *split = new QWidget;
    split->setObjectName(QStringLiteral("splitBlock"));
    auto *sl = new QVBoxLayout(split);
    sl->addWidget(header(language(QStringLiteral("qr_code_split"))));
    auto *row = new QHBoxLayout;
    auto *descColumn = new QVBoxLayout;
    descColumn->addWidget(new QLabel(language(QStringLiteral("description"))));
    // The kept field is moved into the newly built split block on each rebuild.
    m_description->setParent(split);
    m_description->show();
    descColumn->addWidget(m_description);
    row->addLayout(descColumn, 2);
    // Shows the current m_split. An accepted entry goes through setSplitAmountText. A cancelled
    // entry still calls changed, so the tab redraws either way.
    auto *amount = new QPushButton(language(QStringLiteral("amount")) + QLatin1Char('\n') +
                                   moneyFormatAndDot().format(toBaht(m_split)));
    amount->setObjectName(QStringLiteral("splitAmountButton"));
    amount->setMinimumHeight(60);
    connect(amount, &QPushButton::clicked, this, [this] {
        auto *dialog = new CardEntryDialog(language(QStringLiteral("amount")), CardEntryDialog::Kind::amount,
                                           QString(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, this, [this, dialog] { setSplitAmountText(dialog->text()); });
        connect(dialog, &QDialog::rejected, this, [this] { changed(); });
        dialog->open();
    });
    row->addWidget(amount, 1);
    sl->addLayout(row);
    sl->addWidget(header(language(QStringLiteral("wallet_amount")) + QStringLiteral(" : ") + money(m_split)));
    // These buttons carry m_split. With nothing typed they pass 0, which promptPay and
    // payOnTerminal refuse with the money_amount message.
    sl->addWidget(providerButtons(m_split));
    m_content->addWidget(split);

    // One card per existing QR line. The index passed in is the line's position in pay->qr.
    for (int i = 0; i < int(m_ctx.pay->qr.size()); ++i)
        m_content->addWidget(buildLine(i));
    m_content->addStretch();
}

// Each button captures satang by value when the block is drawn. Every change rebuilds the tab, so
// a button carries the amount shown in its own block.
QWidget *QrTab::providerButtons(qint64 satang)
{
    auto *box = new QWidget;
    // The buttons carry on in a further row rather than make the tab scroll sideways; each is at
    // least as large as a short caption needs and grows for a longer one.
    auto *row = new FlowRow(box, 2);
    // Each button is at least 110 by 100 pixels, or larger if its own minimum size asks for more.
    auto sized = [](QPushButton *b) { b->setFixedSize(b->minimumSize().expandedTo(QSize(110, 100))); };
    const auto &providers = posConfig().qrcodes;
    for (const ProfileQrPaymentModel &p : providers) {
        auto *b = pictureButton(p.logo, QSize(90, 56), QStringLiteral("QR"), captionOf(p), box);
        b->setObjectName(QStringLiteral("provider_") + p.qrcode);
        sized(b);
        // The lambda keeps its own copy of the provider instead of referring into
        // posConfig().qrcodes.
        connect(b, &QPushButton::clicked, this, [this, satang, p] { promptPay(satang, p); });
        row->addWidget(b);
    }
    // This method runs twice when the full-amount block is shown, and either call sets the flag
    // that terminalButtonShown reports.
    if (!edc::edcDeviceName().isEmpty()) {
        m_terminalShown = true;
        auto *b = pictureButton(QStringLiteral("assets/images/qrpay1.png"), QSize(90, 56),
                                QStringLiteral("EDC"), language(QStringLiteral("edc_qrcode")), box);
        b->setObjectName(QStringLiteral("edcQrButton"));
        sized(b);
        connect(b, &QPushButton::clicked, this, [this, satang] { payOnTerminal(satang); });
        row->addWidget(b);
    }
    return box;
}

// Builds one card for a QR line: the logo when one is stored, the provider name, the description
// and amount, and a delete button.
QWidget *QrTab::buildLine(int index)
{
    const PayQrModel &line = m_ctx.pay->qr[size_t(index)];
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("qrLine%1").arg(index));
    auto *row = new QHBoxLayout(card);
    auto *provider = new QVBoxLayout;
    if (!line.logo.isEmpty())
        provider->addWidget(pictureLabel(line.logo, QSize(64, 40), line.provider_name, card), 0,
                            Qt::AlignHCenter);
    provider->addWidget(new QLabel(line.provider_name));
    row->addLayout(provider);
    // Both texts are HTML-escaped, so a description containing < or & shows literally instead of
    // being read as markup.
    auto detail = [](const QString &caption, const QString &value) {
        return new QLabel(
            QStringLiteral("<span style='color:grey;font-size:12pt;font-weight:bold'>%1</span><br>"
                           "<span style='color:green;font-size:18pt;font-weight:bold'>%2</span>")
                .arg(caption.toHtmlEscaped(), value.toHtmlEscaped()));
    };
    row->addWidget(detail(language(QStringLiteral("qr_description")), line.description));
    // line.amount is formatted directly, while m_split goes through toBaht first.
    row->addWidget(detail(language(QStringLiteral("qr_amount")), moneyFormatAndDot().format(line.amount)));
    row->addStretch();
    // The index captured here stays valid because deleteLine hands changed to confirmLineRemoval,
    // and changed rebuilds every card with fresh indices.
    row->addWidget(lineDeleteButton(this, card, [this, index] { deleteLine(index); }));
    return card;
}

// Converts to baht and asks the context's fitsNonCash. Without that callback it returns a
// default-constructed VoidResult.
VoidResult QrTab::fitsDue(qint64 satang) const
{
    return m_ctx.fitsNonCash ? m_ctx.fitsNonCash(toBaht(satang)) : VoidResult{};
}

// Text that doesn't parse, or parses to 0 or less, sets the split to 0 with no message. For
// example, "abc" and "-5" both give 0, while " 50 " is trimmed and parsed as 50.
void QrTab::setSplitAmountText(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    const qint64 split = ok && value > 0 ? toSatang(value) : 0;
    // An amount beyond what is due leaves the earlier m_split unchanged, but the tab is still
    // redrawn.
    if (split > 0 && !fitsDue(split)) {
        showMessage(this, language(QStringLiteral("pay_amount_over_due")));
        changed();
        return;
    }
    m_split = split;
    changed();
}

// The new line holds the amount in baht, the provider code and name, the current description text
// and the logo. Clearing the description is left to afterPayment.
bool QrTab::savePayData(const QString &logo, qint64 satang, const QString &providerCode,
                        const QString &providerName)
{
    if (satang <= 0)
        return false;
    m_ctx.pay->qr.emplace_back(toBaht(satang), providerCode, providerName, m_description->text(), logo);
    return true;
}

// When no line was added, it only redraws. After a saved line, the description and split are reset
// so the next split starts empty.
void QrTab::afterPayment(bool lineAdded)
{
    if (lineAdded) {
        m_description->clear();
        m_split = 0;
    }
    changed();
    // Exactly nothing left to pay: the sale completes without the pay button.
    if (lineAdded && m_ctx.amountRemaining && toSatang(m_ctx.amountRemaining()) == 0 && m_ctx.completeIfPaid)
        m_ctx.completeIfPaid();
}

// The order of checks matters. A return is refused before the amount is checked, and an open
// dialog is returned before the due check, so a repeated click just gets the running dialog back.
QrPaymentDialog *QrTab::promptPay(qint64 satang, const ProfileQrPaymentModel &provider)
{
    // The context is notified even when the request is then refused.
    if (m_ctx.changed)
        m_ctx.changed();
    if (m_ctx.isReturn()) {
        showMessage(this, language(QStringLiteral("edc_no_charge_on_return")));
        return nullptr;
    }
    if (satang <= 0) {
        showMessage(this, language(QStringLiteral("money_amount")));
        return nullptr;
    }
    if (m_dialog)
        return m_dialog;
    if (!fitsDue(satang)) {
        showMessage(this, language(QStringLiteral("pay_amount_over_due")));
        return nullptr;
    }
    // The dialog deletes itself on close, which clears the QPointer m_dialog and lets the next
    // click open a new one.
    auto *dialog = new QrPaymentDialog(provider, satang, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    // The line is saved only on Accepted. The customer displays are pushed whatever the result.
    connect(dialog, &QDialog::finished, this, [this, satang, provider](int result) {
        if (result == QDialog::Accepted)
            afterPayment(savePayData(provider.logo, satang, provider.qrcode, firstName(provider)));
        pushToCustomerDisplays();
    });
    dialog->open();
    // start is called only after the dialog has been opened.
    dialog->start();
    return dialog;
}

// Runs the same checks as promptPay but does not notify the context first. The saved line has no
// logo and a fixed provider code and name.
EdcSalePage *QrTab::payOnTerminal(qint64 satang)
{
    if (m_ctx.isReturn()) {
        showMessage(this, language(QStringLiteral("edc_no_charge_on_return")));
        return nullptr;
    }
    if (satang <= 0) {
        showMessage(this, language(QStringLiteral("money_amount")));
        return nullptr;
    }
    if (m_page)
        return m_page;
    if (!fitsDue(satang)) {
        showMessage(this, language(QStringLiteral("pay_amount_over_due")));
        return nullptr;
    }
    auto *page = new EdcSalePage(edc::SaleKind::qr, satang, this);
    page->setAttribute(Qt::WA_DeleteOnClose);
    m_page = page;
    // Only Success adds a line and pushes to the customer displays. Any other status leaves the
    // record and the tab as they are.
    connect(page, &EdcSalePage::saleFinished, this, [this, satang](edc::SaleStatus status) {
        if (status != edc::SaleStatus::Success)
            return;
        afterPayment(savePayData(QString(), satang, QStringLiteral("QR_EDC"), QStringLiteral("KBANKEDC")));
        pushToCustomerDisplays();
    });
    page->open();
    page->start();
    return page;
}

// The confirmation and the removal from pay->qr are left to confirmLineRemoval, with changed
// passed as its callback.
void QrTab::deleteLine(int index)
{
    confirmLineRemoval(this, language(QStringLiteral("delete_confirm")), m_ctx.pay->qr, index,
                       [this] { changed(); });
}

} // namespace zelu::ui
