/*
 * Builds the payment screen for one open order: a grid of eight tab buttons over a stacked page
 * holding the selected tab, with a summary of the figures plus "back" and "pay" beside it (or
 * below it on a phone). Every change reaches the page through the bloc's stateChanged signal or
 * the session's signals. These call reCalcAndShow or showSummary, which recompute the figures,
 * rebuild the summary rows and set which buttons are enabled. selectTab replaces the shown tab
 * with a fresh widget, and gives tabs built by a factory a PaymentTabContext wired to the session.
 * Keys typed on the cash tab pass through ScanBurst, which separates a scanned code from typed
 * cash before anything reaches the session's cash pad. When completionFinished arrives, the
 * success dialog opens, and its closing emits finished(true).
 */
#include "payscreenpage.h"

#include "paycashtab.h"
#include "paychequetab.h"
#include "paycoupontab.h"
#include "paycredittab.h"
#include "paydiscounttab.h"
#include "paymenttab.h"
#include "paysuccessdialog.h"
#include "paytransfertab.h"
#include "ui/common/cashiertext.h"

#include "common/devicekind.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "ui/common/keypadgrid.h"
#include "ui/common/messagepage.h"
#include "ui/signin/navigator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zelu::ui
{

namespace
{

// Indexed by the Tab enum, so the order must match Cash through Credit; each key gives the
// button's object name ("tab_cash") and its translated caption.
const char *const kTabKeys[PayScreenPage::TabCount] = {"cash",           "discount", "qr_code", "credit_card",
                                                       "money_transfer", "cheque",   "coupon",  "credit"};
// An empty icon means the button shows its caption alone, without the leading space.
const char *const kTabIcons[PayScreenPage::TabCount] = {"", "%", "▦", "▭", "⇄", "✎", "✂", "☰"};

// The selected tab is green and the rest blue; selectTab restyles all eight buttons on every
// switch.
QString tabButtonStyle(bool selected)
{
    return QStringLiteral(
               "QPushButton{background:%1;color:white;font-size:12pt;font-weight:bold;border-radius:4px;"
               "padding:6px}")
        .arg(selected ? QStringLiteral("#2e7d32") : QStringLiteral("#1565c0"));
}

// Plain rows fall through the switch to the dark default colour.
QString rowColour(PaySummaryRow::Kind kind)
{
    switch (kind) {
    case PaySummaryRow::Kind::Payment:
        return QStringLiteral("#2e7d32");
    case PaySummaryRow::Kind::PaidTotal:
        return QStringLiteral("#1565c0");
    case PaySummaryRow::Kind::Due:
        return QStringLiteral("#c62828");
    case PaySummaryRow::Kind::Plain:
        break;
    }
    return QStringLiteral("#212121");
}

} // namespace

std::vector<PaySummaryRow> paySummaryRows(const PayFigures &f, const PosPayModel &pay)
{
    using K = PaySummaryRow::Kind;
    std::vector<PaySummaryRow> rows;
    // A keyed row uses its key both as the row key and as the translation key; satang amounts are
    // converted with fromSatang.
    auto key = [&rows](const char *k, qint64 satang, K kind = K::Plain) {
        rows.push_back({QString::fromLatin1(k), language(QString::fromLatin1(k)), fromSatang(satang), kind});
    };
    key("total_amount", f.total);
    if (f.discount != 0) {
        // The label appends the record's discount_formula; showSummary passes an empty PosPayModel
        // once saving or completed, so the label then has nothing after the space.
        rows.push_back(
            {QStringLiteral("total_pay_amount_discount"),
             language(QStringLiteral("total_pay_amount_discount")) + QLatin1Char(' ') + pay.discount_formula,
             fromSatang(f.discount), K::Plain});
        // These rows use their Thai text as the key and as the text looked up for the label.
        rows.push_back({QStringLiteral("ยอดรวมหลังหักส่วนลด"), language(QStringLiteral("ยอดรวมหลังหักส่วนลด")),
                        fromSatang(f.totalAfterDiscount), K::Plain});
    }
    if (f.round != 0) {
        rows.push_back(
            {QStringLiteral("ปัดเศษ"), language(QStringLiteral("ปัดเศษ")), fromSatang(f.round), K::Plain});
        rows.push_back({QStringLiteral("ยอดรวมหลังปัดเศษ"), language(QStringLiteral("ยอดรวมหลังปัดเศษ")),
                        fromSatang(f.totalAfterRound), K::Plain});
    }
    if (f.coupon != 0)
        key("total_pay_amount_coupon", f.coupon, K::Payment);
    if (f.card != 0)
        key("total_pay_amount_card", f.card, K::Payment);
    if (f.transfer != 0)
        key("total_pay_amount_transfer", f.transfer, K::Payment);
    if (f.cheque != 0)
        key("total_pay_amount_cheque", f.cheque, K::Payment);
    if (f.qr != 0)
        key("total_pay_amount_wallet", f.qr, K::Payment);
    // Cash is added even at zero, so the summary always holds at least the total, cash and due
    // rows.
    key("total_pay_amount_cash", f.cash, K::Payment);
    if (f.credit != 0)
        key("credit", f.credit, K::Payment);
    // Shown only when the paid total differs from cash, so it never repeats the cash row.
    if (f.cash != f.paid)
        key("total_pay_amount", f.paid, K::PaidTotal);
    // What is due is always the last row and the only red one.
    key("total_pay_amount_diff", f.remaining, K::Due);
    return rows;
}

// The session is a child of this page, so it lives exactly as long as the page; the bloc is shared
// with the root view.
PayScreenPage::PayScreenPage(const QString &holdCode, int docMode, PosScreenModeEnum screenMode,
                             int initialTab, QWidget *parent)
    : QWidget(parent), m_bloc(stateHolder<PayScreenBloc>()),
      m_session(new PaymentSession(holdCode, docMode, screenMode, m_bloc.get(), this)),
      m_tabGrid(new QGridLayout), m_stack(new QStackedWidget(this)), m_summaryRows(new QVBoxLayout),
      m_failure(new QLabel(this)), m_back(new QPushButton(language(QStringLiteral("back")), this)),
      m_pay(new QPushButton(language(QStringLiteral("pay")), this))
{
    setObjectName(QStringLiteral("payScreenPage"));
    // Desktop and tablet: the tabs and the summary side by side, equal widths; a phone stacks
    // the summary below the tabs at its natural height.
    const bool wide = isDesktopScreen() || isTabletScreen();
    m_wide = wide;
    // The stretch factors given to the two halves below make them equal when wide; on a phone the
    // summary gets 0 and keeps its natural height.
    auto *layout = new QBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);

    auto *detail = new QVBoxLayout;
    m_tabGrid->setSpacing(4);
    for (int t = 0; t < TabCount; ++t) {
        const QString icon = QString::fromUtf8(kTabIcons[t]);
        const QString label = language(QString::fromLatin1(kTabKeys[t]));
        auto *b = new QPushButton(icon.isEmpty() ? label : icon + QLatin1Char(' ') + label, this);
        b->setObjectName(QStringLiteral("tab_") + QString::fromLatin1(kTabKeys[t]));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The captions never hold the column wide; the rows are chosen so that each one fits.
        b->setMinimumSize(40, 44);
        // t is captured by value, so each button selects its own tab.
        connect(b, &QPushButton::clicked, this, [this, t] { selectTab(t); });
        m_tabButtons[t] = b;
    }
    detail->addLayout(m_tabGrid);
    detail->addWidget(m_stack, 1);
    layout->addLayout(detail, 1);

    auto *summary = new QVBoxLayout;
    auto *title = new QLabel(language(QStringLiteral("pay_channel")), this);
    title->setObjectName(QStringLiteral("summaryTitle"));
    title->setStyleSheet(
        QStringLiteral("background:#1565c0;color:white;font-size:16pt;font-weight:bold;padding:6px"));
    summary->addWidget(title);
    summary->addLayout(m_summaryRows);
    // When wide, the stretch pushes the failure line and the two buttons to the bottom of the
    // column.
    if (wide)
        summary->addStretch(1);
    m_failure->setObjectName(QStringLiteral("failureMessage"));
    m_failure->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold"));
    m_failure->setWordWrap(true);
    m_failure->hide();
    summary->addWidget(m_failure);
    auto *buttons = new QHBoxLayout;
    m_back->setObjectName(QStringLiteral("backButton"));
    m_pay->setObjectName(QStringLiteral("payButton"));
    for (QPushButton *b : {m_back, m_pay}) {
        b->setMinimumHeight(70);
        buttons->addWidget(b);
    }
    m_back->setStyleSheet(
        QStringLiteral("QPushButton{background:#c62828;color:white;font-size:20pt;font-weight:bold}"));
    summary->addLayout(buttons);
    layout->addLayout(summary, wide ? 1 : 0);

    connect(m_back, &QPushButton::clicked, this, [this] { Q_EMIT finished(false); });
    // An old failure is hidden before saving; a refusal or failure signal raised during the save
    // can show a new one, and showSummary then updates the locked state and the buttons.
    connect(m_pay, &QPushButton::clicked, this, [this] {
        m_failure->hide();
        m_session->payProcessSave();
        showSummary();
    });
    // Any change made through the bloc recalculates the figures and redraws the summary.
    connect(m_bloc.get(), &PayScreenBloc::stateChanged, this, [this] { reCalcAndShow(); });
    connect(m_session, &PaymentSession::savingChanged, this, [this] { showSummary(); });
    connect(m_session, &PaymentSession::completionFinished, this,
            [this](const PayCompletionResult &result) { onCompleted(result); });
    connect(m_session, &PaymentSession::entryRefused, this,
            [this](const QString &message) { showRefusal(message); });
    // cashierMessage falls back to the "pay_save_failed" text; showSummary then unlocks the page
    // again if the session has stopped saving.
    connect(m_session, &PaymentSession::completionFailed, this, [this](const Error &error) {
        m_failure->setText(cashierMessage(error, QStringLiteral("pay_save_failed")));
        m_failure->show();
        showSummary();
    });

    // The keyboard reaches the cash pad wherever the cashier last touched; buttons never take
    // Enter for themselves.
    setFocusPolicy(Qt::StrongFocus);
    keepKeysOutOfFocus(this);
    setFocus();

    // The session is opened before selectTab because selectTab reads the record and refuses to
    // switch while the session is saving or completed.
    m_session->open();
    // An out-of-range initialTab falls back to Cash. m_current starts at -1, so this first call
    // always builds a view.
    selectTab(initialTab >= 0 && initialTab < TabCount ? initialTab : Cash);
    layoutTabButtons();
    // The figures are recalculated again 200 ms later, once the event loop is running.
    QTimer::singleShot(200, this, [this] { reCalcAndShow(); });
}

// This is only the starting count: layoutTabButtons adds rows while the widest row still
// overflows. Example: a width of 350 starts at 2 rows.
int PayScreenPage::tabButtonRows(double width)
{
    if (width >= 500)
        return 1;
    if (width >= 200)
        return 2;
    return 3;
}

void PayScreenPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change how many rows of tab buttons fit.
    layoutTabButtons();
}

void PayScreenPage::keyPressEvent(QKeyEvent *event)
{
    // The cash tab's keypad from the keyboard; Enter there confirms the payment as "pay" does.
    if (m_cashTab) {
        // The burst is given the current cash text so that, if the keys turn out to be a scan, the
        // text from before the burst can be restored.
        const ScanBurst::Key pace = m_burst.key(event, m_session->pay().cash_amount_text);
        // The cut mark is saved at the first key of a burst, because the scanned keys may change
        // it before the scan is recognised.
        if (m_burst.began())
            m_cutBeforeBurst = m_session->cashCut();
        if (pace == ScanBurst::Key::scanFound) {
            // A code scanned on the cash tab is no cash: the cash typed before it stays.
            event->accept();
            // Both the text and the cut mark go back to how they were before the burst.
            m_session->cashRestoreText(m_burst.before(), m_cutBeforeBurst);
            showRefusal(language(QStringLiteral("scan_not_a_value")));
            return;
        }
        // Keys inside a burst still being judged are swallowed so that they never reach the pad.
        if (pace == ScanBurst::Key::inScan)
            return event->accept();
    }
    const QString key = padKeyOf(event);
    // Other tabs, non-pad keys and "cancel" go to the default handling.
    if (!m_cashTab || key.isEmpty() || key == QLatin1String("cancel"))
        return QWidget::keyPressEvent(event);
    event->accept();
    if (key == QLatin1String("confirm")) {
        // Cash cut at the bound was not taken: Enter pays none of it, as "pay" does not.
        if (m_session->cashCut()) {
            showRefusal(language(QStringLiteral("amount_cut_not_taken")));
            return;
        }
        // Enter clicks only an enabled "pay", so it can never pay what the button itself would
        // not.
        if (m_pay->isEnabled())
            m_pay->click();
        return;
    }
    if (key == QLatin1String("backspace"))
        m_session->cashBackspace();
    else if (key == QLatin1String("."))
        m_session->cashPoint();
    else
        m_session->cashTextAdd(key);
}

// Refusals share the failure line; reCalcAndShow hides the cash refusals again once the cash is no
// longer cut.
void PayScreenPage::showRefusal(const QString &message)
{
    m_failure->setText(message);
    m_failure->show();
}

void PayScreenPage::layoutTabButtons()
{
    // The room is the tab column's share of the page: as many rows as it takes for every caption
    // to fit there. A row of captions too long for the window must not hold the column at its
    // own width, which pushed the summary and "pay" off the window's edge.
    // Before it is shown the page has no size of its own yet; it fills the window it opens in.
    // Rows counted for a stand-in width would make the page, and so its window, far too tall.
    const int outer = !isVisible() && parentWidget() ? parentWidget()->width() : width();
    const QMargins margins = layout()->contentsMargins();
    const int inner = outer - margins.left() - margins.right();
    // When wide, the tab column gets half of the inner width less one spacing. Example: inner
    // 1000, spacing 6 gives room 497, so tabButtonRows starts at 2 rows.
    const double room = m_wide ? (inner - layout()->spacing()) / 2.0 : double(inner);
    auto widestRow = [this](int rows) {
        // Buttons per row is rounded up: 8 tabs in 3 rows gives 3 per row, laid out as rows of 3,
        // 3 and 2.
        const int perRow = (TabCount + rows - 1) / rows;
        int widest = 0;
        for (int first = 0; first < TabCount; first += perRow) {
            int row = 0;
            for (int t = first; t < std::min(first + perRow, int(TabCount)); ++t)
                row += m_tabButtons[t]->sizeHint().width() + (t > first ? m_tabGrid->spacing() : 0);
            widest = std::max(widest, row);
        }
        return widest;
    };
    int rows = tabButtonRows(room);
    // Rows are added until the widest row fits, stopping at one button per row.
    while (rows < TabCount && widestRow(rows) > room)
        ++rows;
    // m_tabRows starts at 0, so the first call always lays the grid out; later calls re-place the
    // buttons only when the count changes.
    if (rows == m_tabRows)
        return;
    m_tabRows = rows;
    for (QPushButton *b : m_tabButtons)
        m_tabGrid->removeWidget(b);
    const int perRow = (TabCount + rows - 1) / rows;
    // Row is t / perRow and column is t % perRow. With 2 rows, perRow is 4 and Cheque (5) lands at
    // row 1, column 1.
    for (int t = 0; t < TabCount; ++t)
        m_tabGrid->addWidget(m_tabButtons[t], t / perRow, t % perRow);
}

void PayScreenPage::selectTab(int tab)
{
    // Re-selecting the current tab does nothing, and the tab cannot change while the bill is
    // saving or after it is saved.
    if (tab == m_current || tab < 0 || tab >= TabCount || m_session->saving() || m_session->completed())
        return;
    m_current = tab;
    for (int t = 0; t < TabCount; ++t)
        m_tabButtons[t]->setStyleSheet(tabButtonStyle(t == tab));
    // The old view is taken out of the stack and destroyed later through the event loop rather
    // than at once.
    if (m_view) {
        m_stack->removeWidget(m_view);
        m_view->deleteLater();
    }
    // A tab's form is made afresh each time it is shown; what it saved lives in the record.
    PaymentSession &s = *m_session;
    PaymentTabContext context;
    context.pay = &s.pay();
    context.holdCode = s.holdCode();
    context.docMode = s.docMode();
    // These closures read the session each time they run, so a tab always sees the current amount
    // due, never the one at creation.
    context.amountRemaining = [&s] { return s.diffAmount(); };
    context.changed = [&s] { s.refresh(); };
    context.fitsNonCash = [&s](double amount) { return s.fitsNonCash(amount); };
    // After recalculating, the save starts only when the session says the order can be paid.
    context.completeIfPaid = [&s] {
        s.reCalc();
        if (s.canPay())
            s.payProcessSave();
    };
    // An empty factory gives a page saying the tab is not available, instead of failing.
    auto fromFactory = [this, &context](const PaymentTabFactory &factory) -> QWidget * {
        if (factory)
            return factory(context, m_stack);
        return new MessagePage(language(QStringLiteral("payment_tab_not_available")), m_stack);
    };
    switch (tab) {
    case Cash:
        m_cashTab = new PayCashTab(s, m_stack);
        m_view = m_cashTab;
        break;
    case Discount:
        m_view = new PayDiscountTab(s, m_stack);
        break;
    case Qr:
        m_view = fromFactory(paymentTabFactories().qr);
        break;
    case Card:
        m_view = fromFactory(paymentTabFactories().card);
        break;
    case Transfer:
        m_view = new PayTransferTab(s, m_stack);
        break;
    case Cheque:
        m_view = new PayChequeTab(s, m_stack);
        break;
    case Coupon:
        m_view = new PayCouponTab(s, m_stack);
        break;
    // The only Tab value left here is Credit.
    default:
        m_view = new PayCreditTab(s, m_stack);
        break;
    }
    // m_cashTab is cleared on every other tab so that keyPressEvent stops feeding the pad; on
    // Cash, focus returns to the page so the keyboard reaches it.
    if (tab != Cash)
        m_cashTab.clear();
    else
        setFocus();
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_view);
    reCalcAndShow();
}

void PayScreenPage::reCalcAndShow()
{
    const PayFigures &f = m_session->reCalc();
    // After completion the cash tab's amount is left as it was.
    if (m_cashTab && !m_session->completed())
        m_cashTab->setPayAmount(fromSatang(f.remaining));
    // Once the cash stands again (taken back, cleared, typed afresh), what was said of the cash
    // refused before no longer holds; a refusal of this very change is said after it.
    if (!m_session->cashCut()) {
        const QString said = m_failure->text();
        for (const char *key : {"amount_too_large", "amount_cut_not_taken", "scan_not_a_value"})
            if (!m_failure->isHidden() && said == language(QString::fromLatin1(key)))
                m_failure->hide();
    }
    showSummary();
}

void PayScreenPage::showSummary()
{
    const PayFigures &f = m_session->figures();
    // Once the page is locked, an empty record is used, so the discount label loses its formula.
    m_rows =
        paySummaryRows(f, m_session->completed() || m_session->saving() ? PosPayModel() : m_session->pay());
    // Each old row is hidden at once because deleteLater removes it only when the event loop runs.
    while (QLayoutItem *item = m_summaryRows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const PaySummaryRow &row : m_rows) {
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("row_") + row.key);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(4, 2, 4, 2);
        const QString style = QStringLiteral("font-size:15pt;color:%1").arg(rowColour(row.kind));
        auto *label = new QLabel(row.label, line);
        label->setStyleSheet(style);
        auto *amount = new QLabel(moneyFormatAndDot().format(row.amount) + QLatin1Char(' ') +
                                      language(QStringLiteral("money_symbol")),
                                  line);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setStyleSheet(style + QStringLiteral(";font-weight:bold"));
        h->addWidget(label, 1);
        h->addWidget(amount);
        m_summaryRows->addWidget(line);
    }
    // "pay" is enabled by canPay, while its colour below follows fullyPaid; the two are set
    // independently.
    const bool enabled = m_session->canPay();
    m_pay->setEnabled(enabled);
    // While the bill is being saved, and after, nothing on the page changes the payments.
    const bool locked = m_session->saving() || m_session->completed();
    m_stack->setEnabled(!locked);
    for (QPushButton *b : m_tabButtons)
        b->setEnabled(!locked);
    // Leaving while the bill is being written would drop the save half-way through its wait.
    m_back->setEnabled(!m_session->saving() && !m_session->completed());
    m_pay->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;font-size:20pt;font-weight:bold}")
            .arg(f.fullyPaid() ? QStringLiteral("#2e7d32") : QStringLiteral("#9e9e9e")));
}

// showSummary runs first so the page is locked before the dialog opens. However the dialog closes,
// its finished signal becomes finished(true).
void PayScreenPage::onCompleted(const PayCompletionResult &result)
{
    showSummary();
    m_success = new PaySuccessDialog(result, *m_session, m_successAutoCloseMs, this);
    connect(m_success, &QDialog::finished, this, [this] { Q_EMIT finished(true); });
    m_success->open();
}

} // namespace zelu::ui
