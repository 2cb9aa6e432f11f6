/*
 * Checks how the User, Shop and ShopUser records and the employee list are read from JSON, written
 * back to JSON and turned into text. Each reader returns a Result whose ok() says whether the
 * whole body was taken; on success the value's toString() or toJson() is compared with a fixed
 * text, and on failure the error message may be checked. The readers test takes its rows from
 * readers_data and picks the reader by record name. The employee test builds a two-element list in
 * which only the second element changes from row to row.
 */
#include "cloud/employeemodel.h"
#include "cloud/shoprecords.h"

#include "common/usercacheservice.h"

#include <QTest>

using namespace zelu;
using namespace zelu::cloud;
using namespace Qt::StringLiterals;

// The records the sign-in and shop features exchange with the back office.
class TestCloudRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readers_data();
    void readers();
    void userTextLeavesTheTokenOut();
    void valuesCompareAndHashByEveryField();
    void writersRoundTrip();
    void employeeListFailsAsAWhole_data();
    void employeeListFailsAsAWhole();
};

// Members that are absent or null read as an empty text, zero or false. A member of the wrong JSON
// kind fails the whole record, for example a text where a flag belongs, a number where a text
// belongs, or a real where an integer belongs.
void TestCloudRecords::readers_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // the text form of what was read

    QTest::newRow("user without isDev or token")
        << u"User"_s << QByteArray(R"({"name": "A", "username": "a@x"})") << true
        << QStringLiteral("User(name: A, username: a@x, isDev: 0)");
    // A null name reads as an empty text and a null isDev as 0, so the record still reads.
    QTest::newRow("user with nulls") << u"User"_s << QByteArray(R"({"name": null, "isDev": null})") << true
                                     << QStringLiteral("User(name: , username: , isDev: 0)");
    // The flag refuses the text "1" even though it spells a truthy value. Failing rows expect an
    // empty text, because readers leaves the text empty whenever reading fails.
    QTest::newRow("user isDev as text") << u"User"_s << QByteArray(R"({"isDev": "1"})") << false << QString();
    QTest::newRow("user token as number") << u"User"_s << QByteArray(R"({"token": 5})") << false << QString();
    // A null isfavorite reads as false and an absent role as 0. The text form lists every member,
    // empty ones included.
    QTest::newRow("shop isfavorite null, role absent")
        << u"Shop"_s << QByteArray(R"({"guidfixed": "G1", "isfavorite": null})") << true
        << QStringLiteral(
               "Shop(shopid: , guidfixed: G1, name: , name1: , branchcode: , role: 0, isfavorite: false, "
               "lastaccessedat: )");
    // The integer member refuses 1.0 even though the value is whole.
    QTest::newRow("shop role as real") << u"Shop"_s << QByteArray(R"({"role": 1.0})") << false << QString();
    QTest::newRow("shop not an object") << u"Shop"_s << QByteArray(R"([])") << false << QString();
    // The ShopUser text form has no guidfixed or name1, unlike Shop.
    QTest::newRow("shop user") << u"ShopUser"_s
                               << QByteArray(R"({"shopid": "S", "name": "N", "role": 2, "isfavorite": true})")
                               << true
                               << QStringLiteral(
                                      "ShopUser(shopid: S, name: N, branchcode: , role: 2, isfavorite: true, "
                                      "lastaccessedat: )");
    QTest::newRow("shop user role as text")
        << u"ShopUser"_s << QByteArray(R"({"role": "1"})") << false << QString();
}

// Any record name other than User or Shop falls to the ShopUser reader.
void TestCloudRecords::readers()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    // Every row's json is well-formed; only the record readers are meant to fail.
    const Json doc = json::parse(json).value();
    bool read = false;
    QString text;
    if (record == QLatin1String("User")) {
        auto r = User::fromJson(doc);
        read = r.ok();
        // The text is left empty when reading fails, so failing rows match their empty expected
        // text.
        text = read ? r->toString() : QString();
    } else if (record == QLatin1String("Shop")) {
        auto r = Shop::fromJson(doc);
        read = r.ok();
        text = read ? r->toString() : QString();
    } else {
        auto r = ShopUser::fromJson(doc);
        read = r.ok();
        text = read ? r->toString() : QString();
    }
    QCOMPARE(read, ok);
    QCOMPARE(text, expected);
}

// The readers rows show the text form as name, username and isDev only. The token must leave out
// both its value and the word itself.
void TestCloudRecords::userTextLeavesTheTokenOut()
{
    const User user{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("s3cret-token"), 1};
    QVERIFY(!user.toString().contains(QStringLiteral("s3cret")));
    QVERIFY(!user.toString().contains(QStringLiteral("token")));
}

// Equality and hashing cover every field, including the token that toString hides.
void TestCloudRecords::valuesCompareAndHashByEveryField()
{
    const User a{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("t1"), 0};
    User b = a;
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    b.token = QStringLiteral("t2");
    QVERIFY(a != b);

    Shop s1;
    s1.guidfixed = QStringLiteral("G");
    Shop s2 = s1;
    QCOMPARE(qHash(s1), qHash(s2));
    s2.isfavorite = true;
    QVERIFY(!(s1 == s2));

    ShopUser u1;
    u1.lastaccessedat = QStringLiteral("x");
    ShopUser u2 = u1;
    QCOMPARE(u1, u2);
    QCOMPARE(qHash(u1), qHash(u2));
    u2.role = 3;
    QVERIFY(!(u1 == u2));
}

// The written text fixes the member order and keeps non-ASCII names as raw characters rather than
// escapes.
void TestCloudRecords::writersRoundTrip()
{
    Shop shop{QStringLiteral("S"),
              QStringLiteral("G"),
              QStringLiteral("ร้าน"),
              QStringLiteral("ร้าน 1"),
              QStringLiteral("B01"),
              2,
              true,
              QStringLiteral("2024-03-05T14:07:09Z")};
    const Json written = shop.toJson();
    QCOMPARE(
        json::dumpText(written),
        QStringLiteral(R"({"shopid":"S","guidfixed":"G","name":"ร้าน","name1":"ร้าน 1","branchcode":"B01",)"
                       R"("role":2,"isfavorite":true,"lastaccessedat":"2024-03-05T14:07:09Z"})"));
    // Reading back what was written gives an equal Shop, so every field survives the round trip.
    QCOMPARE(Shop::fromJson(written).value(), shop);

    // An empty lastaccessedat is written as "" and not as null.
    ShopUser entry{QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("B"), 1, false, QString()};
    QCOMPARE(ShopUser::fromJson(entry.toJson()).value(), entry);
    QCOMPARE(
        json::dumpText(entry.toJson()),
        QStringLiteral(
            R"({"shopid":"S","name":"N","branchcode":"B","role":1,"isfavorite":false,"lastaccessedat":""})"));

    const User user{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("t"), 1};
    // User equality includes the token, so toJson must write the token even though toString leaves
    // it out.
    QCOMPARE(User::fromJson(user.toJson()).value(), user);
}

// Unlike User members, employee members are required. A missing or null member, 1 in place of
// true, or an element that is not an object each fails the whole list.
void TestCloudRecords::employeeListFailsAsAWhole_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("ok");
    const QByteArray full =
        R"({"guidfixed": "E2", "code": "002", "email": "", "isenabled": true, "isusepos": false,
                               "name": "B", "profilepicture": "", "pincode": "2"})";
    QTest::newRow("complete") << full << true;
    // Removing the text from a copy of full leaves the other members as they were.
    QTest::newRow("isusepos missing") << QByteArray(full).replace(R"("isusepos": false,)", "") << false;
    QTest::newRow("pincode missing") << QByteArray(full).replace(R"(, "pincode": "2")", "") << false;
    QTest::newRow("pincode null") << QByteArray(full).replace(R"("pincode": "2")", R"("pincode": null)")
                                  << false;
    QTest::newRow("isenabled as 1") << QByteArray(full).replace(R"("isenabled": true)", R"("isenabled": 1)")
                                    << false;
    QTest::newRow("not an object") << QByteArray("\"E2\"") << false;
}

void TestCloudRecords::employeeListFailsAsAWhole()
{
    QFETCH(QByteArray, second);
    QFETCH(bool, ok);
    // The first element is always complete, so whether the list reads depends on the second
    // element alone.
    const QByteArray list = R"([{"guidfixed": "E1", "code": "001", "email": "a@x", "isenabled": true,
                                 "isusepos": true, "name": "A", "profilepicture": "", "pincode": "1"}, )" +
                            second + "]";
    auto read = readEmployeeList(json::parse(list).value());
    QCOMPARE(read.ok(), ok);
    if (ok) {
        QCOMPARE(read->size(), 2);
        QCOMPARE(read->at(1).code, QStringLiteral("002"));
        // isusepos false is read as false, not taken as missing.
        QVERIFY(!read->at(1).isusepos);
        QCOMPARE(
            json::dumpText(read->at(0).toJson()),
            QStringLiteral(R"({"guidfixed":"E1","code":"001","email":"a@x","isenabled":true,"isusepos":true,)"
                           R"("name":"A","profilepicture":"","pincode":"1"})"));
    } else {
        // The message names the failing element by its 1-based position, even though the first
        // element read on its own.
        QVERIFY(read.error().message.contains(QStringLiteral("employee 2")));
    }
}

QTEST_GUILESS_MAIN(TestCloudRecords)
#include "tst_cloudrecords.moc"
