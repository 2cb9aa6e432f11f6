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

namespace
{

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

void putRow(const QString &holdCode, std::int64_t docMode, std::int64_t success = 0)
{
    PosLogObjectBoxStruct row(1, docMode, holdCode, Timestamp::now(), {.success = success, .barcode = "A"});
    QVERIFY(objectBoxStore()->box<PosLogObjectBoxStruct>().put(row).ok());
}

} // namespace

class TestHoldResults : public QObject
{
    Q_OBJECT

private:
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
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs->path()));
    appState().shopId = QStringLiteral("holds");
    installOrderEngine();
    QVERIFY(posHoldProcessResult().empty());
    QVERIFY(objectBoxInit(terminalModel()).ok());
}

void TestHoldResults::cleanupTestCase()
{
    objectBoxCloseForTests();
    afterStoreOpened() = nullptr;
}

void TestHoldResults::slotsExistOnceStoreOpens()
{
    const auto &list = posHoldProcessResult();
    QCOMPARE(list.size(), std::size_t(50));
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(list[std::size_t(i)].code, QString::number(i));
        QCOMPARE(list[std::size_t(i)].holdType, std::int64_t(1));
        QCOMPARE(list[std::size_t(i)].logCount, std::int64_t(0));
    }
}

void TestHoldResults::loadCountsRowsAndAddsTables()
{
    putRow("3", 1);
    putRow("3", 2);
    putRow("3", 1, 1); // billed rows count too
    putRow("12", 1);
    auto tables = objectBoxStore()->box<TableProcessObjectBoxStruct>();
    TableProcessObjectBoxStruct first = table("5", "0811111111", false);
    TableProcessObjectBoxStruct second = table("5", "0822222222", true);
    TableProcessObjectBoxStruct other = table("A1", "", false);
    QVERIFY(tables.put(first).ok());
    QVERIFY(tables.put(other).ok());
    QVERIFY(tables.put(second).ok());

    posHoldProcessResult()[3].saleCode = "E01"; // kept by a reload
    loadPosHoldProcess();

    const auto &list = posHoldProcessResult();
    QCOMPARE(list.size(), std::size_t(52)); // no second set of slots
    QCOMPARE(list[3].logCount, std::int64_t(3));
    QCOMPARE(list[3].saleCode, QStringLiteral("E01"));
    QCOMPARE(list[12].logCount, std::int64_t(1));
    QCOMPARE(list[0].logCount, std::int64_t(0));

    const int five = findPosHoldProcessResultIndex("T-5");
    QCOMPARE(five, 50);
    const PosHoldProcessModel &hold = list[std::size_t(five)];
    QCOMPARE(hold.holdType, std::int64_t(2));
    QCOMPARE(hold.tableNumber, QStringLiteral("5"));
    QCOMPARE(hold.customerCode, QStringLiteral("0822222222")); // from the later row
    QCOMPARE(hold.customerPhone, QStringLiteral("0822222222"));
    QCOMPARE(hold.customerName, QStringLiteral("คุณ 0822222222"));
    QCOMPARE(hold.isDelivery, true);
    QCOMPARE(hold.logCount, std::int64_t(0));
    QCOMPARE(findPosHoldProcessResultIndex("T-A1"), 51);

    // A table entry refreshed from its row keeps what the row does not carry.
    posHoldProcessResult()[std::size_t(five)].activeLineGuid = "L9";
    loadPosHoldProcess();
    QCOMPARE(posHoldProcessResult().size(), std::size_t(52));
    QCOMPARE(posHoldProcessResult()[std::size_t(five)].activeLineGuid, QStringLiteral("L9"));
}

void TestHoldResults::findByCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("index");

    QTest::newRow("plain sale") << "0" << 0;
    QTest::newRow("last slot") << "49" << 49;
    QTest::newRow("leading zero") << "05" << -1;
    QTest::newRow("table") << "T-5" << 50;
    QTest::newRow("table, other case") << "t-5" << -1;
    QTest::newRow("trailing blank") << "T-5 " << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestHoldResults::findByCode()
{
    QFETCH(QString, code);
    QTEST(findPosHoldProcessResultIndex(code), "index");
}

void TestHoldResults::activeLine()
{
    PosHoldProcessModel &hold = posHoldProcessResult()[7];
    PosProcessDetailModel a;
    a.guid = "L1";
    PosProcessDetailModel b;
    b.guid = "L2";
    hold.posProcess.details = {a, b};
    QCOMPARE(findActiveLineIndex("7"), -1); // no active line
    hold.activeLineGuid = "L2";
    QCOMPARE(findActiveLineIndex("7"), 1);
    hold.activeLineGuid = "L3";
    QCOMPARE(findActiveLineIndex("7"), -1);
    QCOMPARE(findActiveLineIndex("no such hold"), -1);
    hold.activeLineGuid.clear();
    hold.posProcess.details[0].guid.clear();
    QCOMPARE(findActiveLineIndex("7"), 0); // a line with an empty guid matches an empty one
}

void TestHoldResults::jsonRoundTrip()
{
    PosHoldProcessModel hold("T-9", {.holdType = 2,
                                     .payScreenActive = 1,
                                     .tableNumber = "9",
                                     .isDelivery = true,
                                     .deliveryNumber = "240101-0001",
                                     .customerCode = "C1",
                                     .customerName = "ก",
                                     .customerPhone = "081",
                                     .detailDiscountFormula = "10%",
                                     .activeLineGuid = "L1"});
    hold.logCount = 4;
    hold.saleCode = "S1";
    hold.saleName = "สมชาย";
    hold.payScreenData.cash_amount = 20;
    hold.payScreenData.qr.push_back(PayQrModel(20, "PP", "PromptPay"));
    PosProcessDetailModel line;
    line.guid = "L1";
    line.qty = 2;
    hold.posProcess.details = {line};
    hold.posProcess.total_amount = 12.5;

    const Json written = hold.toJson();
    QStringList keys;
    for (auto &item : written.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys, (QStringList{"code", "holdType", "payScreenActive", "logCount", "saleCode", "saleName",
                                "customerCode", "customerName", "customerPhone", "payScreenData",
                                "posProcess", "tableNumber", "isDelivery", "deliveryNumber",
                                "detailDiscountFormula", "activeLineGuid"}));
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

    QTest::newRow("without holdType") << "holdType" << QByteArray() << true;
    QTest::newRow("holdType null") << "holdType" << QByteArray("null") << true;
    QTest::newRow("without payScreenActive") << "payScreenActive" << QByteArray() << true;
    QTest::newRow("without tableNumber") << "tableNumber" << QByteArray() << true;
    QTest::newRow("without isDelivery") << "isDelivery" << QByteArray() << true;
    QTest::newRow("without activeLineGuid") << "activeLineGuid" << QByteArray() << true;
    QTest::newRow("without code") << "code" << QByteArray() << false;
    QTest::newRow("code as number") << "code" << QByteArray("5") << false;
    QTest::newRow("holdType as text") << "holdType" << QByteArray(R"("2")") << false;
    QTest::newRow("without logCount") << "logCount" << QByteArray() << false;
    QTest::newRow("without saleName") << "saleName" << QByteArray() << false;
    QTest::newRow("without payScreenData") << "payScreenData" << QByteArray() << false;
    QTest::newRow("payScreenData as list") << "payScreenData" << QByteArray("[]") << false;
    QTest::newRow("payScreenData unreadable")
        << "payScreenData" << QByteArray(R"({"cash_amount":"x"})") << false;
    QTest::newRow("without posProcess") << "posProcess" << QByteArray() << false;
    QTest::newRow("posProcess with a broken line")
        << "posProcess" << QByteArray(R"({"details":[{}]})") << false;
}

void TestHoldResults::jsonReader()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);

    PosHoldProcessModel full(
        "3",
        {.holdType = 2, .payScreenActive = 1, .tableNumber = "3", .isDelivery = true, .activeLineGuid = "L"});
    Json object = full.toJson();
    if (value.isEmpty())
        object.erase(key.toStdString());
    else
        object[key.toStdString()] = json::parse(value).value();
    const Result<PosHoldProcessModel> read = PosHoldProcessModel::fromJson(object);
    QCOMPARE(read.ok(), ok);
    if (!ok)
        return;
    const PosHoldProcessModel fresh("3");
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
    a.code = "B1";
    BuffetModeObjectBoxStruct b;
    b.code = "B2";
    buffetModeLists() = {a, b, a};
    QCOMPARE(findBuffetModeIndex("B2"), 1);
    QCOMPARE(findBuffetModeIndex("B1"), 0);
    QCOMPARE(findBuffetModeIndex("b1"), -1);
    buffetModeLists().clear();
    QCOMPARE(findBuffetModeIndex("B1"), -1);
}

QTEST_GUILESS_MAIN(TestHoldResults)
#include "tst_holdresults.moc"
