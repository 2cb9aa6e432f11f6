// The samples hold raw string literals that moc need not read.
#ifndef Q_MOC_RUN
#include "recordsamples.h"
#endif

#include <QTest>

using namespace zelu;
using Kind = samples::Kind;
using Presence = samples::Presence;
using namespace Qt::StringLiterals;

// Registering the Json type lets it serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(zelu::Json)

namespace
{

// Looks up a record case by name in a list built once, on first use, from samples::allRecords();
// an unknown name stops the run through qFatal.
const samples::RecordCase &recordNamed(const QString &name)
{
    static const std::vector<samples::RecordCase> records = samples::allRecords();
    for (const auto &r : records)
        if (QLatin1String(r.name) == name)
            return r;
    qFatal("no record case %s", qPrintable(name));
}

// A value of another kind for a key, and whether the record still reads with it.
struct Swap {
    // Text used in the data row name, such as "5.0 for integer".
    const char *label;
    // The value put in place of the key's own value.
    Json value;
    // Whether the record must still read with the swapped value.
    bool ok;
};

// For each kind of key, values of other kinds and whether they are accepted. An integer is
// accepted for a real, but 5.0 is refused for an integer, and 1 is refused for a flag. A number
// inside an anyList is accepted, but inside a textList it is refused.
std::vector<Swap> swapsFor(Kind kind)
{
    switch (kind) {
    case Kind::text:
        return {{"number for text", Json(5), false}, {"flag for text", Json(true), false}};
    case Kind::integer:
        return {{"5.0 for integer", Json(5.0), false},
                {"text for integer", Json("5"), false},
                {"true for integer", Json(true), false}};
    case Kind::real:
        return {{"5 for real", Json(5), true}, {"text for real", Json("5"), false}};
    case Kind::flag:
        return {{"1 for flag", Json(1), false}, {"text for flag", Json("true"), false}};
    case Kind::object:
        return {{"list for object", Json::array(), false}, {"text for object", Json("x"), false}};
    case Kind::list:
        return {{"object for list", Json::object(), false}, {"number in list", Json::array({5}), false}};
    case Kind::textList:
        return {{"object for list", Json::object(), false}, {"number in text list", Json::array({5}), false}};
    case Kind::anyList:
        return {{"object for list", Json::object(), false}, {"number in list", Json::array({5}), true}};
    }
    // Reached only for a value outside the listed kinds; such a key gets no swap rows.
    return {};
}

} // namespace

class TestRecordKindRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writerKeepsKeyOrderAndValues_data();
    void writerKeepsKeyOrderAndValues();
    void kindRules_data();
    void kindRules();
};

void TestRecordKindRules::writerKeepsKeyOrderAndValues_data()
{
    QTest::addColumn<QString>("record");
    // One row per record case, named after the record.
    for (const auto &r : samples::allRecords())
        QTest::newRow(r.name) << QString::fromLatin1(r.name);
}

// A complete record read and written back gives the same text: same keys in the same order,
// reals written with a fraction, integers without.
void TestRecordKindRules::writerKeepsKeyOrderAndValues()
{
    QFETCH(QString, record);
    const auto &r = recordNamed(record);
    // roundTrip reads the document as the record and writes it back, giving an empty optional when
    // the read fails.
    const auto written = r.roundTrip(r.sample);
    QVERIFY(written.has_value());
    // The dumped texts must match exactly, which also pins key order and the form of each number.
    QCOMPARE(QString::fromStdString(written->dump()), QString::fromStdString(r.sample.dump()));
    // The key order in the record's rules must match the key order of the written object.
    std::vector<std::string> keys;
    for (const auto &k : r.keys)
        keys.push_back(k.key);
    std::vector<std::string> writtenKeys;
    for (auto it = written->begin(); it != written->end(); ++it)
        writtenKeys.push_back(it.key());
    QCOMPARE(writtenKeys, keys);
}

void TestRecordKindRules::kindRules_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Json>("document");
    QTest::addColumn<bool>("ok");
    // What the writer gives for the key after a successful read: "null", "value" or "real".
    QTest::addColumn<QString>("written");

    // For each record: one row with an array in place of the object, then per key a missing row, a
    // null row and one row per swap.
    for (const auto &r : samples::allRecords()) {
        const QString name = QString::fromLatin1(r.name);
        QTest::addRow("%s: not an object", r.name)
            << name << QString() << Json::array() << false << QString();
        for (const auto &rule : r.keys) {
            const QString key = QString::fromStdString(rule.key);
            // Only required keys make a missing or null value fail; any other presence lets the
            // record read.
            const bool optional = rule.presence != Presence::required;
            // Keys marked staysNull are written as null after being absent; the rest are written
            // as a value, presumably their default.
            const QString absentWritten = rule.presence == Presence::staysNull ? u"null"_s : u"value"_s;

            Json missing = r.sample;
            missing.erase(rule.key);
            QTest::addRow("%s.%s missing", r.name, rule.key.c_str())
                << name << key << missing << optional << absentWritten;

            Json null = r.sample;
            null[rule.key] = nullptr;
            QTest::addRow("%s.%s null", r.name, rule.key.c_str())
                << name << key << null << optional << absentWritten;

            for (const Swap &swap : swapsFor(rule.kind)) {
                Json swapped = r.sample;
                swapped[rule.key] = swap.value;
                QTest::addRow("%s.%s %s", r.name, rule.key.c_str(), swap.label)
                    << name << key << swapped << swap.ok << (rule.kind == Kind::real ? "real" : "value");
            }
        }
    }
}

void TestRecordKindRules::kindRules()
{
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(Json, document);
    QFETCH(bool, ok);
    QFETCH(QString, written);

    const auto &r = recordNamed(record);
    const auto out = r.roundTrip(document);
    QCOMPARE(out.has_value(), ok);
    // Failed reads and the not-an-object rows have nothing written to check.
    if (!ok || key.isEmpty())
        return;

    const std::string k = key.toStdString();
    QVERIFY2(out->contains(k), "the writer emits every key");
    const Json &value = out->at(k);
    // "null" asks for a null value; "value" and "real" ask for a non-null one, and "real" also for
    // a float.
    if (written == QLatin1String("null"))
        QVERIFY(value.is_null());
    else
        QVERIFY(!value.is_null());
    if (written == QLatin1String("real"))
        QVERIFY(value.is_number_float());
    // What was written reads back to the same record.
    const auto again = r.roundTrip(*out);
    QVERIFY(again.has_value());
    QCOMPARE(QString::fromStdString(again->dump()), QString::fromStdString(out->dump()));
}

QTEST_GUILESS_MAIN(TestRecordKindRules)
#include "tst_recordkindrules.moc"
