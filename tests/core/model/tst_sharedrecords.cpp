// The samples hold raw string literals that moc need not read.
#ifndef Q_MOC_RUN
#include "recordsamples.h"
#endif

#include "model/finditemmodel.h"

#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

// Registering the Json type lets it serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(zelu::Json)

class TestSharedRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nameByLanguage_data();
    void nameByLanguage();
    void oneBadChoiceSpoilsTheOptionList();
    void salePrice_data();
    void salePrice();
    void replyRows_data();
    void replyRows();
    void memberPhones_data();
    void memberPhones();
    void memberWithoutBillingAddressFails();
    void searchLineStartsWithQuantityOne();
};

void TestSharedRecords::nameByLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    // The list holds "th" twice, and the first match, "ชาเย็น", is taken; a code not in the list,
    // even one differing only in letter case, gives "*".
    QTest::newRow("first of two in the language") << u"th"_s << u"ชาเย็น"_s;
    QTest::newRow("other language") << u"en"_s << u"Iced tea"_s;
    QTest::newRow("missing language") << u"lo"_s << u"*"_s;
    QTest::newRow("language code is exact") << u"TH"_s << u"*"_s;
}

void TestSharedRecords::nameByLanguage()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // The names are built from two-field braced lists of language code and text.
    const QList<LanguageDataModel> names{{u"th"_s, u"ชาเย็น"_s}, {u"en"_s, u"Iced tea"_s}, {u"th"_s, u"ชา"_s}};
    QCOMPARE(getNameFromLanguage(names, code), expected);
    // An empty list also gives "*", whatever code is asked for.
    QCOMPARE(getNameFromLanguage({}, code), QStringLiteral("*"));
}

void TestSharedRecords::oneBadChoiceSpoilsTheOptionList()
{
    Json good = samples::option();
    // The integer qty 2 is accepted and read as the real 2.0 beside the sample's priceValue.
    good["choices"][0]["qty"] = 2;
    const auto read = OrderProductOptionModel::fromJson(good);
    QVERIFY(read.ok());
    QCOMPARE(read->choices.at(0).qty, 2.0);
    QCOMPARE(read->choices.at(0).priceValue, 5.5);

    Json bad = samples::option();
    // One choice without priceValue fails the whole option, although the other choices are
    // complete.
    bad["choices"][1].erase("priceValue");
    QVERIFY(!OrderProductOptionModel::fromJson(bad).ok());
    Json flag = samples::option();
    // The number 1 for the selected flag fails, since a flag must be a JSON boolean.
    flag["choices"][0]["selected"] = 1;
    QVERIFY(!OrderProductOptionModel::fromJson(flag).ok());
}

void TestSharedRecords::salePrice_data()
{
    QTest::addColumn<Json>("prices");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");

    // With no entry of keynumber 1 the sale price is 0.0, and the same for an empty list.
    QTest::newRow("no sale price") << samples::doc(R"([{"keynumber":2,"price":40.0}])") << true << 0.0;
    QTest::newRow("empty list") << Json::array() << true << 0.0;
    // Among several keynumber-1 entries the first counts: 35, not 30.
    QTest::newRow("first sale price counts")
        << samples::doc(
               R"([{"keynumber":2,"price":40},{"keynumber":1,"price":35},{"keynumber":1,"price":30}])")
        << true << 35.0;
    QTest::newRow("whole price reads as real")
        << samples::doc(R"([{"keynumber":1,"price":35}])") << true << 35.0;
    // keynumber must be an integer, so 1.0 fails the read before any price is computed.
    QTest::newRow("keynumber 1.0 fails") << samples::doc(R"([{"keynumber":1.0,"price":35}])") << false << 0.0;
}

void TestSharedRecords::salePrice()
{
    QFETCH(Json, prices);
    QFETCH(bool, ok);
    QFETCH(double, expected);

    QList<PriceDataModel> list;
    bool readAll = true;
    // Each price is read on its own; readAll drops to false at the first failure, and only prices
    // that read are kept.
    for (const Json &p : prices) {
        auto r = PriceDataModel::fromJson(p);
        readAll = readAll && r.ok();
        if (r.ok())
            list.append(*r);
    }
    QCOMPARE(readAll, ok);
    // The sale price is computed only for rows where every price read.
    if (ok)
        QCOMPARE(zelu::salePrice(list), expected);
}

void TestSharedRecords::replyRows_data()
{
    QTest::addColumn<Json>("reply");
    // A row count of -1 means the read must fail.
    QTest::addColumn<int>("rows"); // -1: the read fails

    QTest::newRow("empty data") << samples::doc(R"({"data":[]})") << 0;
    // Elements of data may be of any JSON kind: an object, a number and a string make three rows.
    QTest::newRow("rows of any shape") << samples::doc(R"({"data":[{"a":1},2,"x"]})") << 3;
    QTest::newRow("no data") << Json::object() << -1;
    QTest::newRow("data not a list") << samples::doc(R"({"data":{"a":1}})") << -1;
}

void TestSharedRecords::replyRows()
{
    QFETCH(Json, reply);
    QFETCH(int, rows);
    const auto read = ResponseDataModel::fromJson(reply);
    // The read succeeds exactly when the row expects rows, that is when rows is zero or more.
    QCOMPARE(read.ok(), rows >= 0);
    if (read.ok())
        QCOMPARE(int(read->data.size()), rows);
}

void TestSharedRecords::memberPhones_data()
{
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<QString>("expected");
    // With an empty second number only the primary number from the sample appears; with both they
    // are joined by a comma.
    QTest::newRow("no second number") << u""_s << u"0812345678"_s;
    QTest::newRow("two numbers") << u"021234567"_s << u"0812345678,021234567"_s;
}

void TestSharedRecords::memberPhones()
{
    QFETCH(QString, secondary);
    QFETCH(QString, expected);
    Json doc = samples::member();
    // Only the second number is changed; the rest of the billing address stays as in the sample.
    doc["addressforbilling"]["phonesecondary"] = secondary.toStdString();
    const auto read = MemberModel::fromJson(doc);
    QVERIFY(read.ok());
    QCOMPARE(read->addressforbilling.phonesText(), expected);
}

// One member without a billing address makes the whole search reply unreadable.
void TestSharedRecords::memberWithoutBillingAddressFails()
{
    Json doc = samples::member();
    // Both a missing billing address and one given as an array fail the member read.
    doc.erase("addressforbilling");
    QVERIFY(!MemberModel::fromJson(doc).ok());
    doc["addressforbilling"] = Json::array();
    QVERIFY(!MemberModel::fromJson(doc).ok());
}

void TestSharedRecords::searchLineStartsWithQuantityOne()
{
    // A default search line starts with quantity 1.0, not zero.
    QCOMPARE(FindItemModel{}.qty, 1.0);
}

QTEST_GUILESS_MAIN(TestSharedRecords)
#include "tst_sharedrecords.moc"
