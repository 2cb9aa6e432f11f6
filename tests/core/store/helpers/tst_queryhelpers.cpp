/*
 * Exercises the query helpers against the terminal's shared store. The store is opened once in a
 * temporary data directory and emptied before every case. Cases cover deletions by key lists, hold
 * counts in the log, bill lookups and updates, product search and barcode reads, categories,
 * employees and banks. Most assert letter-case-blind key matching and each helper's result shape:
 * success with an empty optional when nothing is found, an error when a record does not read. The
 * last case checks that a helper given its own store leaves the shared one untouched.
 */
#include "store/entities/terminalmodel.h"
#include "store/helpers/billhelper.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/posloghelper.h"
#include "store/helpers/tablehelpers.h"

#include "common/appstate.h"
#include "store/boxcore.h"
#include "store/model.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

// The query helpers on the terminal's own store, emptied before every case.
class TestQueryHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void deleteByGuidFixedMany_data();
    void deleteByGuidFixedMany();
    void holdCountAndDelete();
    void holdByDocMode();
    void selectByGuidFixed();
    void deleteOptionRow_data();
    void deleteOptionRow();
    void stockStatusOrder();
    void promotionsEmpty();
    void billLookups();
    void newestHundredBills();
    void billUpdates();
    void billInsertRefusesStoredId();
    void shiftByGuid();
    void productSearch_data();
    void productSearch();
    void barcodeFirstSplitsUnits();
    void barcodeFirstReadsNamedTexts_data();
    void barcodeFirstReadsNamedTexts();
    void barcodeFirstSkipsUnreadableUnnamedText();
    void barcodeList();
    void categoryTree();
    void employeeSearch_data();
    void employeeSearch();
    void bankByCode();
    void closedStoreIsAnError();

private:
    static PosLogObjectBoxStruct logRow(const QString &hold, int docMode, int command, qint64 ms,
                                        const PosLogOptions &options = {});
    void addProducts();

    // Temporary data directory for the whole run; initTestCase places it in the environment before
    // the store is opened.
    QTemporaryDir m_dir;
};

// The data directory and shop id are set before objectBoxInit, since opening the store comes last.
// The helpers then reach that store through objectBoxStore().
void TestQueryHelpers::initTestCase()
{
    qputenv("ZELUPOS_DATA_DIR", m_dir.path().toUtf8());
    appState().shopId = QStringLiteral("shop-helpers");
    const VoidResult opened = objectBoxInit(terminalModel());
    QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error().toString()));
}

// Each case starts from an empty store, so counts and search results below need no allowance for
// earlier cases.
void TestQueryHelpers::init() { QVERIFY(objectBoxStore()->removeAllObjects().ok()); }

// Closes the shared store after the last case.
void TestQueryHelpers::cleanupTestCase() { objectBoxCloseForTests(); }

// Builds one log line; ms becomes its timestamp, which lets callers give lines distinct,
// increasing times.
PosLogObjectBoxStruct TestQueryHelpers::logRow(const QString &hold, int docMode, int command, qint64 ms,
                                               const PosLogOptions &options)
{
    return PosLogObjectBoxStruct(command, docMode, hold, Timestamp::fromMillis(ms), options);
}

// Three tables, T-A, T-B and T-C, are inserted for each row; rows give the keys to delete and the
// sorted guids that must remain. Matching ignores case, so t-b removes T-B. Unknown keys are
// skipped, and an empty list deletes nothing.
void TestQueryHelpers::deleteByGuidFixedMany_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("empty list") << QStringList{} << QStringList{u"T-A"_s, u"T-B"_s, u"T-C"_s};
    QTest::newRow("some match") << QStringList{u"T-A"_s, u"NOPE"_s, u"T-C"_s} << QStringList{u"T-B"_s};
    QTest::newRow("lower case key") << QStringList{u"t-b"_s} << QStringList{u"T-A"_s, u"T-C"_s};
    QTest::newRow("none match") << QStringList{u"x"_s, u"y"_s} << QStringList{u"T-A"_s, u"T-B"_s, u"T-C"_s};
    QTest::newRow("long list, mixed case") << QStringList{u"k1"_s, u"k2"_s, u"t-a"_s, u"k3"_s, u"k4"_s,
                                                          u"k5"_s, u"K6"_s, u"T-c"_s, u"k7"_s, u"k8"_s}
                                           << QStringList{u"T-B"_s};
}

// Tables are inserted per row because init empties the store. Stored guids are sorted before
// comparing, so getAll's order plays no part.
void TestQueryHelpers::deleteByGuidFixedMany()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, left);
    std::vector<TableObjectBoxStruct> tables;
    for (const char *k : {"T-A", "T-B", "T-C"})
        tables.push_back(TableObjectBoxStruct{.guidfixed = QString::fromLatin1(k), .number = QString::fromLatin1(k)});
    TableHelper helper;
    QVERIFY(helper.insertMany(tables).ok());
    QVERIFY(helper.deleteByGuidFixedMany(keys).ok());
    QStringList stored;
    for (const auto &t : helper.getAll().value())
        stored.append(t.guidfixed);
    stored.sort();
    QCOMPARE(stored, left);
    // count must agree with getAll, so both views of the table see the same rows after the delete.
    QCOMPARE(helper.count().value(), qint64(left.size()));
}

// Hold T-5 gets three lines across both doc modes, one marked success; hold 0 gets two. holdCount
// counts every line of a hold whatever its mode or success. deleteByHoldCode returns how many it
// removed: 2 the first time, 0 the second.
void TestQueryHelpers::holdCountAndDelete()
{
    PosLogHelper &log = posLogHelper();
    auto billed = logRow(QStringLiteral("T-5"), 1, 1, 10);
    billed.success = 1;
    for (auto row : {logRow(QStringLiteral("T-5"), 1, 1, 1), logRow(QStringLiteral("T-5"), 2, 2, 2), billed,
                     logRow(QStringLiteral("0"), 1, 1, 3), logRow(QStringLiteral("0"), 2, 1, 4)})
        QVERIFY(log.insert(row).ok());

    QCOMPARE(log.holdCount(QStringLiteral("T-5")).value(), qint64(3)); // both modes, billed too
    QCOMPARE(log.holdCount(QStringLiteral("t-5")).value(), qint64(3)); // case ignored
    QCOMPARE(log.holdCount(QStringLiteral("7")).value(), qint64(0));
    QCOMPARE(log.deleteByHoldCode(QStringLiteral("0")).value(), qint64(2)); // sale and return alike
    QCOMPARE(log.holdCount(QStringLiteral("0")).value(), qint64(0));
    QCOMPARE(log.holdCount(QStringLiteral("T-5")).value(), qint64(3));
    QCOMPARE(log.deleteByHoldCode(QStringLiteral("0")).value(), qint64(0));
}

// Hold 3 has two mode-1 lines and one mode-2 line. The per-mode count and delete touch one mode
// only, so the hold's total drops from 3 to 2.
void TestQueryHelpers::holdByDocMode()
{
    PosLogHelper &log = posLogHelper();
    for (auto row : {logRow(QStringLiteral("3"), 1, 1, 1), logRow(QStringLiteral("3"), 1, 2, 2),
                     logRow(QStringLiteral("3"), 2, 1, 3)})
        QVERIFY(log.insert(row).ok());
    QCOMPARE(log.holdCountByDocMode(QStringLiteral("3"), 1).value(), qint64(2));
    QCOMPARE(log.holdCountByDocMode(QStringLiteral("3"), 2).value(), qint64(1));
    // Paying the return clears the return only: the open sale on the same hold stays.
    QCOMPARE(log.deleteByHoldCodeDocMode(QStringLiteral("3"), 2).value(), qint64(1));
    QCOMPARE(log.holdCountByDocMode(QStringLiteral("3"), 1).value(), qint64(2));
    QCOMPARE(log.holdCount(QStringLiteral("3")).value(), qint64(2));
}

// insert fills in the row's id and guid_auto_fixed. Looking that guid up in upper case still finds
// the one line, and an unknown key gives an empty list rather than an error.
void TestQueryHelpers::selectByGuidFixed()
{
    PosLogHelper &log = posLogHelper();
    auto row = logRow(QStringLiteral("0"), 1, 1, 1);
    QVERIFY(log.insert(row).ok());
    QVERIFY(row.id != 0);
    const auto found = log.selectByGuidFixed(row.guid_auto_fixed.toUpper()).value();
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found.front().id, row.id);
    QVERIFY(log.selectByGuidFixed(QStringLiteral("no-such-line")).value().empty());
}

// Four lines, written as line/key/command/hold; at most one line goes per call. With no line
// given, L1's command-101 line on hold 1 is removed; naming L2 removes L2's hold-1 line instead.
// The command-8 line stays in every row. Key case is ignored, and an unknown key, a line without
// the key or another hold removes nothing.
void TestQueryHelpers::deleteOptionRow_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("hold");
    QTest::addColumn<QString>("line"); // "" : the caller does not know the line
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("left"); // "<line>/<key>/<command>/<hold>" of the rows left, sorted

    const QStringList all = {u"L1/SPICY/101/1"_s, u"L1/SPICY/8/1"_s, u"L2/SPICY/101/1"_s,
                             u"L2/SPICY/101/2"_s};
    QTest::newRow("no such key") << u"EGG"_s << u"1"_s << u""_s << false << all;
    QTest::newRow("first match of the hold")
        << u"spicy"_s << u"1"_s << u""_s << true
        << QStringList{u"L1/SPICY/8/1"_s, u"L2/SPICY/101/1"_s, u"L2/SPICY/101/2"_s};
    QTest::newRow("the named line only")
        << u"SPICY"_s << u"1"_s << u"L2"_s << true
        << QStringList{u"L1/SPICY/101/1"_s, u"L1/SPICY/8/1"_s, u"L2/SPICY/101/2"_s};
    QTest::newRow("line without the choice") << u"SPICY"_s << u"1"_s << u"L3"_s << false << all;
    QTest::newRow("other hold") << u"SPICY"_s << u"9"_s << u""_s << false << all;
}

void TestQueryHelpers::deleteOptionRow()
{
    QFETCH(QString, key);
    QFETCH(QString, hold);
    QFETCH(QString, line);
    QFETCH(bool, removed);
    QFETCH(QStringList, left);

    PosLogHelper &log = posLogHelper();
    struct Row {
        const char *line, *key;
        int command;
        const char *hold;
    };
    // Pre-incrementing ms gives each line a later timestamp than the one before, so insertion
    // order is also time order.
    qint64 ms = 0;
    for (const Row &r : {Row{"L1", "SPICY", 101, "1"}, Row{"L1", "SPICY", 8, "1"}, Row{"L2", "SPICY", 101, "1"},
                         Row{"L2", "SPICY", 101, "2"}}) {
        auto row = logRow(QString::fromLatin1(r.hold), 1, r.command, ++ms,
                          PosLogOptions{.guid_ref = QString::fromLatin1(r.line), .guid_code_ref = QString::fromLatin1(r.key)});
        QVERIFY(log.insert(row).ok());
    }
    const auto result = log.deleteByGuidCodeRefHoldCodeCommandCode(
        key, hold, line.isEmpty() ? std::nullopt : std::optional<QString>(line));
    QVERIFY(result.ok());
    QCOMPARE(result.value(), removed);

    QStringList stored;
    for (const auto &r : objectBoxStore()->box<PosLogObjectBoxStruct>().getAll().value())
        stored.append(QStringLiteral("%1/%2/%3/%4").arg(r.guid_ref, r.guid_code_ref).arg(r.command_code).arg(r.hold_code));
    stored.sort();
    QCOMPARE(stored, left);
}

// getAll returns rows ordered by barcode without regard to case: inserted as B200, a100, C300,
// b150, they come back as a100, b150, B200, C300. selectByBarcodeFirst also ignores case.
void TestQueryHelpers::stockStatusOrder()
{
    std::vector<ProductBarcodeStatusObjectBoxStruct> rows;
    for (const char *b : {"B200", "a100", "C300", "b150"})
        rows.push_back(ProductBarcodeStatusObjectBoxStruct{.barcode = QString::fromLatin1(b)});
    ProductBarcodeStatusHelper helper;
    QVERIFY(helper.insertMany(rows).ok());
    QStringList order;
    for (const auto &r : helper.getAll().value())
        order.append(r.barcode);
    QCOMPARE(order, (QStringList{u"a100"_s, u"b150"_s, u"B200"_s, u"C300"_s}));
    QCOMPARE(helper.selectByBarcodeFirst(QStringLiteral("c300")).value()->barcode, QStringLiteral("C300"));
    QVERIFY(!helper.selectByBarcodeFirst(QStringLiteral("zzz")).value().has_value());
}

// With nothing stored, select returns an empty list with or without a search text.
void TestQueryHelpers::promotionsEmpty()
{
    QVERIFY(promotionTempHelper().select().empty());
    QVERIFY(promotionTempHelper().select(QStringLiteral("anything")).empty());
}

// selectByDocNumber ignores the number's case but needs the doc mode to match too, so the same
// number asked as mode 2 finds nothing.
void TestQueryHelpers::billLookups()
{
    BillHelper helper;
    BillObjectBoxStruct sale{.doc_number = QStringLiteral("POS2401-0001"), .doc_mode = 1};
    QVERIFY(helper.insert(sale).ok());
    QVERIFY(sale.id != 0);
    QVERIFY(helper.selectByDocNumber(QStringLiteral("pos2401-0001"), 1).value().has_value());
    QVERIFY(!helper.selectByDocNumber(QStringLiteral("POS2401-0001"), 2).value().has_value());
    QVERIFY(!helper.selectByDocNumber(QStringLiteral("POS2401-0002"), 1).value().has_value());
}

// Makes 150 sales a minute apart and 5 returns dated later. The newest-first query for mode 1 must
// skip the returns and stop at 100, so it runs from S149 down to S50 (149 - 99 = 50).
void TestQueryHelpers::newestHundredBills()
{
    std::vector<BillObjectBoxStruct> bills;
    for (int i = 0; i < 150; ++i)
        bills.push_back(BillObjectBoxStruct{.doc_number = QStringLiteral("S%1").arg(i),
                                            .date_time = Timestamp::fromMillis(1'700'000'000'000 + i * 60'000),
                                            .doc_mode = 1});
    for (int i = 0; i < 5; ++i)
        bills.push_back(BillObjectBoxStruct{.doc_number = QStringLiteral("R%1").arg(i),
                                            .date_time = Timestamp::fromMillis(1'800'000'000'000 + i),
                                            .doc_mode = 2});
    QVERIFY(objectBoxStore()->box<BillObjectBoxStruct>().putMany(bills).ok());
    const auto sales = BillHelper().selectOrderByDateTimeDesc(1).value();
    QCOMPARE(sales.size(), std::size_t(100));
    QCOMPARE(sales.front().doc_number, QStringLiteral("S149"));
    QCOMPARE(sales.back().doc_number, QStringLiteral("S50"));
    for (const auto &b : sales)
        QCOMPARE(b.doc_mode, qint64(1));
}

// The helper's clock is swapped for a counter that steps one millisecond per call. The expected
// values mean the two reprints and the cancel are its only callers here: 123, 124, 125.
void TestQueryHelpers::billUpdates()
{
    BillHelper helper;
    qint64 clockMs = 1'714'545'910'123;
    BillHelper::clock() = [&] { return Timestamp::fromMillis(clockMs++); };
    BillObjectBoxStruct bill{.doc_number = QStringLiteral("B-1"), .doc_mode = 1};
    BillObjectBoxStruct other{.doc_number = QStringLiteral("B-2"), .doc_mode = 1};
    QVERIFY(helper.insert(bill).ok());
    QVERIFY(helper.insert(other).ok());

    // An unknown number is not an error, and b-1 in lower case still marks B-1 sent, so no bill is
    // left waiting.
    QVERIFY(helper.updatesSyncSuccess(QStringLiteral("nobody")).ok());
    QVERIFY(helper.updatesSyncSuccess(QStringLiteral("b-1")).ok());
    QVERIFY(helper.updatesSyncSuccess(QStringLiteral("B-2")).ok());
    QVERIFY(helper.selectSyncIsFalse().value().empty());

    QVERIFY(helper.updateRePrintBill(QStringLiteral("B-1")).ok());
    QVERIFY(helper.updateRePrintBill(QStringLiteral("B-1")).ok());
    QVERIFY(helper.updatesFullVat(QStringLiteral("B-1"), QStringLiteral("0105556000000"), QStringLiteral("00000"),
                                  QStringLiteral("C-9"), QStringLiteral("บริษัท ตัวอย่าง จำกัด"), QString())
                .ok());
    // After the reprint, full-VAT and cancel updates, B-1 is waiting again while B-2 is not; these
    // updates clear the sent flag of the bill they change.
    QVERIFY(helper.updatesIsCancel(QStringLiteral("ลูกค้ายกเลิก"), QStringLiteral("B-1")).ok());

    const auto waiting = helper.selectSyncIsFalse().value();
    QCOMPARE(waiting.size(), std::size_t(1));
    const BillObjectBoxStruct &b = waiting.front();
    QCOMPARE(b.doc_number, QStringLiteral("B-1"));
    QCOMPARE(b.print_copy_bill_date_time.size(), 2);
    QVERIFY(b.print_copy_bill_date_time[0] < b.print_copy_bill_date_time[1]); // in the order of the reprints
    QCOMPARE(b.print_copy_bill_date_time[0], Timestamp::fromMillis(1'714'545'910'123).toLocalString());
    QCOMPARE(b.full_vat_name, QStringLiteral("บริษัท ตัวอย่าง จำกัด"));
    QCOMPARE(b.customer_code, QStringLiteral("C-9"));
    QVERIFY(b.is_cancel);
    QCOMPARE(b.cancel_description, QStringLiteral("ลูกค้ายกเลิก"));
    QCOMPARE(b.cancel_date_time, Timestamp::fromMillis(1'714'545'910'125).toLocalString());
    QVERIFY(!helper.selectByDocNumber(QStringLiteral("B-2"), 1).value()->is_cancel); // only that bill
    // The replacement lambda captured clockMs by reference, so the real clock goes back before
    // this function returns.
    BillHelper::clock() = [] { return Timestamp::now(); };
}

// The first insert fills in the bill's id, and a second insert of the same object is refused
// because that id is already set.
void TestQueryHelpers::billInsertRefusesStoredId()
{
    BillHelper helper;
    BillObjectBoxStruct bill{.doc_number = QStringLiteral("B-1"), .doc_mode = 1};
    QVERIFY(helper.insert(bill).ok());
    QVERIFY(!helper.insert(bill).ok()); // already stored
    // Another bill with the same number and its own key is stored: the number is not unique.
    BillObjectBoxStruct again{.doc_number = QStringLiteral("B-1"), .doc_mode = 2};
    QVERIFY(helper.insert(again).ok());
}

// insert returns the new id, and getByGuid matches the guid case-blind. A new shift counts as not
// yet sent, and an unknown guid gives success holding an empty optional.
void TestQueryHelpers::shiftByGuid()
{
    ShiftHelper &helper = shiftHelper();
    ShiftObjectBoxStruct shift{.guidfixed = QStringLiteral("AB-12"), .amount = 1500.0};
    const auto id = helper.insert(shift);
    QVERIFY(id.ok());
    const auto found = helper.getByGuid(QStringLiteral("ab-12")).value();
    QVERIFY(found.has_value());
    QCOMPARE(found->id, id.value());
    QCOMPARE(helper.selectSyncIsFalse().value().size(), std::size_t(1));
    QVERIFY(helper.getByGuid(QStringLiteral("missing")).ok()); // no record is no failure
    QVERIFY(!helper.getByGuid(QStringLiteral("missing")).value().has_value());
}

// Adds four named products, 8850001 to 8850004, and sixty bulk ones, 990000 to 990059, sharing
// item code BULK. That makes 64 in all, more than the search limit of fifty.
void TestQueryHelpers::addProducts()
{
    std::vector<ProductBarcodeObjectBoxStruct> products;
    auto add = [&](const char *barcode, const char *code, const QString &names) {
        products.push_back(ProductBarcodeObjectBoxStruct{.barcode = QString::fromLatin1(barcode),
                                                         .name_all = names,
                                                         .guid_fixed = QStringLiteral("g-") + QString::fromLatin1(barcode),
                                                         .item_code = QString::fromLatin1(code)});
    };
    add("8850001", "RICE-01", QStringLiteral("ข้าวผัดกุ้ง Fried rice shrimp"));
    add("8850002", "SOUP-01", QStringLiteral("ต้มยำกุ้ง Tom yum shrimp"));
    add("8850003", "DRK-01", QStringLiteral("เบียร์ Beer"));
    add("8850004", "DRK-02", QStringLiteral("น้ำเปล่า Water"));
    for (int i = 0; i < 60; ++i)
        add(qPrintable(QStringLiteral("990%1").arg(i, 3, 10, QLatin1Char('0'))), "BULK", QStringLiteral("สินค้า %1").arg(i));
    QVERIFY(ProductBarcodeHelper().insertMany(products).ok());
}

// Each row gives a search text and the sorted barcodes expected. All words must match, outer
// blanks are trimmed, item codes match case-blind and a barcode part matches inside the barcode.
// The two Thai rows check words that begin with, or are split after, a vowel sign.
void TestQueryHelpers::productSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("barcodes"); // sorted; "50" alone: fifty bulk products

    QTest::newRow("thai word starting with sara e") << u"เบียร์"_s << QStringList{u"8850003"_s};
    QTest::newRow("two words, both needed") << u"shrimp tom"_s << QStringList{u"8850002"_s};
    QTest::newRow("leading and trailing blanks") << u" beer "_s << QStringList{u"8850003"_s};
    QTest::newRow("lower-case item code") << u"rice-01"_s << QStringList{u"8850001"_s};
    QTest::newRow("barcode part") << u"885000"_s
                                  << QStringList{u"8850001"_s, u"8850002"_s, u"8850003"_s, u"8850004"_s};
    QTest::newRow("split after sara aa") << u"น้ำเปล่า"_s << QStringList{u"8850004"_s};
    QTest::newRow("at most fifty") << u"bulk"_s << QStringList{u"50"_s};
    QTest::newRow("nothing") << u"pizza"_s << QStringList{};
}

void TestQueryHelpers::productSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, barcodes);
    addProducts();
    const auto found = productBarcodeHelper().selectByCodeNameBarCode(text).value();
    // The one-entry list 50 is a marker: only the count is checked, not which fifty bulk products
    // came back.
    if (barcodes == QStringList{QStringLiteral("50")}) {
        QCOMPARE(found.size(), std::size_t(50));
        return;
    }
    QStringList got;
    for (const auto &p : found)
        got.append(p.barcode);
    got.sort();
    QCOMPARE(got, barcodes);
}

// The product read by barcode has issplitunitprint set while the stored record has it clear, so
// the flag is set on the read copy only.
void TestQueryHelpers::barcodeFirstSplitsUnits()
{
    addProducts();
    const auto p = productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("8850001")).value();
    QVERIFY(p.has_value());
    QVERIFY(p->issplitunitprint);
    const auto stored = objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().get(p->id).value();
    QVERIFY(!stored->issplitunitprint);
    QVERIFY(!productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("nope")).value().has_value());
}

namespace
{
using Product = ProductBarcodeObjectBoxStruct;
using Texts = std::vector<QString Product::*>;

// A product with every field set, each text its own.
Product fullProduct()
{
    // Every text differs from the others and none is empty; the named-text test relies on this to
    // tell which texts were blanked.
    return Product{.barcode = QStringLiteral("CR-8851234"),
                   .names = QStringLiteral(R"([{"code":"th","name":"ข้าวมันไก่"}])"),
                   .name_all = QStringLiteral("ข้าวมันไก่ Chicken rice"),
                   .guid_fixed = QStringLiteral("g-full"),
                   .item_guid = QStringLiteral("i-full"),
                   .descriptions = QStringLiteral("เมนูแนะนำ"),
                   .item_code = QStringLiteral("CR-1"),
                   .item_unit_code = QStringLiteral("PLATE"),
                   .unit_code = QStringLiteral("PL"),
                   .unit_names = QStringLiteral(R"([{"code":"th","name":"จาน"}])"),
                   .prices = QStringLiteral(R"([{"keynumber":1,"price":50}])"),
                   .new_line = 1,
                   .product_count = 2.5,
                   .options_json = QStringLiteral("null"),
                   .images_url = QStringLiteral("https://img/cr.jpg"),
                   .image_or_color = true,
                   .color_select = QStringLiteral("#FFB74D"),
                   .color_select_hex = QStringLiteral("FFB74D"),
                   .vat_type = 2,
                   .isalacarte = true,
                   .is_except_vat = true,
                   .ordertypes = QStringLiteral(R"([{"code":"TAKEAWAY","price":55}])"),
                   .food_type = 3,
                   .is_resterant_use_stock = true};
}

// The product's sixteen texts.
Texts everyText()
{
    // Member pointers to the product's QString fields; the read test loops over them to blank
    // every text not asked for.
    return {
        &Product::barcode,    &Product::names,        &Product::name_all,         &Product::guid_fixed,
        &Product::item_guid,  &Product::descriptions, &Product::item_code,        &Product::item_unit_code,
        &Product::unit_code,  &Product::unit_names,   &Product::prices,           &Product::options_json,
        &Product::images_url, &Product::color_select, &Product::color_select_hex, &Product::ordertypes};
}
} // namespace

// Registers the member-pointer list with Qt's meta-type system so QTest can carry it in a data
// column.
Q_DECLARE_METATYPE(Texts)

void TestQueryHelpers::barcodeFirstReadsNamedTexts_data()
{
    // Rows: the order-line texts the helper names, none at all, a single text looked up with a
    // lower-case barcode, and every text.
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<Texts>("texts");

    const auto &line = ProductBarcodeHelper::kLineTexts;
    QTest::newRow("an order line's texts") << u"CR-8851234"_s << Texts(line.begin(), line.end());
    QTest::newRow("no text: whether there is one") << u"CR-8851234"_s << Texts{};
    QTest::newRow("one text, other letter case") << u"cr-8851234"_s << Texts{&Product::options_json};
    QTest::newRow("every text") << u"CR-8851234"_s << everyText();
}

// The named texts come back as stored, every other text empty, every number and flag as stored;
// the whole read of the same product agrees on what both read.
void TestQueryHelpers::barcodeFirstReadsNamedTexts()
{
    QFETCH(QString, scanned);
    QFETCH(Texts, texts);
    std::vector<Product> products{fullProduct()};
    QVERIFY(ProductBarcodeHelper().insertMany(products).ok());

    const auto part = productBarcodeHelper().selectByBarcodeFirst(scanned, texts).value();
    QVERIFY(part.has_value());
    // The full read is the starting expectation. Texts not asked for are then blanked in it, so
    // numbers, flags and the split-unit flag must equal the full read.
    Product expected = productBarcodeHelper().selectByBarcodeFirst(scanned).value().value();
    QVERIFY(expected.issplitunitprint);
    const Product full = expected;
    for (QString Product::*text : everyText()) {
        // Checks the fixture left no text empty; blanking an already empty text would prove
        // nothing.
        QVERIFY(!(full.*text).isEmpty());
        if (std::find(texts.begin(), texts.end(), text) == texts.end())
            expected.*text = QString();
    }
    QCOMPARE(*part, expected);

    QVERIFY(!productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("nope"), texts).value().has_value());
}

// A text that does not read fails only the reads that ask for it: the scan that needs the line's
// texts still finds the product, a read of that text is a "store.record" error, not a product
// with a blank.
void TestQueryHelpers::barcodeFirstSkipsUnreadableUnnamedText()
{
    const int entity = store::Binding<Product>::entityId;
    // Sized by the entity's last property id, the same as a normally written product record, so
    // only the overwritten text differs.
    store::RecordBuilder builder(terminalEntity(entity).lastPropertyId);
    writeProductBarcodeRecord(fullProduct(), builder);
    builder.addStringUtf8(7, "\xff\xfe broken"); // descriptions
    objectBoxStore()->setDamageHandler(nullptr); // the record is broken on purpose: saving goes on
    // Writes the raw bytes with id 0 straight through BoxCore, so the broken text reaches the
    // store without the helper's writer.
    QVERIFY(store::BoxCore(objectBoxStore(), entity).put(0, builder.finish(), store::PutMode::Put).ok());

    const auto line = productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("CR-8851234"),
                                                                  ProductBarcodeHelper::kLineTexts);
    QVERIFY(line.ok());
    QVERIFY(line->has_value());
    QCOMPARE((*line)->names, fullProduct().names);
    const std::array<QString Product::*, 1> broken{&Product::descriptions};
    const auto asked = productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("CR-8851234"), broken);
    QVERIFY(!asked.ok());
    QCOMPARE(asked.error().code, store::errors::kRecord);
    // A read with no text list reads every text, descriptions included, so it fails as well.
    QVERIFY(!productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("CR-8851234")).ok());
}

// Duplicate and unknown barcodes in the list still yield each found product once, and an empty
// list yields nothing. deleteByGuidFixedMany matches G-8850002 case-blind, leaving 64 - 1 = 63.
void TestQueryHelpers::barcodeList()
{
    addProducts();
    ProductBarcodeHelper helper;
    QVERIFY(helper.selectByBarcodeList({}).value().empty());
    const auto twice = helper.selectByBarcodeList({QStringLiteral("8850002"), QStringLiteral("8850002"),
                                                   QStringLiteral("nope"), QStringLiteral("8850004")})
                           .value();
    QStringList got;
    for (const auto &p : twice)
        got.append(p.barcode);
    got.sort();
    QCOMPARE(got, (QStringList{u"8850002"_s, u"8850004"_s}));
    QVERIFY(helper.deleteByGuidFixedMany({QStringLiteral("G-8850002")}).ok());
    QCOMPARE(helper.count().value(), qint64(63));
}

// Two top-level categories and two under drinks. Roots come back by xorder (food 1, drinks 2), and
// children of DRINKS match the parent case-blind, ordered by xorder (water 3, beer 5).
void TestQueryHelpers::categoryTree()
{
    std::vector<ProductCategoryObjectBoxStruct> rows = {
        {.guid_fixed = QStringLiteral("drinks"), .xorder = 2},
        {.guid_fixed = QStringLiteral("food"), .xorder = 1},
        {.guid_fixed = QStringLiteral("beer"), .parent_guid_fixed = QStringLiteral("drinks"), .xorder = 5},
        {.guid_fixed = QStringLiteral("water"), .parent_guid_fixed = QStringLiteral("drinks"), .xorder = 3},
    };
    ProductCategoryHelper helper;
    QVERIFY(helper.insertMany(rows).ok());
    auto names = [](const std::vector<ProductCategoryObjectBoxStruct> &list) {
        QStringList out;
        for (const auto &c : list)
            out.append(c.guid_fixed);
        return out;
    };
    QCOMPARE(names(helper.selectByCategoryParentGuid().value()), (QStringList{u"food"_s, u"drinks"_s}));
    QCOMPARE(names(helper.selectByParentCategoryGuidOrderByXorder(QStringLiteral("DRINKS")).value()),
             (QStringList{u"water"_s, u"beer"_s}));
    QCOMPARE(helper.selectByCategoryGuidFindFirst(QStringLiteral("beer")).value()->xorder, qint64(5));
    QCOMPARE(helper.count().value(), qint64(4));
}

// A text of blanks only returns every employee; otherwise the trimmed word matches part of the
// code case-blind, or the name.
void TestQueryHelpers::employeeSearch_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("blanks only") << u"   "_s << QStringList{u"E001"_s, u"E002"_s, u"M100"_s};
    QTest::newRow("by code part") << u"e00"_s << QStringList{u"E001"_s, u"E002"_s};
    QTest::newRow("by name") << u" สมหญิง "_s << QStringList{u"E002"_s};
    QTest::newRow("none") << u"xyz"_s << QStringList{};
}

void TestQueryHelpers::employeeSearch()
{
    QFETCH(QString, word);
    QFETCH(QStringList, codes);
    std::vector<EmployeeObjectBoxStruct> staff = {
        {.guidfixed = QStringLiteral("g1"), .code = QStringLiteral("E001"), .name = QStringLiteral("สมชาย")},
        {.guidfixed = QStringLiteral("g2"), .code = QStringLiteral("E002"), .name = QStringLiteral("สมหญิง")},
        {.guidfixed = QStringLiteral("g3"), .code = QStringLiteral("M100"), .name = QStringLiteral("Manager")},
    };
    EmployeeHelper &helper = employeeHelper();
    QVERIFY(helper.insertMany(staff).ok());
    QStringList got;
    for (const auto &e : helper.select(word).value())
        got.append(e.code);
    got.sort();
    QCOMPARE(got, codes);
    // selectByCode ignores case: m100 finds M100.
    QCOMPARE(helper.selectByCode(QStringLiteral("m100")).value()->name, QStringLiteral("Manager"));
    // After deleteAll, even the empty search that listed everyone returns nothing.
    QVERIFY(helper.deleteAll().ok());
    QVERIFY(helper.select(QString()).value().empty());
}

// Lookup by code ignores case, an unknown code gives an empty optional, and selectAll returns
// banks in id order.
void TestQueryHelpers::bankByCode()
{
    std::vector<BankObjectBoxStruct> banks = {
        {.guidfixed = QStringLiteral("b1"), .code = QStringLiteral("KBANK"), .names = {QStringLiteral("กสิกรไทย")}},
        {.guidfixed = QStringLiteral("b2"), .code = QStringLiteral("SCB"), .names = {QStringLiteral("ไทยพาณิชย์")}},
    };
    BankHelper helper;
    QVERIFY(helper.insertMany(banks).ok());
    // value(0) yields an empty text instead of failing if the names list has no first entry.
    QCOMPARE(helper.selectByCode(QStringLiteral("scb")).value()->names.value(0), QStringLiteral("ไทยพาณิชย์"));
    QVERIFY(!helper.selectByCode(QStringLiteral("BBL")).value().has_value());
    const auto all = helper.selectAll().value();
    QCOMPARE(all.size(), std::size_t(2));
    QVERIFY(all[0].id < all[1].id);
}

// Opens a second store in another temporary directory. The kitchen inserted through it counts 1
// there and 0 in the shared store.
void TestQueryHelpers::closedStoreIsAnError()
{
    QTemporaryDir other;
    auto opened = openTerminalStore(other.path());
    QVERIFY(opened.ok());
    // A helper given its own store works on that one, not on the terminal's.
    KitchenHelper own(opened->get());
    std::vector<KitchenObjectBoxStruct> kitchens = {{.guidfixed = QStringLiteral("k1"), .code = QStringLiteral("K1")}};
    QVERIFY(own.insertMany(kitchens).ok());
    QCOMPARE(own.count().value(), qint64(1));
    QCOMPARE(KitchenHelper().count().value(), qint64(0));
}

// Runs the class with a non-GUI application object.
QTEST_GUILESS_MAIN(TestQueryHelpers)
#include "tst_queryhelpers.moc"
