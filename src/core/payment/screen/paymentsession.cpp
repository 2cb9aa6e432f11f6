#include "paymentsession.h"

#include "common/cashiernotices.h"
#include "common/discountformula.h"
#include "common/entrybounds.h"
#include "common/log.h"
#include "common/numberformat.h"
#include "common/numberinput.h"
#include "common/translation.h"
#include "order/billsave.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/tableguests.h"
#include "order/takentenders.h"
#include "store/box.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/posticketobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/userlogin.h"
#include "store/query.h"
#include "store/store.h"
#include "store/storeopen.h"

#include <QSet>

namespace zelu
{

namespace
{

// The orders whose completion runs or ran in this process: hold code and document mode. A
// second page on the same order cannot save a second bill while the first one completes.
QSet<QString> &ordersCompleting()
{
    static QSet<QString> set;
    return set;
}

QString orderKey(const QString &holdCode, int docMode)
{
    return holdCode + QLatin1Char('/') + QString::number(docMode);
}

// Whole-satang amount typed on a keypad: at most two decimals.
bool takesAnotherDigit(const QString &text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 || text.size() - point - 1 < 2;
}

// The shortest text that reads back as the amount, always with a decimal point ("1000.0").
QString decimalText(double amount)
{
    QString text = QString::number(amount, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

template <typename T> void removeAt(std::vector<T> &list, int index)
{
    if (index >= 0 && std::size_t(index) < list.size())
        list.erase(list.begin() + index);
}

// The table of the paid order becomes free: a child table ("#" in its number) is removed, and
// the row keeps nothing of the guests who paid. A table whose order still holds money taken after
// the bill's figures were fixed stays open with it: the money is not its next guests'. So does a
// table with device lines the bill did not take (in a cart, sent and not yet taken): they are its
// guests' next bill, never the next guests'. The bill discount the guests asked for went on this
// bill either way, and on no later one.
VoidResult freeTable(store::Store &store, const QString &tableNumber, const QString &holdCode)
{
    if (tableNumber.isEmpty())
        return {};
    auto box = store.box<TableProcessObjectBoxStruct>();
    auto row = box.query(TableProcessObjectBoxStruct_::number.equals(tableNumber)).build().findFirst();
    if (!row)
        return row.error();
    if (!row->has_value())
        return {};
    TableProcessObjectBoxStruct table = **row;
    Result<bool> taken = holdsTenders(store, holdCode);
    if (!taken)
        return taken.error();
    if (*taken) {
        if (table.detail_discount_formula.isEmpty())
            return {};
        if (VoidResult ended = endTableDiscount(store, table); !ended)
            return ended;
        auto put = box.put(table, store::PutMode::Update);
        return put ? VoidResult{} : VoidResult(put.error());
    }
    auto left = store.box<OrderTempObjectBoxStruct>()
                    .query(OrderTempObjectBoxStruct_::orderId.equals(tableNumber) &&
                           OrderTempObjectBoxStruct_::isPaySuccess.equals(false))
                    .build()
                    .count();
    if (!left)
        return left.error();
    if (*left > 0) {
        table.table_status = 1;
        if (VoidResult ended = endTableDiscount(store, table); !ended)
            return ended;
        auto put = box.put(table, store::PutMode::Update);
        return put ? VoidResult{} : VoidResult(put.error());
    }
    if (table.number.contains(QLatin1Char('#'))) {
        auto removed = box.remove(table.id);
        return removed ? VoidResult{} : VoidResult(removed.error());
    }
    table.table_status = 0;
    if (VoidResult gone = guestsLeftTable(store, table); !gone)
        return gone;
    auto put = box.put(table, store::PutMode::Update);
    return put ? VoidResult{} : VoidResult(put.error());
}

// The paid order's command rows of its own document mode; an order of the other mode on the
// same hold keeps its rows.
VoidResult deleteOrderLog(store::Store &store, const QString &holdCode, int docMode)
{
    auto removed = store.box<PosLogObjectBoxStruct>()
                       .query(PosLogObjectBoxStruct_::hold_code.equals(holdCode) &&
                              PosLogObjectBoxStruct_::doc_mode.equals(docMode))
                       .build()
                       .remove();
    return removed ? VoidResult{} : VoidResult(removed.error());
}

// A discount formula being typed: checked as a finished one, but a last term of a point alone
// ("5,." before its digits) is still to come.
Result<QString> checkTypedDiscount(const QString &formula)
{
    QString complete = formula;
    if (complete.endsWith(QLatin1Char('.')) && (complete.size() == 1 || complete.at(complete.size() - 2) == u','))
        complete.chop(1);
    if (Result<QString> checked = checkDiscountFormula(complete); !checked)
        return checked.error();
    return formula;
}

} // namespace

PaymentSession::PaymentSession(const QString &holdCode, int docMode, PosScreenModeEnum screenMode,
                               PayScreenBloc *bloc, QObject *parent)
    : QObject(parent), m_holdCode(holdCode), m_docMode(docMode), m_screenMode(screenMode),
      m_bloc(bloc ? bloc : new PayScreenBloc(this))
{
    qRegisterMetaType<PayCompletionResult>();
    // The page shows the payments of its own mode: a return's page never sees a sale's money.
    if (PosHoldProcessModel *h = hold()) {
        bindPaymentsToMode(*h, m_docMode);
        linkPayScreenData(h->payScreenData);
    }
    m_pushTimer.setSingleShot(true);
    m_pushTimer.setInterval(500);
    connect(&m_pushTimer, &QTimer::timeout, this, [] {
        if (const auto &push = orderHooks().sendProcessToCustomerDisplay)
            push();
    });
    if (m_bloc)
        connect(m_bloc, &PayScreenBloc::stateChanged, this, [this] { onBlocRefresh(); });
}

PosHoldProcessModel *PaymentSession::hold() const
{
    const int index = findPosHoldProcessResultIndex(m_holdCode);
    return index < 0 ? nullptr : &posHoldProcessResult()[std::size_t(index)];
}

double PaymentSession::orderTotal() const
{
    const PosHoldProcessModel *h = hold();
    return h ? h->posProcess.total_amount : 0.0;
}

QString PaymentSession::customerCode() const
{
    const PosHoldProcessModel *h = hold();
    return h ? h->customerCode : QString();
}

QString PaymentSession::customerName() const
{
    const PosHoldProcessModel *h = hold();
    return h ? h->customerName : QString();
}

void PaymentSession::open()
{
    if (const auto &push = orderHooks().sendPayScreenToCustomerDisplay)
        push();
    reCalc();
}

const PayFigures &PaymentSession::reCalc()
{
    if (m_completed || m_saving)
        return m_figures;
    PosHoldProcessModel *h = hold();
    if (h) {
        bindPaymentsToMode(*h, m_docMode);
        if (!payScreenDataIsLinkedTo(h->payScreenData))
            linkPayScreenData(h->payScreenData);
    }
    PosPayModel &record = pay();
    m_figures = computePayFigures(orderTotal(), record, payTotalMoneyRoundMode() == 1);
    storeDerivedTotals(record, m_figures);
    if (h) {
        PosProcessModel &order = h->posProcess;
        order.total_credit_card_amount = fromSatang(m_figures.card);
        order.total_transfer_amount = fromSatang(m_figures.transfer);
        order.total_cheque_amount = fromSatang(m_figures.cheque);
        order.total_qr_code_amount = fromSatang(m_figures.qr);
        order.total_coupon_amount = fromSatang(m_figures.coupon);
        order.total_credit_amount = fromSatang(m_figures.credit);
    }
    return m_figures;
}

double PaymentSession::diffAmount() const
{
    return fromSatang(computePayFigures(orderTotal(), pay(), payTotalMoneyRoundMode() == 1).remaining);
}

void PaymentSession::refresh()
{
    keepTakenTenders();
    if (m_bloc)
        m_bloc->refresh();
}

void PaymentSession::keepTakenTenders()
{
    if (m_completed)
        return;
    PosHoldProcessModel *h = hold();
    if (!h)
        return;
    if (h->payDocMode != m_docMode)
        return; // the record holds the other mode's payments: nothing of this page to keep
    if (!payScreenDataIsLinkedTo(h->payScreenData))
        linkPayScreenData(h->payScreenData);
    if (m_kept && sameTenders(*m_kept, pay()))
        return;
    store::Store *store = objectBoxStore();
    if (!store)
        return;
    if (const VoidResult kept = keepTenders(*store, *h, m_docMode, pay()); !kept) {
        qCWarning(lcOrder).noquote() << "payments taken for" << m_holdCode
                                     << "not kept in the store:" << kept.error().toString();
        Q_EMIT entryRefused(language(QStringLiteral("tender_not_kept")));
        return;
    }
    m_kept = pay();
}

void PaymentSession::onBlocRefresh()
{
    if (m_completed || m_saving)
        return;
    reCalc();
    m_pushTimer.start();
}

void PaymentSession::setCashFromText()
{
    const Result<double> amount = calcTextToNumber(pay().cash_amount_text);
    pay().cash_amount = amount ? fromSatang(toSatang(*amount)) : 0.0;
}

void PaymentSession::cashTextAdd(const QString &digit)
{
    PosPayModel &p = pay();
    if (m_cashCut) {
        // What follows a cash past the bound is no cash either, until the cashier clears it.
        Q_EMIT entryRefused(language(QStringLiteral("amount_cut_not_taken")));
        return;
    }
    if (!takesAnotherDigit(p.cash_amount_text))
        return;
    if (!amountTextFits(p.cash_amount_text + digit)) {
        // Past the bound the cash is not the one typed: nothing of it stays to be paid.
        m_cashCut = true;
        p.cash_amount_text.clear();
        p.cash_amount = 0.0;
        refresh();
        Q_EMIT entryRefused(language(QStringLiteral("amount_too_large")));
        return;
    }
    p.cash_amount_text += digit;
    setCashFromText();
    refresh();
}

void PaymentSession::cashRestoreText(const QString &text, bool cut)
{
    PosPayModel &p = pay();
    m_cashCut = cut;
    p.cash_amount_text = amountTextFits(text) ? text : QString();
    setCashFromText();
    refresh();
}

void PaymentSession::cashPoint()
{
    PosPayModel &p = pay();
    if (m_cashCut) {
        Q_EMIT entryRefused(language(QStringLiteral("amount_cut_not_taken")));
        return;
    }
    if (p.cash_amount_text.contains(QLatin1Char('.')))
        return;
    p.cash_amount_text += p.cash_amount_text.isEmpty() ? QStringLiteral("0.") : QStringLiteral(".");
    setCashFromText();
    refresh();
}

void PaymentSession::cashBackspace()
{
    PosPayModel &p = pay();
    m_cashCut = false;
    if (p.cash_amount_text.isEmpty())
        return;
    p.cash_amount_text.chop(1);
    setCashFromText();
    refresh();
}

void PaymentSession::cashClear()
{
    m_cashCut = false;
    pay().cash_amount_text.clear();
    pay().cash_amount = 0.0;
    refresh();
}

void PaymentSession::cashAddNote(int baht)
{
    PosPayModel &p = pay();
    // A note past the bound is not added: the cash stays as it was. After a cut the cash is
    // empty, and the note begins it afresh.
    if (toSatang(p.cash_amount) + qint64(baht) * 100 > maxAmountSatang) {
        Q_EMIT entryRefused(language(QStringLiteral("amount_too_large")));
        return;
    }
    m_cashCut = false;
    p.cash_amount = fromSatang(toSatang(p.cash_amount) + qint64(baht) * 100);
    p.cash_amount_text = decimalText(p.cash_amount);
    refresh();
}

double PaymentSession::exactCash() const
{
    const PayFigures f = computePayFigures(orderTotal(), pay(), payTotalMoneyRoundMode() == 1);
    return fromSatang(f.remaining + f.cash);
}

void PaymentSession::cashExact()
{
    m_cashCut = false;
    pay().cash_amount = exactCash();
    pay().cash_amount_text.clear();
    refresh();
}

void PaymentSession::applyDiscountFormula(const QString &formula)
{
    PosPayModel &p = pay();
    p.discount_formula = formula;
    p.discount_amount = fromSatang(heldDiscount(formula, orderTotal(), p));
    // The working record is the order's own record; should a caller have unlinked it, the
    // order's record still learns the discount.
    if (PosHoldProcessModel *h = hold(); h && &h->payScreenData != &p) {
        h->payScreenData.discount_formula = p.discount_formula;
        h->payScreenData.discount_amount = p.discount_amount;
    }
    refresh();
}

PaymentSession::DiscountEntry PaymentSession::typeDiscountFormula(const QString &formula)
{
    if (Result<QString> checked = checkTypedDiscount(formula); !checked) {
        applyDiscountFormula(QString());
        return {false, checked.error().message};
    }
    const std::optional<qint64> worth = satangOf(calcDiscountFormula(formula, orderTotal()));
    if (!worth || *worth > toSatang(orderTotal())) {
        qCInfo(lcOrder).noquote() << "discount" << formula << "is more than the bill" << orderTotal();
        applyDiscountFormula(QString());
        return {true, language(QStringLiteral("discount_more_than_bill"))};
    }
    applyDiscountFormula(formula);
    // Payments other than cash entered before cover part of the bill: the discount is held to
    // what they leave, and the cashier hears it.
    if (const qint64 held = toSatang(pay().discount_amount); held < *worth) {
        qCInfo(lcOrder).noquote() << "discount" << formula << "held to" << held << "satang by the payments entered";
        return {true, language(QStringLiteral("discount_held_to_due")).arg(moneyFormat().format(fromSatang(held)))};
    }
    return {true, QString()};
}

VoidResult PaymentSession::checkNonCash(double amount, double replaced) const
{
    const PayFigures f = computePayFigures(orderTotal(), pay(), payTotalMoneyRoundMode() == 1);
    if (toSatang(amount) > f.nonCashRoom + toSatang(replaced))
        return makeError(kOverDue, QStringLiteral("payments other than cash may not exceed the amount due"));
    return {};
}

template <typename Line>
VoidResult PaymentSession::addNonCash(std::vector<Line> PosPayModel::*list, const Line &line, bool complete,
                                      const QString &incomplete)
{
    if (!complete || toSatang(line.amount) <= 0)
        return makeError(kIncomplete, incomplete);
    if (VoidResult r = checkNonCash(line.amount); !r)
        return r;
    Line taken = line;
    taken.amount = fromSatang(toSatang(line.amount)); // whole satang, as the totals count them
    (pay().*list).push_back(taken);
    refresh();
    return {};
}

VoidResult PaymentSession::addCheque(const PayChequeModel &line)
{
    return addNonCash(&PosPayModel::cheque, line, !line.cheque_number.trimmed().isEmpty(),
                      QStringLiteral("a cheque needs a number and an amount"));
}

VoidResult PaymentSession::addCoupon(const PayCouponModel &line)
{
    return addNonCash(&PosPayModel::coupon, line, !line.number.trimmed().isEmpty(),
                      QStringLiteral("a coupon needs a number and an amount"));
}

VoidResult PaymentSession::addTransfer(const PayTransferModel &line)
{
    return addNonCash(&PosPayModel::transfer, line, !line.bank_code.trimmed().isEmpty(),
                      QStringLiteral("a transfer needs a bank and an amount"));
}

VoidResult PaymentSession::fitsNonCash(double amount) const
{
    if (toSatang(amount) <= 0)
        return makeError(kIncomplete, QStringLiteral("the amount must be above zero"));
    return checkNonCash(amount);
}

void PaymentSession::removeCheque(int index)
{
    removeAt(pay().cheque, index);
    refresh();
}

void PaymentSession::removeCoupon(int index)
{
    removeAt(pay().coupon, index);
    refresh();
}

void PaymentSession::removeTransfer(int index)
{
    removeAt(pay().transfer, index);
    refresh();
}

VoidResult PaymentSession::setCreditAmount(double amount)
{
    const double taken = std::max(0.0, fromSatang(toSatang(amount)));
    if (VoidResult r = checkNonCash(taken, pay().credit_amount); !r)
        return r;
    pay().credit_amount = taken;
    refresh();
    return {};
}

bool PaymentSession::hasSoldLine() const
{
    const PosHoldProcessModel *h = hold();
    if (!h)
        return false;
    return std::any_of(h->posProcess.details.begin(), h->posProcess.details.end(),
                       [](const PosProcessDetailModel &line) { return !line.is_void; });
}

bool PaymentSession::canPay() const
{
    return !m_saving && !m_completed && !m_cashCut && m_figures.fullyPaid() && hasSoldLine();
}

bool PaymentSession::payProcessSave()
{
    if (m_saving || m_completed)
        return false;
    reCalc();
    if (!m_figures.fullyPaid() || !hasSoldLine())
        return false;
    // Completion works from the record as it is now: whatever happens to the working record
    // while the bill number is fetched does not reach the bill.
    m_snapshot = pay();
    const QString key = orderKey(m_holdCode, m_docMode);
    if (ordersCompleting().contains(key))
        return false;
    ordersCompleting().insert(key);
    m_saving = true;
    m_pushTimer.stop();
    Q_EMIT savingChanged(true);

    prepareBillNumber(this, [this, key](const BillNumberSeed &seed) {
        PayCompletionResult result;
        const VoidResult written = writeCompletion(seed, result);
        if (!written) {
            // Nothing was stored: the cashier may try again.
            qCWarning(lcOrder).noquote()
                << "payment of" << m_holdCode << "not saved:" << written.error().toString();
            ordersCompleting().remove(key);
            m_saving = false;
            Q_EMIT savingChanged(false);
            Q_EMIT completionFailed(written.error());
            return;
        }
        ordersCompleting().remove(key);
        afterSave(std::move(result));
    });
    return true;
}

VoidResult PaymentSession::writeCompletion(const BillNumberSeed &seed, PayCompletionResult &result)
{
    PosHoldProcessModel *h = hold();
    if (!h)
        return makeError(QStringLiteral("bill.hold"),
                         QStringLiteral("there is no open order \"%1\"").arg(m_holdCode));
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();

    // The payments taken when "pay" was pressed, on the order as it is now: a bill whose payments
    // do not cover its total is never saved.
    const PosPayModel &p = m_snapshot;
    const PayFigures figures =
        computePayFigures(h->posProcess.total_amount, p, payTotalMoneyRoundMode() == 1);
    if (!figures.fullyPaid() || !hasSoldLine())
        return makeError(kNotCovered, language(QStringLiteral("pay_not_covered")));
    m_figures = figures;
    SaveBillInput input;
    input.cashAmount = fromSatang(m_figures.cash);
    input.deliveryCode = p.delivery_code;
    input.deliveryNumber = p.delivery_number;
    input.discountAmount = fromSatang(m_figures.discount);
    input.discountFormula = p.discount_formula;
    input.docMode = m_docMode;
    input.isDelivery = p.is_delivery;
    input.holdCode = m_holdCode;
    input.roundAmount = fromSatang(m_figures.round);
    input.tableNumber = h->tableNumber;
    input.total = fromSatang(m_figures.totalAfterRound);
    input.totalAfterDiscount = fromSatang(m_figures.totalAfterDiscount);
    input.cashier = userLogin();
    input.cashChange = fromSatang(m_figures.change);

    const QString tableNumber = h->tableNumber;
    return store->runInWriteTransaction([&]() -> VoidResult {
        Result<SaveBillResultClass> saved = writeBill(*store, seed, input, p, *h);
        if (!saved)
            return saved.error();
        if (VoidResult r = freeTable(*store, tableNumber, m_holdCode); !r)
            return r;
        if (VoidResult r = deleteOrderLog(*store, m_holdCode, m_docMode); !r)
            return r;
        result.docNumber = saved->docNumber;
        result.docDate = saved->docDate;
        result.figures = m_figures;
        return {};
    });
}

void PaymentSession::afterSave(PayCompletionResult result)
{
    m_completed = true;
    m_docNumber = result.docNumber;
    m_docDate = result.docDate;

    // The paid order starts again empty (its log is gone, so a recompute gives the same) and is
    // ready for its next guests: its customer and salesperson went with the bill. A payment taken
    // while the bill was being saved is not the bill's and stays with the order, as it stays in
    // the store. No other open order is touched. The terminal returns to the plain sale.
    if (PosHoldProcessModel *h = hold()) {
        orderTookBill(*h, m_snapshot);
        PosPayModel left = h->payScreenData.paymentLinesOnly();
        // The cashier hears of it at once: it is not the next customer's money.
        const QString order = h->tableNumber.isEmpty() ? h->code : h->tableNumber;
        for (const QString &line : tenderTexts(left))
            cashierNotices().post(language(QStringLiteral("tender_left_after_bill")).arg(line, order));
        h->payScreenData = std::move(left);
        h->posProcess = PosProcessModel();
    }
    resetPayScreenData();
    appState().activeHoldCode = QStringLiteral("0");

    if (const auto &upload = paymentHooks().syncBillProcess)
        upload();
    else
        qCInfo(lcOrder) << "bill upload is not available yet";

    printBoth([this, result](std::optional<Error> printError) mutable {
        result.printError = std::move(printError);
        Q_EMIT completionFinished(result);
    });
}

void PaymentSession::printBoth(std::function<void(std::optional<Error>)> done)
{
    if (posTicket().print_mode != 0) {
        done(std::nullopt);
        return;
    }
    BillPrintRequest bill;
    bill.docDate = m_docDate;
    bill.docNumber = m_docNumber;
    bill.languageCode = appState().userLanguage;
    bill.screenMode = m_screenMode;
    bill.printLogo = posTicket().logo;
    BillPrintRequest copy = bill;
    copy.printLogo = false;
    copy.printPaySlip = true;
    copy.topText = QStringLiteral("สำเนา");
    // The copy is printed even when the bill's print failed: the first failure is reported.
    if (const auto &both = paymentHooks().printBillAndCopy) {
        both(bill, copy, this, [done = std::move(done)](VoidResult printed) {
            done(printed ? std::nullopt : std::optional<Error>(printed.error()));
        });
        return;
    }
    printBillThroughHook(bill, this, [this, copy, done = std::move(done)](VoidResult first) {
        printBillThroughHook(copy, this, [first, done](VoidResult second) {
            if (!first)
                return done(first.error());
            if (!second)
                return done(second.error());
            done(std::nullopt);
        });
    });
}

void PaymentSession::reprint()
{
    if (!m_completed)
        return;
    printBoth([this](std::optional<Error> error) {
        Q_EMIT reprintFinished(error ? VoidResult(*error) : VoidResult{});
    });
}

} // namespace zelu
