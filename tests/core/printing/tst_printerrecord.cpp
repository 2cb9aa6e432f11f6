/*
 * Tests the printer record and the printer list built from it: writing a record to JSON and
 * reading it back, the defaults and exact refusal messages of the reader, how `buildPrinterList`
 * fills each role from a `KeyValueStore` and falls back to default records, and the pixel widths
 * chosen for each paper type. Every slot builds its own inputs; the slots share only the temporary
 * directory `m_dir`, in which `freshStore` opens one file per test name so stores do not see each
 * other's keys.
 */
#include "printing/printerlist.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::printing;

class TestPrinterRecord : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Opens a store on a file of the given name inside the temporary directory; the result of load
    // is cast away, so the tests go on with the store whatever load reports.
    KeyValueStore freshStore(const QString &name)
    {
        KeyValueStore store(m_dir.filePath(name));
        (void)store.load();
        return store;
    }

    // Builds a kitchen entry whose `names` is a JSON text of per-language code/name pairs, the
    // form `buildPrinterList` picks a kitchen's printer name from.
    static KitchenObjectBoxStruct kitchen(const QString &code, const QString &names)
    {
        KitchenObjectBoxStruct k;
        k.code = code;
        k.names = names;
        return k;
    }

private Q_SLOTS:
    // Every field is set away from its default, so a member that is lost or swapped on the way
    // through JSON makes the final comparison fail.
    void roundTripKeepsEveryField()
    {
        PrinterLocalStrongDataModel r;
        r.code = QStringLiteral("K01");
        r.name = QStringLiteral("ครัว");
        r.ipAddress = QStringLiteral("192.168.1.50");
        r.ipPort = 9100;
        r.deviceName = QStringLiteral("192.168.1.50");
        r.paperType = 1;
        r.printBillAuto = true;
        r.printerType = PrinterTypeEnum::dot;
        r.printerConnectType = PrinterConnectEnum::windows;
        r.isConfigConnectSuccess = true;
        r.formTaxCode = QStringLiteral("S-02");
        const Json j = r.toJson();
        // Enum members are written as lowercase names, not numbers.
        QCOMPARE(QString::fromStdString(j["printerConnectType"].get<std::string>()), QStringLiteral("windows"));
        QCOMPARE(QString::fromStdString(j["printerType"].get<std::string>()), QStringLiteral("dot"));
        // The serialized object must begin with the `code` key, so key order is part of what is
        // checked.
        QCOMPARE(QString::fromStdString(j.begin().key()), QStringLiteral("code"));
        auto back = PrinterLocalStrongDataModel::fromJson(j);
        QVERIFY(back);
        QCOMPARE(*back, r);
    }

    // Rows that expect a refusal carry zero placeholders for paperType and ipPort, which the test
    // never reads.
    void readerDefaultsAndRefusals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("paperType");
        QTest::addColumn<qint64>("ipPort");
        // Missing members take the defaults paperType 2, ipPort 0, connect type ip and printer
        // type thermal.
        QTest::newRow("empty object") << QByteArray("{}") << true << qint64(2) << qint64(0);
        QTest::newRow("nulls take defaults") << QByteArray(R"({"paperType":null,"ipPort":null,"printerType":null})") << true << qint64(2) << qint64(0);
        QTest::newRow("58 mm") << QByteArray(R"({"paperType":1,"ipPort":9100})") << true << qint64(1) << qint64(9100);
        QTest::newRow("unknown connect text") << QByteArray(R"({"printerConnectType":"wifi"})") << false << qint64(0) << qint64(0);
        // `Thermal` is refused although `thermal` is the default, so enum names are matched with
        // case.
        QTest::newRow("unknown printer type") << QByteArray(R"({"printerType":"Thermal"})") << false << qint64(0) << qint64(0);
        QTest::newRow("port as text") << QByteArray(R"({"ipPort":"9100"})") << false << qint64(0) << qint64(0);
        QTest::newRow("flag as number") << QByteArray(R"({"isConfigConnectSuccess":1})") << false << qint64(0) << qint64(0);
        QTest::newRow("not an object") << QByteArray(R"([1,2])") << false << qint64(0) << qint64(0);
    }
    void readerDefaultsAndRefusals()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        // Every row, `[1,2]` included, is valid JSON; any refusal comes from `fromJson`, not the
        // parser.
        auto doc = json::parse(text);
        QVERIFY(doc);
        auto r = PrinterLocalStrongDataModel::fromJson(*doc);
        QCOMPARE(r.ok(), ok);
        // No accepted row sets either enum, so both must come back as their defaults.
        if (ok) {
            QFETCH(qint64, paperType);
            QFETCH(qint64, ipPort);
            QCOMPARE(r->paperType, paperType);
            QCOMPARE(r->ipPort, ipPort);
            QCOMPARE(r->printerConnectType, PrinterConnectEnum::ip);
            QCOMPARE(r->printerType, PrinterTypeEnum::thermal);
        }
    }

    // The settings screen shows the reader's error as it is: its wording is part of the record.
    void refusalsNameTheFault_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown printer type")
            << QByteArray(R"({"printerType":"Thermal"})")
            << QStringLiteral("PrinterLocalStrongDataModel: unknown printer type \"Thermal\"");
        QTest::newRow("unknown connect type")
            << QByteArray(R"({"printerConnectType":"wifi"})")
            << QStringLiteral("PrinterLocalStrongDataModel: unknown connect type \"wifi\"");
        QTest::newRow("printer type not a text")
            << QByteArray(R"({"printerType":3})")
            << QStringLiteral("PrinterLocalStrongDataModel: key \"printerType\" is not a text");
        QTest::newRow("port as text")
            << QByteArray(R"({"ipPort":"9100"})")
            << QStringLiteral("PrinterLocalStrongDataModel: key \"ipPort\" is not an integer");
        QTest::newRow("paper as fraction")
            << QByteArray(R"({"paperType":1.5})")
            << QStringLiteral("PrinterLocalStrongDataModel: key \"paperType\" is not an integer");
        QTest::newRow("flag as number")
            << QByteArray(R"({"isReady":1})")
            << QStringLiteral("PrinterLocalStrongDataModel: key \"isReady\" is not true or false");
        QTest::newRow("name as list")
            << QByteArray(R"({"name":[]})")
            << QStringLiteral("PrinterLocalStrongDataModel: key \"name\" is not a text");
        // The top-level value here is a JSON string, so the prefix is followed by the type name
        // again in the message.
        QTest::newRow("not an object")
            << QByteArray(R"("K01")")
            << QStringLiteral(
                   "PrinterLocalStrongDataModel: PrinterLocalStrongDataModel is not a JSON object");
    }
    void refusalsNameTheFault()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        // Each row's text is valid JSON, so the parse result is dereferenced without a check.
        const auto r = PrinterLocalStrongDataModel::fromJson(*json::parse(text));
        QVERIFY(!r.ok());
        QCOMPARE(r.error().message, message);
    }

    // With no saved keys and no kitchens, the list holds exactly the cashier record and then the
    // ticket record, both defaults and marked not connected; the default paper type 2 gives 576
    // pixels.
    void listFromEmptySettingsHoldsTwoDefaultRoles()
    {
        KeyValueStore store = freshStore(QStringLiteral("empty.json"));
        const PrinterList list = buildPrinterList(&store, {}, QStringLiteral("th"));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0), defaultPrinterRecord(cashierPrinterKey, QStringLiteral("Cashier")));
        QCOMPARE(list.at(1), defaultPrinterRecord(ticketPrinterKey, QStringLiteral("Ticket")));
        QVERIFY(!list.at(0).isConfigConnectSuccess);
        QCOMPARE(printerWidthByPixel(list.at(0)), 576);
    }

    // The ticket record is saved whole and must come back equal; the cashier record holds the
    // unknown connect type `lan`, so its saved address and success flag are dropped with it; K01
    // holds a non-text value and K02 a text that is not JSON, so both kitchens become default
    // records.
    void damagedRecordFallsBackWholeAndKitchensFollow()
    {
        KeyValueStore store = freshStore(QStringLiteral("mixed.json"));
        PrinterLocalStrongDataModel ticket = defaultPrinterRecord(ticketPrinterKey, QStringLiteral("Ticket"));
        ticket.isConfigConnectSuccess = true;
        ticket.ipAddress = QStringLiteral("10.0.0.9");
        QVERIFY(store.setText(ticketPrinterKey, json::dumpText(ticket.toJson())));
        // A connect type of another program version spoils the whole record, not one member.
        QVERIFY(store.setText(cashierPrinterKey, QStringLiteral(R"({"ipAddress":"10.0.0.1","isConfigConnectSuccess":true,"printerConnectType":"lan"})")));
        // A value that is not text, and text that is not an object.
        QVERIFY(store.setValue(QStringLiteral("K01"), Json::object()));
        QVERIFY(store.setText(QStringLiteral("K02"), QStringLiteral("not json")));

        // Kitchens follow the two fixed roles in the order given, and their names are looked up
        // for the language code `th`.
        const PrinterList list = buildPrinterList(
            &store,
            {kitchen(QStringLiteral("K01"), QStringLiteral(R"([{"code":"th","name":"ครัวร้อน"}])")),
             kitchen(QStringLiteral("K02"), QStringLiteral(R"([{"code":"en","name":"Bar"}])"))},
            QStringLiteral("th"));
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(0), defaultPrinterRecord(cashierPrinterKey, QStringLiteral("Cashier")));
        QCOMPARE(list.at(1), ticket);
        QCOMPARE(list.at(2), defaultPrinterRecord(QStringLiteral("K01"), QStringLiteral("ครัวร้อน")));
        // K02 names only `en`, so with `th` asked for its record gets an empty name rather than
        // `Bar`.
        QCOMPARE(list.at(3), defaultPrinterRecord(QStringLiteral("K02"), QString()));
    }

    // Paper type 1 maps to 384 and 378 pixels; any other value, 7 included, gets the 576 and 575
    // of type 2.
    void widthsByPaper_data()
    {
        QTest::addColumn<qint64>("paper");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxWidth");
        QTest::newRow("58 mm") << qint64(1) << 384 << 378;
        QTest::newRow("80 mm") << qint64(2) << 576 << 575;
        QTest::newRow("anything else") << qint64(7) << 576 << 575;
    }
    void widthsByPaper()
    {
        QFETCH(qint64, paper);
        PrinterLocalStrongDataModel p;
        p.paperType = paper;
        QTEST(printerWidthByPixel(p), "width");
        QTEST(ticketPaperMaxWidth(p), "maxWidth");
    }
};

QTEST_GUILESS_MAIN(TestPrinterRecord)
#include "tst_printerrecord.moc"
