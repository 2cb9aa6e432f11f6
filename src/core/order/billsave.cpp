#include "billsave.h"
#include "store/storeopen.h"

#include "billbounds.h"
#include "holdresults.h"
#include "processsummery.h"
#include "tablebilling.h"
#include "takentenders.h"

#include "common/entrybounds.h"
#include "common/log.h"
#include "common/translation.h"

#include "model/posconfigmodel.h"
#include "store/box.h"
#include "store/entities/billdetailextraobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/helpers/billhelper.h"
#include "store/query.h"
#include "store/store.h"

#include <QSet>
#include <QTimer>

#include <cmath>
#include <memory>

namespace zelu
{

namespace
{

BillPayObjectBoxStruct payEntry(BillPayObjectBoxStruct::TransFlag kind, double amount, const Timestamp &when)
{
    BillPayObjectBoxStruct p;
    p.doc_mode = 0;
    p.trans_flag = kind;
    p.doc_date_time = when;
    p.due_date = when;
    p.amount = amount;
    return p;
}

// A payment drawn on a bank (card, transfer, cheque): its entry names the bank.
template <typename Line>
BillPayObjectBoxStruct bankEntry(BillPayObjectBoxStruct::TransFlag kind, const Line &line,
                                 const Timestamp &when)
{
    BillPayObjectBoxStruct p = payEntry(kind, line.amount, when);
    p.bank_code = line.bank_code;
    p.bank_name = line.bank_name;
    return p;
}

BillDetailExtraObjectBoxStruct billExtra(const PosProcessDetailExtraModel &option)
{
    BillDetailExtraObjectBoxStruct e;
    e.barcode = option.barcode;
    e.item_code = option.item_code;
    e.item_name = option.item_name;
    e.unit_code = option.unit_code;
    e.unit_name = option.unit_name;
    e.qty = option.qty;
    e.price = option.price;
    e.total_amount = option.total_amount;
    e.is_except_vat = option.is_except_vat;
    e.vat_type = option.vat_type;
    e.price_exclude_vat = option.price_exclude_vat;
    return e;
}

VoidResult checkpoint(const QString &step)
{
    const auto &probe = billSaveCheckpoint();
    return probe ? probe(step) : VoidResult{};
}

// The table's device lines that the bill closes become paid: those the order took (nothing takes
// a line into an order while its bill is made) and those whose rows are in the order it was made
// from (a line voided at the till included, so that it never comes back). A line the order has
// not taken yet (in a device's cart, sent and not yet taken) stays unpaid with the table for its
// next bill. A device line and the line it adds to the order share one key.
VoidResult markOrderTempPaid(store::Store &store, const QString &tableNumber, const PosProcessModel &order)
{
    if (tableNumber.isEmpty())
        return {};
    QSet<QString> billed;
    for (const PosProcessDetailModel &line : order.details)
        if (!line.guid.isEmpty())
            billed.insert(line.guid);
    auto box = store.box<OrderTempObjectBoxStruct>();
    auto lines = box.query(OrderTempObjectBoxStruct_::orderId.equals(tableNumber) &&
                           OrderTempObjectBoxStruct_::isPaySuccess.equals(false))
                     .build()
                     .find();
    if (!lines)
        return lines.error();
    for (OrderTempObjectBoxStruct &line : *lines) {
        // A line the order took is in it even when its row no longer shows it (a quantity set
        // to 0 at the till drops it) or its row has a key of its own (rows an earlier version
        // stored): its guests' bill closes it, never the next guests'.
        const bool taken = !line.isOrder && line.isOrderSuccess;
        if (!taken && !billed.contains(line.orderGuid))
            continue;
        line.isPaySuccess = true;
        if (auto put = box.put(line, store::PutMode::Update); !put)
            return put.error();
    }
    return {};
}

// The open command rows of the hold in the bill's document mode become billed; an open order of
// the other mode on the same hold stays open.
VoidResult markPosLogBilled(store::Store &store, const QString &holdCode, int docMode)
{
    auto box = store.box<PosLogObjectBoxStruct>();
    auto rows = box.query(PosLogObjectBoxStruct_::hold_code.equals(holdCode) &&
                          PosLogObjectBoxStruct_::success.equals(0) &&
                          PosLogObjectBoxStruct_::doc_mode.equals(docMode))
                    .build()
                    .find();
    if (!rows)
        return rows.error();
    for (PosLogObjectBoxStruct &row : *rows)
        row.success = 1;
    return box.putMany(*rows, store::PutMode::Update);
}

Error billRefused(const QString &key, const QString &what, std::optional<qint64> satang)
{
    qCWarning(lcOrder).noquote() << "bill refused:" << what
                                 << (satang ? QString::number(*satang) + QStringLiteral(" satang")
                                            : QStringLiteral("not a number"));
    return makeError(kBillRefused, language(key));
}

// A header amount in satang within the amount bound, either sign; none when it is past it.
std::optional<qint64> boundedSatang(double baht)
{
    const std::optional<qint64> satang = satangOf(baht);
    if (!satang || *satang > maxAmountSatang || *satang < -maxAmountSatang)
        return std::nullopt;
    return satang;
}

// Whether a payment is whole satang: a thousandth of one off is a third decimal, less is a
// double's own noise.
bool wholeSatang(double baht, qint64 satang)
{
    return std::fabs(baht * 100.0 - double(satang)) <= 1e-3;
}

// The payment lines other than cash and on account, each above 0, in whole satang and within the
// bound; their sum.
template <typename Line> Result<qint64> sumPaymentLines(const std::vector<Line> &lines, const char *kind)
{
    qint64 sum = 0;
    for (const Line &line : lines) {
        const std::optional<qint64> amount = boundedSatang(line.amount);
        if (!amount)
            return billRefused(QStringLiteral("bill_past_bounds"), QString::fromLatin1(kind), satangOf(line.amount));
        if (*amount <= 0)
            return billRefused(QStringLiteral("bill_tender_not_positive"), QString::fromLatin1(kind), amount);
        if (!wholeSatang(line.amount, *amount))
            return billRefused(QStringLiteral("bill_tender_below_satang"), QString::fromLatin1(kind), amount);
        sum += *amount;
    }
    return sum;
}

// The bill's lines make its total: each sold line's amount less its discount, with its sold
// options, less the bill discount, with the VAT where it is added on top, is the order's total;
// that total less the payment page's discount, with the cash rounding, is the bill's. A bill
// whose lines were changed after its total was fixed (or a copy of an order whose sums are its
// own) is refused rather than written with lines nobody paid for.
VoidResult checkLinesMakeTotal(const SaveBillInput &input, const PosProcessModel &order)
{
    // Summed as the order's total was: a line's discount the order did not compute itself (a
    // remote terminal's copy) may have a third decimal (3.333 % of 50), so the lines are added as
    // they are held and the sum is judged to the satang, never each line rounded first.
    double lines = 0;
    for (const PosProcessDetailModel &line : order.details) {
        if (line.is_void)
            continue;
        lines += line.total_amount - line.discount;
        for (const PosProcessDetailExtraModel &option : line.extra)
            if (!option.is_void)
                lines += option.total_amount;
    }
    const double vatOnTop = order.is_vat_register && order.vat_type != 0 ? order.total_vat_amount : 0.0;
    const double made = lines + vatOnTop - order.detail_total_discount;
    const std::optional<qint64> fromLines = satangOf(made);
    const std::optional<qint64> orderTotal = satangOf(order.total_amount);
    // Half a satang apart is the sums' own rounding; a line changed is at least a satang.
    if (!fromLines || !orderTotal || !(std::fabs(made - order.total_amount) < 0.005))
        return billRefused(QStringLiteral("bill_lines_not_total"), QStringLiteral("lines less discounts"), fromLines);
    const std::optional<qint64> total = satangOf(input.total);
    const std::optional<qint64> discount = satangOf(input.discountAmount);
    const std::optional<qint64> round = satangOf(input.roundAmount);
    if (!total || !discount || !round || *orderTotal - *discount + *round != *total)
        return billRefused(QStringLiteral("bill_lines_not_total"), QStringLiteral("order total to bill total"),
                           discount && round ? std::optional<qint64>(*orderTotal - *discount + *round) : std::nullopt);
    return {};
}

} // namespace

VoidResult checkBillFigures(const SaveBillInput &input, const PosPayModel &pay, const PosHoldProcessModel &hold)
{
    // The rounding the bill got is in its total, checked below.
    if (VoidResult order = checkOrderBounds(hold.posProcess, false); !order) {
        qCWarning(lcOrder).noquote() << "bill of" << input.holdCode << "refused:" << order.error().message;
        return makeError(kBillRefused, language(QStringLiteral("bill_past_bounds")));
    }
    // A line below nothing sells nothing: it would take a dish off another line's bill unseen
    // (a correction made twice, at the till and from a device).
    for (const PosProcessDetailModel &line : hold.posProcess.details)
        if (!line.is_void && line.qty < 0)
            return billRefused(QStringLiteral("bill_line_below_zero"),
                               QStringLiteral("qty of ") + line.barcode, satangOf(line.total_amount));
    const std::optional<qint64> total = boundedSatang(input.total);
    if (!total || *total < 0)
        return billRefused(QStringLiteral("bill_past_bounds"), QStringLiteral("total"), satangOf(input.total));
    for (const double amount : {input.totalAfterDiscount, input.discountAmount, input.roundAmount})
        if (!boundedSatang(amount))
            return billRefused(QStringLiteral("bill_past_bounds"), QStringLiteral("header amount"), satangOf(amount));

    // Cash and on account are single amounts: 0 is none given.
    const std::optional<qint64> cash = boundedSatang(input.cashAmount);
    const std::optional<qint64> credit = boundedSatang(pay.credit_amount);
    if (!cash || !credit)
        return billRefused(QStringLiteral("bill_past_bounds"), QStringLiteral("cash or on account"),
                           satangOf(cash ? pay.credit_amount : input.cashAmount));
    if (*cash < 0 || *credit < 0)
        return billRefused(QStringLiteral("bill_tender_not_positive"), QStringLiteral("cash or on account"),
                           *cash < 0 ? cash : credit);
    if (!wholeSatang(input.cashAmount, *cash) || !wholeSatang(pay.credit_amount, *credit))
        return billRefused(QStringLiteral("bill_tender_below_satang"), QStringLiteral("cash or on account"), cash);
    qint64 nonCash = *credit;
    for (const Result<qint64> &lines :
         {sumPaymentLines(pay.credit_card, "card"), sumPaymentLines(pay.transfer, "transfer"),
          sumPaymentLines(pay.cheque, "cheque"), sumPaymentLines(pay.coupon, "coupon"), sumPaymentLines(pay.qr, "qr")}) {
        if (!lines)
            return lines.error();
        nonCash += *lines;
    }
    if (nonCash > *total)
        return billRefused(QStringLiteral("bill_noncash_over_total"), QStringLiteral("non-cash"), nonCash);

    // The change as the header will hold it: the payment page's, or every payment less the total.
    const std::optional<qint64> change =
        input.cashChange ? satangOf(*input.cashChange) : std::optional<qint64>(*cash + nonCash - *total);
    if (!change || *change < 0)
        return billRefused(QStringLiteral("pay_not_covered"), QStringLiteral("change"), change);
    if (*change > *cash)
        return billRefused(QStringLiteral("bill_change_over_cash"), QStringLiteral("change"), change);
    if (*cash + nonCash - *change != *total)
        return billRefused(QStringLiteral("bill_tenders_not_total"), QStringLiteral("payments less change"),
                           *cash + nonCash - *change);
    return checkLinesMakeTotal(input, hold.posProcess);
}

QList<BillPayObjectBoxStruct> billPayments(const PosPayModel &pay, const Timestamp &when)
{
    QList<BillPayObjectBoxStruct> out;
    for (const PayCreditCardModel &line : pay.credit_card) {
        BillPayObjectBoxStruct p = bankEntry(BillPayObjectBoxStruct::Card, line, when);
        p.book_bank_code = line.book_bank_code;
        p.card_number = line.card_number;
        p.approved_code = line.approved_code; // the proof of a card payment travels with the bill
        out.append(p);
    }
    for (const PayTransferModel &line : pay.transfer) {
        BillPayObjectBoxStruct p = bankEntry(BillPayObjectBoxStruct::Transfer, line, when);
        p.book_bank_code = line.book_bank_code;
        out.append(p);
    }
    for (const PayChequeModel &line : pay.cheque) {
        BillPayObjectBoxStruct p = bankEntry(BillPayObjectBoxStruct::Cheque, line, when);
        p.branch_number = line.branch_number;
        p.due_date = line.due_date;
        p.cheque_number = line.cheque_number;
        out.append(p);
    }
    for (const PayCouponModel &line : pay.coupon) {
        BillPayObjectBoxStruct p = payEntry(BillPayObjectBoxStruct::Coupon, line.amount, when);
        p.description = line.description;
        p.number = line.number;
        out.append(p);
    }
    for (const PayQrModel &line : pay.qr) {
        BillPayObjectBoxStruct p = payEntry(BillPayObjectBoxStruct::Qr, line.amount, when);
        p.description = line.description;
        p.provider_code = line.provider_code;
        p.provider_name = line.provider_name;
        out.append(p);
    }
    return out;
}

std::vector<BillDetailObjectBoxStruct> billLines(const PosProcessModel &order, int docMode,
                                                 const QString &docNumber)
{
    std::vector<BillDetailObjectBoxStruct> out;
    for (const PosProcessDetailModel &line : order.details) {
        if (line.is_void)
            continue;
        QList<BillDetailExtraObjectBoxStruct> extras;
        for (const PosProcessDetailExtraModel &option : line.extra) {
            if (!option.is_void)
                extras.append(billExtra(option));
        }
        BillDetailObjectBoxStruct d;
        d.doc_mode = docMode;
        d.doc_number = docNumber;
        d.line_number = std::int64_t(out.size()) + 1;
        d.barcode = line.barcode;
        d.item_code = line.item_code;
        d.item_name = line.item_name;
        d.unit_code = line.unit_code;
        d.unit_name = line.unit_name;
        d.qty = line.qty;
        d.price = line.price;
        d.discount_text = line.discount_text;
        d.discount = line.discount;
        d.total_amount = line.total_amount;
        d.is_except_vat = line.is_except_vat;
        d.extra_json = BillDetailExtraObjectBoxStruct::listToJsonText(extras);
        d.vat_type = line.vat_type;
        d.price_exclude_vat = line.price_exclude_vat;
        d.food_type = line.food_type;
        out.push_back(std::move(d));
    }
    return out;
}

BillObjectBoxStruct billHeader(const SaveBillInput &input, const PosPayModel &pay,
                               const PosHoldProcessModel &hold, const QString &docNumber,
                               const Timestamp &docDate)
{
    const PosProcessModel &order = hold.posProcess;
    // The payment page's discount lowers the taxable amount as the bill discount does: the
    // bill's VAT figures are those of the order with it, in whole satang, and add up to what was
    // paid less the cash rounding.
    const qint64 beforeRound = toSatang(input.total) - toSatang(input.roundAmount);
    const VatFigures vat = billVatFigures(order, input.discountAmount, beforeRound);
    BillObjectBoxStruct b;
    b.doc_number = docNumber;
    b.date_time = docDate;
    b.bill_tax_type = posConfig().isvatregister ? 1 : 0;
    b.doc_mode = input.docMode;
    b.customer_code = hold.customerCode;
    b.customer_name = hold.customerName;
    b.customer_telephone = hold.customerPhone;
    b.total_qty = order.total_piece;
    b.total_item_vat_amount = order.total_item_vat_amount;
    b.total_item_except_vat_amount = order.total_item_except_vat_amount;
    b.discount_formula = input.discountFormula;
    b.total_discount = input.discountAmount;
    b.total_discount_vat_amount = vat.discountVat;
    b.total_discount_except_vat_amount = vat.discountExempt;
    b.amount_before_calc_vat = vat.beforeVat;
    b.amount_after_calc_vat = vat.afterVat;
    b.amount_except_vat = vat.exemptAfter;
    b.total_amount = input.total;
    b.total_vat_amount = vat.vat;
    b.vat_rate = order.vat_rate;
    b.sale_code = hold.saleCode;
    b.sale_name = hold.saleName;
    b.is_sync = false;
    b.is_cancel = false;
    if (input.cashier) {
        b.cashier_code = input.cashier->code;
        b.cashier_name = input.cashier->name;
    }
    b.pay_cash_amount = input.cashAmount;
    // Summed in this order and not rounded: negative when the payments fall short.
    b.pay_cash_change = input.cashChange
                            ? *input.cashChange
                            : input.cashAmount + pay.credit_amount + pay.sumCoupon() + pay.sumQr() +
                                  pay.sumCreditCard() + pay.sumTransfer() + pay.sumCheque() - input.total;
    b.sum_qr_code = pay.sumQr();
    b.sum_credit_card = pay.sumCreditCard();
    b.sum_money_transfer = pay.sumTransfer();
    b.sum_cheque = pay.sumCheque();
    b.sum_coupon = pay.sumCoupon();
    b.sum_credit = pay.credit_amount;
    b.full_vat_print = false;
    b.table_number = input.tableNumber;
    b.table_open_date_time = docDate;
    b.table_close_date_time = docDate;
    b.pay_json = BillPayObjectBoxStruct::listToJsonText(billPayments(pay, docDate));
    b.vat_type = order.vat_type;
    b.is_vat_register = order.is_vat_register;
    b.detail_discount_formula = order.detail_discount_formula;
    // The order's total as the payment was worked out on it: to the satang.
    b.detail_total_amount = fromSatang(toSatang(order.total_amount));
    b.detail_total_discount = order.detail_total_discount;
    b.round_amount = input.roundAmount;
    b.total_amount_after_discount = input.totalAfterDiscount;
    b.detail_total_amount_before_discount = order.detail_total_amount_before_discount;
    b.food_amount = order.total_food_amount;
    b.beverage_amount = order.total_drink_amount;
    b.is_delivery = input.isDelivery;
    b.delivery_code = input.deliveryCode;
    b.delivery_number = input.deliveryNumber;
    return b;
}

Result<SaveBillResultClass> writeBill(store::Store &store, const BillNumberSeed &seed,
                                      const SaveBillInput &input, const PosPayModel &pay,
                                      const PosHoldProcessModel &hold)
{
    if (!input.cashier)
        return makeError(QStringLiteral("bill.cashier"), QStringLiteral("no employee is signed in"));
    if (VoidResult checked = checkBillFigures(input, pay, hold); !checked)
        return checked.error();

    SaveBillResultClass saved;
    const VoidResult written = store.runInWriteTransaction([&]() -> VoidResult {
        auto number = takeBillNumber(store, seed);
        if (!number)
            return number.error();
        saved.docNumber = *number;
        saved.docDate = billClock()();

        BillObjectBoxStruct header = billHeader(input, pay, hold, saved.docNumber, saved.docDate);
        if (auto put = BillHelper(&store).insert(header); !put)
            return put.error();
        if (VoidResult kept = keepRunningNumber(store, seed.plan, saved.docNumber); !kept)
            return kept;
        if (VoidResult r = checkpoint(QStringLiteral("header")); !r)
            return r;

        std::vector<BillDetailObjectBoxStruct> lines =
            billLines(hold.posProcess, input.docMode, saved.docNumber);
        if (!lines.empty()) {
            if (VoidResult r = store.box<BillDetailObjectBoxStruct>().putMany(lines, store::PutMode::Insert);
                !r)
                return r;
        }
        if (VoidResult r = checkpoint(QStringLiteral("lines")); !r)
            return r;

        if (VoidResult r = markOrderTempPaid(store, input.tableNumber, hold.posProcess); !r)
            return r;
        if (VoidResult r = checkpoint(QStringLiteral("order_temp")); !r)
            return r;

        if (VoidResult r = markPosLogBilled(store, input.holdCode, input.docMode); !r)
            return r;
        if (VoidResult r = checkpoint(QStringLiteral("pos_log")); !r)
            return r;

        // The payments taken for the order before now are the bill's from here on.
        if (VoidResult r = takeOverTenders(store, input.holdCode, input.docMode, pay); !r)
            return r;
        return checkpoint(QStringLiteral("tenders"));
    });
    if (!written)
        return written.error();
    // Noted outside the store, so that a store that later comes back empty is not taken for new.
    const Result<std::int64_t> unsent = BillHelper(&store).countSyncIsFalse();
    // A bill numbered with a UUID does not replace the last running number noted.
    noteBillState(seed.fallback.isEmpty() ? saved.docNumber : QString(),
                  unsent ? *unsent : billState().unsentBills + 1);
    return saved;
}

void saveBill(const SaveBillInput &input, const PosPayModel &pay, QObject *context,
              std::function<void(Result<SaveBillResultClass>)> done)
{
    if (!input.cashier) {
        QTimer::singleShot(0, context, [done] {
            done(makeError(QStringLiteral("bill.cashier"), QStringLiteral("no employee is signed in")));
        });
        return;
    }
    // The order as its total was computed for this bill: what the bill holds, whatever becomes of
    // the open order while the number is fetched. Nothing may change it meanwhile.
    const int at = findPosHoldProcessResultIndex(input.holdCode);
    std::optional<PosHoldProcessModel> computed;
    if (at >= 0)
        computed = posHoldProcessResult()[std::size_t(at)];
    // Ended when the number is there, or when the wait is given up with `context`.
    auto billing = std::make_shared<BillingMark>(input.holdCode, BillingBy::tableClose);
    prepareBillNumber(context, [input, pay, computed, billing, done = std::move(done)](const BillNumberSeed &seed) {
        billing->end();
        const int index = findPosHoldProcessResultIndex(input.holdCode);
        if (index < 0 || !computed)
            return done(makeError(QStringLiteral("bill.hold"),
                                  QStringLiteral("there is no open order \"%1\"").arg(input.holdCode)));
        store::Store *store = objectBoxStore();
        if (!store)
            return done(storeNotOpen());
        Result<SaveBillResultClass> saved = writeBill(*store, seed, input, pay, *computed);
        // The open order no longer holds the payments, the amount on account and the member its
        // bill took over: a later bill of the same table (its next guests') does not count them
        // again.
        if (saved)
            orderTookBill(posHoldProcessResult()[std::size_t(index)], pay);
        done(std::move(saved));
    });
}

std::function<VoidResult(const QString &step)> &billSaveCheckpoint()
{
    static std::function<VoidResult(const QString &)> probe;
    return probe;
}

} // namespace zelu
