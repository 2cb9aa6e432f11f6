/*
 * Turns a saved bill, its lines and the terminal's POS setting into the sale-invoice JSON that the
 * back office takes, and turns a shift record into its upload JSON. buildSaleInvoice reads the
 * bill's lines from the store by document number, in line order. billShortfall then holds back any
 * bill whose lines or payment entries do not add up to its header, and only a whole bill goes on
 * to saleInvoiceRecord. That function builds each line with detailOf and the payment part with
 * paymentDetailOf, and the first name or payment text that does not read ends the whole record
 * with an error. Header totals pass through twoDecimals and bill times through utcText.
 */
#include "saleinvoicerecord.h"

#include "model/modeljson.h"
#include "model/transnameinfomodel.h"
#include "store/entities/billdetailextraobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zelu::cloud
{

using json::str;

namespace
{

// Wraps one text as a single name object with the language code "th"; the customer name and the
// bank name are sent this way.
Json thaiName(const QString &name)
{
    return TransNameInfoModel{QStringLiteral("th"), false, false, name}.toJson();
}

// A JSON text holding a list of name objects, each read as TransNameInfoModel.
Result<Json> nameList(const QString &text, const char *what)
{
    // Each element is read through TransNameInfoModel and written back with toJson, so the record
    // carries the model's form of every name rather than the stored text. The first element that
    // does not read fails the whole list, with `what` put before its message. An empty JSON array
    // gives an empty list.
    auto doc = json::parse(text);
    // Text that is not JSON, and JSON that is not an array, both give the same "json" error.
    if (!doc.ok() || !doc->is_array())
        return makeError(QStringLiteral("json"),
                         QStringLiteral("%1 is not a list of names").arg(QLatin1String(what)));
    Json out = Json::array();
    for (const Json &element : *doc) {
        auto name = TransNameInfoModel::fromJson(element);
        if (!name.ok())
            return makeError(QStringLiteral("json"),
                             QLatin1String(what) + QStringLiteral(": ") + name.error().message);
        out.push_back(name->toJson());
    }
    return out;
}

Json transNames(const QList<TransNameInfoModel> &names)
{
    return json::writeList(names);
}

Result<Json> detailOf(const BillObjectBoxStruct &bill, const BillDetailObjectBoxStruct &line,
                      const PosConfigModel &config)
{
    auto itemNames = nameList(line.item_name, "item_name");
    if (!itemNames.ok())
        return itemNames.error();
    auto unitNames = nameList(line.unit_name, "unit_name");
    if (!unitNames.ok())
        return unitNames.error();
    // VAT is taken out of the price of a line whose VAT is not excepted when the bill has VAT type
    // 0: a price of 107 at vat_rate 7 gives 107 × 100 / 107 = 100. Every other line keeps its
    // stored price. Neither figure is rounded.
    const double priceExcludeVat =
        !line.is_except_vat && bill.vat_type == 0 ? line.price * 100.0 / (100.0 + bill.vat_rate) : line.price;
    Json d = Json::object();
    d["averagecost"] = 0.0;
    d["barcode"] = str(line.barcode);
    d["calcflag"] = -1;
    d["discount"] = str(line.discount_text);
    d["discountamount"] = line.discount;
    d["dividevalue"] = 1.0;
    d["docdatetime"] = str(utcText(bill.date_time));
    d["docref"] = "";
    d["docrefdatetime"] = nullptr;
    // doc_mode 1 gives inquiry type 1 and every other mode gives 2; the header uses the same rule.
    d["inquirytype"] = bill.doc_mode == 1 ? 1 : 2;
    d["ispos"] = 1;
    d["itemcode"] = str(line.item_code);
    d["itemguid"] = "";
    d["itemnames"] = std::move(itemNames).value();
    d["itemtype"] = 0;
    d["laststatus"] = 0;
    d["linenumber"] = line.line_number;
    d["locationcode"] = str(config.location.code);
    d["locationnames"] = transNames(config.location.names);
    d["multiunit"] = false;
    d["price"] = line.price;
    d["priceexcludevat"] = priceExcludeVat;
    d["qty"] = line.qty;
    d["remark"] = "";
    d["shelfcode"] = "";
    d["standvalue"] = 1.0;
    d["sumamount"] = line.total_amount;
    // This sum is not rounded: priceexcludevat 100 at qty 3 gives 300, whatever the line's
    // discount.
    d["sumamountexcludevat"] = priceExcludeVat * line.qty;
    d["sumofcost"] = 0.0;
    d["taxtype"] = bill.bill_tax_type;
    d["tolocationcode"] = "";
    d["tolocationnames"] = Json::array();
    d["totalqty"] = line.qty;
    d["totalvaluevat"] = 0.0;
    d["towhcode"] = "";
    d["towhnames"] = Json::array();
    d["unitcode"] = str(line.unit_code);
    d["unitnames"] = std::move(unitNames).value();
    // Excepted lines are marked 1 and the others 0; vattype comes from the line itself, not from
    // the bill.
    d["vatcal"] = line.is_except_vat ? 1 : 0;
    d["vattype"] = line.vat_type;
    d["whcode"] = str(config.warehouse.code);
    d["whnames"] = transNames(config.warehouse.names);
    d["sku"] = str(line.sku);
    d["extrajson"] = str(line.extra_json);
    return d;
}

Result<Json> paymentDetailOf(const BillObjectBoxStruct &bill)
{
    // Card and transfer entries each go into a list of their own. Entries with any other
    // trans_flag are read but left out here, and cash is always sent as 0 with an empty text.
    auto payments = BillPayObjectBoxStruct::listFromJsonText(bill.pay_json);
    if (!payments.ok())
        return makeError(QStringLiteral("json"), QStringLiteral("pay_json: ") + payments.error().message);
    Json cards = Json::array();
    Json transfers = Json::array();
    for (const BillPayObjectBoxStruct &p : *payments) {
        if (p.trans_flag == BillPayObjectBoxStruct::Card) {
            Json c = Json::object();
            c["amount"] = p.amount;
            c["cardnumber"] = str(p.card_number);
            c["chargevalue"] = 0.0;
            c["chargeword"] = "";
            // Payment times are sent as toLocalString gives them, not through utcText as the
            // bill's times are.
            c["docdatetime"] = str(p.doc_date_time.toLocalString());
            c["totalnetworth"] = p.amount;
            cards.push_back(c);
        } else if (p.trans_flag == BillPayObjectBoxStruct::Transfer) {
            Json t = Json::object();
            t["accountnumber"] = str(p.book_bank_code);
            t["amount"] = p.amount;
            t["bankcode"] = str(p.bank_code);
            // The bank name is sent as a name list with a single Thai entry.
            t["banknames"] = Json::array({thaiName(p.bank_name)});
            t["docdatetime"] = str(p.doc_date_time.toLocalString());
            transfers.push_back(t);
        }
    }
    Json detail = Json::object();
    detail["cashamount"] = 0.0;
    detail["cashamounttext"] = "";
    detail["paymentcreditcards"] = cards;
    detail["paymenttransfers"] = transfers;
    return detail;
}

// The VAT type of the invoice from the bill as saved: 3 not VAT-registered, 1 prices include
// VAT, 0 VAT added on top. Taken from the bill, not from today's POS setting, so a bill saved
// before the setting changed is not sent with a VAT type that contradicts its own amounts.
int invoiceVatType(const BillObjectBoxStruct &bill)
{
    if (!bill.is_vat_register)
        return 3;
    return bill.vat_type == 0 ? 1 : 0;
}

} // namespace

double twoDecimals(double value)
{
    const double magnitude = std::fabs(value);
    // Infinities, NaN and magnitudes of 1e15 or more come back untouched. Below that bound the
    // integer part times 100 stays well inside qint64, and the widest text (15 integer digits, the
    // point and 40 decimals) fits the 80-byte buffer.
    if (!std::isfinite(value) || magnitude >= 1e15)
        return value;
    // The exact decimal expansion of the double decides, then the text is read back: what is
    // below a half cent goes down, a half or more goes up.
    char exact[80];
    std::snprintf(exact, sizeof exact, "%.40f", magnitude);
    const char *dot = std::strchr(exact, '.');
    // cents is built from the integer part and the first two decimals, and only the third decimal
    // decides the rounding. 0.125 prints as 0.1250…, giving 12 cents raised to 13; 2.675 prints as
    // 2.67499…, giving 267 cents, so 2.67.
    qint64 cents = QByteArray(exact, dot - exact).toLongLong() * 100 + (dot[1] - '0') * 10 + (dot[2] - '0');
    if (dot[3] >= '5')
        ++cents;
    const double rounded = double(cents) / 100.0;
    // The rounding works on the magnitude and then puts the sign back, so -0.125 gives -0.13: an
    // exact half goes away from zero.
    return value < 0 ? -rounded : rounded;
}

namespace
{

// What the bill comes to before cash rounding: its total less the rounding, which every version
// of the terminal stored as they were paid. Its VAT figures need not say it: a bill saved before
// the payment page's discount lowered them holds them before that discount, and one saved before
// they were kept in whole satang may miss the total by one.
double netAmount(const BillObjectBoxStruct &bill)
{
    // A bill with total_amount 100.00 and round_amount 0.25 comes to 99.75.
    return bill.total_amount - bill.round_amount;
}

} // namespace

QString utcText(const Timestamp &time)
{
    // The time is rebuilt from its milliseconds and turned to UTC before it is formatted; the "Z"
    // is appended here, not produced by the format.
    return Timestamp::fromMillis(time.millis()).toUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char('Z');
}

Result<Json> saleInvoiceRecord(const BillObjectBoxStruct &bill,
                               const std::vector<BillDetailObjectBoxStruct> &lines,
                               const PosConfigModel &config)
{
    Json details = Json::array();
    for (const BillDetailObjectBoxStruct &line : lines) {
        auto d = detailOf(bill, line, config);
        if (!d.ok())
            return makeError(d.error().code,
                             QStringLiteral("line %1: %2").arg(line.line_number).arg(d.error().message));
        details.push_back(std::move(d).value());
    }
    auto payment = paymentDetailOf(bill);
    if (!payment.ok())
        return payment.error();

    // One UTC text serves as the document date, the reference date and the tax document date.
    const QString docDate = utcText(bill.date_time);
    Json custNames = Json::array();
    // Without a customer name, custnames is an empty list rather than a name with empty text.
    if (!bill.customer_name.isEmpty())
        custNames.push_back(thaiName(bill.customer_name));

    Json t = Json::object();
    t["cashiercode"] = str(bill.cashier_code);
    t["custcode"] = str(bill.customer_code);
    t["custnames"] = custNames;
    t["branch"] = config.branch.toJson();
    t["description"] = "POS";
    t["details"] = std::move(details);
    t["discountword"] = str(bill.discount_formula);
    t["docdatetime"] = str(docDate);
    t["docno"] = str(bill.doc_number);
    t["docrefdate"] = str(docDate);
    t["docrefno"] = "";
    t["docreftype"] = 0;
    t["doctype"] = 0;
    t["guidref"] = "";
    t["inquirytype"] = bill.doc_mode == 1 ? 1 : 2;
    t["iscancel"] = bill.is_cancel;
    t["ismanualamount"] = false;
    t["ispos"] = true;
    t["posid"] = str(config.code);
    t["membercode"] = str(bill.customer_code);
    t["salecode"] = str(bill.sale_code);
    t["salename"] = str(bill.sale_name);
    t["status"] = 0;
    t["taxdocdate"] = str(docDate);
    t["taxdocno"] = str(bill.doc_number);
    t["totalaftervat"] = twoDecimals(bill.amount_after_calc_vat);
    // The total sent is the bill's amount net of its cash rounding, rounded to two decimals like
    // the other header totals.
    t["totalamount"] = twoDecimals(netAmount(bill));
    t["totalbeforevat"] = twoDecimals(bill.amount_before_calc_vat);
    t["totalcost"] = 0.0;
    t["totaldiscount"] = twoDecimals(bill.total_discount);
    t["totalexceptvat"] = twoDecimals(bill.amount_except_vat);
    // A bill that does not hold its amount before discount sends 0 here.
    t["totalvalue"] = twoDecimals(bill.detail_total_amount_before_discount.value_or(0.0));
    t["totalvatvalue"] = twoDecimals(bill.total_vat_amount);
    // The cash actually kept, not rounded: 500 paid with 120.50 change sends 379.5.
    t["paycashamount"] = bill.pay_cash_amount - bill.pay_cash_change;
    t["transflag"] = 0;
    t["vatrate"] = bill.vat_rate;
    t["vattype"] = invoiceVatType(bill);
    t["paymentdetail"] = std::move(payment).value();
    t["paymentdetailraw"] = str(bill.pay_json);
    t["billtaxtype"] = bill.bill_tax_type;
    t["canceldatetime"] = str(bill.cancel_date_time);
    t["cancelusercode"] = str(bill.cancel_user_code);
    t["cancelusername"] = str(bill.cancel_user_name);
    t["canceldescription"] = str(bill.cancel_description);
    t["cancelreason"] = str(bill.cancel_reason);
    t["fullvataddress"] = str(bill.full_vat_address);
    t["fullvatbranchnumber"] = str(bill.full_vat_branch_number);
    t["fullvatname"] = str(bill.full_vat_name);
    t["fullvatdocnumber"] = str(bill.full_vat_doc_number);
    t["fullvattaxid"] = str(bill.full_vat_tax_id);
    t["fullvatprint"] = bill.full_vat_print;
    t["isvatregister"] = bill.is_vat_register;
    t["printcopybilldatetime"] = json::strList(bill.print_copy_bill_date_time);
    t["tablenumber"] = str(bill.table_number);
    t["tableopendatetime"] = str(utcText(bill.table_open_date_time));
    t["tableclosedatetime"] = str(utcText(bill.table_close_date_time));
    t["mancount"] = bill.man_count;
    t["womancount"] = bill.woman_count;
    t["childcount"] = bill.child_count;
    t["istableallacratemode"] = bill.table_al_la_crate_mode;
    t["buffetcode"] = str(bill.buffet_code);
    t["customertelephone"] = str(bill.customer_telephone);
    t["totalqty"] = bill.total_qty;
    t["totaldiscountvatamount"] = bill.total_discount_vat_amount;
    t["totaldiscountexceptvatamount"] = bill.total_discount_except_vat_amount;
    t["cashiername"] = str(bill.cashier_name);
    t["paycashchange"] = twoDecimals(bill.pay_cash_change);
    t["sumqrcode"] = twoDecimals(bill.sum_qr_code);
    t["sumcreditcard"] = twoDecimals(bill.sum_credit_card);
    t["summoneytransfer"] = twoDecimals(bill.sum_money_transfer);
    t["sumcheque"] = twoDecimals(bill.sum_cheque);
    t["sumcoupon"] = twoDecimals(bill.sum_coupon);
    t["sumcredit"] = twoDecimals(bill.sum_credit);
    t["detaildiscountformula"] = str(bill.detail_discount_formula);
    t["detailtotalamount"] = bill.detail_total_amount;
    t["detailtotaldiscount"] = bill.detail_total_discount;
    t["roundamount"] = bill.round_amount;
    t["totalamountafterdiscount"] = bill.total_amount_after_discount.value_or(0.0);
    t["detailtotalamountbeforediscount"] = bill.detail_total_amount_before_discount.value_or(0.0);
    return t;
}

Result<Json> buildSaleInvoice(store::Store &store, const BillObjectBoxStruct &bill,
                              const PosConfigModel &config)
{
    // Lines are found by document number alone and ordered by line number, and saleInvoiceRecord
    // writes them in that order.
    auto lines = store.box<BillDetailObjectBoxStruct>()
                     .query(BillDetailObjectBoxStruct_::doc_number.equals(bill.doc_number))
                     .order(BillDetailObjectBoxStruct_::line_number)
                     .build()
                     .find();
    if (!lines.ok())
        return lines.error();
    // The completeness check runs before any JSON is built. A bill that is not whole returns
    // kBillIncomplete with the shortfall in the message, and nothing is built.
    if (const QString shortfall = billShortfall(bill, *lines); !shortfall.isEmpty())
        return makeError(kBillIncomplete,
                         QStringLiteral("bill %1 is not whole: %2").arg(bill.doc_number, shortfall));
    return saleInvoiceRecord(bill, *lines, config);
}

QString billShortfall(const BillObjectBoxStruct &bill, const std::vector<BillDetailObjectBoxStruct> &lines)
{
    // Sums of a few dozen amounts of two decimals, added in another order than at the saving.
    const auto differs = [](double found, double expected, std::size_t terms) {
        // The allowed gap grows with the number of terms: half a cent for each term plus one, plus
        // a billionth of the expected value. Three lines without options therefore allow 0.02. The
        // test is written as a negated <=, so a NaN on either side counts as differing.
        return !(std::fabs(found - expected) <= 0.005 * double(terms + 1) + 1e-9 * std::fabs(expected));
    };
    std::vector<std::int64_t> numbers;
    numbers.reserve(lines.size());
    double pieces = 0;
    double amount = 0;
    bool amountKnown = true;
    std::size_t amountTerms = 0;
    // Each line adds its quantity, its total less its discount, and the totals of its options;
    // every amount added is one more term that widens the tolerance.
    for (const BillDetailObjectBoxStruct &line : lines) {
        numbers.push_back(line.line_number);
        pieces += line.qty;
        amount += line.total_amount - line.discount;
        ++amountTerms;
        auto options = BillDetailExtraObjectBoxStruct::listFromJsonText(line.extra_json);
        if (!options.ok()) {
            amountKnown = false; // its options cannot be added; the numbers and pieces still tell
            continue;
        }
        for (const BillDetailExtraObjectBoxStruct &option : *options) {
            amount += option.total_amount;
            ++amountTerms;
        }
    }
    // The sorted numbers must be exactly 1, 2, … n. The set 1,2,4 fails at the third place, and a
    // duplicate such as 1,2,2 fails the same way; the message lists every number found.
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] != std::int64_t(i) + 1)
            return QStringLiteral("its %1 line(s) are numbered %2, not 1 to %1")
                .arg(numbers.size())
                .arg([&numbers] {
                    QStringList text;
                    for (const std::int64_t n : numbers)
                        text << QString::number(n);
                    return text.join(u',');
                }());
    // Pieces are compared with no extra terms, which allows half a cent. A bill with total_qty 0
    // skips this check, while a nonzero count with no lines found differs.
    if (bill.total_qty != 0 && differs(pieces, bill.total_qty, 0))
        return QStringLiteral("its lines hold %1 piece(s), the bill %2").arg(pieces).arg(bill.total_qty);
    // The amount is checked only when the options of every line were read and the bill holds a
    // nonzero amount before discount.
    if (const auto before = bill.detail_total_amount_before_discount;
        amountKnown && before && *before != 0 && differs(amount, *before, amountTerms))
        return QStringLiteral("its lines come to %1, the bill to %2")
            .arg(amount, 0, 'f', 2)
            .arg(*before, 0, 'f', 2);
    auto payments = BillPayObjectBoxStruct::listFromJsonText(bill.pay_json);
    if (!payments.ok())
        return {}; // told as the payments that do not read when the record is built
    // Five payment kinds are checked against their header sums; payments with any other trans_flag
    // are not compared.
    const struct {
        std::int64_t kind;
        double sum;
        const char *name;
    } kinds[] = {{BillPayObjectBoxStruct::Card, bill.sum_credit_card, "card"},
                 {BillPayObjectBoxStruct::Transfer, bill.sum_money_transfer, "transfer"},
                 {BillPayObjectBoxStruct::Cheque, bill.sum_cheque, "cheque"},
                 {BillPayObjectBoxStruct::Coupon, bill.sum_coupon, "coupon"},
                 {BillPayObjectBoxStruct::Qr, bill.sum_qr_code, "QR"}};
    for (const auto &kind : kinds) {
        double paid = 0;
        std::size_t entries = 0;
        for (const BillPayObjectBoxStruct &p : *payments)
            if (p.trans_flag == kind.kind) {
                paid += p.amount;
                ++entries;
            }
        // A kind with no entries must have a header sum within half a cent of zero. The first kind
        // that differs is reported and the remaining kinds are not checked.
        if (differs(paid, kind.sum, entries))
            return QStringLiteral("its %1 payments come to %2, the bill to %3")
                .arg(QLatin1String(kind.name))
                .arg(paid, 0, 'f', 2)
                .arg(kind.sum, 0, 'f', 2);
    }
    // An empty text means the bill is whole.
    return {};
}

Json shiftRecord(const ShiftObjectBoxStruct &s)
{
    // Twelve keys: the shift's amounts as stored and its date in UTC through utcText.
    Json j = Json::object();
    j["guidfixed"] = str(s.guidfixed);
    j["doctype"] = s.doctype;
    j["docdate"] = str(utcText(s.docdate));
    j["usercode"] = str(s.usercode);
    j["username"] = str(s.username);
    j["remark"] = str(s.remark);
    j["amount"] = s.amount;
    j["creditcard"] = s.creditcard;
    j["promptpay"] = s.promptpay;
    j["transfer"] = s.transfer;
    j["cheque"] = s.cheque;
    j["coupon"] = s.coupon;
    return j;
}

} // namespace zelu::cloud
