/*
 * Shows a saved bill's total, amount paid and change, with a print warning and a reprint button
 * that appear only when printing failed. "ok", Escape (through reject) and a single-shot timer
 * started in the constructor all close the dialog through closeWithPush, which acts only once. A
 * reprint disables its button until the session reports reprintFinished, and that outcome decides
 * again whether the warning shows. The customer-display hook, when set, is called once on opening
 * and once on closing.
 */
#include "paysuccessdialog.h"

#include "edcsalepage.h"

#include "common/numberformat.h"
#include "common/translation.h"
#include "order/poscompileprocess.h"
#include "ui/common/cashiertext.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// Puts the label in column 0 and the amount in column 1, naming the amount label after its key;
// the returned label backs the text getters.
QLabel *amountRow(QGridLayout *grid, int row, const QString &key, qint64 satang, const QString &colour,
                  QWidget *parent)
{
    const QString style = QStringLiteral("font-size:24pt;color:%1").arg(colour);
    auto *label = new QLabel(language(key), parent);
    label->setStyleSheet(style);
    auto *amount = new QLabel(moneyFormatAndDot().format(fromSatang(satang)) + QLatin1Char(' ') +
                                  language(QStringLiteral("money_symbol")),
                              parent);
    amount->setObjectName(key);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setStyleSheet(style + QStringLiteral(";font-weight:bold"));
    grid->addWidget(label, row, 0);
    grid->addWidget(amount, row, 1);
    return amount;
}

} // namespace

PaySuccessDialog::PaySuccessDialog(const PayCompletionResult &result, PaymentSession &session,
                                   int autoCloseMs, QWidget *parent)
    : QDialog(parent), m_session(session), m_warning(new QLabel(this)),
      m_reprint(new QPushButton(language(QStringLiteral("reprint_bill")), this)),
      m_ok(new QPushButton(language(QStringLiteral("ok")), this))
{
    setObjectName(QStringLiteral("paySuccessDialog"));
    setWindowModality(Qt::WindowModal);
    setMaximumWidth(700);
    setMinimumWidth(680);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    m_total = amountRow(grid, 0, QStringLiteral("total_amount_product_service"), result.figures.total,
                        QStringLiteral("#1565c0"), this);
    m_paid = amountRow(grid, 1, QStringLiteral("total_payment_amount"), result.figures.paid,
                       QStringLiteral("#2e7d32"), this);
    m_change = amountRow(grid, 2, QStringLiteral("money_change"), result.figures.change,
                         QStringLiteral("#ef6c00"), this);
    layout->addLayout(grid);

    m_warning->setObjectName(QStringLiteral("printWarning"));
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold;font-size:14pt"));
    m_reprint->setObjectName(QStringLiteral("reprintButton"));
    m_reprint->setMinimumHeight(50);
    m_reprint->setStyleSheet(
        QStringLiteral("QPushButton{background:#ef6c00;color:white;font-size:16pt;font-weight:bold}"));
    layout->addWidget(m_warning);
    layout->addWidget(m_reprint);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setMinimumHeight(60);
    m_ok->setStyleSheet(
        QStringLiteral("QPushButton{background:#2e7d32;color:white;font-size:20pt;font-weight:bold}"));
    layout->addWidget(m_ok);
    // A result without printError starts with the warning and reprint hidden.
    showPrintOutcome(result.printError ? VoidResult(*result.printError) : VoidResult{});

    connect(m_ok, &QPushButton::clicked, this, [this] { closeWithPush(); });
    connect(m_reprint, &QPushButton::clicked, this, [this] {
        // The button stays disabled until reprintFinished arrives, so a second reprint cannot
        // start while one is pending; it is re-enabled whether or not that reprint succeeded.
        m_reprint->setEnabled(false);
        m_session.reprint();
    });
    connect(&m_session, &PaymentSession::reprintFinished, this, [this](const VoidResult &outcome) {
        m_reprint->setEnabled(true);
        showPrintOutcome(outcome);
    });
    m_autoClose.setSingleShot(true);
    connect(&m_autoClose, &QTimer::timeout, this, [this] { closeWithPush(); });
    // The timer runs from the moment the dialog is built, not from when it is shown.
    m_autoClose.start(autoCloseMs);
    // The change is what the cashier reads now: a card terminal's late notice waits until this
    // dialog has gone.
    keepTerminalNoticesOff(this);

    // The hook is called only when one is installed.
    if (const auto &push = orderHooks().sendProcessToCustomerDisplay)
        push();
}

void PaySuccessDialog::showPrintOutcome(const VoidResult &outcome)
{
    // The warning and the reprint button are always shown or hidden together.
    const bool failed = !outcome.ok();
    m_warning->setText(failed ? cashierMessage(outcome.error(), QStringLiteral("bill_saved_print_failed"))
                              : QString());
    m_warning->setVisible(failed);
    m_reprint->setVisible(failed);
}

void PaySuccessDialog::closeWithPush()
{
    // Without this guard, "ok" followed by the timer, or Escape, would push to the displays and
    // accept a second time.
    if (m_closed)
        return;
    m_closed = true;
    m_autoClose.stop();
    if (const auto &push = orderHooks().sendProcessToCustomerDisplay)
        push();
    // QDialog::accept is called directly because reject is overridden to come here.
    QDialog::accept();
}

QString PaySuccessDialog::totalText() const
{
    return m_total->text();
}
QString PaySuccessDialog::paidText() const
{
    return m_paid->text();
}
QString PaySuccessDialog::changeText() const
{
    return m_change->text();
}
QString PaySuccessDialog::warningText() const
{
    // An empty string is returned while the warning is hidden.
    return m_warning->isHidden() ? QString() : m_warning->text();
}

} // namespace zelu::ui
