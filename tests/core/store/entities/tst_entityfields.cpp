// Every entity's fields, one typed table per entity, checked against the schema the store is
// opened with and driven one by one through the record and the JSON. The tables hold what a
// field is (name, store type, index, the JSON reader's rule); the ids come from the schema, so
// no test restates them.

#include "entitytables.h"

#include <QTest>

#include <ctime>
#include <set>

using namespace zelu;
using namespace zelu::testing;
using namespace Qt::StringLiterals;

namespace
{

using Check = std::function<void()>;

QString quoted(const char *key)
{
    return u"\""_s + QString::fromLatin1(key) + u"\""_s;
}

// The reader refuses `doc` and names `what` in its error: a key in quotes, or the record.
template <typename T> void expectRefused(const Json &doc, const QString &what)
{
    const auto read = T::fromJson(doc);
    QVERIFY2(!read.ok(), "the reader accepted the document");
    QVERIFY2(read.error().message.contains(what), qPrintable(read.error().message));
}

template <typename T> void checkSchema(const EntityTable<T> &table)
{
    const store::EntityDef &def = schemaOf<T>();
    QCOMPARE(QString::fromLatin1(def.name), QString::fromLatin1(table.entity));

    // The binding's own entry is the one the store is opened with.
    const store::EntityDef own = store::Binding<T>::entity();
    QCOMPARE(own.id, def.id);
    QCOMPARE(QString::fromLatin1(own.name), QString::fromLatin1(def.name));
    QCOMPARE(own.lastPropertyId, def.lastPropertyId);
    QCOMPARE(own.properties.size(), def.properties.size());

    // Property 1 is the id; the last property id is the highest one, even when it is retired.
    QVERIFY(!def.properties.empty());
    QCOMPARE(def.properties.front().id, 1);
    QCOMPARE(QString::fromLatin1(def.properties.front().name), u"id"_s);
    QVERIFY(def.lastPropertyId >= def.properties.back().id);

    std::set<int> seen;
    for (const FieldRow<T> &f : table.fields) {
        const QString where = QString::fromLatin1(f.name);
        const store::PropertyDef *p = propertyNamed(def, f.name);
        QVERIFY2(p, qPrintable(where + u" is not in the schema"_s));
        QVERIFY2(seen.insert(p->id).second, qPrintable(where + u" twice in the table"_s));
        QVERIFY2(p->type == f.type, qPrintable(where));
        const std::uint32_t flags = f.index.flags | (p->id == 1 ? store::kFlagId : 0u);
        QVERIFY2(p->flags == flags, qPrintable(where + u": flags %1"_s.arg(p->flags)));
        QVERIFY2(p->indexId == f.index.indexId, qPrintable(where + u": index %1"_s.arg(p->indexId)));
        const store::PropertyDef *o = store::findProperty(own, p->id);
        QVERIFY2(o && qstrcmp(o->name, p->name) == 0 && o->type == p->type && o->flags == p->flags &&
                     o->indexId == p->indexId,
                 qPrintable(where));
    }
    QCOMPARE(seen.size(), def.properties.size());
}

// The writer writes the keys in the table's order and no others.
template <typename T> void checkJsonKeys(const EntityTable<T> &table)
{
    QStringList expected;
    for (const FieldRow<T> &f : table.fields)
        if (f.rule != Rule::NotInJson)
            expected.append(QString::fromLatin1(f.name));
    if constexpr (writesJson<T>) {
        QStringList written;
        const Json doc = sampleOf(table).toJson();
        for (auto it = doc.begin(); it != doc.end(); ++it)
            written.append(QString::fromStdString(it.key()));
        QCOMPARE(written, expected);
    } else {
        QCOMPARE(expected, QStringList());
    }
}

// Every live property has its slot written, whatever its value ("", 0, false, an empty list);
// retired ids and the slot past the last property id never are.
template <typename T> void checkLayout(const EntityTable<T> &table, bool blank)
{
    const T object = blank ? table.blank() : sampleOf(table);
    const QByteArray bytes = recordOf(object);
    const store::RecordView view(bytes.constData(), std::size_t(bytes.size()));
    const store::EntityDef &def = schemaOf<T>();
    QCOMPARE(view.vtableBytes(), 4 + 2 * (def.lastPropertyId + 1));
    std::set<int> expected;
    for (const FieldRow<T> &f : table.fields)
        expected.insert(propertyNamed(def, f.name)->id);
    for (int slot = 0; slot <= def.lastPropertyId; ++slot) {
        const bool written = view.vtableEntry(slot) != 0;
        QVERIFY2(written == (expected.count(slot + 1) == 1),
                 qPrintable(u"slot %1 should be %2"_s.arg(slot).arg(written ? u"empty"_s : u"written"_s)));
    }
    QVERIFY(readBack<T>(bytes) == object);
}

// The writer returns the id the object has on entry.
template <typename T> void checkWriterReturnsTheId(const EntityTable<T> &table)
{
    std::int64_t returned = -1;
    recordOf(table.blank(), &returned);
    QCOMPARE(returned, 0);
    const T sample = sampleOf(table);
    recordOf(sample, &returned);
    QVERIFY(sample.id != 0);
    QCOMPARE(returned, std::int64_t(sample.id));
}

// A record with nothing but the id: every other field reads as its kind's default, and no
// fresh key is drawn.
template <typename T> void checkOnlyTheId(const EntityTable<T> &table)
{
    store::RecordBuilder builder(1);
    builder.addLong(1, 41);
    const T back = readBack<T>(builder.finish());
    QCOMPARE(back.id, 41);
    for (const FieldRow<T> &f : table.fields)
        if (qstrcmp(f.name, "id") != 0)
            QVERIFY2(f.readsAsAbsent(back), f.name);
}

// The object with every field set comes back whole from its record and its JSON.
template <typename T> void checkSampleRoundTrips(const EntityTable<T> &table)
{
    const T sample = sampleOf(table);
    QVERIFY(readBack<T>(recordOf(sample)) == sample);
    if constexpr (readsJson<T>) {
        const auto back = T::fromJson(json::parse(json::dump(sample.toJson())).value());
        QVERIFY2(back.ok(), qPrintable(back.ok() ? QString() : back.error().message));
        QVERIFY(*back == sample);
    }
}

// One field set to its sample value: the schema's slot for its name holds it, the record reads
// back to the same object (so no other field took it), and the JSON holds it under its key as a
// value of its kind and reads back to the same object.
template <typename T> void checkField(const EntityTable<T> &table, std::size_t index)
{
    const FieldRow<T> &f = table.fields[index];
    const T blank = table.blank();
    T object = blank;
    f.setSample(object, int(index + 1));
    QVERIFY2(!f.same(object, blank), "the sample value is the blank value");

    const QByteArray bytes = recordOf(object);
    const store::RecordView view(bytes.constData(), std::size_t(bytes.size()));
    QVERIFY2(f.recordHolds(view, propertyId<T>(f.name), object), "not in the schema's slot");
    QVERIFY(readBack<T>(bytes) == object);

    if constexpr (writesJson<T>) {
        const Json doc = object.toJson();
        if (f.rule == Rule::NotInJson) {
            QVERIFY(!doc.contains(f.name));
            return;
        }
        QVERIFY(doc.contains(f.name));
        const Json &written = doc[f.name];
        const Json expected = f.jsonOf(object);
        QCOMPARE(QByteArray::fromStdString(written.dump()), QByteArray::fromStdString(expected.dump()));
        QCOMPARE(written.is_number_float(), expected.is_number_float());
        if constexpr (readsJson<T>) {
            const auto back = T::fromJson(json::parse(json::dump(doc)).value());
            QVERIFY2(back.ok(), qPrintable(back.ok() ? QString() : back.error().message));
            QVERIFY(*back == object);
        }
    }
}

// A key taken out or null: a required one fails the whole read and is named; an optional one
// takes what the reader starts from.
template <typename T> void checkKeyLeftOut(const EntityTable<T> &table, std::size_t index, bool asNull)
{
    const FieldRow<T> &f = table.fields[index];
    Json doc = sampleOf(table).toJson();
    if (asNull)
        doc[f.name] = nullptr;
    else
        doc.erase(f.name);
    if (f.rule == Rule::Required) {
        expectRefused<T>(doc, quoted(f.name));
        return;
    }
    const auto read = T::fromJson(doc);
    QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error().message));
    QVERIFY(f.same(*read, table.readerStart()));
}

template <typename T> void checkWrongKind(const EntityTable<T> &table, std::size_t index, const Json &value)
{
    const FieldRow<T> &f = table.fields[index];
    Json doc = sampleOf(table).toJson();
    doc[f.name] = value;
    expectRefused<T>(doc, quoted(f.name));
}

} // namespace

Q_DECLARE_METATYPE(Check)

class TestEntityFields : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void entity_data();
    void entity();
    void field_data();
    void field();
    void keyLeftOut_data();
    void keyLeftOut();
    void wrongKindIsRefused_data();
    void wrongKindIsRefused();
};

void TestEntityFields::initTestCase()
{
    // Dates are written as local times: one zone keeps the written texts the same on every machine.
    qputenv("TZ", "Asia/Bangkok");
    tzset();
    int tables = 0;
    forEachTable([&](const auto &) { ++tables; });
    QCOMPARE(std::size_t(tables), terminalModel().size());
}

void TestEntityFields::entity_data()
{
    QTest::addColumn<Check>("check");
    forEachTable([](const auto &table) {
        const char *e = table.entity;
        QTest::addRow("%s: schema", e) << Check([table] { checkSchema(table); });
        QTest::addRow("%s: JSON keys", e) << Check([table] { checkJsonKeys(table); });
        QTest::addRow("%s: blank record", e) << Check([table] { checkLayout(table, true); });
        QTest::addRow("%s: sample record", e) << Check([table] { checkLayout(table, false); });
        QTest::addRow("%s: writer returns the id", e) << Check([table] { checkWriterReturnsTheId(table); });
        QTest::addRow("%s: record with only the id", e) << Check([table] { checkOnlyTheId(table); });
        QTest::addRow("%s: sample round trip", e) << Check([table] { checkSampleRoundTrips(table); });
        using T = typename std::decay_t<decltype(table)>::Entity;
        if constexpr (readsJson<T>)
            QTest::addRow("%s: not an object", e) << Check([e] {
                expectRefused<T>(Json::array({1, 2}), QString::fromLatin1(e));
            });
    });
}

void TestEntityFields::entity()
{
    QFETCH(Check, check);
    check();
}

void TestEntityFields::field_data()
{
    QTest::addColumn<Check>("check");
    forEachTable([](const auto &table) {
        for (std::size_t i = 0; i < table.fields.size(); ++i)
            QTest::addRow("%s.%s", table.entity, table.fields[i].name)
                << Check([table, i] { checkField(table, i); });
    });
}

void TestEntityFields::field()
{
    QFETCH(Check, check);
    check();
}

void TestEntityFields::keyLeftOut_data()
{
    QTest::addColumn<Check>("check");
    forEachTable([](const auto &table) {
        using T = typename std::decay_t<decltype(table)>::Entity;
        if constexpr (readsJson<T>) {
            for (std::size_t i = 0; i < table.fields.size(); ++i) {
                const char *name = table.fields[i].name;
                QTest::addRow("%s without %s", table.entity, name)
                    << Check([table, i] { checkKeyLeftOut(table, i, false); });
                QTest::addRow("%s with null %s", table.entity, name)
                    << Check([table, i] { checkKeyLeftOut(table, i, true); });
            }
        }
    });
}

void TestEntityFields::keyLeftOut()
{
    QFETCH(Check, check);
    check();
}

void TestEntityFields::wrongKindIsRefused_data()
{
    QTest::addColumn<Check>("check");
    forEachTable([](const auto &table) {
        using T = typename std::decay_t<decltype(table)>::Entity;
        if constexpr (readsJson<T>) {
            for (std::size_t i = 0; i < table.fields.size(); ++i) {
                for (const Json &value : table.fields[i].wrongKinds())
                    QTest::addRow("%s.%s as %s", table.entity, table.fields[i].name, value.dump().c_str())
                        << Check([table, i, value] { checkWrongKind(table, i, value); });
            }
        }
    });
}

void TestEntityFields::wrongKindIsRefused()
{
    QFETCH(Check, check);
    check();
}

QTEST_GUILESS_MAIN(TestEntityFields)
#include "tst_entityfields.moc"
