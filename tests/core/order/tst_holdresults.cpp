/*
 * Checks the list of hold slots and its lookups against a store opened in a temporary data
 * directory. The slot list is empty before the store opens and holds 50 sale slots after it.
 * Loading log rows and table rows fills in counts and adds one entry per table. The test slots
 * share one process-wide list and store and run in declaration order, so later slots rely on
 * entries added earlier; findByCode, for example, expects "T-5" at index 50. The JSON slots check
 * the key order toJson writes and which keys fromJson can do without.
 */
#include "order/holdresults.h"
#include "store/entities/terminalmodel.h"

#include "common/appstate.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/storeopen.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// Builds a table row whose guidfixed joins number and customer, so two rows for the same table
// number stay separate in the store. The prefixed name lets a test tell which row's customer ended
// up in the merged entry.
TableProcessObjectBoxStruct table(const QString &number, const QString &customer, bool delivery)
{
    TableProcessObjectBoxStruct t;
    t.guidfixed = number + customer; // unique in the store
    t.number = number;
    t.customer_code_or_telephone = customer;
    t.customer_name = QStringLiteral("คุณ ") + customer;
    t.is_delivery = delivery;
    return t;
}

// Stores one log row for a hold code. On failure, QVERIFY returns only from this helper, but the
// failure is still recorded against the calling test.
void putRow(const QString &holdCode, std::int64_t docMode, std::int64_t success = 0)
{
    PosLogObjectBoxStruct row(1, docMode, holdCode, Timestamp::now(),
                              {.success = success, .barcode = u"A"_s});
    QVERIFY(objectBoxStore()->box<PosLogObjectBoxStruct>().put(row).ok());
}

} // namespace

class TestHoldResults : public QObject
{
    Q_OBJECT

private:
    // Held for the whole run, because QTemporaryDir removes its directory when destroyed, and the
    // store lives inside it.
    std::unique_ptr<QTemporaryDir> m_docs;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void slotsExistOnceStoreOpens();
    void loadCountsRowsAndAddsTables();
    void findByCode_data();
    void findByCode();
    void activeLine();
    void jsonRoundTrip();
    void jsonReader_data();
    void jsonReader();
    void buffetModes();
};

void TestHoldResults::initTestCase()
{
    m_docs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_docs->isValid());
    // Set before objectBoxInit so that the store is created in the temporary directory rather than
    // a real data directory.
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs->path()));
    appState().shopId = QStringLiteral("holds");
    installOrderEngine();
    // The slot list must still be empty here; slotsExistOnceStoreOpens then finds it filled, so
    // the slots appear only once the store has opened.
    QVERIFY(posHoldProcessResult().empty());
    QVERIFY(objectBoxInit(terminalModel()).ok());
}

void TestHoldResults::cleanupTestCase()
{
    // Closes the store, then clears the hook reached through afterStoreOpened so that nothing
    // refers to the closed store.
    objectBoxCloseForTests();
    afterStoreOpened() = nullptr;
}

void TestHoldResults::slotsExistOnceStoreOpens()
{
    const auto &list = posHoldProcessResult();
    // Expects fifty sale slots with codes "0" to "49", hold type 1 and no log rows.
    QCOMPARE(list.size(), std::size_t(50));
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(list[std::size_t(i)].code, QString::number(i));
        QCOMPARE(list[std::size_t(i)].holdType, std::int64_t(1));
        QCOMPARE(list[std::size_t(i)].logCount, std::int64_t(0));
    }
}

void TestHoldResults::loadCountsRowsAndAddsTables()
{
    // Rows for code 3 with doc modes 1 and 2, and one with success 1, all count, so logCount ends
    // at 3; code 12 gets 1 and every other slot stays 0.
    putRow(u"3"_s, 1);
    putRow(u"3"_s, 2);
    putRow(u"3"_s, 1, 1); // billed rows count too
    putRow(u"12"_s, 1);
    auto tables = objectBoxStore()->box<TableProcessObjectBoxStruct>();
    TableProcessObjectBoxStruct first = table(u"5"_s, u"0811111111"_s, false);
    TableProcessObjectBoxStruct second = table(u"5"_s, u"0822222222"_s, true);
    TableProcessObjectBoxStruct other = table(u"A1"_s, u""_s, false);
    // The A1 row sits between the two table-5 rows. The result is one merged entry at 50 for table
    // 5 and A1 at 51, with the later table-5 row's customer winning.
    QVERIFY(tables.put(first).ok());
    QVERIFY(tables.put(other).ok());
    QVERIFY(tables.put(second).ok());

    // Set before the reload to prove that loadPosHoldProcess updates existing slots in place
    // instead of rebuilding them.
    posHoldProcessResult()[3].saleCode = u"E01"_s; // kept by a reload
    loadPosHoldProcess();

    const auto &list = posHoldProcessResult();
    // 50 sale slots plus 2 table entries gives 52.
    QCOMPARE(list.size(), std::size_t(52)); // no second set of slots
    QCOMPARE(list[3].logCount, std::int64_t(3));
    QCOMPARE(list[3].saleCode, QStringLiteral("E01"));
    QCOMPARE(list[12].logCount, std::int64_t(1));
    QCOMPARE(list[0].logCount, std::int64_t(0));

    // Table entries are found by "T-" followed by the table number.
    const int five = findPosHoldProcessResultIndex(u"T-5"_s);
    QCOMPARE(five, 50);
    const PosHoldProcessModel &hold = list[std::size_t(five)];
    // Hold type 2 marks a table entry. Its logCount is 0 because no log row carries the code
    // "T-5".
    QCOMPARE(hold.holdType, std::int64_t(2));
    QCOMPARE(hold.tableNumber, QStringLiteral("5"));
    QCOMPARE(hold.customerCode, QStringLiteral("0822222222")); // from the later row
    QCOMPARE(hold.customerPhone, QStringLiteral("0822222222"));
    QCOMPARE(hold.customerName, QStringLiteral("คุณ 0822222222"));
    QCOMPARE(hold.isDelivery, true);
    QCOMPARE(hold.logCount, std::int64_t(0));
    QCOMPARE(findPosHoldProcessResultIndex(u"T-A1"_s), 51);

    // A table entry refreshed from its row keeps what the row does not carry.
    posHoldProcessResult()[std::size_t(five)].activeLineGuid = u"L9"_s;
    // A second reload must neither append the tables again nor reset the in-memory activeLineGuid.
    loadPosHoldProcess();
    QCOMPARE(posHoldProcessResult().size(), std::size_t(52));
    QCOMPARE(posHoldProcessResult()[std::size_t(five)].activeLineGuid, QStringLiteral("L9"));
}

void TestHoldResults::findByCode_data()
{
    // Matching is exact: "05" does not parse to slot 5, "t-5" misses because case matters, and a
    // trailing blank is not trimmed. The "table" row depends on the entry added by
    // loadCountsRowsAndAddsTables.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("index");

    QTest::newRow("plain sale") << u"0"_s << 0;
    QTest::newRow("last slot") << u"49"_s << 49;
    QTest::newRow("leading zero") << u"05"_s << -1;
    QTest::newRow("table") << u"T-5"_s << 50;
    QTest::newRow("table, other case") << u"t-5"_s << -1;
    QTest::newRow("trailing blank") << u"T-5 "_s << -1;
    QTest::newRow("empty") << u""_s << -1;
}

void TestHoldResults::findByCode()
{
    QFETCH(QString, code);
    QTEST(findPosHoldProcessResultIndex(code), "index");
}

void TestHoldResults::activeLine()
{
    // Slot 7 comes from the list the store filled; its lines are set only in memory.
    PosHoldProcessModel &hold = posHoldProcessResult()[7];
    PosProcessDetailModel a;
    a.guid = u"L1"_s;
    PosProcessDetailModel b;
    b.guid = u"L2"_s;
    hold.posProcess.details = {a, b};
    // A fresh slot's activeLineGuid is empty and both lines have guids, so nothing matches yet.
    QCOMPARE(findActiveLineIndex(u"7"_s), -1); // no active line
    hold.activeLineGuid = u"L2"_s;
    QCOMPARE(findActiveLineIndex(u"7"_s), 1);
    hold.activeLineGuid = u"L3"_s;
    QCOMPARE(findActiveLineIndex(u"7"_s), -1);
    QCOMPARE(findActiveLineIndex(u"no such hold"_s), -1);
    hold.activeLineGuid.clear();
    hold.posProcess.details[0].guid.clear();
    QCOMPARE(findActiveLineIndex(u"7"_s), 0); // a line with an empty guid matches an empty one
}

void TestHoldResults::jsonRoundTrip()
{
    PosHoldProcessModel hold(u"T-9"_s, {.holdType = 2,
                                        .payScreenActive = 1,
                                        .tableNumber = u"9"_s,
                                        .isDelivery = true,
                                        .deliveryNumber = u"240101-0001"_s,
                                        .customerCode = u"C1"_s,
                                        .customerName = u"ก"_s,
                                        .customerPhone = u"081"_s,
                                        .detailDiscountFormula = u"10%"_s,
                                        .activeLineGuid = u"L1"_s});
    hold.logCount = 4;
    hold.saleCode = u"S1"_s;
    hold.saleName = u"สมชาย"_s;
    hold.payScreenData.cash_amount = 20;
    hold.payScreenData.qr.push_back(PayQrModel(20, u"PP"_s, u"PromptPay"_s));
    PosProcessDetailModel line;
    line.guid = u"L1"_s;
    line.qty = 2;
    hold.posProcess.details = {line};
    hold.posProcess.total_amount = 12.5;

    // The test expects items() to return keys in exactly this order, with the table fields after
    // posProcess.
    const Json written = hold.toJson();
    QStringList keys;
    for (auto &item : written.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys, (QStringList{u"code"_s, u"holdType"_s, u"payScreenActive"_s, u"logCount"_s, u"saleCode"_s,
                                u"saleName"_s, u"customerCode"_s, u"customerName"_s, u"customerPhone"_s,
                                u"payScreenData"_s, u"posProcess"_s, u"tableNumber"_s, u"isDelivery"_s,
                                u"deliveryNumber"_s, u"detailDiscountFormula"_s, u"activeLineGuid"_s}));
    const Result<PosHoldProcessModel> back =
        PosHoldProcessModel::fromJson(json::parse(json::dump(written)).value());
    QVERIFY(back.ok());
    QVERIFY(back.value() == hold);
}

void TestHoldResults::jsonReader_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value"); // JSON text; empty removes the key
    QTest::addColumn<bool>("ok");

    // holdType, payScreenActive, tableNumber, isDelivery and activeLineGuid may be missing, and
    // holdType may also be null. Missing required keys, or keys of the wrong JSON type (including
    // a payScreenData or posProcess whose contents will not read), must fail.
    QTest::newRow("without holdType") << u"holdType"_s << QByteArray() << true;
    QTest::newRow("holdType null") << u"holdType"_s << QByteArray("null") << true;
    QTest::newRow("without payScreenActive") << u"payScreenActive"_s << QByteArray() << true;
    QTest::newRow("without tableNumber") << u"tableNumber"_s << QByteArray() << true;
    QTest::newRow("without isDelivery") << u"isDelivery"_s << QByteArray() << true;
    QTest::newRow("without activeLineGuid") << u"activeLineGuid"_s << QByteArray() << true;
    QTest::newRow("without code") << u"code"_s << QByteArray() << false;
    QTest::newRow("code as number") << u"code"_s << QByteArray("5") << false;
    QTest::newRow("holdType as text") << u"holdType"_s << QByteArray(R"("2")") << false;
    QTest::newRow("without logCount") << u"logCount"_s << QByteArray() << false;
    QTest::newRow("without saleName") << u"saleName"_s << QByteArray() << false;
    QTest::newRow("without payScreenData") << u"payScreenData"_s << QByteArray() << false;
    QTest::newRow("payScreenData as list") << u"payScreenData"_s << QByteArray("[]") << false;
    QTest::newRow("payScreenData unreadable")
        << u"payScreenData"_s << QByteArray(R"({"cash_amount":"x"})") << false;
    QTest::newRow("without posProcess") << u"posProcess"_s << QByteArray() << false;
    QTest::newRow("posProcess with a broken line")
        << u"posProcess"_s << QByteArray(R"({"details":[{}]})") << false;
}

void TestHoldResults::jsonReader()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);

    PosHoldProcessModel full(u"3"_s, {.holdType = 2,
                                      .payScreenActive = 1,
                                      .tableNumber = u"3"_s,
                                      .isDelivery = true,
                                      .activeLineGuid = u"L"_s});
    // Starts from a complete valid object, then removes or replaces just the one key under test.
    Json object = full.toJson();
    if (value.isEmpty())
        object.erase(key.toStdString());
    else
        object[key.toStdString()] = json::parse(value).value();
    const Result<PosHoldProcessModel> read = PosHoldProcessModel::fromJson(object);
    QCOMPARE(read.ok(), ok);
    if (!ok)
        return;
    // A model built from a code alone supplies the defaults that a missing holdType or
    // payScreenActive must take. The other optional fields fall back to empty or false.
    const PosHoldProcessModel fresh(u"3"_s);
    if (key == QLatin1String("holdType"))
        QCOMPARE(read->holdType, fresh.holdType);
    else if (key == QLatin1String("payScreenActive"))
        QCOMPARE(read->payScreenActive, fresh.payScreenActive);
    else if (key == QLatin1String("tableNumber"))
        QCOMPARE(read->tableNumber, QString());
    else if (key == QLatin1String("isDelivery"))
        QCOMPARE(read->isDelivery, false);
    else if (key == QLatin1String("activeLineGuid"))
        QCOMPARE(read->activeLineGuid, QString());
}

void TestHoldResults::buffetModes()
{
    BuffetModeObjectBoxStruct a;
    a.code = u"B1"_s;
    BuffetModeObjectBoxStruct b;
    b.code = u"B2"_s;
    // The duplicate B1 at index 2 shows that the first match wins: B1 gives 0, not 2. Matching is
    // case-sensitive, and an empty list gives -1.
    buffetModeLists() = {a, b, a};
    QCOMPARE(findBuffetModeIndex(u"B2"_s), 1);
    QCOMPARE(findBuffetModeIndex(u"B1"_s), 0);
    QCOMPARE(findBuffetModeIndex(u"b1"_s), -1);
    buffetModeLists().clear();
    QCOMPARE(findBuffetModeIndex(u"B1"_s), -1);
}

QTEST_GUILESS_MAIN(TestHoldResults)
#include "tst_holdresults.moc"
