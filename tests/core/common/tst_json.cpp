/*
 * Checks the JSON helpers: typed readers run inside json::guard, the writer's output form and the
 * parser's handling of bad text. Each kindRules row names one reader and a one-key document. guard
 * turns a reader failure into an error Result whose message names the record and the key, so the
 * test checks the outcome and, on failure, that message.
 */
#include "common/json.h"

#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

class TestJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void kindRules_data();
    void kindRules();
    void writerKeepsOrderAndReals();
    void parseRejectsMalformedText();
};

// One reader per kind, applied to one value: the kind rules of every record reader.
void TestJson::kindRules_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("ok");

    // Readers accept only their own JSON kind with no conversion: a number is not text, "5" is not
    // an integer, 1 is not a flag, and a missing or null required key fails.
    QTest::newRow("text ok") << u"text"_s << QByteArray(R"({"k":"abc"})") << true;
    QTest::newRow("text from number") << u"text"_s << QByteArray(R"({"k":5})") << false;
    QTest::newRow("text missing") << u"text"_s << QByteArray(R"({})") << false;
    QTest::newRow("text null") << u"text"_s << QByteArray(R"({"k":null})") << false;
    QTest::newRow("int ok") << u"int"_s << QByteArray(R"({"k":5})") << true;
    // Integers must fit qint64: 9223372036854775807 is accepted and one more is rejected. How the
    // number is written also matters, so 5.0 and 5e0 are refused as integers though equal to 5,
    // while the real reader takes a plain 5.
    QTest::newRow("int beyond 64 bits") << u"int"_s << QByteArray(R"({"k":9223372036854775808})") << false;
    QTest::newRow("int at the 64-bit limit")
        << u"int"_s << QByteArray(R"({"k":9223372036854775807})") << true;
    QTest::newRow("int from 5.0") << u"int"_s << QByteArray(R"({"k":5.0})") << false;
    QTest::newRow("int from exponent") << u"int"_s << QByteArray(R"({"k":5e0})") << false;
    QTest::newRow("int from text") << u"int"_s << QByteArray(R"({"k":"5"})") << false;
    QTest::newRow("int from true") << u"int"_s << QByteArray(R"({"k":true})") << false;
    QTest::newRow("real from 5") << u"real"_s << QByteArray(R"({"k":5})") << true;
    QTest::newRow("real from 5.5") << u"real"_s << QByteArray(R"({"k":5.5})") << true;
    QTest::newRow("real from text") << u"real"_s << QByteArray(R"({"k":"5.5"})") << false;
    QTest::newRow("flag ok") << u"flag"_s << QByteArray(R"({"k":true})") << true;
    QTest::newRow("flag from 1") << u"flag"_s << QByteArray(R"({"k":1})") << false;
    QTest::newRow("flag from text") << u"flag"_s << QByteArray(R"({"k":"true"})") << false;
    QTest::newRow("object ok") << u"object"_s << QByteArray(R"({"k":{}})") << true;
    QTest::newRow("object from list") << u"object"_s << QByteArray(R"({"k":[]})") << false;
    QTest::newRow("list ok") << u"list"_s << QByteArray(R"({"k":[]})") << true;
    QTest::newRow("list from object") << u"list"_s << QByteArray(R"({"k":{}})") << false;
    // The optional reader returns its default of 7 for an absent or null key, but a present value
    // of the wrong kind is still an error.
    QTest::newRow("optional int absent") << u"optint"_s << QByteArray(R"({})") << true;
    QTest::newRow("optional int null") << u"optint"_s << QByteArray(R"({"k":null})") << true;
    QTest::newRow("optional int 5.0") << u"optint"_s << QByteArray(R"({"k":5.0})") << false;
    QTest::newRow("not an object") << u"text"_s << QByteArray(R"([1])") << false;
}

void TestJson::kindRules()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, document);
    QFETCH(bool, ok);

    // value() assumes the document parses; every row's text is valid JSON.
    const Json doc = json::parse(document).value();
    qint64 optional = -1;
    // Reader results are discarded except optInt's; only whether guard reports an error matters.
    auto read = json::guard("Probe", [&]() -> int {
        if (kind == QLatin1String("text"))
            json::requireText(doc, "k");
        else if (kind == QLatin1String("int"))
            json::requireInt(doc, "k");
        else if (kind == QLatin1String("real"))
            json::requireReal(doc, "k");
        else if (kind == QLatin1String("flag"))
            json::requireFlag(doc, "k");
        else if (kind == QLatin1String("object"))
            json::requireObjectAt(doc, "k");
        else if (kind == QLatin1String("list"))
            json::requireArray(doc, "k");
        else if (kind == QLatin1String("optint"))
            optional = json::optInt(doc, "k", 7);
        return 0;
    });
    QCOMPARE(read.ok(), ok);
    if (ok && kind == QLatin1String("optint"))
        QCOMPARE(optional, qint64(7));
    if (!ok) {
        QVERIFY2(read.error().message.contains(QLatin1String("Probe")), qPrintable(read.error().message));
        // The key is only looked for when the document is an object; for the [1] row the failure
        // concerns the whole value, not key "k".
        if (doc.is_object())
            QVERIFY2(read.error().message.contains(QLatin1String("\"k\"")), qPrintable(read.error().message));
    }
}

void TestJson::writerKeepsOrderAndReals()
{
    // Keys come out in insertion order, not sorted; 5.0 keeps its decimal point so a real stays a
    // real; the Thai text is written as UTF-8 rather than escaped; an empty optional becomes null.
    Json j = Json::object();
    j["zeta"] = 1;
    j["alpha"] = 5.0;
    j["mid"] = json::str(QStringLiteral("ข้าวผัด"));
    j["none"] = json::orNull(std::optional<double>{});
    QCOMPARE(json::dump(j), QByteArray(R"({"zeta":1,"alpha":5.0,"mid":"ข้าวผัด","none":null})"));
}

void TestJson::parseRejectsMalformedText()
{
    // A truncated object and empty input both fail; a top-level array parses, so parse itself does
    // not demand an object.
    QVERIFY(!json::parse(QByteArray("{\"a\":")).ok());
    QVERIFY(!json::parse(QByteArray("")).ok());
    QVERIFY(json::parse(QByteArray("[]")).ok());
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
