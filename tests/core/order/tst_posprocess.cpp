/*
 * Tests PosProcess::replay, which turns one hold's log rows into a computed order of lines,
 * options, discounts, VAT and totals, along with productMayMerge, getProductPrice and the lookups
 * and counts on PosProcess. Catalogue supplies the product lookup callable, counting its calls and
 * able to fail; Log builds rows of hold "0" ten milliseconds apart with increasing ids, and
 * command rows address a line through guid_ref. The replay helper runs PosProcess::replay for hold
 * "0" in doc mode 1 and ends the run on error. Tests then check the order and process.result(),
 * which holds the last line added and the last command code. As the tests use them, codes are 1
 * add item, 2 +1, 3 -1, 4 set quantity, 5 price, 6 line discount, 8 remark, 9 void and 101 option.
 */
#include "order/posprocess.h"

#include <QTest>

#include <map>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// VAT type 0 at 7% treats prices as VAT-inclusive: in wholeLog the taxable 242.81 splits into
// 226.93 net and 15.88 VAT.
const VatSetting kVatIncluded{.isvatregister = true, .vattype = 0, .vatrate = 7};
// Default VAT settings, for replays whose checks involve no VAT figure.
const VatSetting kNoVat{};

ProductBarcodeObjectBoxStruct product(const QString &barcode, std::int64_t foodType, const QString &options,
                                      const QString &image = QString())
{
    ProductBarcodeObjectBoxStruct p;
    p.barcode = barcode;
    p.food_type = foodType;
    p.options_json = options;
    p.images_url = image;
    return p;
}

// A small catalogue that counts its look-ups.
struct Catalogue {
    std::map<QString, ProductBarcodeObjectBoxStruct> products;
    int lookups = 0;
    bool failing = false;

    // The callable captures this, so the Catalogue must outlive every replay that uses it.
    ProductLookup lookup()
    {
        return [this](const QString &barcode) -> Result<std::optional<ProductBarcodeObjectBoxStruct>> {
            // Every call counts, failing ones included; oneLookupPerBarcode reads this to check
            // that replay caches its look-ups.
            ++lookups;
            if (failing)
                return makeError(QStringLiteral("store"), QStringLiteral("look-up failed"));
            const auto it = products.find(barcode);
            // An unknown barcode is a successful empty result, which replay sells as a blank
            // product rather than failing.
            if (it == products.end())
                return std::optional<ProductBarcodeObjectBoxStruct>();
            return std::optional<ProductBarcodeObjectBoxStruct>(it->second);
        };
    }
};

// The options texts cover each merging case: "[]" and an empty text merge, "null" does not, and
// C003's single option group keeps every C003 row on a line of its own.
Catalogue standardCatalogue()
{
    Catalogue c;
    c.products.emplace(QStringLiteral("A001"),
                       product(QStringLiteral("A001"), 0, QStringLiteral("[]"), QStringLiteral("a.png")));
    c.products.emplace(QStringLiteral("B002"), product(QStringLiteral("B002"), 1, QStringLiteral("null")));
    c.products.emplace(QStringLiteral("C003"),
                       product(QStringLiteral("C003"), 0, QStringLiteral(R"([{"guid":"g1","choices":[]}])"),
                               QStringLiteral("c.png")));
    c.products.emplace(QStringLiteral("E005"), product(QStringLiteral("E005"), 0, QStringLiteral("")));
    return c;
}

// Rows of hold "0", ten milliseconds apart, numbered as the store would number them.
struct Log {
    std::vector<PosLogObjectBoxStruct> rows;
    // Each row adds 10 ms first, so rows built here never share a millisecond unless a test edits
    // log_date_time.
    qint64 millis = 1'700'000'000'000;
    // Ids rise in the order rows are built, as store ids would; replay breaks a same-millisecond
    // tie by id.
    std::int64_t nextId = 1;

    // The reference points into rows and is invalidated by the next emplace_back, so callers edit
    // a row before adding another.
    PosLogObjectBoxStruct &row(std::int64_t code, const PosLogOptions &options,
                               const QString &guid = QString())
    {
        millis += 10;
        // Doc mode 1 and hold "0" match the arguments the replay helper passes.
        rows.emplace_back(code, 1, QStringLiteral("0"), Timestamp::fromMillis(millis), options);
        PosLogObjectBoxStruct &r = rows.back();
        r.id = nextId++;
        // An empty guid keeps whatever guid the constructor gave the row.
        if (!guid.isEmpty())
            r.guid_auto_fixed = guid;
        return r;
    }
    PosLogObjectBoxStruct &add(const QString &guid, const QString &barcode, double qty, double price)
    {
        return row(1, {.price = price, .qty = qty, .barcode = barcode}, guid);
    }
    void on(std::int64_t code, const QString &line, PosLogOptions options = {})
    {
        // The options are taken by value, so setting guid_ref here leaves the caller's copy alone.
        options.guid_ref = line;
        row(code, options);
    }
};

PosProcessModel replay(PosProcess &process, const Log &log, Catalogue &catalogue,
                       const QString &formula = QString(), const VatSetting &vat = kNoVat)
{
    // Cash rounding off and discount on food only, as on the sale screen; the formula is the bill
    // discount.
    ProcessArgs args{.cashRoundAmount = false,
                     .detailDiscountFormula = formula,
                     .discountFoodOnly = true,
                     .docMode = 1,
                     .holdCode = QStringLiteral("0")};
    // A fresh lookup callable is made each call, while the catalogue's counter keeps counting
    // across replays.
    Result<PosProcessModel> order = process.replay(log.rows, args, catalogue.lookup(), vat);
    if (!order)
        qFatal("replay failed: %s", qPrintable(order.error().toString()));
    // The process is passed by reference so callers can read result() from this replay afterwards.
    return order.value();
}

// Collects line guids in order, to check which lines survive and in what sequence.
QStringList guids(const PosProcessModel &order)
{
    QStringList out;
    for (const PosProcessDetailModel &line : order.details)
        out << line.guid;
    return out;
}

} // namespace

class TestPosProcess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wholeLog();
    void merging_data();
    void merging();
    void quantityToZero_data();
    void quantityToZero();
    void voidThenPrice();
    void lineDiscountFollowsOptions();
    void lineDiscountLimits_data();
    void lineDiscountLimits();
    void optionOnVoidLine();
    void emptyLog();
    void unknownBarcodeIsBlankProduct();
    void brokenOptionsDoNotStopReplay();
    void failingLookupEndsReplay();
    void replayOrder();
    void oneLookupPerBarcode();
    void findByBarCodeAndPrice();
    void sumCategoryCount();
    void productPrice_data();
    void productPrice();
};

// Merges, +1/-1, set quantity, a price change, remarks, a void, options and line discounts in
// one log; every field of the computed order and its JSON text, keys in wire order.
void TestPosProcess::wholeLog()
{
    Catalogue catalogue = standardCatalogue();
    Log log;
    PosLogObjectBoxStruct &first = log.add(u"L1"_s, u"A001"_s, 1, 40);
    // Item and unit codes and names are set only on this first row, and the expected JSON shows
    // them only on L1; lines from other rows leave them empty.
    first.code = u"A"_s;
    first.name = uR"([{"code":"th","name":"A"}])"_s;
    first.unit_code = u"u"_s;
    first.unit_name = uR"([{"code":"th","name":"U"}])"_s;
    // Same barcode and price as the last line, and A001 has no option groups, so the row adds 2 to
    // L1 and names no line of its own.
    log.add(u"r2"_s, u"A001"_s, 2, 40);                            // merges into L1: qty 3
    log.add(u"L2"_s, u"B002"_s, 1, 25);                            // options "null": its own line
    log.add(u"L3"_s, u"B002"_s, 1, 25);                            // and again
    log.on(2, u"L2"_s);                                            // L2 qty 2
    // 1 - 1 leaves L3 at 0; it is dropped only when the replay ends, and its index 2 is not
    // reused, so L4 is index 3.
    log.on(3, u"L3"_s);                                            // L3 qty 0, dropped at the end
    PosLogObjectBoxStruct &c = log.add(u"L4"_s, u"C003"_s, 1, 60); // option groups: never merges
    c.price_exclude_vat_type = true;
    // An option row: guid_ref names the parent line, guid_code_ref the choice, and qty_fixed the
    // amount per parent unit; its quantity and total follow the parent, e.g. 15 x 2 = 30.
    log.row(101,
            {.guid_ref = u"L4"_s,
             .guid_code_ref = u"choice-1"_s,
             .code = u"X1"_s,
             .price = 15,
             .name = u"[X1]"_s,
             .qty = 1,
             .qty_fixed = 1,
             .unit_code = u"opt"_s,
             .barcode = u"X1"_s},
            u"O1"_s);
    // is_except_vat puts this option's 11 into the exempt amount, total_item_except_vat_amount.
    log.row(101,
            {.guid_ref = u"L4"_s,
             .guid_code_ref = u"choice-2"_s,
             .code = u"X2"_s,
             .price = 5.5,
             .name = u"[X2]"_s,
             .qty = 1,
             .qty_fixed = 1,
             .barcode = u"X2"_s,
             .is_except_vat = true},
            u"O2"_s);
    log.on(4, u"L4"_s, {.qty = 2});    // options follow: 30 and 11
    // L1 becomes 3 x 35 = 105, and price_original keeps the 40 it was added at.
    log.on(5, u"L1"_s, {.price = 35}); // 3 x 35
    log.on(8, u"L2"_s, {.remark = u"no ice"_s});
    log.add(u"L5"_s, u"A001"_s, 1, 40); // last line is C003: a new line
    // The void line keeps its place in details but counts in no total.
    log.on(9, u"L5"_s);
    log.on(6, u"L4"_s, {.discount_text = u"25%"_s}); // of 2 x 60 + 30 + 11
    log.on(6, u"L1"_s, {.discount_text = u"5"_s});
    log.on(6, u"nope"_s, {.discount_text = u"5"_s}); // no such line
    log.on(8, u"L1"_s, {.remark = u"well done"_s});

    PosProcess process;
    // Lines after discounts: L1 105 - 5 = 100, L2 50, L4 161 - 40.25 = 120.75, so 270.75; food
    // only, L1 and L4 make 220.75, and 8% of that is 17.66.
    const PosProcessModel order = replay(process, log, catalogue, u"8%"_s, kVatIncluded);
    // The result names the last line an add-item row went into, while the command code is the last
    // row's, the remark on L1.
    QCOMPARE(process.result().lineGuid, QStringLiteral("L5"));
    QCOMPARE(process.result().commandCode, std::int64_t(8));

    // The split of the bill discount and the exempt amount are differences that are not rounded:
    // 17.66 - 16.94 and 11 - that, as binary doubles.
    const char *expected = R"({
 "total_piece": 7.0, "total_piece_vat": 7.0, "total_piece_except_vat": 0.0,
 "total_vat_amount": 15.88, "detail_total_amount_before_discount": 270.75,
 "total_amount": 253.09, "total_discount_from_promotion": 0.0, "qr_code": "",
 "is_vat_register": true, "vat_type": 0, "vat_rate": 7.0,
 "total_item_vat_amount": 259.75, "total_item_except_vat_amount": 11.0,
 "details": [
  {"guid": "L1", "index": 0, "barcode": "A001", "item_code": "A",
   "item_name": "[{\"code\":\"th\",\"name\":\"A\"}]", "unit_code": "u",
   "unit_name": "[{\"code\":\"th\",\"name\":\"U\"}]", "qty": 3.0, "price": 35.0, "price_original": 40.0,
   "discount_text": "5", "discount": 5.0, "total_amount": 105.0, "total_amount_with_extra": 105.0,
   "is_void": false, "remark": "well done", "image_url": "a.png", "price_exclude_vat_type": false,
   "is_except_vat": false, "vat_type": 0, "price_exclude_vat": 0.0, "food_type": 0, "extra": []},
  {"guid": "L2", "index": 1, "barcode": "B002", "item_code": "", "item_name": "", "unit_code": "",
   "unit_name": "", "qty": 2.0, "price": 25.0, "price_original": 25.0, "discount_text": "", "discount": 0.0,
   "total_amount": 50.0, "total_amount_with_extra": 50.0, "is_void": false, "remark": "no ice",
   "image_url": "", "price_exclude_vat_type": false, "is_except_vat": false, "vat_type": 0,
   "price_exclude_vat": 0.0, "food_type": 1, "extra": []},
  {"guid": "L4", "index": 3, "barcode": "C003", "item_code": "", "item_name": "", "unit_code": "",
   "unit_name": "", "qty": 2.0, "price": 60.0, "price_original": 60.0, "discount_text": "25%",
   "discount": 40.25, "total_amount": 120.0, "total_amount_with_extra": 161.0, "is_void": false,
   "remark": "", "image_url": "c.png", "price_exclude_vat_type": true, "is_except_vat": false,
   "vat_type": 0, "price_exclude_vat": 0.0, "food_type": 0, "extra": [
    {"guid_auto_fixed": "O1", "guid_code_or_ref": "choice-1", "guid_category": "", "index": 1,
     "barcode": "X1", "item_code": "X1", "item_name": "[X1]", "unit_code": "opt", "unit_name": "",
     "qty": 2.0, "qty_fixed": 1.0, "price": 15.0, "total_amount": 30.0, "is_void": false,
     "price_exclude_vat_type": false, "is_except_vat": false, "price_exclude_vat": 0.0, "vat_type": 0},
    {"guid_auto_fixed": "O2", "guid_code_or_ref": "choice-2", "guid_category": "", "index": 2,
     "barcode": "X2", "item_code": "X2", "item_name": "[X2]", "unit_code": "", "unit_name": "",
     "qty": 2.0, "qty_fixed": 1.0, "price": 5.5, "total_amount": 11.0, "is_void": false,
     "price_exclude_vat_type": false, "is_except_vat": true, "price_exclude_vat": 0.0, "vat_type": 0}]},
  {"guid": "L5", "index": 4, "barcode": "A001", "item_code": "", "item_name": "", "unit_code": "",
   "unit_name": "", "qty": 1.0, "price": 40.0, "price_original": 40.0, "discount_text": "", "discount": 0.0,
   "total_amount": 40.0, "total_amount_with_extra": 40.0, "is_void": true, "remark": "",
   "image_url": "a.png", "price_exclude_vat_type": false, "is_except_vat": false, "vat_type": 0,
   "price_exclude_vat": 0.0, "food_type": 0, "extra": []}],
 "select_promotion_temp_list": [], "promotion_list": [],
 "detail_discount_formula": "8%", "detail_total_discount": 17.66,
 "total_discount_vat_amount": 16.94, "total_discount_except_vat_amount": 0.7199999999999989,
 "amount_before_calc_vat": 226.93, "amount_after_calc_vat": 242.81, "amount_except_vat": 10.280000000000001,
 "cash_round_amount": 0.0, "total_amount_pay": 253.09, "total_drink_amount": 50.0,
 "total_food_amount": 220.75, "total_credit_card_amount": 0.0, "total_qr_code_amount": 0.0,
 "total_cheque_amount": 0.0, "total_transfer_amount": 0.0, "total_coupon_amount": 0.0,
 "total_credit_amount": 0.0})";
    // 17.66 x 259.75 / 270.75 = 16.94 of the bill discount falls on taxable items; 259.75 - 16.94
    // = 242.81 taxable and 11 - 0.72 = 10.28 exempt, so 253.09 is due.
    const Json want = Json::parse(expected);
    // Both sides are dumped to text, so keys must match in order as well as value.
    QCOMPARE(QString::fromUtf8(json::dump(order.toJson())), QString::fromUtf8(json::dump(want)));

    // The JSON form reads back into the same record.
    const Result<PosProcessModel> back = PosProcessModel::fromJson(order.toJson());
    QVERIFY(back.ok());
    QVERIFY(back.value() == order);
}

void TestPosProcess::merging_data()
{
    QTest::addColumn<QStringList>("barcodes");
    QTest::addColumn<QList<double>>("prices");
    // An empty list reads as false for every row through value(i), so these rows carry no device
    // mark.
    QTest::addColumn<QList<bool>>("devices"); // which add-item rows start a staff device's line
    QTest::addColumn<QList<double>>("quantities");

    // Without option groups (an empty list, or an empty text), same price, one after the other.
    // Rows stored without the device mark (the till's, or a table's rows an earlier version
    // stored) join as they always did.
    QTest::newRow("empty list merges")
        << QStringList{u"A001"_s, u"A001"_s} << QList<double>{10, 10} << QList<bool>{} << QList<double>{2};
    // Three rows of the same barcode and price in a row fold into one line of 3.
    QTest::newRow("empty text merges") << QStringList{u"E005"_s, u"E005"_s, u"E005"_s}
                                       << QList<double>{7, 7, 7} << QList<bool>{} << QList<double>{3};
    // Only the last line takes a merge: the E005 between them makes the second A001 a new line.
    QTest::newRow("another product between")
        << QStringList{u"A001"_s, u"E005"_s, u"A001"_s} << QList<double>{10, 7, 10} << QList<bool>{}
        << QList<double>{1, 1, 1};
    // Options text null counts as having options, so each row keeps its own line.
    QTest::newRow("options text null")
        << QStringList{u"B002"_s, u"B002"_s} << QList<double>{10, 10} << QList<bool>{} << QList<double>{1, 1};
    // Prices must match exactly; 10 and 10.01 make two lines.
    QTest::newRow("different prices") << QStringList{u"A001"_s, u"A001"_s} << QList<double>{10, 10.01}
                                      << QList<bool>{} << QList<double>{1, 1};
    QTest::newRow("option groups") << QStringList{u"C003"_s, u"C003"_s} << QList<double>{10, 10}
                                   << QList<bool>{} << QList<double>{1, 1};
    // A staff device's line is a line of its own: every correction of the till names one.
    QTest::newRow("two device lines") << QStringList{u"A001"_s, u"A001"_s} << QList<double>{10, 10}
                                      << QList<bool>{true, true} << QList<double>{1, 1};
    // A till scan does not join a line a device row started.
    QTest::newRow("a till scan after a device line")
        << QStringList{u"A001"_s, u"A001"_s} << QList<double>{10, 10} << QList<bool>{true, false}
        << QList<double>{1, 1};
    QTest::newRow("a device line after a till scan")
        << QStringList{u"E005"_s, u"E005"_s} << QList<double>{7, 7} << QList<bool>{false, true}
        << QList<double>{1, 1};
    // The first till scan opens its own line after the device line, and the next till scan joins
    // it: 1 and 2.
    QTest::newRow("the till's scans after a device line join")
        << QStringList{u"A001"_s, u"A001"_s, u"A001"_s} << QList<double>{10, 10, 10}
        << QList<bool>{true, false, false} << QList<double>{1, 2};
}

void TestPosProcess::merging()
{
    QFETCH(QStringList, barcodes);
    QFETCH(QList<double>, prices);
    QFETCH(QList<bool>, devices);
    QFETCH(QList<double>, quantities);

    Catalogue catalogue = standardCatalogue();
    Log log;
    for (qsizetype i = 0; i < barcodes.size(); ++i)
        if (devices.value(i))
            log.add(QStringLiteral("L%1").arg(i), barcodes[i], 1, prices[i]).extra_code =
                QString(kDeviceLineMark);
        else
            log.add(QStringLiteral("L%1").arg(i), barcodes[i], 1, prices[i]);
    PosProcess process;
    const PosProcessModel order = replay(process, log, catalogue);
    QList<double> got;
    for (const PosProcessDetailModel &line : order.details)
        got << line.qty;
    // Each row adds quantity 1, so the list gives the expected line layout, e.g. {1, 2} is two
    // lines with the second merged.
    QCOMPARE(got, quantities);
    // The result names the line the last add-item row went into.
    QCOMPARE(process.result().lineGuid, order.details.back().guid);
}

void TestPosProcess::quantityToZero_data()
{
    QTest::addColumn<QList<int>>("commands"); // 3 is -1, 4 sets quantity 0
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("qty");

    // 1 - 1 = 0 at the end, so the line is dropped.
    QTest::newRow("-1 drops the line") << QList<int>{3} << 0 << 0.0;
    QTest::newRow("set 0 drops the line") << QList<int>{4} << 0 << 0.0;
    // 1 - 1 - 1 ends at -1; the line is kept, so only the final quantity decides a drop, not
    // passing through zero.
    QTest::newRow("-1 twice keeps -1") << QList<int>{3, 3} << 1 << -1.0;
    // The quantity passes through 0 and ends at 1, so the line stays.
    QTest::newRow("-1 then +1") << QList<int>{3, 2} << 1 << 1.0;
}

void TestPosProcess::quantityToZero()
{
    QFETCH(QList<int>, commands);
    QFETCH(int, lines);
    QFETCH(double, qty);

    Catalogue catalogue = standardCatalogue();
    Log log;
    log.add(u"L1"_s, u"A001"_s, 1, 12.5);
    for (int code : commands)
        log.on(code, u"L1"_s, {.qty = 0});
    PosProcess process;
    const PosProcessModel order = replay(process, log, catalogue);
    QCOMPARE(int(order.details.size()), lines);
    if (lines == 1) {
        QCOMPARE(order.details[0].qty, qty);
        // Totals follow the signed quantity, e.g. -1 x 12.5 = -12.5.
        QCOMPARE(order.details[0].total_amount, 12.5 * qty);
        QCOMPARE(order.total_amount, 12.5 * qty);
    }
}

// A void line keeps its place and takes later commands, but counts in no total.
void TestPosProcess::voidThenPrice()
{
    Catalogue catalogue = standardCatalogue();
    Log log;
    log.add(u"L1"_s, u"A001"_s, 2, 10);
    log.add(u"L2"_s, u"E005"_s, 1, 5);
    log.on(9, u"L1"_s);
    // A price change still reaches a void line: 2 x 30 = 60 on the line, but none of it in the
    // order.
    log.on(5, u"L1"_s, {.price = 30});
    PosProcess process;
    const PosProcessModel order = replay(process, log, catalogue);
    QCOMPARE(guids(order), (QStringList{u"L1"_s, u"L2"_s}));
    QCOMPARE(order.details[0].is_void, true);
    QCOMPARE(order.details[0].price, 30.0);
    QCOMPARE(order.details[0].price_original, 10.0);
    QCOMPARE(order.details[0].total_amount, 60.0);
    // Only L2 counts: 1 piece and 5 in total.
    QCOMPARE(order.total_piece, 1.0);
    QCOMPARE(order.total_amount, 5.0);
    QCOMPARE(process.result().commandCode, std::int64_t(5));
    // The result names L2, the last line an add-item row opened, not L1, which the last command
    // addressed.
    QCOMPARE(process.result().lineGuid, QStringLiteral("L2"));
}

// The discount pass runs after every other command: a percentage takes the line's final
// quantity, price and options; an option amount is rounded only until the line is recomputed.
void TestPosProcess::lineDiscountFollowsOptions()
{
    Catalogue catalogue = standardCatalogue();
    Log log;
    log.add(u"L1"_s, u"C003"_s, 2, 50);
    // The option total follows the parent quantity: 10 x 2 = 20.
    log.row(101, {.guid_ref = u"L1"_s, .price = 10, .qty = 1}, u"O1"_s);
    log.on(6, u"L1"_s, {.discount_text = u"10%"_s});
    PosProcess process;
    PosProcessModel order = replay(process, log, catalogue);
    QCOMPARE(order.details[0].extra[0].total_amount, 20.0);
    // 10% of 2 x 50 + 20 = 120 gives 12.
    QCOMPARE(order.details[0].discount, 12.0); // of 2 x 50 + 20
    // total_amount_with_extra holds the line with its options, before the line discount.
    QCOMPARE(order.details[0].total_amount_with_extra, 120.0);

    // A quantity change after the discount row still counts: the pass runs last.
    log.on(2, u"L1"_s);
    // The same process replays the longer log from scratch; nothing from the earlier replay
    // carries over.
    order = replay(process, log, catalogue);
    QCOMPARE(order.details[0].extra[0].qty, 3.0);
    // After +1 the option is 3 x 10 = 30, and 10% of 150 + 30 gives 18.
    QCOMPARE(order.details[0].discount, 18.0); // of 3 x 50 + 30

    // Attached at a quantity of 3 with an odd price: fixed-2 of (fixed-2 of the price x qty);
    // untouched afterwards, the option keeps its own row's quantity.
    Log odd;
    odd.add(u"L1"_s, u"C003"_s, 3, 1);
    // 0.335 rounds to 0.34 at two places, and 0.34 x 3 = 1.02; no later row touches the line, so
    // the option keeps quantity 1.
    odd.row(101, {.guid_ref = u"L1"_s, .price = 0.335, .qty = 1}, u"O1"_s);
    order = replay(process, odd, catalogue);
    QCOMPARE(order.details[0].extra[0].total_amount, 1.02); // 0.34 x 3
    QCOMPARE(order.details[0].extra[0].qty, 1.0);
    QCOMPARE(order.details[0].total_amount_with_extra, 0.0); // a new line is not recomputed
}

void TestPosProcess::lineDiscountLimits_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("discount");

    QTest::newRow("within") << u"10"_s << 10.0;
    // The line is 2 x 20 = 40, so a discount of 40 takes all of it.
    QTest::newRow("all of it") << u"40"_s << 40.0;
    // A discount larger than the line is capped at 40.
    QTest::newRow("more than the line") << u"55"_s << 40.0;
    // 50% takes 20, and the next step of 30 would pass the line, so the total is capped at 40.
    QTest::newRow("more than all in steps") << u"50%,30"_s << 40.0;
    // Negative and unreadable formulas give no discount, yet discount_text keeps the text as
    // entered.
    QTest::newRow("negative") << u"-5"_s << 0.0;
    QTest::newRow("not a number") << u"abc"_s << 0.0;
}

void TestPosProcess::lineDiscountLimits()
{
    QFETCH(QString, formula);
    Catalogue catalogue = standardCatalogue();
    Log log;
    log.add(u"L1"_s, u"A001"_s, 2, 20);
    log.on(6, u"L1"_s, {.discount_text = formula});
    PosProcess process;
    const PosProcessModel order = replay(process, log, catalogue);
    QTEST(order.details[0].discount, "discount");
    QCOMPARE(order.details[0].discount_text, formula);
    // A discount never takes a positive line below zero.
    QVERIFY(order.total_amount >= 0);

    // A line below quantity 0 keeps a percentage of its own sign, never more than the line.
    log.on(4, u"L1"_s, {.qty = -1});
    // The line is now -1 x 20 = -20, so 10% gives -2.
    log.on(6, u"L1"_s, {.discount_text = QStringLiteral("10%")});
    QCOMPARE(replay(process, log, catalogue).details[0].discount, -2.0);
    // A positive amount on a negative line gives 0.
    log.on(6, u"L1"_s, {.discount_text = QStringLiteral("50")});
    QCOMPARE(replay(process, log, catalogue).details[0].discount, 0.0);
    // -50 is capped at the line's own -20.
    log.on(6, u"L1"_s, {.discount_text = QStringLiteral("-50")});
    QCOMPARE(replay(process, log, catalogue).details[0].discount, -20.0);
}

void TestPosProcess::optionOnVoidLine()
{
    Catalogue catalogue = standardCatalogue();
    Log log;
    log.add(u"L1"_s, u"C003"_s, 1, 50);
    log.on(9, u"L1"_s);
    // An option added to a void line is stored void too, so the order total stays 0.
    log.row(101, {.guid_ref = u"L1"_s, .price = 10, .qty = 1}, u"O1"_s);
    // An option naming no line is dropped, yet the result still records its code 101.
    log.row(101, {.guid_ref = u"missing"_s, .price = 10, .qty = 1}, u"O2"_s);
    PosProcess process;
    const PosProcessModel order = replay(process, log, catalogue);
    QCOMPARE(order.details[0].extra.size(), std::size_t(1));
    QCOMPARE(order.details[0].extra[0].is_void, true);
    QCOMPARE(order.total_amount, 0.0);
    QCOMPARE(process.result().commandCode, std::int64_t(101));
}

void TestPosProcess::emptyLog()
{
    Catalogue catalogue = standardCatalogue();
    PosProcess process;
    // With no rows, neither the bill formula nor VAT produces any amount, and the result stays at
    // its default.
    const PosProcessModel order = replay(process, Log(), catalogue, u"10%"_s, kVatIncluded);
    QVERIFY(order.details.empty());
    QCOMPARE(order.total_amount_pay, 0.0);
    QCOMPARE(order.detail_total_discount, 0.0);
    QCOMPARE(process.result(), PosProcessResultModel());
}

void TestPosProcess::unknownBarcodeIsBlankProduct()
{
    Catalogue catalogue = standardCatalogue();
    Log log;
    log.add(u"L1"_s, u"ZZZ"_s, 1, 9);
    log.add(u"L2"_s, u"ZZZ"_s, 1, 9);
    PosProcess process;
    const PosProcessModel order = replay(process, log, catalogue);
    // An unknown barcode counts as a product without option groups, so the two same-priced rows
    // merge into one line.
    QCOMPARE(order.details.size(), std::size_t(1)); // no option groups: merged
    QCOMPARE(order.details[0].food_type, std::int64_t(1));
    QCOMPARE(order.details[0].image_url, QString());
    // Blank products get food type 1 and count as drink: 2 x 9 = 18.
    QCOMPARE(order.total_drink_amount, 18.0);
}

// Options text from the back office that is not a list of option groups: the product sells as
// one without options, and the replay goes on.
void TestPosProcess::brokenOptionsDoNotStopReplay()
{
    QString problem;
    // Options text that is not JSON, or a scalar such as 42, still lets the product merge, and
    // sets the problem text.
    QCOMPARE(productMayMerge(QStringLiteral("[{"), &problem), true);
    QVERIFY(!problem.isEmpty());
    problem.clear();
    QCOMPARE(productMayMerge(QStringLiteral("42"), &problem), true);
    QVERIFY(!problem.isEmpty());
    problem.clear();
    // These three cases set no problem text: "{}" merges, while a non-empty object and null keep
    // lines apart.
    QCOMPARE(productMayMerge(QStringLiteral("{}"), &problem), true);
    QCOMPARE(productMayMerge(QStringLiteral(R"({"a":1})"), &problem), false);
    QCOMPARE(productMayMerge(QStringLiteral("null"), &problem), false);
    QVERIFY(problem.isEmpty());

    Catalogue catalogue = standardCatalogue();
    catalogue.products.emplace(QStringLiteral("BAD"),
                               product(QStringLiteral("BAD"), 0, QStringLiteral("{not json")));
    Log log;
    log.add(u"L1"_s, u"BAD"_s, 1, 20);
    log.add(u"L2"_s, u"BAD"_s, 1, 20);
    PosProcess process;
    const PosProcessModel order = replay(process, log, catalogue);
    // The broken options text reads as no option groups, so the two rows merge into 2 x 20 = 40 of
    // food.
    QCOMPARE(order.details.size(), std::size_t(1));
    QCOMPARE(order.details[0].qty, 2.0);
    QCOMPARE(order.total_food_amount, 40.0);
}

void TestPosProcess::failingLookupEndsReplay()
{
    Catalogue catalogue = standardCatalogue();
    catalogue.failing = true;
    Log log;
    log.add(u"L1"_s, u"A001"_s, 1, 20);
    PosProcess process;
    // ProcessArgs() holds the defaults; the lookup error comes back from replay with its code
    // unchanged.
    const Result<PosProcessModel> order = process.replay(log.rows, ProcessArgs(), catalogue.lookup(), kNoVat);
    QVERIFY(!order.ok());
    QCOMPARE(order.error().code, QStringLiteral("store"));
}

// Rows replay in log time order; rows of the same millisecond keep the order in which they
// were stored, whatever order they arrive in.
void TestPosProcess::replayOrder()
{
    Catalogue catalogue = standardCatalogue();
    Log log;
    log.add(u"L1"_s, u"A001"_s, 1, 10);
    log.on(4, u"L1"_s, {.qty = 5});
    log.on(4, u"L1"_s, {.qty = 7});
    // Set 7 moves into set 5's millisecond, 300 microseconds later; reversed, the rows arrive as
    // set 7, set 5, add, and replay still applies them as add, 5, 7.
    log.rows[2].log_date_time = log.rows[1].log_date_time.addMicros(300); // same millisecond
    std::vector<PosLogObjectBoxStruct> reversed(log.rows.rbegin(), log.rows.rend());
    PosProcess process;
    const Result<PosProcessModel> order = process.replay(reversed, ProcessArgs(), catalogue.lookup(), kNoVat);
    QVERIFY(order.ok());
    QCOMPARE(order->details[0].qty, 7.0);

    // The later id wins a tie even when its clock reads a little earlier within the millisecond.
    log.rows[2].log_date_time = log.rows[1].log_date_time;
    // Set 5 (id 2) now reads 500 microseconds later than set 7 (id 3), in the same millisecond,
    // and comes second in the vector after the swap; id 3 still applies last, so the
    // sub-millisecond part does not order rows.
    log.rows[1].log_date_time = log.rows[1].log_date_time.addMicros(500);
    std::swap(log.rows[1], log.rows[2]);
    const Result<PosProcessModel> again = process.replay(log.rows, ProcessArgs(), catalogue.lookup(), kNoVat);
    QCOMPARE(again->details[0].qty, 7.0);
}

void TestPosProcess::oneLookupPerBarcode()
{
    Catalogue catalogue = standardCatalogue();
    Log log;
    for (int i = 0; i < 20; ++i) {
        // Each A001 row has its own price, B002 has options text null, and ZZZ rows are never
        // adjacent, so all 60 rows stay separate lines.
        log.add(QStringLiteral("A%1").arg(i), u"A001"_s, 1, 10 + i);
        log.add(QStringLiteral("B%1").arg(i), u"B002"_s, 1, 5);
        log.add(QStringLiteral("Z%1").arg(i), u"ZZZ"_s, 1, 5);
    }
    PosProcess process;
    const PosProcessModel order = replay(process, log, catalogue);
    QCOMPARE(order.details.size(), std::size_t(60));
    // One lookup per distinct barcode in a replay, the unknown ZZZ included.
    QCOMPARE(catalogue.lookups, 3);
}

void TestPosProcess::findByBarCodeAndPrice()
{
    Catalogue catalogue = standardCatalogue();
    Log log;
    log.add(u"L1"_s, u"B002"_s, 1, 10);
    log.add(u"L2"_s, u"B002"_s, 1, 10);
    log.add(u"L3"_s, u"E005"_s, 1, 10);
    log.on(9, u"L1"_s);
    PosProcess process;
    replay(process, log, catalogue);
    QCOMPARE(process.findByBarCodeAndPrice(u"B002"_s, 10), 1); // the first that is not void
    // With the third argument true, B002 is no longer found even though L2 is not void, while E005
    // on L3, the last line, is.
    QCOMPARE(process.findByBarCodeAndPrice(u"B002"_s, 10, true), -1);
    QCOMPARE(process.findByBarCodeAndPrice(u"E005"_s, 10, true), 2);
    // Prices must match exactly: 10.000001 finds nothing.
    QCOMPARE(process.findByBarCodeAndPrice(u"E005"_s, 10.000001, true), -1);
    QCOMPARE(process.findByGuid(u"L3"_s), 2);
    QCOMPARE(process.findByGuid(u"none"_s), -1);

    PosProcess fresh;
    QCOMPARE(fresh.findByBarCodeAndPrice(u"B002"_s, 10, true), -1);
    // An empty process finds nothing, and processCalc(0) returns without any line to work on.
    fresh.processCalc(0); // no lines: nothing to do
}

void TestPosProcess::sumCategoryCount()
{
    Catalogue catalogue = standardCatalogue();
    Log log;
    log.add(u"L1"_s, u"B002"_s, 2, 10);
    log.add(u"L2"_s, u"B002"_s, 1.5, 10);
    log.add(u"L3"_s, u"C003"_s, 1, 10);
    log.row(101, {.guid_ref = u"L3"_s, .price = 1, .qty = 1, .barcode = u"A001"_s}, u"O1"_s);
    log.add(u"L4"_s, u"E005"_s, 4, 10);
    log.on(9, u"L4"_s);
    PosProcess process;
    const PosProcessModel order = replay(process, log, catalogue);
    // The shown list is matched by barcode; each entry's product_count is overwritten from the
    // order.
    std::vector<ProductBarcodeObjectBoxStruct> shown{
        product(u"B002"_s, 1, u"null"_s), product(u"A001"_s, 0, u"[]"_s), product(u"E005"_s, 0, u""_s),
        product(u"C003"_s, 0, u""_s)};
    shown[1].product_count = 9;
    PosProcess::sumCategoryCount(order, shown);
    // The two B002 lines stay apart (options text null) and sum 2 + 1.5 = 3.5.
    QCOMPARE(shown[0].product_count, 3.5);
    // The earlier 9 is replaced by 0: A001 appears only as an option's barcode.
    QCOMPARE(shown[1].product_count, 0.0); // an option's barcode does not count
    QCOMPARE(shown[2].product_count, 0.0); // void
    QCOMPARE(shown[3].product_count, 1.0);
}

void TestPosProcess::productPrice_data()
{
    QTest::addColumn<QString>("prices");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("price");

    // The price comes from the first entry with keynumber 1, wherever it stands in the list.
    QTest::newRow("keynumber 1") << uR"([{"keynumber":2,"price":5},{"keynumber":1,"price":12.5}])"_s << true
                                 << 12.5;
    QTest::newRow("first of two") << uR"([{"keynumber":1,"price":3},{"keynumber":1,"price":4}])"_s << true
                                  << 3.0;
    // A readable list with no keynumber 1 succeeds with price 0, and so does an empty list.
    QTest::newRow("no keynumber 1") << uR"([{"keynumber":2,"price":3},{"keynumber":3,"price":4}])"_s << true
                                    << 0.0;
    QTest::newRow("empty list") << u"[]"_s << true << 0.0;
    // Text that is empty, not a list or not JSON fails, as does a price given as text.
    QTest::newRow("empty text") << u""_s << false << 0.0;
    QTest::newRow("not a list") << uR"({"keynumber":1,"price":3})"_s << false << 0.0;
    QTest::newRow("price as text") << uR"([{"keynumber":1,"price":"3"}])"_s << false << 0.0;
    // keynumber written as 1.0 fails, so the keynumber must be an integer in the JSON.
    QTest::newRow("keynumber 1.0") << uR"([{"keynumber":1.0,"price":3}])"_s << false << 0.0;
    QTest::newRow("not JSON") << u"[{"_s << false << 0.0;
}

void TestPosProcess::productPrice()
{
    QFETCH(QString, prices);
    QFETCH(bool, ok);
    const Result<double> price = getProductPrice(prices);
    QCOMPARE(price.ok(), ok);
    if (ok)
        QTEST(price.value(), "price");
}

QTEST_GUILESS_MAIN(TestPosProcess)
#include "tst_posprocess.moc"
