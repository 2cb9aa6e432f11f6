#include "store/boxcore.h"
#include "store/entities/terminalmodel.h"
#include "store/indexlookup.h"
#include "store/store.h"
#include "store/storeerrors.h"
#include "testentities.h"

#include "support/closedstore.h"

#include <lmdb.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>

using namespace zelu;
using namespace zelu::store;
using namespace Qt::StringLiterals;

namespace
{

TestProduct product(const QString &barcode, const QString &name = QStringLiteral("item"),
                    const QString &group = {})
{
    TestProduct p;
    p.barcode = barcode;
    p.name = name;
    p.nameAll = name;
    p.group = group;
    p.price = 10.5;
    p.qty = 1;
    p.tags = {QStringLiteral("a")};
    p.updated = Timestamp::fromMillis(1000);
    return p;
}

QStringList barcodes(Box<TestProduct> box)
{
    QStringList out;
    const std::vector<TestProduct> all = box.getAll().value();
    for (const TestProduct &p : all)
        out << p.barcode;
    return out;
}

// Writes one value straight into a database of a closed store, as another program, an older
// version or a damaged disk would have left it.
void putRaw(const QString &path, const char *database, QByteArrayView key, QByteArrayView value)
{
    editClosedStore(path, [&](MDB_txn *txn) {
        MDB_dbi dbi = 0;
        QCOMPARE(mdb_dbi_open(txn, database, 0, &dbi), 0);
        MDB_val k{std::size_t(key.size()), const_cast<char *>(key.data())};
        MDB_val v{std::size_t(value.size()), const_cast<char *>(value.data())};
        QCOMPARE(mdb_put(txn, dbi, &k, &v, 0), 0);
    });
}

// The resident memory, in KiB, of this process's map of the data file under `folder`.
qint64 residentMapKiB(const QString &folder)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray file = QFile::encodeName(QDir(folder).canonicalPath() + QStringLiteral("/data.mdb"));
    bool inMap = false;
    qint64 kib = 0;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':'))
            inMap = fields.size() >= 6 && fields.last() == file; // a map's heading line
        else if (inMap && fields.value(0) == "Rss:")
            kib += fields.value(1).toLongLong();
    }
    return kib;
}

// Removes the newest objects of a box in one of the ways the store offers.
using RemoveNewest = std::function<void(Store &, Box<TestProduct>)>;

// Makes one call that fails, inside a running transaction, and gives back its error.
using FailingCall = std::function<Error(Box<TestProduct>)>;

} // namespace

Q_DECLARE_METATYPE(RemoveNewest)
Q_DECLARE_METATYPE(FailingCall)

class TestBox : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    Box<TestProduct> box() { return m_store->box<TestProduct>(); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void putAssignsIdsAndReplaces();
    void putModes_data();
    void putModes();
    void putOverTheSameText_data();
    void putOverTheSameText();
    void getManyRemoveAndCount();
    void idsFrom_data();
    void idsFrom();
    void uniqueIndex_data();
    void uniqueIndex();
    void uniqueViolationInPutMany();
    void uniqueViolationInTransaction();
    void abortedTransactionLeavesNothing();
    void nestedTransactions();
    void failedCallInTransaction_data();
    void failedCallInTransaction();
    void halfChangeStaysInItsNestedTransaction();
    void readsInsideTransactionSeeItsWrites();
    void dataSurvivesReopening();
    void newIdsAfterChosenOnes();
    void brokenRecordIsAnError();
    void damagedRecordCanBeReplacedAndRemoved();
    void fullStoreLosesNothing();
    void removeAllObjectsEmptiesEveryBox();
    void idsAreNeverGivenOutTwice_data();
    void idsAreNeverGivenOutTwice();
    void rolledBackRemovalKeepsIdsAndIndex();
    void indexEntriesFollowTheRecords_data();
    void indexEntriesFollowTheRecords();
    void idMarkOfAnOlderStoreHolds();
    void idsPastAnyTheStoreGives_data();
    void idsPastAnyTheStoreGives();
    void nonFiniteAmountIsRefused_data();
    void nonFiniteAmountIsRefused();
    void pagesReadAreLetGo();
    void revisionsNameWhatChanged_data();
    void revisionsNameWhatChanged();
};

void TestBox::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(testentities::registerTestEntities());
}

void TestBox::init()
{
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                        QString::fromLatin1(QTest::currentDataTag()));
    auto opened = openTerminalStore(path);
    QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error().toString()));
    m_store = std::move(opened.value());
}

void TestBox::cleanup()
{
    m_store.reset();
}

void TestBox::putAssignsIdsAndReplaces()
{
    TestProduct a = product(QStringLiteral("A1"), QStringLiteral("กาแฟ"));
    TestProduct b = product(QStringLiteral("B1"));
    QCOMPARE(box().put(a).value(), 1);
    QCOMPARE(a.id, 1);
    QCOMPARE(box().put(b).value(), 2);

    a.name = QStringLiteral("ชาเย็น");
    a.tags.clear();
    QCOMPARE(box().put(a).value(), 1); // a replace, not a new object
    QCOMPARE(box().count().value(), 2);
    const TestProduct back = box().get(1).value().value();
    QCOMPARE(back.id, 1);
    QCOMPARE(back.name, QStringLiteral("ชาเย็น"));
    QCOMPARE(back.tags, QStringList());
    QCOMPARE(back.price, 10.5);
    QCOMPARE(back.updated, Timestamp::fromMillis(1000));
    QVERIFY(!box().get(3).value().has_value());

    // Removing the newest object does not give its id out again.
    QVERIFY(box().remove(2).value());
    TestProduct c = product(QStringLiteral("C1"));
    QCOMPARE(box().put(c).value(), 3);
}

// An amount that is not a number would be written to the bill's JSON as null, which no reader
// takes back: such a record is refused, alone or in a batch, and nothing of the batch is stored.
void TestBox::nonFiniteAmountIsRefused_data()
{
    QTest::addColumn<double>("price");
    QTest::newRow("NaN") << std::nan("");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
}

void TestBox::nonFiniteAmountIsRefused()
{
    QFETCH(double, price);
    TestProduct bad = product(QStringLiteral("N1"));
    bad.price = price;
    const Result<std::int64_t> one = box().put(bad);
    QVERIFY(!one.ok());
    QCOMPARE(one.error().code, store::errors::kValue);
    QVERIFY(one.error().message.contains(QLatin1String("price")));
    QCOMPARE(bad.id, 0);

    std::vector<TestProduct> batch{product(QStringLiteral("G1")), bad};
    const VoidResult many = box().putMany(batch);
    QVERIFY(!many.ok());
    QCOMPARE(many.error().code, store::errors::kValue);
    QCOMPARE(box().count().value(), 0);
}

void TestBox::putModes_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("error"); // empty: succeeds
    QTest::addColumn<qint64>("storedId");

    // Object 1 is stored beforehand.
    QTest::newRow("put new") << qint64(0) << int(PutMode::Put) << QString() << qint64(2);
    QTest::newRow("put stored") << qint64(1) << int(PutMode::Put) << QString() << qint64(1);
    QTest::newRow("put chosen id") << qint64(50) << int(PutMode::Put) << QString() << qint64(50);
    QTest::newRow("insert new") << qint64(0) << int(PutMode::Insert) << QString() << qint64(2);
    QTest::newRow("insert chosen id") << qint64(7) << int(PutMode::Insert) << QString() << qint64(7);
    QTest::newRow("insert stored") << qint64(1) << int(PutMode::Insert) << QStringLiteral("store.exists")
                                   << qint64(0);
    QTest::newRow("update stored") << qint64(1) << int(PutMode::Update) << QString() << qint64(1);
    QTest::newRow("update missing") << qint64(9) << int(PutMode::Update) << QStringLiteral("store.notFound")
                                    << qint64(0);
    QTest::newRow("update new") << qint64(0) << int(PutMode::Update) << QStringLiteral("store.notFound")
                                << qint64(0);
    QTest::newRow("negative id") << qint64(-3) << int(PutMode::Put) << QStringLiteral("store.id")
                                 << qint64(0);
}

void TestBox::putModes()
{
    QFETCH(qint64, id);
    QFETCH(int, mode);
    QFETCH(QString, error);
    QFETCH(qint64, storedId);

    TestProduct first = product(QStringLiteral("FIRST"));
    QVERIFY(box().put(first).ok());

    TestProduct p = product(QStringLiteral("SECOND"));
    p.id = id;
    const Result<std::int64_t> r = box().put(p, PutMode(mode));
    if (!error.isEmpty()) {
        QVERIFY(!r.ok());
        QCOMPARE(r.error().code, error);
        QCOMPARE(p.id, id); // untouched
        QCOMPARE(box().count().value(), 1);
        QCOMPARE(box().get(1).value()->barcode, QStringLiteral("FIRST"));
        return;
    }
    QCOMPARE(r.value(), storedId);
    QCOMPARE(p.id, storedId);
    QCOMPARE(box().get(storedId).value()->barcode, QStringLiteral("SECOND"));
    // The next new id follows the highest id ever stored.
    TestProduct next = product(QStringLiteral("NEXT"));
    QCOMPARE(box().put(next).value(), std::max<qint64>(storedId, 1) + 1);
}

void TestBox::putOverTheSameText_data()
{
    // Objects 1 (group "drink") and 2 (group "food") are stored; `batch` is written with its
    // group as the text each stored object must hold: "id:group" per object.
    QTest::addColumn<QStringList>("batch");
    QTest::addColumn<QString>("error"); // empty: succeeds
    using L = QStringList;
    QTest::newRow("same text") << L{QStringLiteral("1:drink")} << QString();
    QTest::newRow("same text in other letter case") << L{QStringLiteral("1:DRINK")} << QString();
    QTest::newRow("new object") << L{QStringLiteral("0:tea")} << QString();
    QTest::newRow("other text") << L{QStringLiteral("1:food")} << QStringLiteral("store.otherText");
    QTest::newRow("id not stored") << L{QStringLiteral("9:drink")} << QStringLiteral("store.otherText");
    QTest::newRow("second of two holds another text")
        << L{QStringLiteral("1:drink"), QStringLiteral("2:drink")} << QStringLiteral("store.otherText");
}

// A batch written with `sameText` lands only on stored objects that hold the text it was found
// by; one that does not stops the whole batch.
void TestBox::putOverTheSameText()
{
    QFETCH(QStringList, batch);
    QFETCH(QString, error);
    std::vector<TestProduct> stored{
        product(QStringLiteral("A"), QStringLiteral("cola"), QStringLiteral("drink")),
        product(QStringLiteral("B"), QStringLiteral("rice"), QStringLiteral("food"))};
    QVERIFY(box().putMany(stored).ok());

    BoxCore core(m_store.get(), kTestProductEntity);
    RecordBuilder builder(core.lastPropertyId());
    std::vector<std::pair<std::int64_t, QByteArray>> records;
    for (const QString &entry : batch) {
        TestProduct p = product(QStringLiteral("NEW-") + entry, QStringLiteral("renamed"),
                                entry.section(QLatin1Char(':'), 1));
        p.id = entry.section(QLatin1Char(':'), 0, 0).toLongLong();
        builder.clear();
        Binding<TestProduct>::write(p, builder);
        records.emplace_back(p.id, builder.finish());
    }
    const VoidResult put = core.putMany(records, PutMode::Put, testentities::kGroup);
    if (!error.isEmpty()) {
        QVERIFY(!put.ok());
        QCOMPARE(put.error().code, error);
        QCOMPARE(box().count().value(), 2);
        QCOMPARE(box().get(1).value()->name, QStringLiteral("cola"));
        QCOMPARE(box().get(2).value()->name, QStringLiteral("rice"));
        return;
    }
    QVERIFY2(put.ok(), qPrintable(put.ok() ? QString() : put.error().toString()));
    for (const auto &[id, record] : records)
        QCOMPARE(box().get(id).value()->name, QStringLiteral("renamed"));
}

void TestBox::getManyRemoveAndCount()
{
    std::vector<TestProduct> items{product(QStringLiteral("A")), product(QStringLiteral("B")),
                                   product(QStringLiteral("C"))};
    QVERIFY(box().putMany(items).ok());
    QCOMPARE(items[2].id, 3);

    const auto many = box().getMany({3, 9, 1}).value();
    QCOMPARE(many.size(), std::size_t(3));
    QCOMPARE(many[0]->barcode, QStringLiteral("C"));
    QVERIFY(!many[1].has_value());
    QCOMPARE(many[2]->barcode, QStringLiteral("A"));

    QCOMPARE(box().removeMany({1, 9, 3}).value(), 2);
    QVERIFY(!box().remove(1).value());
    QCOMPARE(barcodes(box()), QStringList{QStringLiteral("B")});

    // A removed object's unique value is free again.
    TestProduct again = product(QStringLiteral("a"));
    QVERIFY(box().put(again).ok());
    QCOMPARE(box().removeAll().value(), 2);
    QCOMPARE(box().count().value(), 0);
    TestProduct afterAll = product(QStringLiteral("B"));
    QVERIFY(box().put(afterAll).ok());
}

void TestBox::idsFrom_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<qint64>>("ids");

    QTest::newRow("all") << qint64(0) << 10 << QList<qint64>{1, 2, 4, 5};
    QTest::newRow("from a removed id") << qint64(3) << 1 << QList<qint64>{4};
    QTest::newRow("over the gap") << qint64(2) << 2 << QList<qint64>{2, 4};
    QTest::newRow("to the last") << qint64(4) << 2 << QList<qint64>{4, 5};
    QTest::newRow("past the last") << qint64(6) << 5 << QList<qint64>{};
    QTest::newRow("none asked") << qint64(1) << 0 << QList<qint64>{};
}

// A box walked a part at a time by its ids, with a removed object between.
void TestBox::idsFrom()
{
    QFETCH(qint64, from);
    QFETCH(int, limit);
    QFETCH(QList<qint64>, ids);
    std::vector<TestProduct> items;
    for (const char *code : {"A", "B", "C", "D", "E"})
        items.push_back(product(QString::fromLatin1(code)));
    QVERIFY(box().putMany(items).ok());
    QVERIFY(box().remove(3).value());
    store::BoxCore core(m_store.get(), store::Binding<TestProduct>::entityId);
    const auto got = core.idsFrom(from, std::size_t(limit)).value();
    QCOMPARE(QList<qint64>(got.begin(), got.end()), ids);
}

void TestBox::uniqueIndex_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("refused");

    QTest::newRow("same") << QStringLiteral("8850001") << QStringLiteral("8850001") << true;
    QTest::newRow("other case") << QStringLiteral("abc") << QStringLiteral("ABC") << true;
    QTest::newRow("non-ascii case") << QStringLiteral("ÄPFEL") << QStringLiteral("äpfel") << true;
    QTest::newRow("thai") << QStringLiteral("กาแฟ") << QStringLiteral("กาแฟ") << true;
    QTest::newRow("empty twice") << QString() << QString() << true;
    QTest::newRow("different") << QStringLiteral("abc") << QStringLiteral("abd") << false;
    QTest::newRow("prefix") << QStringLiteral("abc") << QStringLiteral("abcd") << false;
}

// A new object with a held value is refused and nothing changes; the holder itself may be put
// again unchanged or with a new value, and the old value is then free.
void TestBox::uniqueIndex()
{
    QFETCH(QString, stored);
    QFETCH(QString, candidate);
    QFETCH(bool, refused);

    TestProduct holder = product(stored, QStringLiteral("holder"));
    QVERIFY(box().put(holder).ok());
    QVERIFY(box().put(holder).ok()); // its own unchanged value: an update

    TestProduct other = product(candidate, QStringLiteral("other"));
    const Result<std::int64_t> r = box().put(other);
    QCOMPARE(!r.ok(), refused);
    if (!refused) {
        QCOMPARE(box().count().value(), 2);
        // Moving the holder onto the other's value is refused as well.
        holder.barcode = candidate;
        QCOMPARE(box().put(holder).error().code, QStringLiteral("store.unique"));
        QCOMPARE(box().get(holder.id).value()->barcode, stored);
        return;
    }
    QCOMPARE(r.error().code, QStringLiteral("store.unique"));
    QCOMPARE(other.id, 0);
    QCOMPARE(box().count().value(), 1);
    QCOMPARE(box().get(holder.id).value()->name, QStringLiteral("holder"));

    holder.barcode = QStringLiteral("moved");
    QVERIFY(box().put(holder).ok());
    QVERIFY(box().put(other).ok()); // the value is free now
    QCOMPARE(box().count().value(), 2);
}

void TestBox::uniqueViolationInPutMany()
{
    TestProduct stored = product(QStringLiteral("S"));
    QVERIFY(box().put(stored).ok());

    std::vector<TestProduct> twice{product(QStringLiteral("X")), product(QStringLiteral("Y")),
                                   product(QStringLiteral("x"))};
    QCOMPARE(box().putMany(twice).error().code, QStringLiteral("store.unique"));
    std::vector<TestProduct> clash{product(QStringLiteral("P")), product(QStringLiteral("s"))};
    QCOMPARE(box().putMany(clash).error().code, QStringLiteral("store.unique"));

    QCOMPARE(barcodes(box()), QStringList{QStringLiteral("S")});
    for (const TestProduct &p : twice)
        QCOMPARE(p.id, 0);
    // The ids the failed batches would have taken are not used up either.
    TestProduct next = product(QStringLiteral("N"));
    QCOMPARE(box().put(next).value(), 2);
}

void TestBox::uniqueViolationInTransaction()
{
    // The work gives up on the violation: nothing of it is kept.
    VoidResult r = m_store->runInWriteTransaction([&]() -> VoidResult {
        TestProduct a = product(QStringLiteral("A"));
        if (auto put = box().put(a); !put)
            return put.error();
        TestProduct dup = product(QStringLiteral("a"));
        if (auto put = box().put(dup); !put)
            return put.error();
        return {};
    });
    QCOMPARE(r.error().code, QStringLiteral("store.unique"));
    QCOMPARE(box().count().value(), 0);

    // The work goes on after a refused put: the refused one stores nothing, the rest commits.
    r = m_store->runInWriteTransaction([&]() -> VoidResult {
        TestProduct a = product(QStringLiteral("A"));
        std::vector<TestProduct> batch{product(QStringLiteral("B")), product(QStringLiteral("A"))};
        if (!box().put(a))
            return makeError(QStringLiteral("test"), QStringLiteral("first put failed"));
        if (box().putMany(batch).ok())
            return makeError(QStringLiteral("test"), QStringLiteral("duplicate accepted"));
        return {};
    });
    QVERIFY(r.ok());
    QCOMPARE(barcodes(box()), QStringList{QStringLiteral("A")});
}

void TestBox::abortedTransactionLeavesNothing()
{
    TestProduct kept = product(QStringLiteral("KEPT"));
    QVERIFY(box().put(kept).ok());

    VoidResult r = m_store->runInWriteTransaction([&]() -> VoidResult {
        TestProduct a = product(QStringLiteral("NEW"));
        (void)box().put(a);
        (void)box().remove(kept.id);
        return makeError(QStringLiteral("order.save"), QStringLiteral("the bill lines failed"));
    });
    QCOMPARE(r.error().code, QStringLiteral("order.save"));
    QCOMPARE(barcodes(box()), QStringList{QStringLiteral("KEPT")});

    r = m_store->runInWriteTransaction([&]() -> VoidResult {
        TestProduct a = product(QStringLiteral("NEW"));
        (void)box().put(a);
        (void)box().removeAll();
        throw std::runtime_error("boom");
    });
    QCOMPARE(r.error().code, QStringLiteral("store.aborted"));
    QCOMPARE(barcodes(box()), QStringList{QStringLiteral("KEPT")});
    QVERIFY(!m_store->inWriteTransaction());

    // The store is usable at once, and the unique value of the aborted object is free.
    TestProduct again = product(QStringLiteral("NEW"));
    QVERIFY(box().put(again).ok());
    QCOMPARE(again.id, 2);
}

void TestBox::nestedTransactions()
{
    const VoidResult r = m_store->runInWriteTransaction([&]() -> VoidResult {
        TestProduct outer = product(QStringLiteral("OUTER"));
        (void)box().put(outer);
        const VoidResult inner = m_store->runInWriteTransaction([&]() -> VoidResult {
            TestProduct i = product(QStringLiteral("INNER"));
            (void)box().put(i);
            return makeError(QStringLiteral("test"), QStringLiteral("inner gives up"));
        });
        if (inner.ok())
            return makeError(QStringLiteral("test"), QStringLiteral("inner should fail"));
        return m_store->runInWriteTransaction([&]() -> VoidResult {
            TestProduct i = product(QStringLiteral("INNER2"));
            return box().put(i).ok() ? VoidResult()
                                     : makeError(QStringLiteral("test"), QStringLiteral("put"));
        });
    });
    QVERIFY(r.ok());
    QCOMPARE(barcodes(box()), (QStringList{QStringLiteral("OUTER"), QStringLiteral("INNER2")}));
}

void TestBox::failedCallInTransaction_data()
{
    QTest::addColumn<FailingCall>("call");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("commits"); // the work goes on and its other writes are saved

    // Refusals come before the call writes anything: the transaction goes on.
    QTest::newRow("taken unique value") << FailingCall([](Box<TestProduct> box) {
        TestProduct dup = product(QStringLiteral("a"));
        return box.put(dup).error();
    }) << QStringLiteral("store.unique") << true;
    QTest::newRow("taken unique value, a batch of one") << FailingCall([](Box<TestProduct> box) {
        std::vector<TestProduct> one{product(QStringLiteral("a"))};
        return box.putMany(one).error();
    }) << QStringLiteral("store.unique") << true;
    QTest::newRow("insert of a stored id") << FailingCall([](Box<TestProduct> box) {
        TestProduct again = product(QStringLiteral("OTHER"));
        again.id = 1;
        return box.put(again, PutMode::Insert).error();
    }) << QStringLiteral("store.exists") << true;
    QTest::newRow("update of a missing id") << FailingCall([](Box<TestProduct> box) {
        TestProduct missing = product(QStringLiteral("OTHER"));
        missing.id = 99;
        return box.put(missing, PutMode::Update).error();
    }) << QStringLiteral("store.notFound") << true;
    // A call that fails once LMDB has begun its write leaves half a change: nothing of the
    // transaction is saved, even when the work ignores the failure and returns success.
    QTest::newRow("store full") << FailingCall([](Box<TestProduct> box) {
        TestProduct big = product(QStringLiteral("BIG"));
        big.note = QString(2 << 20, QLatin1Char('x'));
        return box.put(big).error();
    }) << QStringLiteral("store.full")
                                << false;
}

void TestBox::failedCallInTransaction()
{
    QFETCH(FailingCall, call);
    QFETCH(QString, error);
    QFETCH(bool, commits);

    auto opened = openTerminalStore(
        m_dir.filePath(QStringLiteral("small-") + QString::fromLatin1(QTest::currentDataTag())),
        StoreOptions{1 << 20});
    QVERIFY(opened.ok());
    Store &small = *opened.value();
    auto smallBox = small.box<TestProduct>();
    TestProduct kept = product(QStringLiteral("KEPT"));
    QVERIFY(smallBox.put(kept).ok());

    QString failed;
    const VoidResult r = small.runInWriteTransaction([&]() -> VoidResult {
        TestProduct a = product(QStringLiteral("A"));
        if (!smallBox.put(a))
            return makeError(QStringLiteral("test"), QStringLiteral("first put failed"));
        failed = call(smallBox).code;
        TestProduct b = product(QStringLiteral("B"));
        (void)smallBox.put(b);
        return {};
    });
    QCOMPARE(failed, error);
    if (commits) {
        QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.error().toString()));
        QCOMPARE(barcodes(smallBox),
                 (QStringList{QStringLiteral("KEPT"), QStringLiteral("A"), QStringLiteral("B")}));
    } else {
        QVERIFY(!r.ok());
        QCOMPARE(r.error().code, error);
        QCOMPARE(barcodes(smallBox), QStringList{QStringLiteral("KEPT")});
    }
    QVERIFY(!small.inWriteTransaction());
    // The store takes the next change at once.
    TestProduct after = product(QStringLiteral("AFTER"));
    QVERIFY(smallBox.put(after).ok());
    QCOMPARE(smallBox.get(after.id).value()->barcode, QStringLiteral("AFTER"));
}

// A nested transaction that holds half a change is not committed into the outer one; the outer
// one goes on and commits what it wrote itself.
void TestBox::halfChangeStaysInItsNestedTransaction()
{
    auto opened = openTerminalStore(m_dir.filePath(QStringLiteral("small-nested")), StoreOptions{1 << 20});
    QVERIFY(opened.ok());
    Store &small = *opened.value();
    auto smallBox = small.box<TestProduct>();

    Error innerError;
    const VoidResult r = small.runInWriteTransaction([&]() -> VoidResult {
        TestProduct a = product(QStringLiteral("A"));
        if (!smallBox.put(a))
            return makeError(QStringLiteral("test"), QStringLiteral("first put failed"));
        const VoidResult inner = small.runInWriteTransaction([&]() -> VoidResult {
            TestProduct i = product(QStringLiteral("INNER"));
            (void)smallBox.put(i);
            TestProduct big = product(QStringLiteral("BIG"));
            big.note = QString(2 << 20, QLatin1Char('x'));
            (void)smallBox.put(big);
            return {};
        });
        if (inner)
            return makeError(QStringLiteral("test"), QStringLiteral("the half change was committed"));
        innerError = inner.error();
        TestProduct b = product(QStringLiteral("B"));
        return smallBox.put(b) ? VoidResult()
                               : makeError(QStringLiteral("test"), QStringLiteral("last put failed"));
    });
    QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.error().toString()));
    QCOMPARE(innerError.code, QStringLiteral("store.full"));
    QCOMPARE(barcodes(smallBox), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

void TestBox::readsInsideTransactionSeeItsWrites()
{
    const VoidResult r = m_store->runInWriteTransaction([&]() -> VoidResult {
        TestProduct a = product(QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("g"));
        (void)box().put(a);
        if (box().count().value() != 1 || !box().get(a.id).value())
            return makeError(QStringLiteral("test"), QStringLiteral("own write not visible"));
        auto q = box()
                     .query(StringProperty<TestProduct>(testentities::kGroup).equals(QStringLiteral("G")))
                     .build();
        if (q.count().value() != 1)
            return makeError(QStringLiteral("test"), QStringLiteral("index not updated in the transaction"));
        return {};
    });
    QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.error().message));
}

void TestBox::dataSurvivesReopening()
{
    const QString path = m_store->directory();
    TestProduct a = product(QStringLiteral("A"), QStringLiteral("ข้าวผัด"));
    TestProduct b = product(QStringLiteral("B"));
    QVERIFY(box().put(a).ok());
    QVERIFY(box().put(b).ok());
    QVERIFY(box().remove(b.id).value());
    m_store.reset();

    auto reopened = openTerminalStore(path);
    QVERIFY(reopened.ok());
    m_store = std::move(reopened.value());
    QCOMPARE(box().get(a.id).value()->name, QStringLiteral("ข้าวผัด"));
    QCOMPARE(box().count().value(), 1);
    TestProduct dup = product(QStringLiteral("a"));
    QCOMPARE(box().put(dup).error().code, QStringLiteral("store.unique")); // the index persisted
    TestProduct c = product(QStringLiteral("C"));
    QCOMPARE(box().put(c).value(), 3); // and so did the id sequence
}

// New objects go to the end of their box, chosen ids anywhere: pages fill and split at the end
// and in between, and every object reads back in id order, also after reopening.
void TestBox::newIdsAfterChosenOnes()
{
    std::vector<TestProduct> batch;
    for (int i = 0; i < 1500; ++i)
        batch.push_back(product(QStringLiteral("N%1").arg(i), QStringLiteral("สินค้า %1").arg(i)));
    QVERIFY(box().putMany(batch).ok());
    TestProduct chosen = product(QStringLiteral("C-HIGH"));
    chosen.id = 5000;
    QVERIFY(box().put(chosen).ok());
    TestProduct between = product(QStringLiteral("C-LOW"));
    between.id = 700; // stored already: replaced
    QVERIFY(box().put(between).ok());
    TestProduct next = product(QStringLiteral("AFTER"));
    QCOMPARE(box().put(next).value(), 5001);

    const QString path = m_store->directory();
    m_store.reset();
    m_store = std::move(openTerminalStore(path).value());
    const std::vector<TestProduct> all = box().getAll().value();
    QCOMPARE(all.size(), std::size_t(1502));
    for (std::size_t i = 0; i < 1500; ++i) {
        QCOMPARE(all[i].id, qint64(i + 1));
        QCOMPARE(all[i].barcode, i + 1 == 700 ? QStringLiteral("C-LOW") : QStringLiteral("N%1").arg(i));
    }
    QCOMPARE(all[1500].barcode, QStringLiteral("C-HIGH"));
    QCOMPARE(all[1501].id, qint64(5001));
    QCOMPARE(box()
                 .query(StringProperty<TestProduct>(testentities::kBarcode).equals(QStringLiteral("n1499")))
                 .build()
                 .findFirst()
                 .value()
                 ->id,
             qint64(1500));
}

void TestBox::brokenRecordIsAnError()
{
    auto raw = m_store->box<RawText>();
    RawText good{0, "fine"};
    RawText bad{0, "\xC3\x28"};
    QVERIFY(raw.put(good).ok());
    QVERIFY(raw.put(bad).ok());
    const auto one = raw.get(bad.id);
    QVERIFY(!one.ok());
    QCOMPARE(one.error().code, QStringLiteral("store.record"));
    QCOMPARE(raw.getAll().error().code, QStringLiteral("store.record"));
    QCOMPARE(QString::fromStdString(raw.get(good.id).value()->bytes), QStringLiteral("fine"));
    // The store stays usable after the failed read.
    QCOMPARE(raw.count().value(), 2);
}

// A record whose bytes were damaged on disk can be replaced or removed without leaving its index
// entries behind; reading one is damage, after which the store takes no more writes.
void TestBox::damagedRecordCanBeReplacedAndRemoved()
{
    const QString path = m_store->directory();
    TestProduct a = product(QStringLiteral("DAMAGED"));
    TestProduct b = product(QStringLiteral("OTHER"));
    QVERIFY(box().put(a).ok());
    QVERIFY(box().put(b).ok());
    m_store.reset();

    auto damage = [&path](std::int64_t id) {
        const char key[8] = {0, 0, 0, 0, 0, 0, 0, static_cast<char>(id)};
        const char junk[] = "\x10\0\0\0garbage that is no record";
        putRaw(path, "e101", QByteArrayView(key, 8), QByteArrayView(junk, sizeof junk));
    };
    damage(a.id);
    damage(b.id);
    auto reopened = openTerminalStore(path);
    QVERIFY(reopened.ok());
    m_store = std::move(reopened.value());

    QCOMPARE(box().count().value(), 2);

    TestProduct replacement = product(QStringLiteral("REPLACED"));
    replacement.id = a.id;
    QVERIFY(box().put(replacement).ok());
    QCOMPARE(box().get(a.id).value()->barcode, QStringLiteral("REPLACED"));
    QVERIFY(box().remove(b.id).value());
    QCOMPARE(box().count().value(), 1);

    // The damaged records' old values are free again: no index entry was left behind.
    TestProduct c = product(QStringLiteral("damaged"));
    TestProduct d = product(QStringLiteral("other"));
    QVERIFY(box().put(c).ok());
    QVERIFY(box().put(d).ok());
    auto byBarcode =
        box().query(StringProperty<TestProduct>(testentities::kBarcode).equals(QStringLiteral("DAMAGED")));
    QCOMPARE(byBarcode.build().findIds().value(), std::vector<std::int64_t>{c.id});

    m_store.reset();
    damage(c.id);
    m_store = std::move(openTerminalStore(path).value());
    QCOMPARE(box().get(c.id).error().code, QStringLiteral("store.corrupt"));
    TestProduct e = product(QStringLiteral("E"));
    QCOMPARE(box().put(e).error().code, QStringLiteral("store.damaged"));
    QCOMPARE(box().count().value(), 3);
}

void TestBox::fullStoreLosesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("small"));
    auto opened = openTerminalStore(path, StoreOptions{1 << 20});
    QVERIFY(opened.ok());
    Store &small = *opened.value();
    auto smallBox = small.box<TestProduct>();
    TestProduct first = product(QStringLiteral("FIRST"));
    QVERIFY(smallBox.put(first).ok());

    std::vector<TestProduct> big;
    for (int i = 0; i < 16000; ++i) {
        TestProduct p = product(QStringLiteral("BIG-%1").arg(i));
        p.note = QString(400, QLatin1Char('x'));
        big.push_back(p);
    }
    const VoidResult r = smallBox.putMany(big);
    QVERIFY(!r.ok());
    QCOMPARE(r.error().code, QStringLiteral("store.full"));
    QCOMPARE(smallBox.count().value(), 1);
    QCOMPARE(smallBox.get(first.id).value()->barcode, QStringLiteral("FIRST"));
    TestProduct after = product(QStringLiteral("AFTER"));
    QVERIFY(smallBox.put(after).ok()); // a small change still fits
}

void TestBox::removeAllObjectsEmptiesEveryBox()
{
    TestProduct a = product(QStringLiteral("A"));
    RawText t{0, "t"};
    QVERIFY(box().put(a).ok());
    QVERIFY(m_store->box<RawText>().put(t).ok());
    QVERIFY(m_store->removeAllObjects().ok());
    QCOMPARE(box().count().value(), 0);
    QCOMPARE(m_store->box<RawText>().count().value(), 0);
    TestProduct again = product(QStringLiteral("A"));
    QVERIFY(box().put(again).ok()); // the index was emptied too
}

// The next id follows the highest id ever given out, however the records that held the highest
// ids went, also across a reopening: an append stores no counter of its own, so each way of
// removing the last records must leave the trace.
void TestBox::idsAreNeverGivenOutTwice_data()
{
    using Removal = RemoveNewest;
    QTest::addColumn<Removal>("removeNewest"); // removes at least the objects of ids 3 and 4
    QTest::addColumn<bool>("keepsFirst");      // whether ids 1 and 2 are still stored after it

    QTest::newRow("one by one") << Removal([](Store &, Box<TestProduct> b) {
        QVERIFY(b.remove(4).value());
        QVERIFY(b.remove(3).value());
    }) << true;
    QTest::newRow("many at once") << Removal([](Store &, Box<TestProduct> b) {
        QCOMPARE(b.removeMany({3, 4}).value(), 2);
    }) << true;
    QTest::newRow("by a query") << Removal([](Store &, Box<TestProduct> b) {
        QCOMPARE(b.query(StringProperty<TestProduct>(testentities::kGroup).equals(QStringLiteral("new")))
                     .build()
                     .remove()
                     .value(),
                 2);
    }) << true;
    QTest::newRow("in a transaction with other writes") << Removal([](Store &s, Box<TestProduct> b) {
        QVERIFY(s.runInWriteTransaction([&]() -> VoidResult {
                     TestProduct p = product(QStringLiteral("OTHER"));
                     (void)b.put(p, PutMode::Put); // takes id 5
                     (void)b.removeMany({3, 4, 5});
                     return {};
                 }).ok());
    }) << true;
    QTest::newRow("the whole box") << Removal([](Store &, Box<TestProduct> b) {
        QCOMPARE(b.removeAll().value(), 4);
    }) << false;
    QTest::newRow("every box") << Removal([](Store &s, Box<TestProduct>) {
        QVERIFY(s.removeAllObjects().ok());
    }) << false;
}

void TestBox::idsAreNeverGivenOutTwice()
{
    QFETCH(RemoveNewest, removeNewest);
    QFETCH(bool, keepsFirst);
    std::vector<TestProduct> four{
        product(QStringLiteral("A")), product(QStringLiteral("B")),
        product(QStringLiteral("C"), QStringLiteral("item"), QStringLiteral("new")),
        product(QStringLiteral("D"), QStringLiteral("item"), QStringLiteral("new"))};
    QVERIFY(box().putMany(four).ok());
    QCOMPARE(four.back().id, 4);
    removeNewest(*m_store, box());
    QCOMPARE(box().count().value(), keepsFirst ? 2 : 0);
    const std::int64_t expected =
        QTest::currentDataTag() == QByteArray("in a transaction with other writes") ? 6 : 5;

    const QString path = m_store->directory();
    m_store.reset();
    m_store = std::move(openTerminalStore(path).value());
    TestProduct next = product(QStringLiteral("E"));
    QCOMPARE(box().put(next).value(), expected);
    // An object stored under a given id raises the sequence too, and leaves its trace when it goes.
    TestProduct given = product(QStringLiteral("F"));
    given.id = 100;
    QCOMPARE(box().put(given).value(), 100);
    QVERIFY(box().remove(100).value());
    QVERIFY(box().remove(expected).value());
    m_store.reset();
    m_store = std::move(openTerminalStore(path).value());
    TestProduct last = product(QStringLiteral("G"));
    QCOMPARE(box().put(last).value(), 101);
}

// A removal given up leaves the records, the index entries and the id sequence as they were.
void TestBox::rolledBackRemovalKeepsIdsAndIndex()
{
    std::vector<TestProduct> two{product(QStringLiteral("A")), product(QStringLiteral("B"))};
    QVERIFY(box().putMany(two).ok());
    const VoidResult r = m_store->runInWriteTransaction([&]() -> VoidResult {
        (void)box().remove(2);
        TestProduct c = product(QStringLiteral("C")); // id 3, given up with the rest
        (void)box().put(c);
        (void)box().remove(3);
        return makeError(QStringLiteral("test"), QStringLiteral("given up"));
    });
    QCOMPARE(r.error().code, QStringLiteral("test"));
    QCOMPARE(barcodes(box()), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    TestProduct dup = product(QStringLiteral("b"));
    QCOMPARE(box().put(dup).error().code, QStringLiteral("store.unique")); // B's index entry is back
    TestProduct c = product(QStringLiteral("C"));
    QCOMPARE(box().put(c).value(), 3); // the given-up id 3 was never stored
    QVERIFY(box().remove(3).value());
    TestProduct d = product(QStringLiteral("D"));
    QCOMPARE(box().put(d).value(), 4);
}

void TestBox::indexEntriesFollowTheRecords_data()
{
    // Stored: 1 A/g1, 2 B/g1, 3 C/g2. The batch is one putMany of "id:barcode/group" (id 0: new)
    // or "id=" (the object as first stored, byte for byte) or "id~barcode/group" (the stored object
    // with other values of the same length, so its record keeps its size), committed or given up
    // with the transaction it runs in.
    QTest::addColumn<QStringList>("batch");
    QTest::addColumn<bool>("committed");
    const QList<std::pair<const char *, QStringList>> batches{
        {"values kept", {QStringLiteral("1:A/g1"), QStringLiteral("2:B/g1")}},
        {"barcode changed", {QStringLiteral("1:Z/g1")}},
        {"letter case only", {QStringLiteral("1:a/G1")}},
        {"group changed", {QStringLiteral("2:B/g3")}},
        {"barcode freed and taken in one batch", {QStringLiteral("1:Z/g1"), QStringLiteral("2:A/g2")}},
        {"replaced, then a new one", {QStringLiteral("1:A/g2"), QStringLiteral("0:N/g2")}},
        {"a new one, then replaced", {QStringLiteral("0:N/g1"), QStringLiteral("3:X/g1")}},
        {"stored bytes again", {QStringLiteral("1="), QStringLiteral("2=")}},
        {"stored bytes again, then changed", {QStringLiteral("1="), QStringLiteral("1:Z/g2")}},
        {"changed, then its first bytes again", {QStringLiteral("1:Z/g2"), QStringLiteral("1=")}},
        {"changed in place, then its first bytes again", {QStringLiteral("1~Z/g2"), QStringLiteral("1=")}},
        {"barcode freed, then the first bytes of its holder",
         {QStringLiteral("1~Z/g1"), QStringLiteral("1=")}},
        {"stored bytes again, then changed in place", {QStringLiteral("2="), QStringLiteral("2~Y/g2")}},
        {"stored bytes again beside a change", {QStringLiteral("2="), QStringLiteral("3:X/g1")}},
    };
    for (const auto &[name, batch] : batches) {
        QTest::addRow("%s, committed", name) << batch << true;
        QTest::addRow("%s, given up", name) << batch << false;
    }
}

// After a batch of replacements, each barcode and group is found through its index at exactly
// the records holding it, and each index keeps one entry per record: a changed value leaves no
// entry behind, a kept one is not lost, a given-up batch leaves the indexes as they were.
void TestBox::indexEntriesFollowTheRecords()
{
    QFETCH(QStringList, batch);
    QFETCH(bool, committed);

    std::vector<TestProduct> stored{product(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("g1")),
                                    product(QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("g1")),
                                    product(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("g2"))};
    QVERIFY(box().putMany(stored).ok());
    QStringList values{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("g1"),
                       QStringLiteral("g2")};
    std::vector<TestProduct> rows;
    std::size_t fresh = 0;
    for (const QString &item : batch) {
        if (item.endsWith(QLatin1Char('='))) {
            const std::int64_t id = item.chopped(1).toLongLong();
            rows.push_back(stored[std::size_t(id - 1)]);
            continue;
        }
        const bool inPlace = item.contains(QLatin1Char('~'));
        const QStringList idAndRest = item.split(QLatin1Char(inPlace ? '~' : ':'));
        const QStringList barcodeAndGroup = idAndRest[1].split(QLatin1Char('/'));
        TestProduct p = product(barcodeAndGroup[0], QStringLiteral("changed"), barcodeAndGroup[1]);
        p.id = idAndRest[0].toLongLong();
        if (inPlace) {
            p = stored[std::size_t(p.id - 1)];
            p.barcode = barcodeAndGroup[0];
            p.group = barcodeAndGroup[1];
        }
        fresh += p.id == 0 ? 1 : 0;
        rows.push_back(p);
        values << barcodeAndGroup;
    }
    const VoidResult r = m_store->runInWriteTransaction([&]() -> VoidResult {
        if (VoidResult put = box().putMany(rows); !put)
            return put;
        return committed ? VoidResult{} : makeError(QStringLiteral("test"), QStringLiteral("given up"));
    });
    QCOMPARE(r.ok(), committed);

    const std::vector<TestProduct> all = box().getAll().value();
    QCOMPARE(all.size(), stored.size() + (committed ? fresh : 0));
    // Each stored object holds what the batch wrote last under its id.
    std::map<std::int64_t, QString> expected;
    for (const TestProduct &p : stored)
        expected[p.id] = p.barcode + QLatin1Char('/') + p.group;
    for (const TestProduct &p : rows)
        if (committed && p.id != 0)
            expected[p.id] = p.barcode + QLatin1Char('/') + p.group;
    for (const TestProduct &p : all)
        if (expected.count(p.id))
            QCOMPARE(p.barcode + QLatin1Char('/') + p.group, expected[p.id]);
    for (const QString &value : std::as_const(values)) {
        std::vector<std::int64_t> byBarcode;
        std::vector<std::int64_t> byGroup;
        for (const TestProduct &p : all) {
            if (p.barcode.toCaseFolded() == value.toCaseFolded())
                byBarcode.push_back(p.id);
            if (p.group.toCaseFolded() == value.toCaseFolded())
                byGroup.push_back(p.id);
        }
        QCOMPARE(idsWithText(*m_store, kTestProductEntity, testentities::kBarcode, {value}).value(),
                 byBarcode);
        QCOMPARE(idsWithText(*m_store, kTestProductEntity, testentities::kGroup, {value}).value(), byGroup);
    }
    const QString path = m_store->directory();
    m_store.reset();
    editClosedStore(path, [&](MDB_txn *txn) {
        for (const char *index : {"i101", "i102"}) {
            MDB_dbi dbi = 0;
            QCOMPARE(mdb_dbi_open(txn, index, 0, &dbi), 0);
            MDB_stat st{};
            QCOMPARE(mdb_stat(txn, dbi, &st), 0);
            QCOMPARE(std::size_t(st.ms_entries), all.size());
        }
    });
}

// Stores written before kept the last id given out in the meta database on every append, so it
// may lie ahead of every stored key: the ids go on from there.
void TestBox::idMarkOfAnOlderStoreHolds()
{
    const QString path = m_store->directory();
    TestProduct a = product(QStringLiteral("A"));
    QVERIFY(box().put(a).ok());
    m_store.reset();
    const std::int64_t mark = 41;
    const QByteArray key = QByteArrayLiteral("seq:") + QByteArray::number(kTestProductEntity);
    putRaw(path, "meta", key, QByteArrayView(reinterpret_cast<const char *>(&mark), sizeof mark));
    m_store = std::move(openTerminalStore(path).value());
    TestProduct b = product(QStringLiteral("B"));
    QCOMPARE(box().put(b).value(), 42);
    QVERIFY(box().remove(42).value());
    TestProduct c = product(QStringLiteral("C"));
    QCOMPARE(box().put(c).value(), 43);
}

void TestBox::idsPastAnyTheStoreGives_data()
{
    // What damage leaves: an id mark or a key far past any id the box ever gave.
    QTest::addColumn<QString>("where"); // "mark", "key", or "put" (a record put under the id)
    QTest::addColumn<qint64>("id");
    QTest::newRow("mark at the largest id") << QStringLiteral("mark") << std::numeric_limits<qint64>::max();
    QTest::newRow("mark with the high byte at 7f") << QStringLiteral("mark") << qint64(0x7f00000000000002);
    QTest::newRow("mark negative") << QStringLiteral("mark") << qint64(-5);
    QTest::newRow("key at the largest id") << QStringLiteral("key") << std::numeric_limits<qint64>::max();
    QTest::newRow("key with the high byte at 7f") << QStringLiteral("key") << qint64(0x7f00000000000002);
    QTest::newRow("put at the largest id") << QStringLiteral("put") << std::numeric_limits<qint64>::max();
    QTest::newRow("put just past the ids given") << QStringLiteral("put") << (qint64(1) << 48) + 1;
}

// The next id is one past the last the box gave, never past a damaged mark or key: id + 1
// never wraps, and every record stays readable across a reopening.
void TestBox::idsPastAnyTheStoreGives()
{
    QFETCH(QString, where);
    QFETCH(qint64, id);
    const QString path = m_store->directory();
    TestProduct a = product(QStringLiteral("A"));
    QCOMPARE(box().put(a).value(), 1);
    if (where == QStringLiteral("put")) {
        TestProduct far = product(QStringLiteral("FAR"));
        far.id = id;
        const auto put = box().put(far);
        QVERIFY(!put.ok());
        QCOMPARE(put.error().code, errors::kId);
    } else {
        m_store.reset();
        QByteArray key(8, '\0');
        for (int i = 0; i < 8; ++i)
            key[i] = char(quint64(id) >> (56 - 8 * i));
        if (where == QStringLiteral("mark"))
            putRaw(path, "meta",
                   QByteArray(QByteArrayLiteral("seq:") + QByteArray::number(kTestProductEntity)),
                   QByteArrayView(reinterpret_cast<const char *>(&id), sizeof id));
        else
            putRaw(path,
                   QByteArray(QByteArrayLiteral("e") + QByteArray::number(kTestProductEntity)).constData(),
                   key, QByteArrayLiteral("not a record"));
        m_store = std::move(openTerminalStore(path).value());
    }
    for (const std::int64_t next : {2, 3}) {
        TestProduct b = product(QStringLiteral("B%1").arg(next));
        const auto put = box().put(b);
        QVERIFY2(put.ok(), qPrintable(put.ok() ? QString() : put.error().toString()));
        QCOMPARE(*put, next);
        QCOMPARE(box().get(next).value()->barcode, b.barcode);
        m_store.reset();
        m_store = std::move(openTerminalStore(path).value());
    }
    QCOMPARE(box().get(1).value()->barcode, QStringLiteral("A"));
}

// A day of reads across a big catalogue must not keep every page it read in the till's memory:
// the store lets its mapped pages go every few dozen commits.
void TestBox::pagesReadAreLetGo()
{
    std::vector<TestProduct> many;
    for (int i = 0; i < 16000; ++i)
        many.push_back(product(QStringLiteral("885%1").arg(i, 10, 10, QLatin1Char('0')),
                               QStringLiteral("product with a name long enough to fill pages %1").arg(i)));
    QVERIFY(box().putMany(many).ok());
    const QString folder = m_dir.filePath(QStringLiteral("pagesReadAreLetGo"));
    QCOMPARE(box().getAll().value().size(), many.size());
    const qint64 afterReading = residentMapKiB(folder);
    QVERIFY2(afterReading > 2000, qPrintable(QString::number(afterReading)));
    for (int i = 0; i < 64; ++i) {
        TestProduct one = product(QStringLiteral("77%1").arg(i));
        QVERIFY(box().put(one).ok());
    }
    const qint64 afterCommits = residentMapKiB(folder);
    QVERIFY2(afterCommits < afterReading / 4,
             qPrintable(QStringLiteral("%1 KiB, then %2 KiB").arg(afterReading).arg(afterCommits)));
    // And every record still reads.
    QCOMPARE(box().getAll().value().size(), many.size() + 64);
}

// What a reader that kept something worked out from a box learns after each kind of write: the
// box's revision moves, and the ids written are named while the store can tell them.
void TestBox::revisionsNameWhatChanged_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("named"); // the ids written can be told
    QTest::addColumn<int>("ids");    // how many ids are named
    QTest::newRow("put") << u"put"_s << true << 1;
    QTest::newRow("put of many") << u"putMany"_s << true << 2;
    QTest::newRow("remove") << u"remove"_s << true << 1;
    QTest::newRow("remove of a query") << u"removeQuery"_s << true << 1;
    QTest::newRow("put refused") << u"refused"_s << false << 0;
    QTest::newRow("transaction undone") << u"undone"_s << false << 0;
    QTest::newRow("box emptied") << u"removeAll"_s << false << 0;
    QTest::newRow("store emptied") << u"removeAllObjects"_s << false << 0;
    QTest::newRow("more calls than remembered") << u"many"_s << false << 0;
}

void TestBox::revisionsNameWhatChanged()
{
    QFETCH(QString, write);
    QFETCH(bool, named);
    QFETCH(int, ids);
    TestProduct kept = product(u"KEPT"_s);
    QVERIFY(box().put(kept).ok());
    const int entity = Binding<TestProduct>::entityId;
    const std::uint64_t before = m_store->boxRevision(entity);
    QCOMPARE(m_store->changedSince(entity, before), std::optional<std::vector<std::int64_t>>(std::vector<std::int64_t>()));
    if (write == u"put") {
        TestProduct p = product(u"A"_s);
        QVERIFY(box().put(p).ok());
    } else if (write == u"putMany") {
        std::vector<TestProduct> many{product(u"A"_s), product(u"B"_s)};
        QVERIFY(box().putMany(many).ok());
    } else if (write == u"remove") {
        QVERIFY(box().remove(kept.id).ok());
    } else if (write == u"removeQuery") {
        QVERIFY(box().query(StringProperty<TestProduct>(testentities::kBarcode).equals(u"KEPT"_s)).build().remove().ok());
    } else if (write == u"refused") {
        TestProduct p = product(u"A"_s);
        p.id = kept.id + 1000;
        QVERIFY(!box().put(p, PutMode::Update).ok());
    } else if (write == u"undone") {
        (void)m_store->runInWriteTransaction([&]() -> VoidResult {
            TestProduct p = product(u"A"_s);
            (void)box().put(p);
            return makeError(u"test"_s, u"undone"_s);
        });
    } else if (write == u"removeAll") {
        QVERIFY(box().removeAll().ok());
    } else if (write == u"removeAllObjects") {
        QVERIFY(m_store->removeAllObjects().ok());
    } else if (write == u"many") {
        for (int i = 0; i < 100; ++i) {
            TestProduct p = product(u"M%1"_s.arg(i));
            QVERIFY(box().put(p).ok());
        }
    }
    QVERIFY(m_store->boxRevision(entity) != before);
    const auto changed = m_store->changedSince(entity, before);
    QCOMPARE(changed.has_value(), named);
    if (changed)
        QCOMPARE(int(changed->size()), ids);
}

QTEST_GUILESS_MAIN(TestBox)
#include "tst_box.moc"
