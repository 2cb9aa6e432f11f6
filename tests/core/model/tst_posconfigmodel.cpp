// The samples hold raw string literals that moc need not read.
#ifndef Q_MOC_RUN
#include "recordsamples.h"
#endif

#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

// Registering the Json type lets it serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(zelu::Json)

class TestPosConfigModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyObjectIsTheDefaultRecord();
    void defaultRecordWritesNestedRecordsAsObjects();
    void absentNestedRecordsAndListsTakeTheirDefaults_data();
    void absentNestedRecordsAndListsTakeTheirDefaults();
    void incompleteNestedDataFailsTheWholeRead_data();
    void incompleteNestedDataFailsTheWholeRead();
    void roundTripKeepsListOrder();
    void applicationWideInstance();
};

// An empty object has every key absent, so each field takes its default and the read record equals
// a default-made one.
void TestPosConfigModel::emptyObjectIsTheDefaultRecord()
{
    const auto read = PosConfigModel::fromJson(Json::object());
    QVERIFY(read.ok());
    QVERIFY(*read == PosConfigModel{});
    // Spot checks on a nested text, a real and a list, so a wrong default shows which field went
    // astray.
    QCOMPARE(read->branch.code, QString());
    QCOMPARE(read->vatrate, 0.0);
    QVERIFY(read->qrcodes.isEmpty());
}

void TestPosConfigModel::defaultRecordWritesNestedRecordsAsObjects()
{
    // A default record still writes all 19 keys, and its nested records come out as full objects
    // with their own keys, never as null.
    const Json j = PosConfigModel{}.toJson();
    QCOMPARE(j.size(), std::size_t(19));
    QCOMPARE(QString::fromStdString(j.at("location").dump()), QStringLiteral(R"({"code":"","names":[]})"));
    QCOMPARE(QString::fromStdString(j.at("warehouse").dump()),
             QStringLiteral(R"({"code":"","guidfixed":"","names":[]})"));
    QCOMPARE(QString::fromStdString(j.at("branch").dump()), QStringLiteral(R"({"code":"","names":[]})"));
    // The writer keeps the number kinds apart: the real vatrate is written with a fraction
    // ("0.0"), the integer vattype without one ("0").
    QCOMPARE(QString::fromStdString(j.at("vatrate").dump()), QStringLiteral("0.0"));
    QCOMPARE(QString::fromStdString(j.at("vattype").dump()), QStringLiteral("0"));
}

void TestPosConfigModel::absentNestedRecordsAndListsTakeTheirDefaults_data()
{
    // Each row names one key of the sample and how it is altered.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("change"); // "missing", "null" or "empty list"

    // Five keys, each removed and each set to null, plus slips as an empty list: eleven rows in
    // all.
    for (const char *key : {"branch", "location", "warehouse", "slips", "qrcodes"}) {
        QTest::addRow("%s missing", key) << key << u"missing"_s;
        QTest::addRow("%s null", key) << key << u"null"_s;
    }
    QTest::newRow("slips empty") << u"slips"_s << u"empty list"_s;
}

void TestPosConfigModel::absentNestedRecordsAndListsTakeTheirDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, change);

    // Every row starts from the complete sample and changes only the one key, so a failure points
    // at that key.
    Json doc = samples::posConfig();
    const std::string k = key.toStdString();
    if (change == QLatin1String("missing"))
        doc.erase(k);
    else if (change == QLatin1String("null"))
        doc[k] = nullptr;
    else
        doc[k] = Json::array();

    const auto read = PosConfigModel::fromJson(doc);
    // The ternary calls error() only when the read failed; the message is then shown in the test
    // output.
    QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().message));
    const PosConfigModel empty;
    // Each key is checked against the matching part of a default-made record: nested records by
    // equality, lists by being empty.
    if (key == QLatin1String("branch"))
        QVERIFY(read->branch == empty.branch);
    else if (key == QLatin1String("location"))
        QVERIFY(read->location == empty.location);
    else if (key == QLatin1String("warehouse"))
        QVERIFY(read->warehouse == empty.warehouse);
    else if (key == QLatin1String("slips"))
        QVERIFY(read->slips.isEmpty());
    else
        QVERIFY(read->qrcodes.isEmpty());
    QCOMPARE(read->code, QStringLiteral("POS01")); // the rest is read as it stands
}

void TestPosConfigModel::incompleteNestedDataFailsTheWholeRead_data()
{
    // Each row holds a whole document that must fail to read, together with the text its error
    // message must contain.
    QTest::addColumn<Json>("document");
    QTest::addColumn<QString>("path"); // where the error message points

    Json slipWithoutNames = samples::posConfig();
    slipWithoutNames["slips"][1].erase("formnames");
    // Removing formnames from the second slip alone is enough to fail the read, and the message
    // names the list index, "slips[1]".
    QTest::newRow("slip without formnames") << slipWithoutNames << u"slips[1]"_s;

    Json qrWithoutLogo = samples::posConfig();
    qrWithoutLogo["qrcodes"][0].erase("logo");
    QTest::newRow("QR provider without logo") << qrWithoutLogo << u"qrcodes[0]"_s;

    Json cardWithoutBank = samples::posConfig();
    cardWithoutBank["creditcards"][0]["bookbank"] = nullptr;
    // A null bookbank inside a card account fails, although a null at the top level of branch,
    // slips or qrcodes reads as the default.
    QTest::newRow("card account with null bookbank") << cardWithoutBank << u"creditcards[0]"_s;

    Json transferWithoutBank = samples::posConfig();
    transferWithoutBank["transfers"][1].erase("bookbank");
    QTest::newRow("transfer account without bookbank") << transferWithoutBank << u"transfers[1]"_s;

    Json emptyBranch = samples::posConfig();
    // An empty object for branch fails, while a missing or null branch takes the default: absent
    // is allowed, incomplete is not.
    emptyBranch["branch"] = Json::object();
    QTest::newRow("branch as an empty object") << emptyBranch << u"branch"_s;

    Json badImage = samples::posConfig();
    badImage["qrcodes"][1]["bookbankimages"][0].erase("xorder");
    // A broken element two levels down, in a QR provider's image list, is still reported at the
    // provider, "qrcodes[1]".
    QTest::newRow("QR picture without xorder") << badImage << u"qrcodes[1]"_s;

    Json badName = samples::posConfig();
    // The flag isauto given as the number 1 fails; a flag must be a JSON boolean.
    badName["location"]["names"][0]["isauto"] = 1;
    QTest::newRow("location name with a numeric flag") << badName << u"location"_s;

    Json notObject = samples::posConfig();
    // A bare string where a name object is expected fails at its index, "billheader[0]".
    notObject["billheader"] = Json::array({"หัวบิล"});
    QTest::newRow("header name that is not an object") << notObject << u"billheader[0]"_s;
}

void TestPosConfigModel::incompleteNestedDataFailsTheWholeRead()
{
    QFETCH(Json, document);
    QFETCH(QString, path);

    const auto read = PosConfigModel::fromJson(document);
    QVERIFY(!read.ok());
    // The read must fail, and its message must contain the path from the row; the full message is
    // printed when it does not.
    QVERIFY2(read.error().message.contains(path), qPrintable(read.error().message));
}

void TestPosConfigModel::roundTripKeepsListOrder()
{
    const auto read = PosConfigModel::fromJson(samples::posConfig());
    QVERIFY(read.ok());
    // The sample holds two slips and two transfers, and their order is checked before writing.
    QCOMPARE(read->slips.size(), 2);
    QCOMPARE(read->slips.at(1).code, QStringLiteral("S-02"));
    QCOMPARE(read->qrcodes.at(1).kind(), QrPaymentKind::promptPay);
    QCOMPARE(read->transfers.size(), 2);

    // Writing the record and reading it back must give an equal record, list order included.
    const auto again = PosConfigModel::fromJson(read->toJson());
    QVERIFY(again.ok());
    QVERIFY(*again == *read);
}

void TestPosConfigModel::applicationWideInstance()
{
    // posConfig() returns a reference to one instance shared across the program; it holds the
    // defaults until something assigns to it.
    QVERIFY(posConfig() == PosConfigModel{}); // defaults before the shop is loaded
    auto read = PosConfigModel::fromJson(samples::posConfig());
    QVERIFY(read.ok());
    // The record is moved out of the successful read and stored in the shared instance.
    posConfig() = std::move(read).value();
    QCOMPARE(posConfig().branch.code, QStringLiteral("B01"));
    // Two calls give the same address, so every caller sees one and the same record.
    QCOMPARE(&posConfig(), &posConfig());
    // Putting the defaults back leaves the shared record as the first check in this test expects
    // to find it.
    posConfig() = PosConfigModel{};
}

QTEST_GUILESS_MAIN(TestPosConfigModel)
#include "tst_posconfigmodel.moc"
