// Every stored record carries a CRC-32C of its bytes: damage to a record is found by the read
// that meets it, reported once, and stops the writes; stores written before the checksums open
// and get them once.

#include "store/crc32c.h"
#include "store/entities/terminalmodel.h"
#include "store/storeerrors.h"

#include "support/closedstore.h"
#include "testentities.h"

#include <lmdb.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <cstring>

using namespace zelu;
using namespace zelu::store;

namespace
{

TestProduct product(const QString &barcode)
{
    TestProduct p;
    p.barcode = barcode;
    p.name = QStringLiteral("ข้าวมันไก่");
    p.price = 45;
    return p;
}

// Each value of the box's database given to `edit` in turn, in a closed store.
template <class Edit> void editRecords(const QString &folder, int entityId, Edit &&edit)
{
    editClosedStore(folder, [&](MDB_txn *txn) {
        MDB_dbi dbi = 0;
        QCOMPARE(mdb_dbi_open(txn, QByteArray("e" + QByteArray::number(entityId)).constData(), 0, &dbi), 0);
        MDB_cursor *cursor = nullptr;
        QCOMPARE(mdb_cursor_open(txn, dbi, &cursor), 0);
        MDB_val k{};
        MDB_val v{};
        std::vector<std::pair<QByteArray, QByteArray>> all;
        for (int rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc == 0;
             rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT))
            all.emplace_back(QByteArray(static_cast<const char *>(k.mv_data), qsizetype(k.mv_size)),
                             QByteArray(static_cast<const char *>(v.mv_data), qsizetype(v.mv_size)));
        mdb_cursor_close(cursor);
        for (auto &[key, value] : all) {
            edit(value);
            MDB_val mk{std::size_t(key.size()), key.data()};
            MDB_val mv{std::size_t(value.size()), value.data()};
            QCOMPARE(mdb_put(txn, dbi, &mk, &mv, 0), 0);
        }
    });
}

QByteArray storedFormat(const QString &folder)
{
    QByteArray format;
    editClosedStore(folder, [&](MDB_txn *txn) {
        MDB_dbi meta = 0;
        QCOMPARE(mdb_dbi_open(txn, "meta", 0, &meta), 0);
        char name[] = "format";
        MDB_val k{std::strlen(name), name};
        MDB_val v{};
        QCOMPARE(mdb_get(txn, meta, &k, &v), 0);
        format = QByteArray(static_cast<const char *>(v.mv_data), qsizetype(v.mv_size));
    });
    return format;
}

} // namespace

class TestChecksum : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(testentities::registerTestEntities()); }
    void knownValues_data();
    void knownValues();
    void anyLengthAndAlignment();
    void damagedRecordIsReportedAndStopsWrites_data();
    void damagedRecordIsReportedAndStopsWrites();
    void storeWithoutChecksumsGetsThemOnce();
    void fullMapGrows();
};

void TestChecksum::knownValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("crc");
    QTest::newRow("empty") << QByteArray() << quint32(0);
    QTest::newRow("check string") << QByteArray("123456789") << quint32(0xE3069283);
    QTest::newRow("32 zeros") << QByteArray(32, '\0') << quint32(0x8A9136AA);
    QTest::newRow("32 x FF") << QByteArray(32, '\xFF') << quint32(0x62A8AB43);
}

void TestChecksum::knownValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, crc);
    QCOMPARE(crc32c(0, bytes.constData(), std::size_t(bytes.size())), crc);
    QCOMPARE(crc32cPortable(0, bytes.constData(), std::size_t(bytes.size())), crc);
}

// The instruction and the table agree on every length and start, and a checksum continued over
// two parts is that of the whole.
void TestChecksum::anyLengthAndAlignment()
{
    qInfo() << "CRC-32C on the processor's instruction:" << crc32cInHardware();
    QByteArray bytes(300, '\0');
    QRandomGenerator rng(42);
    rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    for (int start = 0; start < 9; ++start) {
        for (int size = 0; size + start <= bytes.size(); size += 7) {
            const char *p = bytes.constData() + start;
            const std::uint32_t whole = crc32c(0, p, std::size_t(size));
            QCOMPARE(whole, crc32cPortable(0, p, std::size_t(size)));
            const int half = size / 2;
            QCOMPARE(crc32c(crc32c(0, p, std::size_t(half)), p + half, std::size_t(size - half)), whole);
        }
    }
}

void TestChecksum::damagedRecordIsReportedAndStopsWrites_data()
{
    QTest::addColumn<int>("at"); // the byte changed, from the record's end; 0: the records swapped
    QTest::newRow("checksum byte") << 1;
    QTest::newRow("a price byte") << 40;
    QTest::newRow("a text byte") << 12;
    QTest::newRow("records swapped between ids") << 0;
}

void TestChecksum::damagedRecordIsReportedAndStopsWrites()
{
    QFETCH(int, at);
    QTemporaryDir dir;
    {
        auto store = openTerminalStore(dir.path()).value();
        for (const char *code : {"A", "B"}) {
            TestProduct p = product(QString::fromLatin1(code));
            QVERIFY(store->box<TestProduct>().put(p).ok());
        }
    }
    std::vector<QByteArray> before;
    editRecords(dir.path(), kTestProductEntity, [&](QByteArray &value) { before.push_back(value); });
    QCOMPARE(before.size(), std::size_t(2));
    int n = 0;
    editRecords(dir.path(), kTestProductEntity, [&](QByteArray &value) {
        if (at == 0)
            value = before[std::size_t(1 - n)];
        else if (n == 0)
            value[value.size() - at] = char(value[value.size() - at] ^ 0x10);
        ++n;
    });

    auto store = openTerminalStore(dir.path()).value();
    QList<Error> told;
    store->setDamageHandler([&told](const Error &e) { told << e; });
    const auto all = store->box<TestProduct>().getAll();
    QVERIFY(!all.ok());
    QCOMPARE(all.error().code, errors::kCorrupt);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().code, errors::kCorrupt);
    QVERIFY(store->damaged());
    TestProduct p = product(QStringLiteral("C"));
    const auto put = store->box<TestProduct>().put(p);
    QVERIFY(!put.ok());
    QCOMPARE(put.error().code, errors::kDamaged);
    QCOMPARE(store->box<TestProduct>().count().value(), 2);
    // Found once, told once; so is the check of the whole store.
    QVERIFY(!store->box<TestProduct>().getAll().ok());
    QCOMPARE(told.size(), 1);
    const VoidResult checked = store->verify();
    QVERIFY(!checked.ok());
    QCOMPARE(checked.error().code, errors::kCorrupt);
}

// A store written before the records carried checksums opens with every record and is
// rewritten once in the new layout; the layout name tells an older program it cannot read it.
void TestChecksum::storeWithoutChecksumsGetsThemOnce()
{
    QTemporaryDir dir;
    {
        auto store = openTerminalStore(dir.path()).value();
        for (int i = 0; i < 50; ++i) {
            TestProduct p = product(QStringLiteral("P%1").arg(i));
            QVERIFY(store->box<TestProduct>().put(p).ok());
        }
    }
    QCOMPARE(storedFormat(dir.path()), QByteArray("zelu-lmdb-2"));
    editRecords(dir.path(), kTestProductEntity, [](QByteArray &value) { value.chop(4); });
    editClosedStore(dir.path(), [](MDB_txn *txn) {
        MDB_dbi meta = 0;
        QCOMPARE(mdb_dbi_open(txn, "meta", 0, &meta), 0);
        char name[] = "format";
        char old[] = "zelu-lmdb-1";
        MDB_val k{std::strlen(name), name};
        MDB_val v{std::strlen(old), old};
        QCOMPARE(mdb_put(txn, meta, &k, &v, 0), 0);
    });

    {
        auto store = openTerminalStore(dir.path()).value();
        QVERIFY(store->verify().ok());
        const auto all = store->box<TestProduct>().getAll();
        QVERIFY(all.ok());
        QCOMPARE(all->size(), std::size_t(50));
        QCOMPARE(all->back().barcode, QStringLiteral("P49"));
        QCOMPARE(store->box<TestProduct>()
                     .query(StringProperty<TestProduct>(testentities::kBarcode).equals(QStringLiteral("p7")))
                     .build()
                     .count()
                     .value(),
                 1);
    }
    QCOMPARE(storedFormat(dir.path()), QByteArray("zelu-lmdb-2"));
    auto again = openTerminalStore(dir.path()).value();
    QVERIFY(again->verify().ok());
    QCOMPARE(again->box<TestProduct>().count().value(), 50);
}

// A store started on a small map grows it as it fills: every write succeeds and all of it reads
// back, also after the next opening.
void TestChecksum::fullMapGrows()
{
    QTemporaryDir dir;
    StoreOptions options;
    options.mapSize = std::size_t(1) << 20;
    options.maxMapSize = std::size_t(64) << 20;
    std::int64_t lowDisk = -1;
    {
        auto store = openTerminalStore(dir.path(), options).value();
        store->setLowDiskHandler([&lowDisk](std::int64_t freeBytes) { lowDisk = freeBytes; });
        QCOMPARE(lowDisk, std::int64_t(-1)); // this disk has room
        for (int i = 0; i < 3000; ++i) {
            TestProduct p = product(QStringLiteral("G%1").arg(i));
            p.note = QString(1000, QLatin1Char('n'));
            const auto put = store->box<TestProduct>().put(p);
            QVERIFY2(put.ok(), qPrintable(put.ok() ? QString() : put.error().toString()));
        }
        // One transaction bigger than the map at its start, too.
        QVERIFY(store
                    ->runInWriteTransaction([&]() -> VoidResult {
                        for (int i = 0; i < 3000; ++i) {
                            TestProduct p = product(QStringLiteral("H%1").arg(i));
                            p.note = QString(1000, QLatin1Char('h'));
                            if (auto put = store->box<TestProduct>().put(p); !put.ok())
                                return put.error();
                        }
                        return {};
                    })
                    .ok());
        QVERIFY(store->mapSize() >= std::size_t(6) << 20);
        QCOMPARE(store->box<TestProduct>().count().value(), 6000);
        // A transaction whose work answers the full map with an error of its own (as a request
        // from the local network does) is run again on the grown map, not failed.
        const std::size_t before = store->mapSize();
        int runs = 0;
        const VoidResult own = store->runInWriteTransaction([&]() -> VoidResult {
            ++runs;
            for (int i = 0; i < 12000; ++i) {
                TestProduct p = product(QStringLiteral("L%1-%2").arg(runs).arg(i));
                p.note = QString(1000, QLatin1Char('l'));
                if (auto put = store->box<TestProduct>().put(p); !put.ok())
                    return makeError(QStringLiteral("lan.command"), QStringLiteral("the command failed"));
            }
            return {};
        });
        QVERIFY2(own.ok(), qPrintable(own.ok() ? QString() : own.error().toString()));
        QVERIFY(runs > 1);
        QVERIFY(store->mapSize() > before);
        QCOMPARE(store->box<TestProduct>().count().value(), 18000);
    }
    auto reopened = openTerminalStore(dir.path(), options).value();
    QVERIFY(reopened->verify().ok());
    QCOMPARE(reopened->box<TestProduct>().count().value(), 18000);

    // A disk with less than the margin left is told once.
    StoreOptions tight = options;
    tight.diskMargin = std::numeric_limits<std::int64_t>::max();
    QTemporaryDir tightDir;
    auto tightStore = openTerminalStore(tightDir.path(), tight);
    QVERIFY(tightStore.ok());
    int told = 0;
    tightStore.value()->setLowDiskHandler([&told](std::int64_t) { ++told; });
    QCOMPARE(told, 1);
}

QTEST_GUILESS_MAIN(TestChecksum)
#include "tst_checksum.moc"
