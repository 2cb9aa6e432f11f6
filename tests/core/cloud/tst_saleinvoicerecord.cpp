/*
 * Checks the JSON record that saleInvoiceRecord builds from a saved bill, its lines and the
 * terminal configuration against a golden file keyed by data-row name, and also checks
 * twoDecimals, billShortfall and shiftRecord. Each data row is a Change applied to a fresh Sample
 * before the call, so a row differs from the base bill only in what its lambda sets. record()
 * rewrites the golden file when ZELU_WRITE_GOLDEN is set, and golden() reads that file once per
 * process, so rows written in one run are kept together. Bill times are local and are read in the
 * zone that initTestCase sets.
 */
#include "cloud/saleinvoicerecord.h"

#include "store/entities/billdetailextraobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"

#include <QFile>
#include <QTest>

#include <functional>
#include <optional>

using namespace zelu;
using namespace zelu::cloud;

namespace
{

// ZELU_SOURCE_DIR must expand to a string literal for this concatenation to compile; the file sits
// in the source tree, so rewriting it changes the reference JSON there.
const char *const kGoldenPath = ZELU_SOURCE_DIR "/tests/core/cloud/golden/saleinvoice.json";

// Reads a local date-time with milliseconds in the zone set by initTestCase, seven hours ahead of
// UTC, as shiftRecord's expected 06:45:10.123Z for 13:45:10.123 shows; the result is dereferenced
// directly, so only well-formed literals are passed here.
Timestamp at(const char *local)
{
    return *Timestamp::parseIso(QString::fromLatin1(local));
}

// The terminal's VAT fields (type 1, rate 10, not registered) all differ from the sample bill's
// (type 0, rate 7, registered), so a VAT figure taken from here instead of from the bill would
// change the built record and fail the golden comparison.
PosConfigModel terminalConfig()
{
    PosConfigModel c;
    c.code = QStringLiteral("POS01");
    c.vattype = 1; // today's setting adds VAT on top; the bills below were saved otherwise
    c.vatrate = 10;
    c.isvatregister = false;
    c.branch.code = QStringLiteral("B01");
    c.branch.names = {{QStringLiteral("th"), QStringLiteral("สาขาหลัก")}};
    c.location.code = QStringLiteral("L01");
    c.location.names = {{QStringLiteral("th"), false, false, QStringLiteral("หน้าร้าน")}};
    c.warehouse.code = QStringLiteral("W01");
    c.warehouse.names = {{QStringLiteral("th"), false, false, QStringLiteral("คลังหลัก")}};
    return c;
}

// Names are stored as JSON text: a list of objects, each with a language code and a string name;
// unreadableBillFails shows that a plain string, a non-object element or a numeric name makes the
// build fail.
const QString kRiceNames =
    QStringLiteral(R"([{"code":"th","name":"ข้าวผัดกุ้ง"},{"code":"en","name":"Shrimp fried rice"}])");
const QString kPlate = QStringLiteral(R"([{"code":"th","name":"จาน"}])");

// A cash sale of three lines, prices including VAT 7 %: one with an option and a line discount,
// one VAT-exempt, one whose price without VAT has no short decimal form (60 * 100 / 107), with a
// bill discount; cash 1000, change 773.67 (the cash paid, 226.33, is sent as the subtraction
// gives it).
struct Sample {
    BillObjectBoxStruct bill;
    // Lines in line_number order 1 to 3; billNotWhole reorders, drops or repeats them to exercise
    // billShortfall.
    std::vector<BillDetailObjectBoxStruct> lines;

    Sample()
    {
        BillObjectBoxStruct &b = bill;
        b.doc_number = QStringLiteral("BS2405010001");
        b.doc_guid = QStringLiteral("0f7c8f0e-5b7e-4a7c-9d1e-3c2b1a000001");
        b.date_time = at("2024-05-01T13:45:10.123");
        b.doc_mode = 1;
        b.cashier_code = QStringLiteral("E01");
        b.cashier_name = QStringLiteral("สมหญิง");
        b.sale_code = QStringLiteral("S01");
        b.sale_name = QStringLiteral("สมศรี");
        b.total_qty = 6;
        b.discount_formula = QStringLiteral("5%");
        // 5 % of detail_total_amount 238.3 is 11.915, and 238.3 − 11.915 gives
        // total_amount_after_discount 226.385; the bill keeps both with three decimals.
        b.total_discount = 11.915;
        b.amount_before_calc_vat = 205.29;
        b.amount_after_calc_vat = 219.66;
        b.amount_except_vat = 20.0;
        b.total_vat_amount = 14.37;
        b.vat_rate = 7;
        b.vat_type = 0;
        b.is_vat_register = true;
        b.total_amount = 226.33;
        b.pay_cash_amount = 1000.0;
        b.pay_cash_change = 773.67;
        b.detail_discount_formula = QStringLiteral("5%");
        b.detail_total_amount = 238.3;
        b.detail_total_discount = 11.915;
        b.round_amount = 0.0;
        b.total_amount_after_discount = 226.385;
        // billNotWhole replaces this value before it calls billShortfall, and one of its rows
        // resets it, so the field is optional.
        b.detail_total_amount_before_discount = 248.3;
        b.table_number = QStringLiteral("A1");
        b.table_open_date_time = at("2024-05-01T12:30:00.000");
        b.table_close_date_time = at("2024-05-01T13:45:00.500");
        b.man_count = 2;
        b.table_al_la_crate_mode = true;
        // An empty payment list: in the base row the cash fields carry the whole payment.
        b.pay_json = QStringLiteral("[]");

        BillDetailObjectBoxStruct rice;
        rice.doc_mode = 1;
        rice.doc_number = b.doc_number;
        rice.line_number = 1;
        rice.barcode = QStringLiteral("8850000001010");
        rice.item_code = QStringLiteral("P010");
        rice.item_name = kRiceNames;
        rice.unit_code = QStringLiteral("PLATE");
        rice.unit_name = kPlate;
        rice.qty = 2;
        rice.price = 107.0;
        rice.discount_text = QStringLiteral("10");
        rice.discount = 10.0;
        rice.total_amount = 218.3;
        // The option's price 12.15 is stored inside extra_json; billNotWhole swaps this list for
        // one written by BillDetailExtraObjectBoxStruct that also holds the option's total.
        rice.extra_json = QStringLiteral(
            R"([{"guid_code_or_ref":"C1","names":[{"code":"th","name":"ไข่ดาว"}],"qty":1.0,"price":12.15}])");
        BillDetailObjectBoxStruct water;
        water.doc_mode = 1;
        water.doc_number = b.doc_number;
        water.line_number = 2;
        water.barcode = QStringLiteral("8850000001020");
        water.item_code = QStringLiteral("P020");
        water.item_name = QStringLiteral(R"([{"code":"th","name":"น้ำเปล่า"}])");
        water.unit_code = QStringLiteral("BTL");
        water.unit_name = QStringLiteral(R"([{"code":"th","name":"ขวด"}])");
        water.qty = 1;
        water.price = 20.0;
        water.total_amount = 20.0;
        // The exempt line's 20.0 is the bill's amount_except_vat.
        water.is_except_vat = true;
        water.extra_json = QStringLiteral("[]");
        BillDetailObjectBoxStruct tea;
        tea.doc_mode = 1;
        tea.doc_number = b.doc_number;
        tea.line_number = 3;
        tea.barcode = QStringLiteral("8850000001030");
        tea.item_code = QStringLiteral("P030");
        tea.item_name = QStringLiteral(R"([{"code":"th","name":"ชาไทย"}])");
        tea.unit_code = QStringLiteral("GLASS");
        tea.unit_name = QStringLiteral(R"([{"code":"th","name":"แก้ว"}])");
        tea.qty = 3;
        // 60 including 7 % VAT gives 60 × 100 / 107 = 56.074766355140184 without VAT, a number
        // with no short decimal form, which record() uses to show that the price without VAT is
        // sent unrounded.
        tea.price = 60.0;
        tea.total_amount = 180.0;
        tea.extra_json = QStringLiteral("[]");
        lines = {rice, water, tea};
    }
};

// Builds one payment entry of the given kind and amount, with fixed bank, account and card fields
// and a time just before the bill's; the rows combine several so that card entries add up to the
// bill's card sum, e.g. 100.0 + 50.105 = 150.105.
BillPayObjectBoxStruct payment(std::int64_t kind, double amount)
{
    BillPayObjectBoxStruct p;
    p.trans_flag = kind;
    p.amount = amount;
    p.doc_date_time = at("2024-05-01T13:44:59.250");
    p.due_date = p.doc_date_time;
    p.bank_code = QStringLiteral("KBANK");
    p.bank_name = QStringLiteral("กสิกรไทย");
    p.book_bank_code = QStringLiteral("123-4-56789-0");
    p.card_number = QStringLiteral("XXXX-1234");
    return p;
}

using Change = std::function<void(Sample &)>;

// Loads the golden file once per process; a missing or unparsable file yields an empty object, so
// each row then compares against a null value and fails unless ZELU_WRITE_GOLDEN is set.
const Json &golden()
{
    static const Json values = [] {
        QFile file(QString::fromLatin1(kGoldenPath));
        if (!file.open(QIODevice::ReadOnly))
            return Json::object();
        return json::parse(file.readAll()).valueOr(Json::object());
    }();
    return values;
}

} // namespace

// Registers the std::function alias with Qt's meta-type system, which QTest::addColumn and QFETCH
// need to keep it in a data row.
Q_DECLARE_METATYPE(Change)

// The document a saved bill travels in, against reviewed JSON: key order, value kinds, the bill's
// totals rounded to two decimals and every other amount as stored, VAT from the bill as it was
// saved.
class TestSaleInvoiceRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Set before any bill time is read, so every at() call and shiftRecord's UTC conversion use
    // the seven-hour offset.
    void initTestCase() { qputenv("TZ", "Asia/Bangkok"); }
    void record_data();
    void record();
    void twoDecimalRule_data();
    void twoDecimalRule();
    void totalIsWhatWasPaid_data();
    void totalIsWhatWasPaid();
    void unreadableBillFails_data();
    void unreadableBillFails();
    void billNotWhole_data();
    void billNotWhole();
    void shiftRecord();
};

void TestSaleInvoiceRecord::record_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("cash sale, VAT included, option, line and bill discounts") << Change([](Sample &) {});
    // Moves the payment off cash; the card sum 150.105 matches its two card entries, and transfer
    // and QR each have one entry of their sum.
    QTest::newRow("card and transfer payments") << Change([](Sample &s) {
        s.bill.pay_cash_amount = 0;
        s.bill.pay_cash_change = 0;
        s.bill.sum_credit_card = 150.105;
        s.bill.sum_money_transfer = 76.28;
        s.bill.sum_qr_code = 0.125;
        s.bill.pay_json = BillPayObjectBoxStruct::listToJsonText(
            {payment(BillPayObjectBoxStruct::Card, 100.0), payment(BillPayObjectBoxStruct::Transfer, 76.28),
             payment(BillPayObjectBoxStruct::Card, 50.105), payment(BillPayObjectBoxStruct::Qr, 0.125)});
    });
    // Only the bill's VAT type changes; record() skips its tea check for this row.
    QTest::newRow("VAT added on top") << Change([](Sample &s) { s.bill.vat_type = 1; });
    QTest::newRow("not VAT-registered") << Change([](Sample &s) { s.bill.is_vat_register = false; });
    // Makes the bill a cancelled return: doc_mode 2 on the bill and on each line, plus customer,
    // cancellation, full tax invoice and reprint fields, so all of them appear in one golden
    // record.
    QTest::newRow("return, cancelled, full tax invoice, customer") << Change([](Sample &s) {
        s.bill.doc_mode = 2;
        for (auto &l : s.lines)
            l.doc_mode = 2;
        s.bill.customer_code = QStringLiteral("M001");
        s.bill.customer_name = QStringLiteral("บริษัท ตัวอย่าง จำกัด");
        s.bill.is_cancel = true;
        s.bill.cancel_date_time = QStringLiteral("2024-05-01T14:00:00.000");
        s.bill.cancel_reason = QStringLiteral("ลูกค้าคืนสินค้า");
        s.bill.full_vat_print = true;
        s.bill.full_vat_doc_number = QStringLiteral("FV0001");
        s.bill.full_vat_tax_id = QStringLiteral("0105555000001");
        s.bill.print_copy_bill_date_time = {QStringLiteral("2024-05-01T13:50:00.000")};
    });
}

void TestSaleInvoiceRecord::record()
{
    QFETCH(Change, change);
    Sample sample;
    change(sample);
    auto built = saleInvoiceRecord(sample.bill, sample.lines, terminalConfig());
    // error() is read only when the build failed; otherwise the message is empty.
    QVERIFY2(built.ok(), qPrintable(built.ok() ? QString() : built.error().toString()));
    const Json &actual = *built;

    // Writing mode stores this row's record under its tag, rewrites the whole file indented by two
    // spaces, and updates the cached object through const_cast so later rows in the same run add
    // to it instead of to the file's older contents.
    if (qEnvironmentVariableIsSet("ZELU_WRITE_GOLDEN")) {
        Json all = golden();
        all[QTest::currentDataTag()] = actual;
        QFile file(QString::fromLatin1(kGoldenPath));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(all.dump(2)) + '\n');
        const_cast<Json &>(golden()) = all;
    }
    const Json expected = golden().value(QTest::currentDataTag(), Json());
    // On a mismatch the whole built record is printed, indented, so it can be read or copied into
    // the golden file.
    if (actual != expected)
        qWarning().noquote() << "built:" << QString::fromStdString(actual.dump(2));
    // Comparing dumped text rather than values alone makes key order and number formatting part of
    // the check.
    QCOMPARE(json::dump(actual), json::dump(expected));
    // The shape is fixed for every row: 79 top-level keys, no guidfixed key, and 44 keys per
    // detail line.
    QCOMPARE(actual.size(), std::size_t(79));
    QVERIFY(!actual.contains("guidfixed"));
    for (const Json &line : actual["details"])
        QCOMPARE(line.size(), std::size_t(44));
    // The price without VAT and its sum are not rounded, as the cash paid is not.
    const Json &tea = actual["details"][2];
    // Checked only when vat_type is 0, where the expected figures divide the price by 1.07.
    if (sample.bill.vat_type == 0) {
        QCOMPARE(QString::fromUtf8(json::dump(tea["priceexcludevat"])), QStringLiteral("56.074766355140184"));
        QCOMPARE(tea["sumamountexcludevat"].get<double>(), 60.0 * 100.0 / 107.0 * 3);
    }
    // 1000 − 773.67 in doubles is not exactly 226.33, and the record must hold that same unrounded
    // double; in the card row both values are 0.
    QCOMPARE(actual["paycashamount"].get<double>(),
             sample.bill.pay_cash_amount - sample.bill.pay_cash_change);
}

void TestSaleInvoiceRecord::twoDecimalRule_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    // 1000.0 − 773.67 carries binary noise away from 226.33 that rounding to cents must remove.
    QTest::newRow("binary noise of a subtraction") << 1000.0 - 773.67 << 226.33;
    // 2.675 has no exact double; the one stored lies just below the half, so it rounds down to
    // 2.67.
    QTest::newRow("2.675 is held below the half") << 2.675 << 2.67;
    // 0.125 is exact in binary, a true half, and rounds away from zero to 0.13, as −0.125 does to
    // −0.13.
    QTest::newRow("an exact half goes up") << 0.125 << 0.13;
    QTest::newRow("a negative exact half goes down") << -0.125 << -0.13;
    QTest::newRow("whole") << 35.0 << 35.0;
    QTest::newRow("below a cent") << 0.004 << 0.0;
    QTest::newRow("large exact half") << 1234567.125 << 1234567.13;
    QTest::newRow("large, held above the half") << 123456789.555 << 123456789.56;
}

// Besides the value, the dumped JSON of the rounded result must equal that of the literal, so no
// leftover noise changes how the number is written.
void TestSaleInvoiceRecord::twoDecimalRule()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(twoDecimals(value), rounded);
    QCOMPARE(QString::fromUtf8(json::dump(Json(twoDecimals(value)))),
             QString::fromUtf8(json::dump(Json(rounded))));
}

// A dish of 89.00 with 12.5 % off its line (77.875) and 7.79 off on the payment page, paid
// 70.09, as each version of the terminal stored it: the uploaded total is what was paid before
// the cash rounding, whatever the VAT figures hold, and never the discount taken off twice.
void TestSaleInvoiceRecord::totalIsWhatWasPaid_data()
{
    QTest::addColumn<double>("afterVat");
    QTest::addColumn<double>("exempt");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("round");
    // Empty stands for a bill that kept no amount after discount, 0.0 for a table's bill.
    QTest::addColumn<std::optional<double>>("afterDiscount");
    QTest::addColumn<double>("uploaded");

    // Each row's expected upload equals total minus round: 70.09 − 0 = 70.09, 70.00 − (−0.09) =
    // 70.09, and for the table 78.00 − 0.12 = 77.88; 77.875 is 89.00 less 12.5 %, and 77.875 −
    // 7.79 = 70.085 is the half-satang figure.
    QTest::newRow("figures before the payment page's discount")
        << 77.875 << 0.0 << 70.09 << 0.0 << std::optional<double>(70.09) << 70.09;
    QTest::newRow("figures after it, half a satang off")
        << 70.085 << 0.0 << 70.09 << 0.0 << std::optional<double>(70.09) << 70.09;
    QTest::newRow("figures in whole satang")
        << 70.09 << 0.0 << 70.09 << 0.0 << std::optional<double>(70.09) << 70.09;
    QTest::newRow("exempt, half a satang off")
        << 0.0 << 70.085 << 70.09 << 0.0 << std::optional<double>(70.09) << 70.09;
    QTest::newRow("cash rounded down")
        << 70.085 << 0.0 << 70.0 << -0.09 << std::optional<double>(70.09) << 70.09;
    QTest::newRow("no amount after discount kept")
        << 70.085 << 0.0 << 70.0 << -0.09 << std::optional<double>() << 70.09;
    // A table closed from a device keeps 0 as its amount after discount.
    QTest::newRow("a table's bill") << 77.875 << 0.0 << 78.0 << 0.12 << std::optional<double>(0.0) << 77.88;
}

void TestSaleInvoiceRecord::totalIsWhatWasPaid()
{
    QFETCH(double, afterVat);
    QFETCH(double, exempt);
    QFETCH(double, total);
    QFETCH(double, round);
    QFETCH(std::optional<double>, afterDiscount);
    QFETCH(double, uploaded);

    Sample sample;
    BillObjectBoxStruct &b = sample.bill;
    b.amount_after_calc_vat = afterVat;
    b.amount_except_vat = exempt;
    // The payment-page discount of 7.79 is set unless the amount after discount is held as 0, as a
    // table's bill keeps it.
    b.total_discount = afterDiscount && *afterDiscount == 0 ? 0.0 : 7.79;
    b.total_amount = total;
    b.round_amount = round;
    b.total_amount_after_discount = afterDiscount;
    const Result<Json> built = saleInvoiceRecord(b, sample.lines, terminalConfig());
    QVERIFY(built.ok());
    // Only the uploaded total is checked; the VAT figures set above vary between rows.
    QCOMPARE(built->at("totalamount").get<double>(), uploaded);
}

void TestSaleInvoiceRecord::unreadableBillFails_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("item names not a list")
        << Change([](Sample &s) { s.lines[0].item_name = QStringLiteral("ข้าว"); });
    QTest::newRow("unit name element not an object")
        << Change([](Sample &s) { s.lines[1].unit_name = QStringLiteral(R"(["ขวด"])"); });
    QTest::newRow("a name that is a number")
        << Change([](Sample &s) { s.lines[0].item_name = QStringLiteral(R"([{"code":"th","name":5}])"); });
    // An object where the payment list is expected; each row breaks one stored JSON text.
    QTest::newRow("payments not a list") << Change([](Sample &s) { s.bill.pay_json = QStringLiteral("{}"); });
}

void TestSaleInvoiceRecord::unreadableBillFails()
{
    QFETCH(Change, change);
    Sample sample;
    change(sample);
    const auto built = saleInvoiceRecord(sample.bill, sample.lines, terminalConfig());
    QVERIFY(!built.ok());
    // Every row must fail with the same error code, whichever field holds the bad text.
    QCOMPARE(built.error().code, QStringLiteral("json"));
}

// A bill as bill saving leaves it: three lines, one with an option and a line discount, paid by
// card and QR; then changed as a lost record or a damaged store would leave it.
void TestSaleInvoiceRecord::billNotWhole_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("shortfall"); // the start of what is told; empty: whole
    // Removes the line at vector position index, which in the base sample is line number index +
    // 1.
    const auto lose = [](std::size_t index) {
        return Change([index](Sample &s) { s.lines.erase(s.lines.begin() + std::ptrdiff_t(index)); });
    };
    QTest::newRow("whole") << Change([](Sample &) {}) << QString();
    QTest::newRow("whole, lines found in another order")
        << Change([](Sample &s) { std::swap(s.lines[0], s.lines[2]); }) << QString();
    QTest::newRow("first line lost") << lose(0) << QStringLiteral("its 2 line(s) are numbered 2,3");
    QTest::newRow("middle line lost") << lose(1) << QStringLiteral("its 2 line(s) are numbered 1,3");
    QTest::newRow("last line lost") << lose(2) << QStringLiteral("its lines hold 3 piece(s), the bill 6");
    // With no lines the numbering has nothing to contradict, so the piece count 0 against 6
    // reports it.
    QTest::newRow("every line lost") << Change([](Sample &s) { s.lines.clear(); })
                                     << QStringLiteral("its lines hold 0 piece(s)");
    QTest::newRow("a line twice") << Change([](Sample &s) { s.lines.push_back(s.lines[1]); })
                                  << QStringLiteral("its 4 line(s) are numbered 1,2,2,3");
    // With total_qty 0 the piece count is skipped and amounts are compared: rice 218.3 − 10 +
    // option 12 + water 20 = 240.30 against 420.30.
    QTest::newRow("last line lost, no piece count") << Change([](Sample &s) {
        s.bill.total_qty = 0;
        s.lines.pop_back();
    }) << QStringLiteral("its lines come to 240.30, the bill to 420.30");
    // Without a piece count or a detail total before discount nothing is compared, so the lost
    // line goes unreported.
    QTest::newRow("no totals held: nothing to compare") << Change([](Sample &s) {
        s.bill.total_qty = 0;
        s.bill.detail_total_amount_before_discount.reset();
        s.lines.pop_back();
    }) << QString();
    // Emptying the rice option takes out its 12.00: 420.30 − 12.00 = 408.30.
    QTest::newRow("an option gone from a line")
        << Change([](Sample &s) { s.lines[0].extra_json = QStringLiteral("[]"); })
        << QStringLiteral("its lines come to 408.30, the bill to 420.30");
    // Card entries from pay_json are summed and compared with sum_credit_card: none left gives
    // 0.00 against 100.00.
    QTest::newRow("a card payment gone from the list") << Change([](Sample &s) {
        s.bill.pay_json =
            BillPayObjectBoxStruct::listToJsonText({payment(BillPayObjectBoxStruct::Qr, 50.25)});
    }) << QStringLiteral("its card payments come to 0.00, the bill to 100.00");
    // The bill's QR sum of 60.25 against the 50.25 its one entry holds.
    QTest::newRow("QR sum above its entries")
        << Change([](Sample &s) { s.bill.sum_qr_code = 60.25; })
        << QStringLiteral("its QR payments come to 50.25, the bill to 60.25");
}

void TestSaleInvoiceRecord::billNotWhole()
{
    QFETCH(Change, change);
    QFETCH(QString, shortfall);
    Sample s;
    // The rice line's option as bill saving writes it, with its total.
    BillDetailExtraObjectBoxStruct egg;
    egg.item_code = QStringLiteral("C1");
    egg.qty = 1;
    egg.price = 12.0;
    egg.total_amount = 12.0;
    s.lines[0].extra_json = BillDetailExtraObjectBoxStruct::listToJsonText({egg});
    s.bill.detail_total_amount_before_discount = 218.3 - 10.0 + 12.0 + 20.0 + 180.0;
    // Card and QR sums match the two entries below, so the base row is whole.
    s.bill.sum_credit_card = 100.0;
    s.bill.sum_qr_code = 50.25;
    s.bill.pay_json = BillPayObjectBoxStruct::listToJsonText(
        {payment(BillPayObjectBoxStruct::Card, 100.0), payment(BillPayObjectBoxStruct::Qr, 50.25)});
    change(s);
    // Only a prefix is compared; what billShortfall appends after it is not checked.
    const QString found = billShortfall(s.bill, s.lines);
    if (shortfall.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.startsWith(shortfall), qPrintable(found));
}

// id and isSync do not appear in the expected output; remark and the unset amounts come out as ""
// and 0.0, amount 1500 is written as 1500.0, and local 13:45:10.123 becomes 06:45:10.123Z.
void TestSaleInvoiceRecord::shiftRecord()
{
    ShiftObjectBoxStruct s;
    s.id = 9;
    s.guidfixed = QStringLiteral("5d0a2f56-0c5e-4a43-8d6a-8f0b1c2d3e4f");
    s.doctype = 1;
    s.docdate = at("2024-05-01T13:45:10.123");
    s.usercode = QStringLiteral("E01");
    s.username = QStringLiteral("สมหญิง");
    s.amount = 1500;
    s.isSync = false;
    QCOMPARE(
        QString::fromUtf8(json::dump(cloud::shiftRecord(s))),
        QStringLiteral(
            R"({"guidfixed":"5d0a2f56-0c5e-4a43-8d6a-8f0b1c2d3e4f","doctype":1,"docdate":"2024-05-01T06:45:10.123Z","usercode":"E01","username":"สมหญิง","remark":"","amount":1500.0,"creditcard":0.0,"promptpay":0.0,"transfer":0.0,"cheque":0.0,"coupon":0.0})"));
}

QTEST_GUILESS_MAIN(TestSaleInvoiceRecord)
#include "tst_saleinvoicerecord.moc"
