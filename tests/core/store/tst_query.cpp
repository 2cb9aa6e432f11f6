/*
 * Checks the store's queries against six fixed products: conditions, orderings, offset and limit,
 * direct index lookups, counting and removal, refusal of malformed conditions, and text folding.
 * initTestCase fills one shared store that every test reads. QtTest runs the slots in declaration
 * order. countFindFirstAndRemove removes both food products and stores a new C400, so semantics
 * and indexLookup, whose expected lists are fixed, must run before it. The tests after it compute
 * their expectations from the store as it is.
 */
#include "store/entities/terminalmodel.h"
#include "store/indexlookup.h"
#include "store/store.h"
#include "store/textfold.h"
#include "testentities.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace zelu;
using namespace zelu::store;
using namespace testentities;

namespace
{

// Handles pairing a property id with the product entity; every condition in the data rows is built
// from these.
const StringProperty<TestProduct> barcode{kBarcode, kTestProductEntity};
const StringProperty<TestProduct> name{kName, kTestProductEntity};
const StringProperty<TestProduct> nameAll{kNameAll, kTestProductEntity};
const StringProperty<TestProduct> group{kGroup, kTestProductEntity};
const IntegerProperty<TestProduct> qty{kQty, kTestProductEntity};
const BoolProperty<TestProduct> active{kActive, kTestProductEntity};
const DateProperty<TestProduct> updated{kUpdated, kTestProductEntity};

// One data row. The condition is kept as a function and built only when the row runs.
struct QueryCase {
    QueryCase() = default;
    QueryCase(std::function<Condition()> c, std::vector<std::pair<int, bool>> o = {}, qint64 off = 0,
              qint64 lim = 0)
        : condition(std::move(c)), orders(std::move(o)), offset(off), limit(lim)
    {
    }
    std::function<Condition()> condition;
    std::vector<std::pair<int, bool>> orders; // property id, descending
    qint64 offset = 0;
    // 0 means no limit, as the "no condition" row shows by expecting all six products with the
    // default.
    qint64 limit = 0;
};

} // namespace

// Lets QueryCase be used as a QTest data column.
Q_DECLARE_METATYPE(QueryCase)

class TestQuery : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;

    void addCase(const char *tag, QueryCase c, const QStringList &expected)
    {
        // Adds one row with its query and the barcodes it must find, in order.
        QTest::newRow(tag) << c << expected;
    }

private Q_SLOTS:
    void initTestCase();
    void semantics_data();
    void semantics();
    void indexLookup_data();
    void indexLookup();
    void countFindFirstAndRemove();
    void conditionOfAnotherEntityIsRefused();
    void foldingAgreesWithQt_data();
    void foldingAgreesWithQt();
    void indexedLookupAgreesWithScan_data();
    void indexedLookupAgreesWithScan();
};

// Six products; barcodes tell them apart in the expected lists.
void TestQuery::initTestCase()
{
    QVERIFY(registerTestEntities());
    auto opened = openTerminalStore(m_dir.filePath(QStringLiteral("query")));
    QVERIFY(opened.ok());
    m_store = std::move(opened.value());

    struct Row {
        const char *barcode;
        QString name;
        QString nameAll;
        qint64 qty;
        bool active;
        // C400 gets -5, a time before the epoch, used by the "date before epoch" row.
        qint64 updatedMs;
        // The drink group is spelled three ways, so matching on it shows whether case is folded.
        const char *group;
    };
    const std::vector<Row> rows{
        {"A100", QStringLiteral("Coffee"), QStringLiteral("Coffee Hot กาแฟร้อน"), 5, true, 1000, "drink"},
        {"a200", QStringLiteral("Tea"), QStringLiteral("Tea Cold ชาเย็น"), 0, false, 2000, "Drink"},
        {"B300", QStringLiteral("coffee"), QStringLiteral("Iced COFFEE กาแฟเย็น"), 12, true, 3000, "DRINK"},
        {"C400", QStringLiteral("ข้าวผัด"), QStringLiteral("ข้าวผัด Fried Rice"), 1, true, -5, "food"},
        {"c500", QStringLiteral("Ärger"), QStringLiteral("ÄRGER ärger"), 7, false, 2001, "food"},
        {"D600", QString(), QString(), 0, false, 0, ""},
    };
    std::vector<TestProduct> products;
    for (const Row &r : rows) {
        TestProduct p;
        p.barcode = QString::fromLatin1(r.barcode);
        p.name = r.name;
        p.nameAll = r.nameAll;
        p.qty = r.qty;
        p.active = r.active;
        p.updated = Timestamp::fromMillis(r.updatedMs);
        p.group = QString::fromLatin1(r.group);
        products.push_back(p);
    }
    // Stored in row order. Rows without an ordering expect this order.
    QVERIFY(m_store->box<TestProduct>().putMany(products).ok());
}

void TestQuery::semantics_data()
{
    QTest::addColumn<QueryCase>("query");
    QTest::addColumn<QStringList>("expected");
    // fromUtf8, so the Thai literals decode correctly.
    const auto s = [](const char *a) { return QString::fromUtf8(a); };
    using L = QStringList;
    const L all{s("A100"), s("a200"), s("B300"), s("C400"), s("c500"), s("D600")};

    addCase("no condition", {[] { return Condition(); }}, all);
    // An empty any matches nothing, while an empty Condition() matches everything.
    addCase("any of nothing", {[] { return Condition::any({}); }}, {});
    // Equality folds case, so "COFFEE" matches both "Coffee" and "coffee".
    addCase("equals ignores case", {[] { return name.equals(QStringLiteral("COFFEE")); }},
            {s("A100"), s("B300")});
    addCase("equals non-ascii case", {[] { return name.equals(QStringLiteral("äRGER")); }}, {s("c500")});
    addCase("equals thai", {[] { return name.equals(QStringLiteral("ข้าวผัด")); }}, {s("C400")});
    addCase("equals empty", {[] { return name.equals(QString()); }}, {s("D600")});
    addCase("equals is whole text", {[] { return name.equals(QStringLiteral("coffe")); }}, {});
    // The unique barcode index matches across letter case too.
    addCase("unique index lower", {[] { return barcode.equals(QStringLiteral("a100")); }}, {s("A100")});
    addCase("unique index upper", {[] { return barcode.equals(QStringLiteral("A200")); }}, {s("a200")});
    addCase("hash index", {[] { return group.equals(QStringLiteral("drink")); }},
            {s("A100"), s("a200"), s("B300")});
    // notEquals also folds case, so it drops both coffee products and keeps D600's empty name.
    addCase("not equals", {[] { return name.notEquals(QStringLiteral("coffee")); }},
            {s("a200"), s("C400"), s("c500"), s("D600")});
    addCase("contains ignores case", {[] { return nameAll.contains(QStringLiteral("cOFFee")); }},
            {s("A100"), s("B300")});
    addCase("contains thai", {[] { return nameAll.contains(QStringLiteral("กาแฟ")); }},
            {s("A100"), s("B300")});
    addCase("contains non-ascii", {[] { return nameAll.contains(QStringLiteral("äR")); }}, {s("c500")});
    // An empty word is contained in every text, D600's empty one included.
    addCase("contains empty word", {[] { return nameAll.contains(QString()); }}, all);
    addCase("contains caseless ascii", {[] { return barcode.contains(QStringLiteral("500")); }}, {s("c500")});
    addCase("equals thai on mixed text", {[] { return nameAll.equals(QStringLiteral("ข้าวผัด fried rice")); }},
            {s("C400")});
    addCase("contains in the middle", {[] { return barcode.contains(QStringLiteral("00")); }}, all);
    // Only D600's empty name sorts before "COFFEE". The two coffee names are equal after folding,
    // so only lessOrEqual adds them.
    addCase("less than", {[] { return name.lessThan(QStringLiteral("COFFEE")); }}, {s("D600")});
    addCase("less or equal", {[] { return name.lessOrEqual(QStringLiteral("COFFEE")); }},
            {s("A100"), s("B300"), s("D600")});
    addCase("less than thai sorts after latin", {[] { return name.lessThan(QStringLiteral("ข")); }},
            {s("A100"), s("a200"), s("B300"), s("c500"), s("D600")});
    addCase("integer equals", {[] { return qty.equals(0); }}, {s("a200"), s("D600")});
    addCase("integer greater", {[] { return qty.greaterThan(5); }}, {s("B300"), s("c500")});
    addCase("bool true", {[] { return active.equals(true); }}, {s("A100"), s("B300"), s("C400")});
    addCase("bool false", {[] { return active.equals(false); }}, {s("a200"), s("c500"), s("D600")});
    // A plain number is read as milliseconds: 2001 and 3000 qualify, 2000 does not.
    addCase("date greater in ms", {[] { return updated.greaterThan(2000); }}, {s("B300"), s("c500")});
    // The bound is -1 ms, so only C400 at -5 falls below it, while D600 at 0 is still included.
    addCase("date greater timestamp", {[] { return updated.greaterThan(Timestamp::fromMillis(-1)); }},
            {s("A100"), s("a200"), s("B300"), s("c500"), s("D600")});
    addCase("date before epoch", {[] { return updated.equals(Timestamp::fromMillis(-5)); }}, {s("C400")});
    addCase("and with index", {[] { return group.equals(QStringLiteral("DRINK")) && active.equals(true); }},
            {s("A100"), s("B300")});
    addCase("and without index", {[] { return qty.greaterThan(0) && active.equals(false); }}, {s("c500")});
    addCase("or of index probes",
            {[] { return barcode.equals(QStringLiteral("c400")) || barcode.equals(QStringLiteral("a100")); }},
            {s("A100"), s("C400")});
    addCase("or mixed", {[] { return barcode.equals(QStringLiteral("a100")) || qty.greaterThan(10); }},
            {s("A100"), s("B300")});
    addCase("all of list", {[] {
                return Condition::all({group.equals(QStringLiteral("food")), qty.greaterThan(2)});
            }},
            {s("c500")});
    addCase(
        "any of list", {[] {
            // "tea" matches Tea, and "FOOD" matches C400 and c500.
            return Condition::any({name.equals(QStringLiteral("tea")), group.equals(QStringLiteral("FOOD"))});
        }},
        {s("a200"), s("C400"), s("c500")});
    addCase("nested and in or", {[] {
                return (group.equals(QStringLiteral("drink")) && qty.equals(0)) ||
                       name.equals(QStringLiteral("ärger"));
            }},
            {s("a200"), s("c500")});

    // A100 and B300 tie after folding and stay in id order in both directions: A100 comes before
    // B300 in the descending row too.
    addCase("order text ascending", {[] { return Condition(); }, {{kName, false}}},
            {s("D600"), s("A100"), s("B300"), s("a200"), s("c500"), s("C400")});
    addCase("order text descending", {[] { return Condition(); }, {{kName, true}}},
            {s("C400"), s("c500"), s("a200"), s("A100"), s("B300"), s("D600")});
    addCase("order barcode ignores case", {[] { return Condition(); }, {{kBarcode, false}}}, all);
    addCase("order bool", {[] { return Condition(); }, {{kActive, false}}},
            {s("a200"), s("c500"), s("D600"), s("A100"), s("B300"), s("C400")});
    // qty > -1 matches everyone. Dates 3000, 2001, 2000, 1000, 0, -5 give this order.
    addCase("order date descending", {[] { return qty.greaterThan(-1); }, {{kUpdated, true}}},
            {s("B300"), s("c500"), s("a200"), s("A100"), s("D600"), s("C400")});
    // Group ascending: the empty group first, then the drinks by qty descending (12, 5, 0), then
    // the food by qty descending (7, 1).
    addCase("two orderings", {[] { return Condition(); }, {{kGroup, false}, {kQty, true}}},
            {s("D600"), s("B300"), s("A100"), s("a200"), s("c500"), s("C400")});
    // Id order with offset 2 and limit 2 gives the third and fourth products.
    addCase("offset and limit", {[] { return Condition(); }, {}, 2, 2}, {s("B300"), s("C400")});
    // By qty descending: B300 12, c500 7, A100 5, and so on. Offset 1 and limit 2 leave c500 and
    // A100.
    addCase("offset and limit ordered", {[] { return Condition(); }, {{kQty, true}}, 1, 2},
            {s("c500"), s("A100")});
    addCase("limit on index probe", {[] { return group.equals(QStringLiteral("drink")); }, {}, 0, 2},
            {s("A100"), s("a200")});
    // An offset beyond the six products gives an empty result, not an error.
    addCase("offset past the end", {[] { return Condition(); }, {}, 10, 0}, {});
}

void TestQuery::semantics()
{
    QFETCH(QueryCase, query);
    QFETCH(QStringList, expected);

    // The condition is built here from the row's function.
    auto builder = m_store->box<TestProduct>().query(query.condition());
    // Orderings apply in list order, the first one deciding before any later one.
    for (const auto &[property, descending] : query.orders)
        builder.order(PropertyHandle<TestProduct>(property), descending);
    auto q = builder.build();
    q.offset(query.offset).limit(query.limit);

    const auto found = q.find();
    // On failure the store's error text is shown.
    QVERIFY2(found.ok(), qPrintable(found.ok() ? QString() : found.error().toString()));
    QStringList got;
    for (const TestProduct &p : found.value())
        got << p.barcode;
    QCOMPARE(got, expected);

    // findIds must match find in count and order, id for id.
    const std::vector<std::int64_t> ids = q.findIds().value();
    QCOMPARE(int(ids.size()), expected.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        QCOMPARE(ids[i], found.value()[i].id);
}

void TestQuery::indexLookup_data()
{
    QTest::addColumn<int>("property");
    QTest::addColumn<QStringList>("values");
    // Expected barcodes are in id order, whatever order the values were given in.
    QTest::addColumn<QStringList>("expected"); // barcodes in id order
    QTest::addColumn<QString>("error");
    const auto s = [](const char *a) { return QString::fromUtf8(a); };
    using L = QStringList;
    QTest::newRow("other letter case") << int(kBarcode) << L{s("a100")} << L{s("A100")} << QString();
    // "nope" finds nothing, and "C400" and "c400" fold to the same value, so C400 appears once.
    QTest::newRow("missing and repeated values")
        << int(kBarcode) << L{s("C400"), s("nope"), s("c400"), s("B300")} << L{s("B300"), s("C400")} << QString();
    QTest::newRow("a value held by several") << int(kGroup) << L{s("DRINK")} << L{s("A100"), s("a200"), s("B300")}
                                             << QString();
    QTest::newRow("two values of a shared index")
        << int(kGroup) << L{s("drink"), s("Food")} << L{s("A100"), s("a200"), s("B300"), s("C400"), s("c500")}
        << QString();
    // Many values, so that the order the index is walked in is not the order they were given in.
    QTest::newRow("many values, repeated and in other case")
        << int(kBarcode)
        << L{s("D600"), s("c500"), s("nope"), s("B300"), s("a200"), s("A100"), s("C400"), s("b300"), s("x1"),
             s("a100"), s("d600"), s("C500"), s("")}
        << L{s("A100"), s("a200"), s("B300"), s("C400"), s("c500"), s("D600")} << QString();
    QTest::newRow("empty value") << int(kGroup) << L{QString()} << L{s("D600")} << QString();
    QTest::newRow("nothing matches") << int(kGroup) << L{s("toys")} << L{} << QString();
    QTest::newRow("no values") << int(kBarcode) << L{} << L{} << QString();
    // Both an unindexed text property and a number property must fail with the code "store.query".
    QTest::newRow("property without index") << int(kName) << L{s("tea")} << L{} << s("store.query");
    QTest::newRow("number property") << int(kQty) << L{s("0")} << L{} << s("store.query");
}

// The ids read straight from an index are those of the query over the same values.
void TestQuery::indexLookup()
{
    QFETCH(int, property);
    QFETCH(QStringList, values);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);

    auto box = m_store->box<TestProduct>();
    // The handle is built from the row's property id, so the same code covers every row.
    const StringProperty<TestProduct> handle{property, kTestProductEntity};
    const auto ids = store::idsWithText(*m_store, handle, values);
    // Error rows stop once the code has been checked.
    if (!error.isEmpty()) {
        QVERIFY(!ids.ok());
        QCOMPARE(ids.error().code, error);
        return;
    }
    QVERIFY2(ids.ok(), qPrintable(ids.ok() ? QString() : ids.error().toString()));
    QStringList got;
    for (const auto &p : box.getMany(*ids).value())
        got << p->barcode;
    QCOMPARE(got, expected);

    std::vector<Condition> any;
    for (const QString &v : values)
        any.push_back(handle.equals(v));
    // The direct lookup must give the same ids, in the same order, as an any of equals over the
    // same values.
    QCOMPARE(*ids, box.query(Condition::any(any)).build().findIds().value());

    // Value by value: each entry holds what the query of that value alone finds.
    const auto each = store::idsOfEachText(*m_store, handle, values);
    QVERIFY(each.ok());
    QCOMPARE(int(each->size()), values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto of = each->of(std::size_t(i));
        QCOMPARE(std::vector<std::int64_t>(of.begin(), of.end()),
                 box.query(handle.equals(values[i])).build().findIds().value());
    }

    // Lone ids named unread: the same answers, as no two of these values share a hash.
    store::FoldedTexts folded;
    for (const QString &v : values)
        folded.add(v);
    const auto unread = store::idsOfEachText(*m_store, handle, folded, folded.size());
    QVERIFY(unread.ok());
    QCOMPARE(unread->size(), each->size());
    for (std::size_t i = 0; i < each->size(); ++i)
        QVERIFY(std::ranges::equal(unread->of(i), each->of(i)));
}

void TestQuery::countFindFirstAndRemove()
{
    auto box = m_store->box<TestProduct>();
    // Drinks by qty descending: B300 12, A100 5, a200 0.
    auto drinks = box.query(group.equals(QStringLiteral("drink"))).order(qty, true).build();
    QCOMPARE(drinks.count().value(), 3);
    QCOMPARE(drinks.findFirst().value()->barcode, QStringLiteral("B300"));
    drinks.limit(1).offset(1); // count ignores both; findFirst honours the offset
    QCOMPARE(drinks.count().value(), 3);
    // With offset 1, the first result is the second drink, A100.
    QCOMPARE(drinks.findFirst().value()->barcode, QStringLiteral("A100"));
    // No match gives an empty optional, not an error.
    QVERIFY(!box.query(name.equals(QStringLiteral("nothing"))).build().findFirst().value().has_value());

    // remove() takes every match and its index entries, in one transaction.
    const VoidResult r = m_store->runInWriteTransaction([&]() -> VoidResult {
        // Both branches return an error, so the transaction is always rolled back. The message
        // tells whether the removal itself found two products.
        auto removed = box.query(group.equals(QStringLiteral("food"))).build().remove();
        if (!removed || *removed != 2)
            return makeError(QStringLiteral("test"), QStringLiteral("remove"));
        return makeError(QStringLiteral("test"), QStringLiteral("roll back"));
    });
    // "roll back" shows the removal inside returned 2. The count of six below shows it was undone.
    QCOMPARE(r.error().message, QStringLiteral("roll back"));
    QCOMPARE(box.count().value(), 6);
    // Outside a transaction the removal stays: 6 - 2 = 4.
    QCOMPARE(box.query(group.equals(QStringLiteral("food"))).build().remove().value(), 2);
    QCOMPARE(box.count().value(), 4);
    // The removed barcode is gone from the index as well.
    QCOMPARE(box.query(barcode.equals(QStringLiteral("c400"))).build().count().value(), 0);
    TestProduct again;
    again.barcode = QStringLiteral("C400");
    // A new product with the removed barcode can be stored, and it is found once through the
    // index.
    QVERIFY(box.put(again).ok());
    QCOMPARE(box.query(barcode.equals(QStringLiteral("C400"))).build().count().value(), 1);
}

void TestQuery::conditionOfAnotherEntityIsRefused()
{
    // A property of the RawText entity used in a product query must fail with "store.query".
    const StringProperty<TestProduct> foreign{2, kRawTextEntity};
    auto r = m_store->box<TestProduct>().query(foreign.equals(QStringLiteral("x"))).build().find();
    QCOMPARE(r.error().code, QStringLiteral("store.query"));
    // A text condition on a number property, and an ordering by a missing property.
    const StringProperty<TestProduct> wrongKind{kQty};
    QCOMPARE(
        m_store->box<TestProduct>().query(wrongKind.equals(QStringLiteral("1"))).build().count().error().code,
        QStringLiteral("store.query"));
    auto ordered = m_store->box<TestProduct>().query().order(PropertyHandle<TestProduct>(11)).build();
    QCOMPARE(ordered.find().error().code, QStringLiteral("store.query"));
}

void TestQuery::foldingAgreesWithQt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii long") << QStringLiteral("HELLO World AZaz@[`{ 0123456789 ZZZZZZZZZZZZZZZZZZ");
    // The four characters just outside the ASCII ranges A–Z and a–z, which must stay unchanged.
    QTest::newRow("ascii edges") << QStringLiteral("@A[Z`a{z");
    QTest::newRow("thai and latin") << QStringLiteral("ข้าวผัด FRIED Rice กุ้ง XL");
    QTest::newRow("lao") << QStringLiteral("ເຂົ້າ ABC");
    QTest::newRow("latin-1") << QStringLiteral("ÄRGER Straße ÉCOLE");
    QTest::newRow("greek") << QStringLiteral("ΣΊΣΥΦΟΣ");
    // U+212A KELVIN SIGN folds to 'k' in Unicode, so a byte-wise fast path must not pass it
    // through unchanged.
    QTest::newRow("kelvin sign") << QStringLiteral("\u212A and K");
    QTest::newRow("after fast chunk") << QStringLiteral("ABCDEFGHÄ");
}

// The byte-wise fast paths of the folding give what QString::toCaseFolded gives.
void TestQuery::foldingAgreesWithQt()
{
    QFETCH(QString, text);
    const QByteArray utf8 = text.toUtf8();
    std::string folded;
    // Folding straight from UTF-8 bytes into a std::string, checked against QString's own case
    // folding.
    foldUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())), folded);
    QCOMPARE(QString::fromStdString(folded), text.toCaseFolded());
    // The QString entry point must agree with toCaseFolded as well.
    QCOMPARE(QString::fromStdString(foldText(text)), text.toCaseFolded());
}

void TestQuery::indexedLookupAgreesWithScan_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("ascii") << QStringLiteral("DRINK");
    QTest::newRow("missing") << QStringLiteral("toys");
    QTest::newRow("empty") << QString();
    QTest::newRow("mixed case, several holders") << QStringLiteral("dRiNk");
    // "COFFEE" appears among the names but in no group, so the group lookup finds nothing.
    QTest::newRow("held by an unindexed text") << QStringLiteral("COFFEE");
}

// The same equality through the hash index and through a scan (contains is never indexed, so
// equals is compared with an and that forces the scan path on a non-indexed copy).
void TestQuery::indexedLookupAgreesWithScan()
{
    QFETCH(QString, value);
    auto box = m_store->box<TestProduct>();
    const auto viaIndex = box.query(group.equals(value)).build().findIds().value();
    // No product has qty -99, so that alternative adds nothing to the result.
    const auto viaScan =
        box.query(Condition::any({group.equals(value), qty.equals(-99)})).build().findIds().value();
    QCOMPARE(viaIndex, viaScan);

    // The first holder read straight through the index (or, for an unindexed text, through a
    // query) is the first the query finds.
    const auto idOf = [](const Result<std::optional<TestProduct>> &found) {
        // 0 stands for no holder found.
        return found.value() ? found.value()->id : std::int64_t(0);
    };
    // Through the group index, the first holder must be the first id of the scan.
    QCOMPARE(idOf(firstWithText(*m_store, group, value)), viaScan.empty() ? std::int64_t(0) : viaScan.front());
    // name has no index; its first holder must still match the query's findFirst.
    QCOMPARE(idOf(firstWithText(*m_store, name, value)), idOf(box.query(name.equals(value)).build().findFirst()));
}

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
