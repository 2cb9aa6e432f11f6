/*
 * Tests the bill header, its detail lines, a line's extras and the payments, checking each both as
 * JSON and as a stored record. The fixtures in the anonymous namespace build one fully set value
 * of each kind, along with golden JSON texts that the dumps must match byte for byte and that must
 * read back to equal values. Payments and extras travel inside the bill and the line as JSON text
 * fields (`pay_json`, `extra_json`), so their list readers are also fed bad texts. Record tests
 * use `recordOf` and `readBack` and inspect raw records through `store::RecordView` by property
 * id. The last two tests open a terminal store in a temporary directory.
 */
#include "store/entities/billdetailextraobjectboxstruct.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/store.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "recordtesting.h"

using namespace zelu;
using namespace Qt::StringLiterals;

using namespace zelu::testing;

namespace
{

// Parses a fixed local ISO literal. The optional result is dereferenced without a check, so
// callers must pass texts that parse.
Timestamp at(const char *isoLocal)
{
    return *Timestamp::parseIso(QString::fromLatin1(isoLocal));
}

// One payment of each kind a bill can carry, each with the fields its kind fills.
QList<BillPayObjectBoxStruct> everyPaymentKind()
{
    // Card comes first: `paymentJsonIsGolden` and `paymentJsonFailures_data` take `.first()` as
    // the card and compare it with `kCardPaymentJson`.
    BillPayObjectBoxStruct card{.trans_flag = BillPayObjectBoxStruct::Card,
                                .bank_code = QStringLiteral("KBANK"),
                                .bank_name = QStringLiteral("กสิกรไทย"),
                                .book_bank_code = QStringLiteral("BB-01"),
                                .card_number = QStringLiteral("4111xxxxxxxx1111"),
                                .approved_code = QStringLiteral("A12345"),
                                .amount = 120.5};
    BillPayObjectBoxStruct transfer{.trans_flag = BillPayObjectBoxStruct::Transfer,
                                    .bank_code = QStringLiteral("SCB"),
                                    .bank_name = QStringLiteral("ไทยพาณิชย์"),
                                    .book_bank_code = QStringLiteral("BB-02"),
                                    .amount = 300};
    BillPayObjectBoxStruct cheque{.trans_flag = BillPayObjectBoxStruct::Cheque,
                                  .bank_code = QStringLiteral("BBL"),
                                  .bank_name = QStringLiteral("กรุงเทพ"),
                                  .branch_number = QStringLiteral("0012"),
                                  .due_date = at("2024-04-30T00:00:00.000"),
                                  .cheque_number = QStringLiteral("CH-778899"),
                                  .amount = 1000};
    BillPayObjectBoxStruct coupon{.trans_flag = BillPayObjectBoxStruct::Coupon,
                                  .description = QStringLiteral("คูปองส่วนลด"),
                                  .number = QStringLiteral("CP-0001"),
                                  .amount = 50};
    BillPayObjectBoxStruct qr{.trans_flag = BillPayObjectBoxStruct::Qr,
                              .description = QStringLiteral("พร้อมเพย์"),
                              .provider_code = QStringLiteral("PROMPTPAY"),
                              .provider_name = QStringLiteral("พร้อมเพย์"),
                              .amount = 99.75};
    // Kept in this order so the trans_flag values read back as 1 to 5 in `everyPaymentKind...`;
    // the list readers must keep element order.
    QList<BillPayObjectBoxStruct> all{card, transfer, cheque, coupon, qr};
    for (BillPayObjectBoxStruct &p : all) {
        // Six fraction digits: payment JSON keeps microseconds, which `paymentJsonIsGolden` checks
        // by reading back a remainder of 456.
        p.doc_date_time = at("2024-03-05T14:07:09.123456");
        // The cheque keeps its own due date set above; every other kind gets a
        // millisecond-precision due date, which its JSON must carry.
        if (p.trans_flag != BillPayObjectBoxStruct::Cheque)
            p.due_date = at("2024-03-05T14:07:09.123");
    }
    return all;
}

BillDetailExtraObjectBoxStruct extraShot()
{
    // qty 2 at price 15 gives the total_amount of 30. Two of these go into `fullLine`, and
    // `extraListText_data` uses its JSON for its good and bad elements.
    return {.barcode = QStringLiteral("OPT-01"),
            .item_code = QStringLiteral("OPT"),
            .item_name = QStringLiteral("เพิ่มช็อต"),
            .unit_code = QStringLiteral("SHOT"),
            .unit_name = QStringLiteral("ช็อต"),
            .qty = 2,
            .price = 15,
            .total_amount = 30,
            .is_except_vat = false,
            .vat_type = 1,
            .price_exclude_vat = 14.02};
}

// A bill with every one of its 70 properties set to a value of its own.
BillObjectBoxStruct fullBill()
{
    // The payment sums match the amounts in `everyPaymentKind`: QR 99.75, card 120.5, transfer
    // 300, cheque 1000, coupon 50. id 17 is the value `billRecordRoundTripsEveryProperty` expects
    // `recordOf` to report.
    BillObjectBoxStruct b{
        .id = 17,
        .doc_number = QStringLiteral("POS240305-0007"),
        .date_time = at("2024-03-05T14:07:09.123"),
        .bill_tax_type = 1,
        .doc_mode = 1,
        .customer_code = QStringLiteral("M-0042"),
        .customer_name = QStringLiteral("สมชาย ใจดี"),
        .customer_telephone = QStringLiteral("0812345678"),
        .total_qty = 3,
        .total_item_vat_amount = 535,
        .total_item_except_vat_amount = 25.5,
        .discount_formula = QStringLiteral("10%,5"),
        .total_discount = 61.05,
        .total_discount_vat_amount = 58.1,
        .total_discount_except_vat_amount = 2.95,
        .amount_before_calc_vat = 476.9,
        .amount_after_calc_vat = 445.7,
        .amount_except_vat = 22.55,
        .total_amount = 499.45,
        .total_vat_amount = 31.2,
        .vat_rate = 7,
        .sale_code = QStringLiteral("S01"),
        .sale_name = QStringLiteral("พนักงานขาย หนึ่ง"),
        .is_sync = true,
        .is_cancel = true,
        .cancel_date_time = QStringLiteral("2024-03-05 15:00:00.000"),
        .cancel_description = QStringLiteral("ลูกค้าเปลี่ยนใจ"),
        .cancel_user_code = QStringLiteral("U9"),
        .cancel_user_name = QStringLiteral("ผู้จัดการ"),
        .cancel_reason = QStringLiteral("reason"),
        .cashier_code = QStringLiteral("C01"),
        .cashier_name = QStringLiteral("แคชเชียร์"),
        .pay_cash_amount = 500,
        .pay_cash_change = 1070.55,
        .sum_qr_code = 99.75,
        .sum_credit_card = 120.5,
        .sum_money_transfer = 300,
        .sum_cheque = 1000,
        .sum_coupon = 50,
        .sum_credit = 0.25,
        .full_vat_print = true,
        .full_vat_doc_number = QStringLiteral("FV-01"),
        .full_vat_name = QStringLiteral("บริษัท ตัวอย่าง จำกัด"),
        .full_vat_address = QStringLiteral("99 ถนนสุขุมวิท กรุงเทพฯ"),
        .full_vat_tax_id = QStringLiteral("0105551234567"),
        .full_vat_branch_number = QStringLiteral("00000"),
        .print_copy_bill_date_time = {QStringLiteral("2024-03-05 14:10:00.000"),
                                      QStringLiteral("2024-03-05 14:11:00.000123")},
        .table_number = QStringLiteral("A5"),
        .man_count = 2,
        .woman_count = 1,
        .child_count = 3,
        .table_al_la_crate_mode = true,
        .buffet_code = QStringLiteral("BF-299"),
        .table_open_date_time = at("2024-03-05T12:00:00.000"),
        .table_close_date_time = at("2024-03-05T14:07:09.000"),
        .pay_json = BillPayObjectBoxStruct::listToJsonText(everyPaymentKind()),
        .vat_type = 2,
        .is_vat_register = true,
        .detail_discount_formula = QStringLiteral("5%"),
        .detail_total_amount = 560.5,
        .detail_total_discount = 28.03,
        .round_amount = -0.05,
        .total_amount_after_discount = 499.5,
        .detail_total_amount_before_discount = 588.53,
        .food_amount = 400,
        .beverage_amount = 160.5,
        .is_delivery = true,
        .delivery_code = QStringLiteral("GRAB"),
        .delivery_number = QStringLiteral("GF-123"),
    };
    // Pinned after construction because a default bill draws a fresh random key (see
    // `newBillsGetDistinctVersion4Keys`). Without this, the golden text could not match, and the
    // store test on a repeated key would have nothing to repeat.
    b.doc_guid = QStringLiteral("6f1c2a4e-8b3d-4c5e-9f60-718293a4b5c6");
    return b;
}

// Whole doubles are written with ".0" (total_qty 3 becomes 3.0), while integers and counts are
// not. PAYJSON is a marker that `withText` swaps for the quoted `pay_json` text. `doc_guid` comes
// last, so the key order must match `toJson`.
const char *const kFullBillJson =
    R"({"id":17,"doc_number":"POS240305-0007","date_time":"2024-03-05T14:07:09.123","bill_tax_type":1,)"
    R"("doc_mode":1,"customer_code":"M-0042","customer_name":"สมชาย ใจดี","customer_telephone":"0812345678",)"
    R"("total_qty":3.0,"total_item_vat_amount":535.0,"total_item_except_vat_amount":25.5,)"
    R"("discount_formula":"10%,5","total_discount":61.05,"total_discount_vat_amount":58.1,)"
    R"("total_discount_except_vat_amount":2.95,"amount_before_calc_vat":476.9,"amount_after_calc_vat":445.7,)"
    R"("amount_except_vat":22.55,"total_amount":499.45,"total_vat_amount":31.2,"vat_rate":7.0,)"
    R"("sale_code":"S01","sale_name":"พนักงานขาย หนึ่ง","is_sync":true,"is_cancel":true,)"
    R"("cancel_date_time":"2024-03-05 15:00:00.000","cancel_description":"ลูกค้าเปลี่ยนใจ",)"
    R"("cancel_user_code":"U9","cancel_user_name":"ผู้จัดการ","cancel_reason":"reason","cashier_code":"C01",)"
    R"("cashier_name":"แคชเชียร์","pay_cash_amount":500.0,"pay_cash_change":1070.55,"sum_qr_code":99.75,)"
    R"("sum_credit_card":120.5,"sum_money_transfer":300.0,"sum_cheque":1000.0,"sum_coupon":50.0,)"
    R"("sum_credit":0.25,"full_vat_print":true,"full_vat_doc_number":"FV-01",)"
    R"("full_vat_name":"บริษัท ตัวอย่าง จำกัด","full_vat_address":"99 ถนนสุขุมวิท กรุงเทพฯ",)"
    R"("full_vat_tax_id":"0105551234567","full_vat_branch_number":"00000",)"
    R"("print_copy_bill_date_time":["2024-03-05 14:10:00.000","2024-03-05 14:11:00.000123"],)"
    R"("table_number":"A5","man_count":2,"woman_count":1,"child_count":3,"table_al_la_crate_mode":true,)"
    R"("buffet_code":"BF-299","table_open_date_time":"2024-03-05T12:00:00.000",)"
    R"("table_close_date_time":"2024-03-05T14:07:09.000","pay_json":PAYJSON,"vat_type":2,)"
    R"("is_vat_register":true,"detail_discount_formula":"5%","detail_total_amount":560.5,)"
    R"("detail_total_discount":28.03,"round_amount":-0.05,"total_amount_after_discount":499.5,)"
    R"("detail_total_amount_before_discount":588.53,"food_amount":400.0,"beverage_amount":160.5,)"
    R"("is_delivery":true,"delivery_code":"GRAB","delivery_number":"GF-123",)"
    R"("doc_guid":"6f1c2a4e-8b3d-4c5e-9f60-718293a4b5c6"})";

// Every text field of a payment is written even when empty, and an unset doc_mode is written as 0.
// The dates keep their own precision: six fraction digits in doc_date_time, three in due_date.
const char *const kCardPaymentJson =
    R"({"doc_mode":0,"trans_flag":1,"bank_code":"KBANK","bank_name":"กสิกรไทย","book_bank_code":"BB-01",)"
    R"("card_number":"4111xxxxxxxx1111","approved_code":"A12345","doc_date_time":"2024-03-05T14:07:09.123456",)"
    R"("branch_number":"","bank_reference":"","due_date":"2024-03-05T14:07:09.123","cheque_number":"",)"
    R"("code":"","description":"","number":"","reference_one":"","reference_two":"","provider_code":"",)"
    R"("provider_name":"","amount":120.5})";

// No markers or backticks, so this is compared as a plain byte array without `golden()`.
const char *const kExtraJson =
    R"({"barcode":"OPT-01","item_code":"OPT","item_name":"เพิ่มช็อต","unit_code":"SHOT","unit_name":"ช็อต",)"
    R"("qty":2.0,"price":15.0,"total_amount":30.0,"is_except_vat":false,"vat_type":1,"price_exclude_vat":14.02})";

// `item_name` and `unit_name` are JSON texts stored as plain strings, and their quotes must come
// out escaped. The amounts add up: 2 × 65 = 130, less the discount of 13, plus two extras of 30
// gives 177.
BillDetailObjectBoxStruct fullLine()
{
    return {.id = 5,
            .doc_mode = 2,
            .doc_number = QStringLiteral("POS240305-0007"),
            .line_number = 3,
            .barcode = QStringLiteral("885000111"),
            .item_code = QStringLiteral("LATTE"),
            .item_name =
                QStringLiteral(R"([{"code":"th","name":"ลาเต้เย็น"},{"code":"en","name":"Iced latte"}])"),
            .unit_code = QStringLiteral("CUP"),
            .unit_name = QStringLiteral(R"([{"code":"th","name":"แก้ว"}])"),
            .sku = QString(),
            .qty = 2,
            .price = 65,
            .discount_text = QStringLiteral("10%"),
            .discount = 13,
            .total_amount = 177,
            .is_except_vat = true,
            .extra_json = BillDetailExtraObjectBoxStruct::listToJsonText({extraShot(), extraShot()}),
            .vat_type = 1,
            .price_exclude_vat = 60.75,
            .food_type = 1};
}

// Backticks stand for the escaped quotes inside `item_name` and `unit_name`. EXTRAJSON is a marker
// for the quoted `extra_json` text.
const char *const kFullLineJson =
    R"({"id":5,"doc_mode":2,"doc_number":"POS240305-0007","line_number":3,"barcode":"885000111",)"
    R"("item_code":"LATTE","item_name":"[{`code`:`th`,`name`:`ลาเต้เย็น`},{`code`:`en`,`name`:`Iced latte`}]",)"
    R"("unit_code":"CUP","unit_name":"[{`code`:`th`,`name`:`แก้ว`}]","sku":"","qty":2.0,"price":65.0,)"
    R"("discount_text":"10%","discount":13.0,"total_amount":177.0,"is_except_vat":true,"extra_json":EXTRAJSON,)"
    R"("vat_type":1,"price_exclude_vat":60.75,"food_type":1})";

// The backticks are converted before the marker is replaced, so the inserted text, already escaped
// by `json::str`, is never rewritten. A value of "[]" goes in as "\"[]\"".
QByteArray withText(const char *text, const char *marker, const QString &value)
{
    return golden(text).replace(marker, json::dump(json::str(value)));
}

} // namespace

// QTest runs the private slots in their declared order. Each slot ending in `_data` feeds its rows
// to the slot of the same name without the suffix.
class TestBillEntities : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void billJsonIsGoldenAndRoundTrips();
    void billRecordRoundTripsEveryProperty();
    void absentOptionalAmountsAreLeftOutAndReadAsZero();
    void newBillsGetDistinctVersion4Keys();
    void billDatesTruncateToWholeMilliseconds_data();
    void billDatesTruncateToWholeMilliseconds();
    void reprintListGrowsAcrossWrites();

    void lineJsonIsGoldenAndRoundTrips();
    void lineRecordRoundTrips();
    void emptyExtrasStayTexts();

    void extraJsonIsGoldenAndRoundTrips();
    void extraRequiresEveryKey_data();
    void extraRequiresEveryKey();
    void extraListText_data();
    void extraListText();

    void paymentJsonIsGolden();
    void everyPaymentKindRoundTripsThroughPayJson();
    void paymentReaderDefaults();
    void paymentJsonFailures_data();
    void paymentJsonFailures();
    void payJsonTextFailures_data();
    void payJsonTextFailures();

    void storeKeepsBillsAndLines();
    void storeRefusesASecondBillWithTheSameKey();
};

// Checks the full bill three ways: its dump equals the golden text, it has exactly 70 keys, and
// the golden text reads back to an equal bill.
void TestBillEntities::billJsonIsGoldenAndRoundTrips()
{
    const BillObjectBoxStruct bill = fullBill();
    const QByteArray golden = withText(kFullBillJson, "PAYJSON", bill.pay_json);
    QCOMPARE(json::dump(bill.toJson()), golden);
    QCOMPARE(bill.toJson().size(), std::size_t(70));

    const auto back = BillObjectBoxStruct::fromJson(json::parse(golden).value());
    // The message is built only on failure, since `error()` is read only when `ok()` is false.
    QVERIFY2(back.ok(), qPrintable(back.ok() ? QString() : back.error().message));
    QCOMPARE(*back, bill);

    // A bill paid in cash only: no payments in the list, no payment sums.
    BillObjectBoxStruct cash;
    // An empty payment list is written as the two-character text "[]", not an empty string.
    cash.pay_json = BillPayObjectBoxStruct::listToJsonText({});
    QCOMPARE(cash.pay_json, QStringLiteral("[]"));
    // An unset optional amount is written as null, and reading that null back gives an equal bill.
    QCOMPARE(json::dump(cash.toJson()["total_amount_after_discount"]), QByteArray("null"));
    QCOMPARE(*BillObjectBoxStruct::fromJson(cash.toJson()), cash);
}

// `recordOf` writes the bill through its binding and reports the id it wrote through the pointer.
// -1 is a sentinel, so it is clear the value was set.
void TestBillEntities::billRecordRoundTripsEveryProperty()
{
    const BillObjectBoxStruct bill = fullBill();
    std::int64_t returned = -1;
    const QByteArray bytes = recordOf(bill, &returned);
    QCOMPARE(returned, 17);
    QCOMPARE(readBack<BillObjectBoxStruct>(bytes), bill);

    // The payments come back whole from the stored header.
    const auto payments =
        BillPayObjectBoxStruct::listFromJsonText(readBack<BillObjectBoxStruct>(bytes).pay_json);
    QVERIFY(payments.ok());
    QCOMPARE(*payments, everyPaymentKind());
}

// An unset optional amount is left out of the record, but a zero is written. Both read back as an
// optional holding 0.0, so after a round trip an absent amount and a zero one compare equal.
void TestBillEntities::absentOptionalAmountsAreLeftOutAndReadAsZero()
{
    BillObjectBoxStruct bill = fullBill();
    bill.total_amount_after_discount.reset();
    bill.detail_total_amount_before_discount.reset();
    bill.food_amount.reset();
    bill.beverage_amount = 0.0; // present, even though zero
    const QByteArray bytes = recordOf(bill);
    const store::RecordView view(bytes.constData(), std::size_t(bytes.size()));
    QVERIFY(!view.has(propertyId<BillObjectBoxStruct>("total_amount_after_discount")));
    QVERIFY(!view.has(propertyId<BillObjectBoxStruct>("detail_total_amount_before_discount")));
    QVERIFY(!view.has(propertyId<BillObjectBoxStruct>("food_amount")));
    QVERIFY(view.has(propertyId<BillObjectBoxStruct>("beverage_amount")));

    const BillObjectBoxStruct back = readBack<BillObjectBoxStruct>(bytes);
    QCOMPARE(back.total_amount_after_discount, std::optional<double>(0.0));
    QCOMPARE(back.detail_total_amount_before_discount, std::optional<double>(0.0));
    QCOMPARE(back.food_amount, std::optional<double>(0.0));
    QCOMPARE(back.beverage_amount, std::optional<double>(0.0));
    // Leaving out some properties must not shift or disturb the ones that are present.
    QCOMPARE(back.total_amount, bill.total_amount);
}

void TestBillEntities::newBillsGetDistinctVersion4Keys()
{
    // Lowercase hex with version digit 4 and a variant digit from 8 to b.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // Each default-constructed bill draws its own key, so two fresh bills must differ.
    const BillObjectBoxStruct first;
    const BillObjectBoxStruct second;
    QVERIFY2(v4.match(first.doc_guid).hasMatch(), qPrintable(first.doc_guid));
    QVERIFY2(v4.match(second.doc_guid).hasMatch(), qPrintable(second.doc_guid));
    QVERIFY(first.doc_guid != second.doc_guid);

    // Read back, a bill keeps the key it was stored with instead of drawing a new one.
    QCOMPARE(readBack<BillObjectBoxStruct>(recordOf(first)).doc_guid, first.doc_guid);
    QCOMPARE(BillObjectBoxStruct::fromJson(first.toJson())->doc_guid, first.doc_guid);
}

// Microseconds become milliseconds by truncating toward zero, not by flooring. -500 µs becomes 0
// rather than -1, -1500 becomes -1, and 1999 becomes 1.
void TestBillEntities::billDatesTruncateToWholeMilliseconds_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<qint64>("storedMillis");
    QTest::newRow("epoch") << qint64(0) << qint64(0);
    QTest::newRow("half a ms before the epoch") << qint64(-500) << qint64(0);
    QTest::newRow("1.5 ms before the epoch") << qint64(-1500) << qint64(-1);
    QTest::newRow("1.999 ms after the epoch") << qint64(1999) << qint64(1);
    QTest::newRow("a sale time with micros") << qint64(1709622429123456) << qint64(1709622429123);
}

void TestBillEntities::billDatesTruncateToWholeMilliseconds()
{
    QFETCH(qint64, micros);
    QFETCH(qint64, storedMillis);
    BillObjectBoxStruct bill;
    bill.date_time = Timestamp::fromMicros(micros);
    const QByteArray bytes = recordOf(bill);
    const store::RecordView view(bytes.constData(), std::size_t(bytes.size()));
    // The record holds whole milliseconds. Reading back gives that whole-millisecond instant, so
    // the sub-millisecond part is lost for good.
    QCOMPARE(view.getDateMillis(propertyId<BillObjectBoxStruct>("date_time")), storedMillis);
    QCOMPARE(readBack<BillObjectBoxStruct>(bytes).date_time, Timestamp::fromMillis(storedMillis));
}

// Starts from a bill that was already read back, as an app reprinting a stored bill would. The
// appended time must land after the two existing ones.
void TestBillEntities::reprintListGrowsAcrossWrites()
{
    BillObjectBoxStruct bill = readBack<BillObjectBoxStruct>(recordOf(fullBill()));
    bill.print_copy_bill_date_time.append(QStringLiteral("2024-03-06 09:00:00.000"));
    const QByteArray bytes = recordOf(bill);
    const store::RecordView view(bytes.constData(), std::size_t(bytes.size()));
    // The entries are texts, so the second one keeps its six fraction digits, unlike date
    // properties.
    QCOMPARE(
        view.getStringList(propertyId<BillObjectBoxStruct>("print_copy_bill_date_time")),
        QStringList({QStringLiteral("2024-03-05 14:10:00.000"), QStringLiteral("2024-03-05 14:11:00.000123"),
                     QStringLiteral("2024-03-06 09:00:00.000")}));
}

// Same pattern as the bill: exact dump, then the golden text reads back to an equal line.
void TestBillEntities::lineJsonIsGoldenAndRoundTrips()
{
    const BillDetailObjectBoxStruct line = fullLine();
    const QByteArray golden = withText(kFullLineJson, "EXTRAJSON", line.extra_json);
    QCOMPARE(json::dump(line.toJson()), golden);
    QCOMPARE(*BillDetailObjectBoxStruct::fromJson(json::parse(golden).value()), line);
}

// `recordOf` reports id 5 from `fullLine`. The `extra_json` text must come back exact enough to
// parse into the same two extras.
void TestBillEntities::lineRecordRoundTrips()
{
    const BillDetailObjectBoxStruct line = fullLine();
    std::int64_t returned = -1;
    const QByteArray bytes = recordOf(line, &returned);
    QCOMPARE(returned, 5);
    const BillDetailObjectBoxStruct back = readBack<BillDetailObjectBoxStruct>(bytes);
    QCOMPARE(back, line);

    const auto extras = BillDetailExtraObjectBoxStruct::listFromJsonText(back.extra_json);
    QVERIFY(extras.ok());
    QCOMPARE(*extras, QList<BillDetailExtraObjectBoxStruct>({extraShot(), extraShot()}));
}

// "[]" and an empty text are both valid `extra_json` values, and both round-trip unchanged through
// a record.
void TestBillEntities::emptyExtrasStayTexts()
{
    BillDetailObjectBoxStruct blank;
    blank.extra_json = BillDetailExtraObjectBoxStruct::listToJsonText({});
    QCOMPARE(blank.extra_json, QStringLiteral("[]"));
    QCOMPARE(readBack<BillDetailObjectBoxStruct>(recordOf(blank)), blank);

    // An empty `extra_json` is a zero-length text in the record, not an absent one.
    const BillDetailObjectBoxStruct noExtras;
    const QByteArray emptyText = recordOf(noExtras);
    // Presence is checked on the raw record: an empty text is written as a zero-length value, not
    // dropped like the unset optional amounts.
    QVERIFY(store::RecordView(emptyText.constData(), std::size_t(emptyText.size()))
                .has(propertyId<BillDetailObjectBoxStruct>("extra_json")));
    QCOMPARE(readBack<BillDetailObjectBoxStruct>(emptyText), noExtras);
}

// The extra is written and read by the same strict reader that `extraRequiresEveryKey` probes.
void TestBillEntities::extraJsonIsGoldenAndRoundTrips()
{
    QCOMPARE(json::dump(extraShot().toJson()), QByteArray(kExtraJson));
    QCOMPARE(*BillDetailExtraObjectBoxStruct::fromJson(json::parse(QByteArray(kExtraJson)).value()),
             extraShot());
}

// One row for each key of a full extra with that key removed, then rows with a wrong type. The
// extras reader takes no defaults and no conversions: 1.0 for an integer, "2" for a number, 0 for
// a flag, a list or null for a text all fail.
void TestBillEntities::extraRequiresEveryKey_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("key");
    const Json full = extraShot().toJson();
    // `without` works on a copy, so `full` stays whole while it is iterated.
    for (auto it = full.begin(); it != full.end(); ++it)
        QTest::addRow("missing %s", it.key().c_str())
            << json::dump(without(full, it.key())) << QString::fromStdString(it.key());
    auto set = [&](const char *row, const std::string &key, Json value) {
        Json changed = full;
        changed[key] = std::move(value);
        QTest::newRow(row) << json::dump(changed) << QString::fromStdString(key);
    };
    set("vat_type as 1.0", "vat_type", 1.0);
    set("qty as text", "qty", "2");
    set("is_except_vat as 0", "is_except_vat", 0);
    set("item_name as list", "item_name", Json::array());
    set("barcode null", "barcode", nullptr);
}

// A failure must name the offending key in its message, so each row carries the key it broke.
void TestBillEntities::extraRequiresEveryKey()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, key);
    const auto read = BillDetailExtraObjectBoxStruct::fromJson(json::parse(document).value());
    QVERIFY(!read.ok());
    QVERIFY2(read.error().message.contains(key), qPrintable(read.error().message));
}

// An empty text fails, so the `extra_json` of a default line stores fine but cannot be read as a
// list. One bad element fails the whole list.
void TestBillEntities::extraListText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count"); // -1: the read fails
    QTest::newRow("no options") << QStringLiteral("[]") << 0;
    QTest::newRow("two options") << BillDetailExtraObjectBoxStruct::listToJsonText({extraShot(), extraShot()})
                                 << 2;
    QTest::newRow("empty text") << QString() << -1;
    QTest::newRow("not a list") << QStringLiteral("{}") << -1;
    QTest::newRow("element not an object") << QStringLiteral("[1]") << -1;
    QTest::newRow("one option lacks vat_type")
        << QStringLiteral("[%1,%2]").arg(QString::fromLatin1(kExtraJson),
                                         json::dumpText(without(extraShot().toJson(), "vat_type")))
        << -1;
}

// `read->` is used only for rows that expect success, since a failed result has no value.
void TestBillEntities::extraListText()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    const auto read = BillDetailExtraObjectBoxStruct::listFromJsonText(text);
    QCOMPARE(read.ok(), count >= 0);
    if (count >= 0)
        QCOMPARE(read->size(), count);
}

// Pins the card payment's dump. A read-back must keep the microsecond part: 123456 µs leaves 456
// after removing whole milliseconds.
void TestBillEntities::paymentJsonIsGolden()
{
    QCOMPARE(json::dump(everyPaymentKind().first().toJson()), QByteArray(kCardPaymentJson));
    const auto back = BillPayObjectBoxStruct::fromJson(json::parse(QByteArray(kCardPaymentJson)).value());
    QVERIFY(back.ok());
    QCOMPARE(*back, everyPaymentKind().first());
    QCOMPARE(back->doc_date_time.micros() % 1000, 456);
}

// A five-payment list survives the text round trip in order. The cheque keeps its own due date,
// and the Thai provider name comes back unchanged.
void TestBillEntities::everyPaymentKindRoundTripsThroughPayJson()
{
    const QList<BillPayObjectBoxStruct> all = everyPaymentKind();
    const QString text = BillPayObjectBoxStruct::listToJsonText(all);
    const auto back = BillPayObjectBoxStruct::listFromJsonText(text);
    QVERIFY(back.ok());
    QCOMPARE(*back, all);
    QList<std::int64_t> flags;
    for (const BillPayObjectBoxStruct &p : *back)
        flags.append(p.trans_flag);
    QCOMPARE(flags, QList<std::int64_t>({1, 2, 3, 4, 5}));
    QCOMPARE(back->at(2).due_date, at("2024-04-30T00:00:00.000"));
    QCOMPARE(back->at(4).provider_name, QStringLiteral("พร้อมเพย์"));
}

// Unlike the extras reader, the payment reader fills missing keys with defaults: 0 for numbers and
// empty texts. Dates may use a space or a T separator, and a Z suffix is read as UTC: 07:07:09Z is
// pinned to 1709622429 seconds.
void TestBillEntities::paymentReaderDefaults()
{
    const auto read = BillPayObjectBoxStruct::fromJson(
        json::parse(
            QByteArray(
                R"({"trans_flag":4,"amount":100,"doc_date_time":"2024-03-05 14:07:09","due_date":"2024-03-05T07:07:09Z"})"))
            .value());
    QVERIFY(read.ok());
    QCOMPARE(read->amount, 100.0);
    QCOMPARE(read->trans_flag, 4);
    QCOMPARE(read->doc_mode, 0);
    QCOMPARE(read->bank_code, QString());
    QCOMPARE(read->description, QString());
    QCOMPARE(read->provider_name, QString());
    QCOMPARE(read->doc_date_time, at("2024-03-05T14:07:09"));
    QCOMPARE(read->due_date.micros(), qint64(1709622429) * 1000000);

    // Null keys take the defaults as missing ones do.
    const auto nulls = BillPayObjectBoxStruct::fromJson(
        json::parse(QByteArray(R"({"doc_mode":null,"trans_flag":null,"bank_code":null,"amount":null,)"
                               R"("doc_date_time":"2024-03-05","due_date":"2024-03-05"})"))
            .value());
    QVERIFY(nulls.ok());
    QCOMPARE(nulls->trans_flag, 0);
    QCOMPARE(nulls->amount, 0.0);
}

// Only the two dates are required, and they accept only date texts. A missing or null date, a
// number of milliseconds or an impossible date all fail. The other keys may be missing, but they
// reject a wrong type: 1.0 for an integer, text for an amount, a number for a text, a flag for
// doc_mode.
void TestBillEntities::paymentJsonFailures_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("key");
    const Json card = everyPaymentKind().first().toJson();
    QTest::newRow("missing doc_date_time")
        << json::dump(without(card, "doc_date_time")) << u"doc_date_time"_s;
    QTest::newRow("missing due_date") << json::dump(without(card, "due_date")) << u"due_date"_s;
    auto set = [&](const char *row, const std::string &key, Json value) {
        Json changed = card;
        changed[key] = std::move(value);
        QTest::newRow(row) << json::dump(changed) << QString::fromStdString(key);
    };
    set("due_date null", "due_date", nullptr);
    set("due_date as millis", "due_date", 1709622429123);
    set("doc_date_time not a date", "doc_date_time", "2024-13-45");
    set("trans_flag as 1.0", "trans_flag", 1.0);
    set("amount as text", "amount", "120.5");
    set("card_number as number", "card_number", 4111);
    set("doc_mode as flag", "doc_mode", false);
}

// As with the extras, the error message must name the key that failed.
void TestBillEntities::paymentJsonFailures()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, key);
    const auto read = BillPayObjectBoxStruct::fromJson(json::parse(document).value());
    QVERIFY(!read.ok());
    QVERIFY2(read.error().message.contains(key), qPrintable(read.error().message));
}

// Failures of the list as a whole: text that is not JSON, a single object instead of a list, and a
// list in which one payment lacks a due_date.
void TestBillEntities::payJsonTextFailures_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("malformed") << QStringLiteral("[{");
    QTest::newRow("object instead of list") << QString::fromLatin1(kCardPaymentJson);
    QTest::newRow("one payment without due_date") << QStringLiteral("[%1,%2]").arg(
        QString::fromLatin1(kCardPaymentJson),
        json::dumpText(without(json::parse(QByteArray(kCardPaymentJson)).value(), "due_date")));
}

void TestBillEntities::payJsonTextFailures()
{
    QFETCH(QString, text);
    QVERIFY(!BillPayObjectBoxStruct::listFromJsonText(text).ok());
}

// The store lives in a temporary directory that is removed when `dir` goes out of scope. Opening
// it must succeed before the store is dereferenced.
void TestBillEntities::storeKeepsBillsAndLines()
{
    QTemporaryDir dir;
    auto opened = openTerminalStore(dir.path());
    QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error().toString()));
    store::Store &db = **opened;

    BillObjectBoxStruct bill = fullBill();
    // id 0 marks a new object: an insert must assign an id, write it back into `bill`, and return
    // the same id.
    bill.id = 0;
    auto bills = db.box<BillObjectBoxStruct>();
    const auto put = bills.put(bill, store::PutMode::Insert);
    QVERIFY(put.ok());
    QVERIFY(bill.id > 0);
    QCOMPARE(*put, bill.id);
    const auto got = bills.get(bill.id);
    QVERIFY(got.ok() && got->has_value());
    // The JSON texts are compared first so that a mismatch shows a readable difference before the
    // equality check.
    QCOMPARE(json::dump((*got)->toJson()), json::dump(bill.toJson()));
    QCOMPARE(**got, bill);

    // A reprint changes the stored header in place.
    BillObjectBoxStruct reprinted = **got;
    reprinted.print_copy_bill_date_time.append(QStringLiteral("2024-03-06 09:00:00.000"));
    reprinted.is_sync = false;
    // An update keeps the count at 1 and grows the reprint list from two entries to three.
    QVERIFY(bills.put(reprinted, store::PutMode::Update).ok());
    QCOMPARE(*bills.count(), 1);
    QCOMPARE((*bills.get(bill.id))->print_copy_bill_date_time.size(), 3);

    // The lines of the bill go in with one put and come back whole.
    std::vector<BillDetailObjectBoxStruct> lines{fullLine(), fullLine()};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Both copies are reset to id 0 with distinct line numbers, so `putMany` inserts two
        // objects with rising ids.
        lines[i].id = 0;
        lines[i].line_number = std::int64_t(i + 1);
    }
    auto lineBox = db.box<BillDetailObjectBoxStruct>();
    QVERIFY(lineBox.putMany(lines, store::PutMode::Insert).ok());
    QVERIFY(lines[0].id > 0 && lines[1].id > lines[0].id);
    const auto all = lineBox.getAll();
    QVERIFY(all.ok());
    QCOMPARE(all->size(), std::size_t(2));
    // The test expects `getAll` to return the lines in the order they were inserted.
    QCOMPARE(all->at(1), lines[1]);
}

// `doc_guid` is unique in the bill box, while `doc_number` is not.
void TestBillEntities::storeRefusesASecondBillWithTheSameKey()
{
    QTemporaryDir dir;
    auto opened = openTerminalStore(dir.path());
    QVERIFY(opened.ok());
    auto bills = (*opened)->box<BillObjectBoxStruct>();

    BillObjectBoxStruct first = fullBill();
    first.id = 0;
    QVERIFY(bills.put(first).ok());

    // Same bill number, own key: stored (bill numbers are indexed, not unique).
    BillObjectBoxStruct sameNumber = fullBill();
    sameNumber.id = 0;
    // A fresh key makes the second bill distinct even though it repeats the number.
    sameNumber.doc_guid = BillObjectBoxStruct::newDocGuid();
    QVERIFY(bills.put(sameNumber).ok());

    // Same key: refused, nothing stored.
    BillObjectBoxStruct sameKey = fullBill();
    // Same key as `first`, with a different number: it is refused with the code "store.unique".
    sameKey.id = 0;
    sameKey.doc_number = QStringLiteral("POS240305-0008");
    const auto refused = bills.put(sameKey);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().code, QStringLiteral("store.unique"));
    // A refused put leaves the id at 0 and adds nothing, so the count stays at 2.
    QCOMPARE(sameKey.id, 0);
    QCOMPARE(*bills.count(), 2);
}

// Runs the tests without a GUI application. The moc include is needed because the class with
// Q_OBJECT is declared in this file.
QTEST_GUILESS_MAIN(TestBillEntities)
#include "tst_billentities.moc"
