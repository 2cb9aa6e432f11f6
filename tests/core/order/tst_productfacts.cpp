// The replay's product facts kept in memory: a replay never sees a product as it was before the
// master-data apply changed it, and one that is left alone is not read again.
#include "order/holdresults.h"
#include "order/posprocess.h"
#include "order/productfacts.h"
#include "store/entities/terminalmodel.h"

#include "cloud/masterdataapply.h"
#include "common/appstate.h"
#include "model/languagedatamodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/storeopen.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets Json be used as a QTest data column.
Q_DECLARE_METATYPE(zelu::Json)

using namespace zelu;
using cloud::MasterModule;
using namespace Qt::StringLiterals;

namespace
{

// The hold code shared by every log row and every replay in these tests.
const QString kHold = QStringLiteral("0");

// A product row of a master-data page as the back office sends it.
Json productRow(const QString &key, const QString &barcode, qint64 foodType, const QString &image,
                bool withOptions = false)
{
    // Builds the row through the sync model's toJson, so the keys match what applyMasterPage
    // reads. The options list is added afterwards.
    cloud::SyncProductBarcodeModel r;
    r.guidfixed = key;
    r.itemcode = key;
    r.barcode = barcode;
    r.names = {LanguageDataModel{QStringLiteral("th"), QStringLiteral("ข้าวผัด")}};
    r.itemunitcode = QStringLiteral("PLATE");
    r.imageuri = image;
    r.isalacarte = true;
    r.foodtype = foodType;
    Json row = r.toJson();
    // One option group. Per logTwoOf, this keeps two add rows of the product as separate lines.
    row["options"] = withOptions ? Json::parse(R"([{"guid":"o1","choicetype":1,"minselect":0,"maxselect":1,)"
                                               R"("names":[],"choices":[]}])")
                                 : Json::array();
    return row;
}

// A master-data page: a remove list of guidfixed keys, followed by new or changed rows.
Json page(const QStringList &removed, const std::vector<Json> &rows)
{
    Json remove = Json::array();
    for (const QString &key : removed)
        remove.push_back(Json{{"guidfixed", key.toStdString()}});
    Json fresh = Json::array();
    for (const Json &row : rows)
        fresh.push_back(row);
    return Json{{"remove", remove}, {"new", fresh}};
}

// Two add-item rows of the barcode at the same price: one line when the product may merge, two
// when it has option groups.
void logTwoOf(const QString &barcode)
{
    // Two rows 1 ms apart, with command code 1 and doc mode 1.
    for (int i = 0; i < 2; ++i) {
        PosLogObjectBoxStruct row(1, 1, kHold, Timestamp::fromMillis(1'700'000'000'000 + i),
                                  {.price = 50, .qty = 1, .barcode = barcode});
        // QVERIFY inside a helper returns only from the helper, but it still marks the test
        // failed.
        QVERIFY(objectBoxStore()->box<PosLogObjectBoxStruct>().put(row).ok());
    }
}

// A new PosProcess for each replay. Any memory it shares with other replays goes through
// productFactsCache. A failed replay gives an empty order, so the checks that follow fail instead
// of crashing.
PosProcessModel replayHold()
{
    PosProcess process;
    Result<PosProcessModel> order = process.process(ProcessArgs{.holdCode = kHold});
    return order ? std::move(order).value() : PosProcessModel();
}

} // namespace

class TestProductFacts : public QObject
{
    Q_OBJECT

private:
    // Must outlive the store, because ZELUPOS_DATA_DIR points into it for the whole run.
    std::unique_ptr<QTemporaryDir> m_docs;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void masterDataChangeIsSeenByTheNextReplay_data();
    void masterDataChangeIsSeenByTheNextReplay();
    void emptiedStoreIsReadAgain();
    void storeReplayMatchesWholeRows();
};

void TestProductFacts::initTestCase()
{
    m_docs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_docs->isValid());
    // Set before objectBoxInit, so the store opens inside the temporary directory.
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs->path()));
    appState().shopId = QStringLiteral("facts");
    installOrderEngine();
    QVERIFY(objectBoxInit(terminalModel()).ok());
}

void TestProductFacts::init()
{
    // Before each test the store is emptied and two products are applied: G1/B1 with food type 0
    // and p1.png, and G2/B2 with food type 2 and p2.png.
    QVERIFY(objectBoxStore()->removeAllObjects().ok());
    const auto applied = cloud::applyMasterPage(*objectBoxStore(), MasterModule::Product,
                                                page({}, {productRow(u"G1"_s, u"B1"_s, 0, u"p1.png"_s),
                                                          productRow(u"G2"_s, u"B2"_s, 2, u"p2.png"_s)}));
    QVERIFY(applied.ok());
    QCOMPARE(applied->stored, qint64(2));
}

void TestProductFacts::cleanupTestCase()
{
    objectBoxCloseForTests();
}

void TestProductFacts::masterDataChangeIsSeenByTheNextReplay_data()
{
    QTest::addColumn<Json>("change");
    QTest::addColumn<QString>("image");
    QTest::addColumn<qint64>("foodType");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("readAgain");

    // G1 changes type and image and gains option groups, so the two rows stay as 2 lines.
    QTest::newRow("changed in place") << page({}, {productRow(u"G1"_s, u"B1"_s, 1, u"new.png"_s, true)})
                                      << u"new.png"_s << qint64(1) << 2 << true;
    // The lower-case key still removes G1. B1 then has no product, and the blank product's food
    // type 1 and empty image appear.
    QTest::newRow("removed by key") << page({u"g1"_s}, {}) << u""_s << qint64(1) << 1 << true;
    // A new product takes barcode b1 in lower case, and the replay then finds G9's facts for B1.
    QTest::newRow("barcode taken by another product")
        << page({}, {productRow(u"G9"_s, u"b1"_s, 2, u"g9.png"_s)}) << u"g9.png"_s << qint64(2) << 1 << true;
    // G1 moves to a new barcode, so B1 finds no product, as in the removal case.
    QTest::newRow("barcode given up")
        << page({}, {productRow(u"G1"_s, u"B1-NEW"_s, 2, u"p1.png"_s)}) << u""_s << qint64(1) << 1 << true;
    // B1's product is untouched, so the next replay must not read the store again.
    QTest::newRow("another product changed")
        << page({u"G2"_s}, {productRow(u"G3"_s, u"B3"_s, 2, u"p3.png"_s)}) << u"p1.png"_s << qint64(0) << 1
        << false;
}

void TestProductFacts::masterDataChangeIsSeenByTheNextReplay()
{
    QFETCH(Json, change);
    QFETCH(QString, image);
    QFETCH(qint64, foodType);
    QFETCH(int, lines);
    QFETCH(bool, readAgain);

    logTwoOf(QStringLiteral("B1"));
    PosProcessModel order = replayHold();
    QCOMPARE(order.details.size(), std::size_t(1));
    QCOMPARE(order.details[0].image_url, QStringLiteral("p1.png"));
    QCOMPARE(order.details[0].food_type, qint64(0));
    // Snapshot of the cache's store-read count. The repeated replay must give the same order
    // without adding to it.
    const std::int64_t reads = productFactsCache().storeReads();
    QCOMPARE(replayHold(), order);
    QCOMPARE(productFactsCache().storeReads(), reads); // from memory

    QVERIFY(cloud::applyMasterPage(*objectBoxStore(), MasterModule::Product, change).ok());
    order = replayHold();
    QCOMPARE(order.details.size(), std::size_t(lines));
    QCOMPARE(order.details[0].image_url, image);
    QCOMPARE(order.details[0].food_type, foodType);
    // Whether the change made the cache read the store again.
    QCOMPARE(productFactsCache().storeReads() > reads, readAgain);
}

void TestProductFacts::emptiedStoreIsReadAgain()
{
    logTwoOf(QStringLiteral("B2"));
    QCOMPARE(replayHold().details[0].food_type, qint64(2));

    // Emptied and filled again without the master-data apply, as a re-enrolment or a test does.
    QVERIFY(objectBoxStore()->removeAllObjects().ok());
    logTwoOf(QStringLiteral("B2"));
    // After the store was emptied without a master-data apply, B2 is read again and now finds no
    // product.
    QCOMPARE(replayHold().details[0].food_type, qint64(1)); // the blank product
    // A product put straight into the box, bypassing the master-data apply.
    ProductBarcodeObjectBoxStruct other;
    other.barcode = QStringLiteral("B2");
    other.food_type = 0;
    other.images_url = QStringLiteral("other.png");
    QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().put(other).ok());
    productFactsCache().clear(); // a product written by hand: its writer says so
    const PosProcessModel order = replayHold();
    QCOMPARE(order.details[0].food_type, qint64(0));
    QCOMPARE(order.details[0].image_url, QStringLiteral("other.png"));
}

// The replay from the store reads only what each command uses; it must come to the order that
// the whole rows give.
void TestProductFacts::storeReplayMatchesWholeRows()
{
    // Names are stored as JSON text.
    const QString names = QStringLiteral(R"([{"code":"th","name":"ข้าวผัด"}])");
    // Each row is 5 ms later than the one before, which gives the rows a fixed order in time.
    qint64 millis = 1'700'000'000'000;
    std::vector<PosLogObjectBoxStruct> rows;
    // Returns the new row's guid_auto_fixed, so later commands can refer to it through guid_ref.
    const auto add = [&](std::int64_t code, const PosLogOptions &options, std::int64_t docMode = 1) {
        rows.emplace_back(code, docMode, kHold, Timestamp::fromMillis(millis += 5), options);
        return rows.back().guid_auto_fixed;
    };
    const QString a = add(1, {.code = u"IC1"_s,
                              .price = 50,
                              .name = names,
                              .qty = 2,
                              .unit_code = u"PLATE"_s,
                              .unit_name = names,
                              .barcode = u"B1"_s,
                              .price_exclude_vat_type = true});
    const QString b = add(
        1,
        {.code = u"IC2"_s, .price = 30, .name = names, .qty = 2, .barcode = u"B2"_s, .is_except_vat = true});
    // A barcode the catalogue does not have, so this line uses the blank product.
    const QString c = add(1, {.price = 12.5, .qty = 1, .barcode = u"NOT-IN-CATALOGUE"_s});
    // Code 101 carries an option of line a, with guid_ref pointing to it.
    add(101, {.guid_ref = a,
              .guid_code_ref = u"c1"_s,
              .code = u"c1"_s,
              .price = 10,
              .name = names,
              .qty = 1,
              .qty_fixed = 1,
              .unit_name = names,
              .barcode = u"OPT"_s});
    add(2, {.guid_ref = a});
    add(3, {.guid_ref = b});
    add(4, {.guid_ref = c, .qty = 3});
    add(5, {.guid_ref = b, .price = 28.75});
    add(6, {.guid_ref = a, .discount_text = u"10%"_s});
    add(8, {.guid_ref = a, .remark = u"ไม่ใส่ผัก"_s});
    add(9, {.guid_ref = c});
    add(77, {.guid_ref = a, .qty = 9}); // a code the replay does not know
    add(2, {.guid_ref = b, .is_void = 1});
    add(2, {.guid_ref = b, .success = 1});
    add(2, {.guid_ref = b}, 2);
    QVERIFY(objectBoxStore()->box<PosLogObjectBoxStruct>().putMany(rows).ok());

    // A 5% bill discount on food only is applied in both replays.
    const ProcessArgs args{.detailDiscountFormula = u"5%"_s, .discountFoodOnly = true, .holdCode = kHold};
    PosProcess fromStore;
    const Result<PosProcessModel> lean = fromStore.process(args);
    QVERIFY(lean.ok());

    const Result<std::vector<PosLogObjectBoxStruct>> whole = selectOpenRows(kHold, 1);
    QVERIFY(whole.ok());
    // selectOpenRows returns three fewer rows than were written.
    QCOMPARE(whole->size(), rows.size() - 3);
    PosProcess fromWholeRows;
    // The same rows given whole, with a barcode lookup and the current VAT setting, must produce
    // the same order JSON and the same result.
    const Result<PosProcessModel> expected = fromWholeRows.replay(
        *whole, args, [](const QString &barcode) { return productBarcodeHelper().selectByBarcodeFirst(barcode); },
        currentVatSetting());
    QVERIFY(expected.ok());
    QCOMPARE(lean->toJson().dump(), expected->toJson().dump());
    QCOMPARE(fromStore.result(), fromWholeRows.result());
    // Three lines, one for each of a, b and c. Line a carries the single option.
    QCOMPARE(lean->details.size(), std::size_t(3));
    QCOMPARE(lean->details[0].extra.size(), std::size_t(1));
}

QTEST_GUILESS_MAIN(TestProductFacts)
#include "tst_productfacts.moc"
