/*
 * Checks ZELU_JSON_RECORD declarations by reading and writing a probe record with one field of
 * each declared form: required, optional, never in JSON, renamed, computed, and a nested list of
 * records. Writing must emit the keys in declaration order. Reading must follow each field's rule
 * and report errors as "Probe: ..." messages that name the key.
 */
#include "common/jsonrecord.h"

#include <QTest>

using namespace zelu;

namespace
{

// Nested record with one required text field, used as the element type of Probe::lines.
struct Line {
    QString sku;

    Json toJson() const;
    static Result<Line> fromJson(const Json &value);
};

// One field of every kind a record declaration can hold.
struct Probe {
    QString code;                          // required
    qint64 qty = 7;                        // optional
    QString note = QStringLiteral("kept"); // held by the program, never in JSON
    QString displayName;                   // under another key
    qint64 satang = 0;                     // written as a decimal text by a computed field
    std::vector<Line> lines;               // optional; a bad entry is reported under the list's key

    Json toJson() const;
    static Result<Probe> fromJson(const Json &value);
};

// Value for the computed "amount" key: satang divided by 100 with two decimals, so 1250 gives
// "12.50".
Json amountText(const Probe &p)
{
    return json::str(QString::number(double(p.satang) / 100.0, 'f', 2));
}

// Each entry is a bare field name, a field with options, a renamed field or a computed key, and
// the order of entries is the order of the keys written.
ZELU_JSON_RECORD(Line, (sku))

ZELU_JSON_RECORD(Probe, (code), (qty, Optional), (note, NotInJson), json::field("name", &Probe::displayName),
                 json::computed<Probe>("amount", amountText), (lines, Optional, errorsNameTheList))

} // namespace

class TestJsonRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesEveryKeyInDeclarationOrder();
    void readsWhatTheDeclarationSays();
    void readErrors_data();
    void readErrors();
};

void TestJsonRecord::writesEveryKeyInDeclarationOrder()
{
    Probe p;
    p.code = QStringLiteral("A1");
    p.qty = 3;
    p.note = QStringLiteral("not for the wire");
    p.displayName = QStringLiteral("Tea");
    p.satang = 1250;
    p.lines = {Line{QStringLiteral("x")}};
    // note is left out, displayName is written as "name", and amount sits where it was declared,
    // before lines.
    QCOMPARE(json::dumpText(p.toJson()),
             QStringLiteral(R"({"code":"A1","qty":3,"name":"Tea","amount":"12.50","lines":[{"sku":"x"}]})"));
}

void TestJsonRecord::readsWhatTheDeclarationSays()
{
    // qty is null and lines is absent, both allowed for optional fields; the note and amount keys
    // are in the text only to show they are ignored.
    const Result<Probe> read = Probe::fromJson(
        json::parse(QByteArray(R"({"code":"A1","qty":null,"note":"n","name":"Tea","amount":"9.00"})"))
            .value());
    QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error().message));
    QCOMPARE(read->code, QStringLiteral("A1"));
    QCOMPARE(read->qty, qint64(7));               // null keeps the default
    QCOMPARE(read->note, QStringLiteral("kept")); // no key of its own
    QCOMPARE(read->displayName, QStringLiteral("Tea"));
    QCOMPARE(read->satang, qint64(0)); // a computed key is only written
    QVERIFY(read->lines.empty());
}

void TestJsonRecord::readErrors_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error");

    QTest::newRow("required key missing")
        << QByteArray(R"({"name":"Tea"})") << QStringLiteral(R"(Probe: key "code" is missing)");
    // A null required key is reported as missing, the same as an absent one.
    QTest::newRow("required key null")
        << QByteArray(R"({"code":null,"name":"Tea"})") << QStringLiteral(R"(Probe: key "code" is missing)");
    QTest::newRow("optional key of the wrong kind")
        << QByteArray(R"({"code":"A1","qty":"3","name":"Tea"})")
        << QStringLiteral(R"(Probe: key "qty" is not an integer)");
    // A renamed field is read only under its declared key, so "displayName" is ignored and "name"
    // counts as missing.
    QTest::newRow("renamed key read under its own name") << QByteArray(R"({"code":"A1","displayName":"Tea"})")
                                                         << QStringLiteral(R"(Probe: key "name" is missing)");
    // errorsNameTheList puts "lines:" before the nested Line error; the first entry is fine and
    // the second, an empty object, fails.
    QTest::newRow("bad list entry named by the list")
        << QByteArray(R"({"code":"A1","name":"Tea","lines":[{"sku":"x"},{}]})")
        << QStringLiteral(R"(Probe: lines: Line: key "sku" is missing)");
    QTest::newRow("not an object") << QByteArray(R"([1])")
                                   << QStringLiteral("Probe: Probe is not a JSON object");
}

void TestJsonRecord::readErrors()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, error);

    // value() assumes the text parses, so every failure here comes from fromJson.
    const Result<Probe> read = Probe::fromJson(json::parse(document).value());
    QVERIFY(!read.ok());
    QCOMPARE(read.error().message, error);
}

QTEST_GUILESS_MAIN(TestJsonRecord)
#include "tst_jsonrecord.moc"
