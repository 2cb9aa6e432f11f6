// A store written with one model and opened with the next: what the model only added to (an
// index, a box, a property) opens with every record and working look-ups; what changed the
// meaning of stored bytes is refused and leaves the files as they were.
#include "store/boxcore.h"
#include "store/entities/terminalmodel.h"
#include "store/model.h"
#include "store/store.h"
#include "store/storeerrors.h"

#include "support/closedstore.h"

#include <lmdb.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace zelu;
using namespace zelu::store;

namespace
{

constexpr int kItem = 150;
constexpr int kNewBox = 151;
constexpr auto S = PropertyType::String;
constexpr auto L = PropertyType::Long;

// The first model of the item box: nothing indexed.
const EntityDef &itemV1()
{
    static const EntityDef def{kItem,
                               "Item",
                               4,
                               {{1, "id", L, kFlagId, 0}, {2, "code", S, 0, 0}, {3, "name", S, 0, 0}, {4, "qty", L, 0, 0}}};
    return def;
}

// The next model: code and name gain indexes (name a unique one), a new indexed property 5.
const EntityDef &itemV2()
{
    static const EntityDef def{kItem,
                               "Item",
                               5,
                               {{1, "id", L, kFlagId, 0},
                                {2, "code", S, kFlagIndexHash, 150},
                                {3, "name", S, kFlagUnique | kFlagIndexHash, 151},
                                {4, "qty", L, 0, 0},
                                {5, "note", S, kFlagIndexHash, 152}}};
    return def;
}

const EntityDef &newBox()
{
    static const EntityDef def{kNewBox, "Added", 2, {{1, "id", L, kFlagId, 0}, {2, "key", S, kFlagIndexHash, 153}}};
    return def;
}

// Variants the store must refuse.
const EntityDef &itemQtyAsText()
{
    static const EntityDef def{kItem,
                               "Item",
                               4,
                               {{1, "id", L, kFlagId, 0}, {2, "code", S, 0, 0}, {3, "name", S, 0, 0}, {4, "qty", S, 0, 0}}};
    return def;
}

const EntityDef &itemCodeUnique()
{
    static const EntityDef def{kItem,
                               "Item",
                               4,
                               {{1, "id", L, kFlagId, 0},
                                {2, "code", S, kFlagUnique | kFlagIndexHash, 150},
                                {3, "name", S, 0, 0},
                                {4, "qty", L, 0, 0}}};
    return def;
}

// Property id 3 taken by a property of another shape: the stored bytes would be read wrongly.
const EntityDef &itemIdReused()
{
    static const EntityDef def{
        kItem, "Item", 4, {{1, "id", L, kFlagId, 0}, {2, "code", S, 0, 0}, {4, "qty", L, 0, 0}, {3, "label", L, 0, 0}}};
    return def;
}

Result<std::unique_ptr<Store>> openWith(const QString &folder, const std::vector<const EntityDef *> &defs)
{
    return Store::openWithEntities(folder, defs);
}

QByteArray itemRecord(const EntityDef &def, const QString &code, const QString &name, qint64 qty)
{
    RecordBuilder b(def.lastPropertyId);
    b.addLong(1, 0);
    b.addString(2, code);
    b.addString(3, name);
    b.addLong(4, qty);
    return b.finish();
}

struct Item {
    QString code;
    QString name;
    qint64 qty = 0;
    bool operator==(const Item &) const = default;
};

std::vector<Item> allItems(Store &store)
{
    std::vector<Item> out;
    const VoidResult r = BoxCore(&store, kItem).getAll([&out](std::int64_t, const RecordView &v) {
        out.push_back({v.getString(2), v.getString(3), v.getLong(4)});
    });
    if (!r)
        qWarning() << r.error().toString();
    return out;
}

std::vector<std::int64_t> idsWhere(Store &store, int entityId, int propertyId, const QString &text)
{
    QuerySpec spec;
    spec.condition = Condition::text(Condition::Op::TextEquals, entityId, propertyId, text);
    return BoxCore(&store, entityId).findIds(spec).valueOr({});
}

const std::vector<Item> kItems{{QStringLiteral("A"), QStringLiteral("ข้าวผัด"), 1},
                               {QStringLiteral("B"), QStringLiteral("Tea"), 2},
                               {QStringLiteral("a"), QStringLiteral("Coffee"), 3}};

// A store in `folder` written with the first model, holding kItems, closed again.
void writeFirstModel(const QString &folder)
{
    auto opened = openWith(folder, {&itemV1()});
    QVERIFY(opened.ok());
    for (const Item &i : kItems)
        QVERIFY(BoxCore(opened->get(), kItem).put(0, itemRecord(itemV1(), i.code, i.name, i.qty), PutMode::Put).ok());
}

// The terminal's model without the products' key index, as the program wrote stores before it.
std::vector<EntityDef> modelWithoutProductKeyIndex()
{
    std::vector<EntityDef> model = terminalModel();
    for (PropertyDef &p : model[11].properties)
        if (p.indexId == 23) {
            p.flags = 0;
            p.indexId = 0;
        }
    return model;
}

// Turns a store of today's model into the store the program wrote before it kept the products'
// key index: no recorded layout, the older fingerprint, no index database.
void makeStoreOfEarlierProgram(const QString &folder, std::uint64_t fingerprint)
{
    editClosedStore(folder, [&](MDB_txn *txn) {
        MDB_dbi meta = 0;
        QCOMPARE(mdb_dbi_open(txn, "meta", 0, &meta), 0);
        char schemaKey[] = "schema";
        MDB_val key{std::strlen(schemaKey), schemaKey};
        QCOMPARE(mdb_del(txn, meta, &key, nullptr), 0);
        char modelKey[] = "model";
        MDB_val mk{std::strlen(modelKey), modelKey};
        MDB_val mv{sizeof fingerprint, &fingerprint};
        QCOMPARE(mdb_put(txn, meta, &mk, &mv, 0), 0);
        MDB_dbi index = 0;
        QCOMPARE(mdb_dbi_open(txn, "i23", 0, &index), 0);
        QCOMPARE(mdb_drop(txn, index, 1), 0);
    });
}

QByteArray productRecord(const QString &barcode, const QString &key)
{
    RecordBuilder b(terminalEntity(12).lastPropertyId);
    b.addLong(1, 0);
    b.addString(2, barcode);
    b.addString(5, key);
    return b.finish();
}

template <class T> QString errorText(const Result<T> &r)
{
    return r.ok() ? QString() : r.error().toString();
}

} // namespace

class TestModelChange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addedIndexesAreBuiltFromTheRecords();
    void refusedChangesLeaveTheStoreAsItWas_data();
    void refusedChangesLeaveTheStoreAsItWas();
    void givenUpIndexIsDroppedAndStartsEmptyWhenTakenAgain();
    void storeOfEarlierProgramGainsTheProductKeyIndex();
    void storeOfUnknownModelIsRefused();
};

void TestModelChange::addedIndexesAreBuiltFromTheRecords()
{
    QTemporaryDir dir;
    writeFirstModel(dir.path());

    auto opened = openWith(dir.path(), {&itemV2(), &newBox()});
    QVERIFY2(opened.ok(), qPrintable(errorText(opened)));
    Store &store = **opened;
    QCOMPARE(allItems(store), kItems);

    // The planner trusts an index: a look-up through one that was not built finds nothing.
    QCOMPARE(idsWhere(store, kItem, 2, QStringLiteral("a")), (std::vector<std::int64_t>{1, 3}));
    QCOMPARE(idsWhere(store, kItem, 3, QStringLiteral("TEA")), (std::vector<std::int64_t>{2}));
    QCOMPARE(idsWhere(store, kItem, 3, QStringLiteral("ข้าวผัด")), (std::vector<std::int64_t>{1}));
    QCOMPARE(idsWhere(store, kItem, 5, QString()), (std::vector<std::int64_t>{1, 2, 3})); // absent reads as ""

    // The new unique index holds: a second "tea" is refused, the id sequence goes on.
    BoxCore items(&store, kItem);
    const auto clash = items.put(0, itemRecord(itemV2(), QStringLiteral("C"), QStringLiteral("tea"), 4), PutMode::Put);
    QVERIFY(!clash.ok());
    QCOMPARE(clash.error().code, errors::kUnique);
    const auto juice = items.put(0, itemRecord(itemV2(), QStringLiteral("C"), QStringLiteral("Juice"), 4), PutMode::Put);
    QVERIFY2(juice.ok(), qPrintable(errorText(juice)));
    QCOMPARE(*juice, std::int64_t(4));

    // The new box works and is empty.
    QCOMPARE(BoxCore(&store, kNewBox).count().valueOr(-1), std::int64_t(0));
    opened->reset();

    // Opening again changes nothing.
    auto again = openWith(dir.path(), {&itemV2(), &newBox()});
    QVERIFY(again.ok());
    QCOMPARE(idsWhere(**again, kItem, 3, QStringLiteral("juice")), (std::vector<std::int64_t>{4}));
    QCOMPARE(int(allItems(**again).size()), 4);
}

void TestModelChange::refusedChangesLeaveTheStoreAsItWas_data()
{
    QTest::addColumn<const EntityDef *>("next");
    QTest::newRow("a property changes its type") << &itemQtyAsText();
    QTest::newRow("a unique index over repeated values") << &itemCodeUnique();
    QTest::newRow("a property id given a new meaning") << &itemIdReused();
}

void TestModelChange::refusedChangesLeaveTheStoreAsItWas()
{
    QFETCH(const EntityDef *, next);
    QTemporaryDir dir;
    writeFirstModel(dir.path());

    auto refused = openWith(dir.path(), {next});
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().code, errors::kModel);

    auto reopened = openWith(dir.path(), {&itemV1()});
    QVERIFY2(reopened.ok(), qPrintable(errorText(reopened)));
    QCOMPARE(allItems(**reopened), kItems);
}

// An index the model gives up is dropped; a later model that indexes the property again builds
// it afresh instead of trusting entries that missed every change in between.
void TestModelChange::givenUpIndexIsDroppedAndStartsEmptyWhenTakenAgain()
{
    QTemporaryDir dir;
    writeFirstModel(dir.path());
    QVERIFY(openWith(dir.path(), {&itemV2()}).ok());
    {
        auto opened = openWith(dir.path(), {&itemV1()});
        QVERIFY(opened.ok());
        BoxCore items(opened->get(), kItem);
        QVERIFY(items.put(2, itemRecord(itemV1(), QStringLiteral("B"), QStringLiteral("Juice"), 2), PutMode::Update).ok());
        QVERIFY(items.remove(3).value());
    }
    auto opened = openWith(dir.path(), {&itemV2()});
    QVERIFY2(opened.ok(), qPrintable(errorText(opened)));
    QCOMPARE(idsWhere(**opened, kItem, 3, QStringLiteral("tea")), (std::vector<std::int64_t>{}));
    QCOMPARE(idsWhere(**opened, kItem, 3, QStringLiteral("juice")), (std::vector<std::int64_t>{2}));
    QCOMPARE(idsWhere(**opened, kItem, 2, QStringLiteral("A")), (std::vector<std::int64_t>{1}));
}

// A store the program wrote before products had their key index: every record stays, the index
// is built, and removals by key find the products through it.
void TestModelChange::storeOfEarlierProgramGainsTheProductKeyIndex()
{
    QTemporaryDir dir;
    {
        auto opened = openTerminalStore(dir.path());
        QVERIFY(opened.ok());
        BoxCore products(opened->get(), 12);
        for (int i = 1; i <= 50; ++i)
            QVERIFY(products
                        .put(0, productRecord(QStringLiteral("885%1").arg(i), QStringLiteral("KEY-%1").arg(i)),
                             PutMode::Put)
                        .ok());
        RecordBuilder bill(terminalEntity(3).lastPropertyId);
        bill.addLong(1, 0);
        bill.addString(2, QStringLiteral("POS-0001"));
        QVERIFY(BoxCore(opened->get(), 3).put(0, bill.finish(), PutMode::Put).ok());
    }
    makeStoreOfEarlierProgram(dir.path(), modelFingerprint(modelWithoutProductKeyIndex()));

    auto opened = openTerminalStore(dir.path());
    QVERIFY2(opened.ok(), qPrintable(errorText(opened)));
    Store &store = **opened;
    QCOMPARE(BoxCore(&store, 12).count().value(), std::int64_t(50));
    QCOMPARE(BoxCore(&store, 3).count().value(), std::int64_t(1));
    QCOMPARE(idsWhere(store, 3, 2, QStringLiteral("pos-0001")), (std::vector<std::int64_t>{1}));
    QCOMPARE(idsWhere(store, 12, 5, QStringLiteral("key-7")), (std::vector<std::int64_t>{7}));
    QCOMPARE(idsWhere(store, 12, 2, QStringLiteral("88550")), (std::vector<std::int64_t>{50}));

    // Kept up from here on.
    QVERIFY(BoxCore(&store, 12).remove(7).value());
    QCOMPARE(idsWhere(store, 12, 5, QStringLiteral("KEY-7")), (std::vector<std::int64_t>{}));
}

void TestModelChange::storeOfUnknownModelIsRefused()
{
    QTemporaryDir dir;
    {
        auto opened = openTerminalStore(dir.path());
        QVERIFY(opened.ok());
    }
    makeStoreOfEarlierProgram(dir.path(), modelFingerprint(terminalModel()) ^ 0x5a5a);
    auto opened = openTerminalStore(dir.path());
    QVERIFY(!opened.ok());
    QCOMPARE(opened.error().code, errors::kModel);
}

QTEST_GUILESS_MAIN(TestModelChange)
#include "tst_modelchange.moc"
