#include "store/boxcore.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"

#include "common/appstate.h"
#include "common/keyvaluestore.h"
#include "common/translation.h"
#include "testentities.h"

#include "support/closedstore.h"

#include <lmdb.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

using namespace zelu;
using namespace zelu::store;
using namespace Qt::StringLiterals;

namespace
{

TestProduct product(const QString &barcode)
{
    TestProduct p;
    p.barcode = barcode;
    p.name = QStringLiteral("บิลค้างส่ง");
    return p;
}

QStringList brokenFolders(const QString &documents)
{
    return QDir(documents).entryList({QStringLiteral("objectbox*.broken-*")}, QDir::Dirs);
}

// An LMDB environment with a "meta" database holding a different format mark, as a later
// version of the program might leave behind.
void writeForeignFormat(const QString &folder)
{
    QDir().mkpath(folder);
    editClosedStore(folder, [](MDB_txn *txn) {
        MDB_dbi meta = 0;
        QCOMPARE(mdb_dbi_open(txn, "meta", MDB_CREATE, &meta), 0);
        char keyText[] = "format";
        char valueText[] = "zelu-lmdb-99";
        MDB_val key{std::strlen(keyText), keyText};
        MDB_val value{std::strlen(valueText), valueText};
        QCOMPARE(mdb_put(txn, meta, &key, &value, 0), 0);
    });
}

} // namespace

class TestStoreOpen : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_docs;
    int m_hookCalls = 0;

    QString storeFolder(const QString &shopId) const
    {
        return m_docs->path() + QStringLiteral("/objectbox") + shopId;
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnceAndSynchronously();
    void storePersistsAcrossStarts();
    void badShopIdIsRefused_data();
    void badShopIdIsRefused();
    void unreadableStoreIsMovedAside_data();
    void unreadableStoreIsMovedAside();
    void damagedFileAtStart_data();
    void damagedFileAtStart();
    void syncMarksFollowWhatCameOver_data();
    void syncMarksFollowWhatCameOver();
    void damagedHeaderOfABigRecordsPages();
    void checkRunsWhileTheLoopGoesOn_data();
    void checkRunsWhileTheLoopGoesOn();
    void damageWhileRunningStopsSavingAndIsContained();
    void storeWithBillsNotedIsNotTakenForNew();
    void storeOfRecordsWithoutBillIsPutAsideOnce();
    void unfinishedRecoveryGoesOn_data();
    void unfinishedRecoveryGoesOn();
    void recoveryNoteIsCheckedWhereItIsRead_data();
    void recoveryNoteIsCheckedWhereItIsRead();
    void recoveryKeepsToOneBudget_data();
    void recoveryKeepsToOneBudget();
    void deleteAllEmptiesBoxesAndMarks();
    void deleteAllWithoutStoreFails();
};

void TestStoreOpen::initTestCase()
{
    QVERIFY(testentities::registerTestEntities());
    // The count of unsent bills the cashier is told comes from the bills, as in the terminal.
    installTerminalStoreHooks();
    // What the cashier is told comes from the shipped table, as in the terminal.
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    languageSelect();
}

void TestStoreOpen::init()
{
    m_docs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_docs->isValid());
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs->path()));
    appState().shopId = QStringLiteral("shop-A_1");
    appState().appStorage.reset();
    m_hookCalls = 0;
    afterStoreOpened() = [this] {
        ++m_hookCalls;
        QVERIFY(objectBoxReady()); // the hook already sees the open store
    };
}

void TestStoreOpen::cleanup()
{
    objectBoxCloseForTests();
    afterStoreOpened() = nullptr;
    m_docs.reset();
}

void TestStoreOpen::opensOnceAndSynchronously()
{
    QVERIFY(!objectBoxReady());
    QVERIFY(!objectBoxStore());
    QVERIFY(objectBoxInit(terminalModel()).ok());
    QVERIFY(objectBoxReady());
    Store *first = objectBoxStore();
    QVERIFY(first);
    QCOMPARE(first->directory(), storeFolder(QStringLiteral("shop-A_1")));
    QCOMPARE(m_hookCalls, 1);

    appState().shopId = QStringLiteral("other"); // a later call neither reopens nor moves it
    QVERIFY(objectBoxInit(terminalModel()).ok());
    QCOMPARE(objectBoxStore(), first);
    QCOMPARE(m_hookCalls, 1);
    QVERIFY(!QDir(storeFolder(QStringLiteral("other"))).exists());
}

// Unsent bills, held orders and table state are kept by a restart.
void TestStoreOpen::storePersistsAcrossStarts()
{
    QVERIFY(objectBoxInit(terminalModel()).ok());
    TestProduct p = product(QStringLiteral("B-1"));
    QVERIFY(objectBoxStore()->box<TestProduct>().put(p).ok());
    objectBoxCloseForTests();

    QVERIFY(objectBoxInit(terminalModel()).ok());
    const auto back = objectBoxStore()->box<TestProduct>().get(p.id).value();
    QVERIFY(back.has_value());
    QCOMPARE(back->name, QStringLiteral("บิลค้างส่ง"));
    QVERIFY(brokenFolders(m_docs->path()).isEmpty());

    // Another shop gets a folder of its own; the first one stays as it was.
    objectBoxCloseForTests();
    appState().shopId = QStringLiteral("shop2");
    QVERIFY(objectBoxInit(terminalModel()).ok());
    QCOMPARE(objectBoxStore()->box<TestProduct>().count().value(), 0);
    QVERIFY(QDir(storeFolder(QStringLiteral("shop-A_1"))).exists());
}

void TestStoreOpen::badShopIdIsRefused_data()
{
    QTest::addColumn<QString>("shopId");
    QTest::newRow("empty") << QString();
    QTest::newRow("parent") << QStringLiteral("../../etc");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("space") << QStringLiteral("a b");
    QTest::newRow("thai") << QStringLiteral("ร้าน");
    QTest::newRow("too long") << QString(65, QLatin1Char('a'));
    QTest::newRow("trailing newline") << QStringLiteral("shop\n");
    QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
}

void TestStoreOpen::badShopIdIsRefused()
{
    QFETCH(QString, shopId);
    appState().shopId = shopId;
    const VoidResult r = objectBoxInit(terminalModel());
    QVERIFY(!r.ok());
    QCOMPARE(r.error().code, QStringLiteral("store.shopId"));
    QVERIFY(!objectBoxReady());
    QCOMPARE(m_hookCalls, 0);
    QCOMPARE(QDir(m_docs->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});

    appState().shopId = QString(64, QLatin1Char('z')); // the longest accepted
    QVERIFY(objectBoxInit(terminalModel()).ok());
}

void TestStoreOpen::unreadableStoreIsMovedAside_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("garbage data file") << 0;
    QTest::newRow("other format") << 1;
}

// A store this program cannot read is renamed, never deleted, and a new empty store opens.
void TestStoreOpen::unreadableStoreIsMovedAside()
{
    QFETCH(int, damage);
    const QString folder = storeFolder(QStringLiteral("shop-A_1"));
    QByteArray garbage(64 * 1024, 'x');
    if (damage == 0) {
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/data.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
        file.close();
    } else {
        writeForeignFormat(folder);
    }

    QVERIFY(objectBoxInit(terminalModel()).ok());
    QCOMPARE(m_hookCalls, 1);
    QCOMPARE(objectBoxStore()->box<TestProduct>().count().value(), 0);
    TestProduct p = product(QStringLiteral("NEW"));
    QVERIFY(objectBoxStore()->box<TestProduct>().put(p).ok());

    const QStringList aside = brokenFolders(m_docs->path());
    QCOMPARE(aside.size(), 1);
    QVERIFY(aside.first().startsWith(QStringLiteral("objectboxshop-A_1.broken-")));
    QVERIFY(QFile::exists(m_docs->path() + QLatin1Char('/') + aside.first() + QStringLiteral("/data.mdb")));
    if (damage == 0) {
        QFile kept(m_docs->path() + QLatin1Char('/') + aside.first() + QStringLiteral("/data.mdb"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), garbage);
    }
}

namespace
{

// A store folder holding `products` test objects and `bills` bill records, closed again.
void fillStore(const QString &folder, int products, int bills)
{
    auto opened = openTerminalStore(folder);
    QVERIFY(opened.ok());
    for (int i = 0; i < products; ++i) {
        TestProduct p = product(QStringLiteral("P-%1").arg(i));
        p.note = QString(200, QLatin1Char('n'));
        QVERIFY(opened.value()->box<TestProduct>().put(p).ok());
    }
    BoxCore billBox(opened.value().get(), 3);
    for (int i = 0; i < bills; ++i) {
        RecordBuilder b(billBox.lastPropertyId());
        b.addLong(1, 0);
        b.addString(2, QStringLiteral("INV-%1").arg(i));
        b.addString(70, QStringLiteral("guid-%1").arg(i)); // the bill key is unique
        const Result<std::int64_t> put = billBox.put(0, b.finish(), PutMode::Put);
        QVERIFY2(put.ok(), qPrintable(put.ok() ? QString() : put.error().toString()));
    }
}

void noteBills(const QString &folder, const QString &last, qint64 unsent)
{
    QFile f(folder + QStringLiteral(".bills.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(R"({"last_doc_number":"%1","unsent_bills":%2})").arg(last).arg(unsent).toUtf8());
}

} // namespace

void TestStoreOpen::damagedFileAtStart_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("bills");    // taken over of the 3
    QTest::addColumn<int>("products"); // taken over of the 400; -1: some, not all
    QTest::newRow("cut to 0") << u"size:0"_s << 0 << 0;
    QTest::newRow("cut to 4 KB") << u"size:4096"_s << 0 << 0; // no page past the headers
    QTest::newRow("cut to 8 KB") << u"size:8192"_s << 0 << 0;
    QTest::newRow("cut to half") << u"half"_s << 1 << -1;
    QTest::newRow("last page cut") << u"last"_s << 3 << 400;
    QTest::newRow("meta pages zeroed") << u"zero-meta"_s << 3 << 400;
    QTest::newRow("data file missing") << u"remove"_s << 0 << 0;
}

// Through the start-up path: no crash, the damaged store is moved aside with its files as they
// were, what its pages still hold is taken into the new store (nothing invented, nothing twice),
// the cashier is told how many unsent bills came over, and the next pull brings the master data
// again.
void TestStoreOpen::damagedFileAtStart()
{
    QFETCH(QString, damage);
    QFETCH(int, bills);
    QFETCH(int, products);
    auto settings = std::make_shared<KeyValueStore>(m_docs->filePath(QStringLiteral("settings.json")));
    (void)settings->load();
    for (const QString &key : syncMarkKeys())
        QVERIFY(settings->setText(key, QStringLiteral("2024-01-01T00:00:00")).ok());
    appState().appStorage = settings;
    const QString folder = storeFolder(QStringLiteral("shop-A_1"));
    fillStore(folder, 400, 3);
    noteBills(folder, QStringLiteral("INV-2"), 3);
    QFile data(folder + QStringLiteral("/data.mdb"));
    const qint64 size = data.size();
    QVERIFY(size > 64 * 1024);
    if (damage.startsWith(QLatin1String("size:")))
        QVERIFY(data.resize(damage.mid(5).toLongLong()));
    else if (damage == QLatin1String("half"))
        QVERIFY(data.resize(size / 2));
    else if (damage == QLatin1String("last"))
        QVERIFY(data.resize(size - 100));
    else if (damage == QLatin1String("remove"))
        QVERIFY(data.remove());
    else {
        QVERIFY(data.open(QIODevice::ReadWrite));
        data.write(QByteArray(8192, '\0'));
        data.close();
    }
    const qint64 damagedSize = QFileInfo(data.fileName()).size();

    QStringList told;
    storeProblemHook() = [&told](const QString &message) { told << message; };
    QVERIFY(objectBoxInit(terminalModel()).ok());
    storeProblemHook() = nullptr;
    QCOMPARE(m_hookCalls, 1);
    QCOMPARE(BoxCore(objectBoxStore(), 3).count().value(), bills);
    const auto taken = objectBoxStore()->box<TestProduct>().getAll();
    QVERIFY(taken.ok());
    if (products >= 0)
        QCOMPARE(int(taken->size()), products);
    else
        QVERIFY2(!taken->empty() && taken->size() < 400, qPrintable(QString::number(taken->size())));
    for (const TestProduct &t : *taken) {
        const int n = t.barcode.mid(2).toInt();
        QVERIFY2(t.barcode == QStringLiteral("P-%1").arg(n) && n < 400 && t.note == QString(200, u'n'),
                 qPrintable(t.barcode));
    }
    // Whatever did not come over is pulled again in full.
    for (const QString &key : syncMarkKeys())
        QVERIFY2(!settings->contains(key), qPrintable(key));
    TestProduct p = product(QStringLiteral("NEW"));
    QVERIFY(objectBoxStore()->box<TestProduct>().put(p).ok());

    const QStringList aside = brokenFolders(m_docs->path());
    QCOMPARE(aside.size(), 1);
    // Kept as it was (an empty file LMDB has already begun afresh holds nothing to keep).
    if (damage != QLatin1String("remove") && damage != QLatin1String("size:0"))
        QCOMPARE(
            QFileInfo(m_docs->path() + QLatin1Char('/') + aside.first() + QStringLiteral("/data.mdb")).size(),
            damagedSize);
    QCOMPARE(told.size(), 1);
    // A missing or empty file opens as a new store, which then shows it lost its bills.
    const bool begunAfresh = damage == QLatin1String("remove") || damage == QLatin1String("size:0");
    // The count is that of the bills taken over; when none came over, the last number noted says
    // where support looks. The note's count of bills not sent is never told: uploads since may
    // have sent them.
    QCOMPARE(told.first(), begunAfresh ? language(u"store_came_back_empty"_s) + u' ' +
                                             language(u"store_bills_not_taken_over"_s).arg(u"INV-2"_s)
                           : bills == 0 ? language(u"store_put_aside"_s) + u' ' +
                                              language(u"store_bills_not_taken_over"_s).arg(u"INV-2"_s)
                                        : language(u"store_put_aside"_s) + u' ' +
                                              language(u"store_bills_taken_over"_s).arg(bills));

    // The next start finds the new store as it was left and says nothing.
    objectBoxCloseForTests();
    told.clear();
    storeProblemHook() = [&told](const QString &message) { told << message; };
    QVERIFY(objectBoxInit(terminalModel()).ok());
    storeProblemHook() = nullptr;
    QVERIFY(told.isEmpty());
    QCOMPARE(brokenFolders(m_docs->path()).size(), 1);
    QCOMPARE(objectBoxStore()->box<TestProduct>().count().value(), qint64(taken->size()) + 1);
}

// A record too big for its leaf lives on pages of its own, whose header counts them. That count
// decides how many pages are freed when the record is replaced or removed, so a damaged one gives
// pages still in use to later writes: such a store is set aside at the start, and every record
// comes over, the big one too, instead of the damage spreading with the next change.
void TestStoreOpen::damagedHeaderOfABigRecordsPages()
{
    const QString folder = storeFolder(QStringLiteral("shop-A_1"));
    fillStore(folder, 60, 3);
    const QString bigNote = QStringLiteral("BIG-NOTE ") + QString(9000, QLatin1Char('b'));
    {
        auto opened = openTerminalStore(folder);
        QVERIFY(opened.ok());
        TestProduct big = product(QStringLiteral("BIG"));
        big.note = bigNote;
        QVERIFY(opened.value()->box<TestProduct>().put(big).ok());
    }
    QFile data(folder + QStringLiteral("/data.mdb"));
    QVERIFY(data.open(QIODevice::ReadWrite));
    const qint64 at = data.readAll().indexOf("BIG-NOTE ");
    QVERIFY(at > 0);
    // The first of its pages: the count of pages, past the page number, padding and flags.
    QVERIFY(data.seek(at / 4096 * 4096 + 12));
    const quint32 count = 40;
    data.write(reinterpret_cast<const char *>(&count), sizeof count);
    data.close();

    QStringList told;
    storeProblemHook() = [&told](const QString &message) { told << message; };
    QVERIFY(objectBoxInit(terminalModel()).ok());
    storeProblemHook() = nullptr;
    QCOMPARE(told.size(), 1);
    QCOMPARE(brokenFolders(m_docs->path()).size(), 1);
    QCOMPARE(BoxCore(objectBoxStore(), 3).count().value(), 3);

    // The big record is changed and removed, the others written again: every one still reads.
    Box<TestProduct> box = objectBoxStore()->box<TestProduct>();
    std::vector<TestProduct> all = box.getAll().value();
    QCOMPARE(int(all.size()), 61);
    for (TestProduct &p : all) {
        if (p.barcode == QStringLiteral("BIG")) {
            QCOMPARE(p.note, bigNote);
            p.note = QStringLiteral("small");
            QVERIFY(box.put(p).ok());
            QVERIFY(box.remove(p.id).ok());
        }
    }
    for (int round = 0; round < 3; ++round) {
        for (TestProduct &p : all) {
            if (p.barcode == QStringLiteral("BIG"))
                continue;
            p.note = QString(300 + round * 200, QLatin1Char('0' + round));
            const auto put = box.put(p);
            QVERIFY2(put.ok(), qPrintable(put.ok() ? QString() : put.error().toString()));
        }
    }
    const auto after = box.getAll();
    QVERIFY2(after.ok(), qPrintable(after.ok() ? QString() : after.error().toString()));
    QCOMPARE(int(after->size()), 60);
    for (const TestProduct &p : *after)
        QCOMPARE(p.note, QString(700, QLatin1Char('2')));
}

void TestStoreOpen::checkRunsWhileTheLoopGoesOn_data()
{
    // A stand-in for the check child: it answers after a while, as the walk of a big store does.
    // One that waits on is the shell's own process (exec), as the terminal's child is: ended, it
    // leaves no sleep behind holding the test's output open.
    QTest::addColumn<QString>("child");
    QTest::addColumn<bool>("putAside");
    QTest::newRow("healthy") << u"sleep 0.3; echo 'verdict healthy'"_s << false;
    QTest::newRow("unreadable") << u"sleep 0.3; echo 'verdict unreadable pages lost'"_s << true;
    QTest::newRow("stops without a verdict") << u"sleep 0.3; exit 3"_s << true;
    QTest::newRow("never answers") << u"exec sleep 30"_s << true;
    QTest::newRow("cannot be started") << QString() << false;
}

// The start opens the store with its check walking in a child: the screen's loop turns meanwhile,
// and the opening acts on the child's verdict as the opening that waits for it does.
void TestStoreOpen::checkRunsWhileTheLoopGoesOn()
{
    QFETCH(QString, child);
    QFETCH(bool, putAside);
    const QString folder = storeFolder(QStringLiteral("shop-A_1"));
    fillStore(folder, 20, 2);
    StoreCheckProcess &how = storeCheckProcess();
    const StoreCheckProcess before = how;
    how.program =
        child.isEmpty() ? m_docs->filePath(QStringLiteral("no-such-program")) : QStringLiteral("/bin/sh");
    how.arguments = {QStringLiteral("-c"), child};
    how.timeoutMs = 1000;
    QStringList told;
    storeProblemHook() = [&told](const QString &message) { told << message; };
    int turns = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, this, [&turns] { ++turns; });
    beat.start(10);
    std::optional<VoidResult> opened;
    QObject context;
    objectBoxInitAsync(terminalModel(), &context, [&opened](VoidResult r) { opened = r; });
    how = before; // what follows the check (a salvage) runs here
    QTRY_VERIFY_WITH_TIMEOUT(opened.has_value(), 10000);
    beat.stop();
    storeProblemHook() = nullptr;
    QVERIFY(opened->ok());
    QVERIFY(objectBoxReady());
    if (!child.isEmpty())
        QVERIFY2(turns >= 10, qPrintable(QString::number(turns)));
    QCOMPARE(brokenFolders(m_docs->path()).size(), putAside ? 1 : 0);
    QCOMPARE(told.size(), putAside ? 1 : 0);
    // What still reads came over, or stayed where it was.
    QCOMPARE(objectBoxStore()->box<TestProduct>().count().value(), 20);
    QCOMPARE(m_hookCalls, 1);
}

void TestStoreOpen::syncMarksFollowWhatCameOver_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("marksLeft");
    const QStringList all = syncMarkKeys();
    QStringList allButCategories = all;
    allButCategories.removeAll(u"lastSyncCategory"_s);
    // LMDB cannot walk an index, but every record reads and comes over: nothing to pull again.
    QTest::newRow("index entry malformed") << u"index"_s << all;
    QTest::newRow("header pages zeroed") << u"zero-meta"_s << QStringList();
    // One category record taken out: the categories are pulled again, nothing else.
    QTest::newRow("category record damaged") << u"category"_s << allButCategories;
    QTest::newRow("bill record damaged") << u"bill"_s << all;
}

// The marks of the last pulls live beside the store, not in it: a start that leaves master data
// behind removes the marks of what it left, so that the next pull does not take the new store
// for up to date.
void TestStoreOpen::syncMarksFollowWhatCameOver()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, marksLeft);
    const QString folder = storeFolder(QStringLiteral("shop-A_1"));
    fillStore(folder, 20, 3);
    {
        auto opened = openTerminalStore(folder);
        QVERIFY(opened.ok());
        for (int i = 0; i < 5; ++i) {
            ProductCategoryObjectBoxStruct c;
            c.guid_fixed = QStringLiteral("category-%1-of-the-shop").arg(i);
            QVERIFY(opened.value()->box<ProductCategoryObjectBoxStruct>().put(c).ok());
        }
    }
    const auto flipByteOf = [&folder](const QByteArray &text) {
        QFile data(folder + QStringLiteral("/data.mdb"));
        QVERIFY(data.open(QIODevice::ReadWrite));
        const QByteArray bytes = data.readAll();
        // Every copy of it: older copies of a page stay in the file until their room is used.
        qsizetype at = bytes.indexOf(text);
        QVERIFY(at > 0);
        for (; at > 0; at = bytes.indexOf(text, at + 1)) {
            QVERIFY(data.seek(at + 3));
            QVERIFY(data.putChar(char(bytes[at + 3] ^ 0x04)));
        }
    };
    if (damage == QLatin1String("index")) {
        editClosedStore(folder, [](MDB_txn *txn) {
            MDB_dbi index = 0;
            QCOMPARE(mdb_dbi_open(txn, "i15", MDB_DUPSORT | MDB_DUPFIXED, &index), 0);
            char keyText[] = "bad";
            std::int64_t id = 1;
            MDB_val key{3, keyText};
            MDB_val value{sizeof id, &id};
            QCOMPARE(mdb_put(txn, index, &key, &value, 0), 0);
        });
    } else if (damage == QLatin1String("category")) {
        flipByteOf("category-3-of-the-shop");
    } else if (damage == QLatin1String("bill")) {
        flipByteOf("guid-1");
    } else {
        QFile data(folder + QStringLiteral("/data.mdb"));
        QVERIFY(data.open(QIODevice::ReadWrite));
        data.write(QByteArray(8192, '\0'));
    }
    auto settings = std::make_shared<KeyValueStore>(m_docs->filePath(QStringLiteral("settings.json")));
    (void)settings->load();
    for (const QString &key : syncMarkKeys())
        QVERIFY(settings->setText(key, QStringLiteral("2024-01-01T00:00:00")).ok());
    appState().appStorage = settings;

    QVERIFY(objectBoxInit(terminalModel()).ok());
    QStringList left;
    for (const QString &key : syncMarkKeys())
        if (settings->contains(key))
            left << key;
    QCOMPARE(left, marksLeft);
    // What could be read is in the new store either way.
    const bool recordOut = damage == QLatin1String("category") || damage == QLatin1String("bill");
    QCOMPARE(objectBoxStore()->box<ProductCategoryObjectBoxStruct>().count().value(),
             damage == QLatin1String("category") ? 4 : 5);
    QCOMPARE(objectBoxStore()->box<TestProduct>().count().value(), 20);
    QCOMPARE(BoxCore(objectBoxStore(), 3).count().value(), damage == QLatin1String("bill") ? 2 : 3);
    QCOMPARE(brokenFolders(m_docs->path()).size(), recordOut ? 0 : 1);
    // The marks were written to the file.
    KeyValueStore reread(settings->filePath());
    (void)reread.load();
    QCOMPARE(reread.contains(u"lastSyncCategory"_s), marksLeft.contains(u"lastSyncCategory"_s));
}

// A record found unreadable while running is reported as soon as the call has ended, and saving
// stops then and there. The next start takes that record out, keeps its bytes, and goes on with
// the rest of the store.
void TestStoreOpen::damageWhileRunningStopsSavingAndIsContained()
{
    QVERIFY(objectBoxInit(terminalModel()).ok());
    TestProduct kept = product(QStringLiteral("KEPT"));
    QVERIFY(objectBoxStore()->box<TestProduct>().put(kept).ok());
    RawText bad{0, "\xC3\x28"};
    QVERIFY(objectBoxStore()->box<RawText>().put(bad).ok());
    QStringList told;
    storeProblemHook() = [&told](const QString &message) { told << message; };
    QCOMPARE(objectBoxStore()->box<RawText>().get(bad.id).error().code, QStringLiteral("store.record"));
    QCOMPARE(objectBoxStore()->box<RawText>().get(bad.id).error().code, QStringLiteral("store.record"));
    // Told when the call that met it has ended, once, not at every read; the count is the store's.
    QCOMPARE(told.size(), 0);
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(told.first(), language(u"store_damaged_in_use"_s));
    // Told that saving stops: nothing more is saved, and the refusal is in the cashier's words.
    TestProduct refused = product(QStringLiteral("REFUSED"));
    const auto put = objectBoxStore()->box<TestProduct>().put(refused);
    QVERIFY(!put.ok());
    QCOMPARE(put.error().code, QStringLiteral("store.damaged"));
    QVERIFY(isTableText(put.error().message));

    objectBoxCloseForTests();
    told.clear();
    QVERIFY(objectBoxInit(terminalModel()).ok());
    storeProblemHook() = nullptr;
    QVERIFY(brokenFolders(m_docs->path()).isEmpty());
    QCOMPARE(told, QStringList{language(u"store_records_set_aside"_s).arg(1)});
    QCOMPARE(objectBoxStore()->box<RawText>().count().value(), 0);
    QCOMPARE(objectBoxStore()->box<TestProduct>().get(kept.id).value()->barcode, QStringLiteral("KEPT"));
    QVERIFY(QFile::exists(storeFolder(u"shop-A_1"_s) +
                          QStringLiteral(".damaged-records/RawText-%1.record").arg(bad.id)));
    QVERIFY(objectBoxStore()->box<TestProduct>().put(refused).ok());
    // A later record never takes the id of the one taken out.
    RawText next{0, "ok"};
    QVERIFY(objectBoxStore()->box<RawText>().put(next).ok());
    QVERIFY(next.id > bad.id);
}

// The bill state kept beside the store tells a store that lost its bills from a new one.
void TestStoreOpen::storeWithBillsNotedIsNotTakenForNew()
{
    const QString folder = storeFolder(QStringLiteral("shop-A_1"));
    fillStore(folder, 1, 2);
    noteBills(folder, QStringLiteral("INV-1"), 2);
    QStringList told;
    storeProblemHook() = [&told](const QString &message) { told << message; };
    QVERIFY(objectBoxInit(terminalModel()).ok()); // bills there: nothing to say
    QCOMPARE(told.size(), 0);
    QCOMPARE(BoxCore(objectBoxStore(), 3).count().value(), 2);
    QCOMPARE(billState().unsentBills, 2);
    objectBoxCloseForTests();

    QVERIFY(QDir(folder).removeRecursively()); // the store's files are gone
    QVERIFY(objectBoxInit(terminalModel()).ok());
    storeProblemHook() = nullptr;
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first(), language(u"store_came_back_empty"_s) + u' ' +
                               language(u"store_bills_not_taken_over"_s).arg(u"INV-1"_s));
    QCOMPARE(brokenFolders(m_docs->path()).size(), 1);
}

// A store of records without a bill, while the note beside it says it held bills (and counts
// bills not sent that uploads have sent since): put aside once, the cashier told which bill was
// the last without a count nobody can vouch for, and every later start is quiet and keeps the
// marks of the pulls made since.
void TestStoreOpen::storeOfRecordsWithoutBillIsPutAsideOnce()
{
    const QString folder = storeFolder(QStringLiteral("shop-A_1"));
    fillStore(folder, 30, 0);
    noteBills(folder, QStringLiteral("INV-9"), 5);
    auto settings = std::make_shared<KeyValueStore>(m_docs->filePath(QStringLiteral("settings.json")));
    (void)settings->load();
    appState().appStorage = settings;
    QStringList told;
    storeProblemHook() = [&told](const QString &message) { told << message; };
    QVERIFY(objectBoxInit(terminalModel()).ok());
    QCOMPARE(told, QStringList{language(u"store_came_back_empty"_s) + u' ' +
                               language(u"store_bills_not_taken_over"_s).arg(u"INV-9"_s)});
    QCOMPARE(brokenFolders(m_docs->path()).size(), 1);
    QCOMPARE(objectBoxStore()->box<TestProduct>().count().value(), 30);
    QCOMPARE(billState().lastDocNumber, QStringLiteral("INV-9")); // numbering goes on after it
    QCOMPARE(billState().unsentBills, 0);
    QVERIFY(!billState().storeHeldBills);
    for (int start = 2; start <= 5; ++start) {
        objectBoxCloseForTests();
        told.clear();
        for (const QString &key : syncMarkKeys())
            QVERIFY(settings->setText(key, QStringLiteral("2024-01-0%1T00:00:00").arg(start)).ok());
        QVERIFY(objectBoxInit(terminalModel()).ok());
        QVERIFY2(told.isEmpty(), qPrintable(told.join(u'|')));
        QCOMPARE(brokenFolders(m_docs->path()).size(), 1);
        for (const QString &key : syncMarkKeys())
            QVERIFY2(settings->contains(key), qPrintable(key));
        QCOMPARE(objectBoxStore()->box<TestProduct>().count().value(), 30);
    }
    storeProblemHook() = nullptr;
}

void TestStoreOpen::unfinishedRecoveryGoesOn_data()
{
    // What a power cut leaves of a recovery of a store whose header pages were zeroed: the note
    // beside the store (its phase, or none when it could not be written) and the folders.
    //   source: the damaged store in its own place, or already moved aside
    //   staging: none, a half-built new store (a few records), or the complete one
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("staging");
    QTest::addColumn<bool>("told"); // the start still has to tell the cashier
    QTest::newRow("in the salvage") << u"salvage"_s << u"in place"_s << u"half"_s << true;
    QTest::newRow("in the salvage, before the new store")
        << u"salvage"_s << u"in place"_s << u"none"_s << true;
    QTest::newRow("in the salvage, note not written") << u"none"_s << u"in place"_s << u"half"_s << true;
    QTest::newRow("in the swap, nothing moved yet") << u"swap"_s << u"in place"_s << u"complete"_s << true;
    QTest::newRow("between the two renames") << u"swap"_s << u"aside"_s << u"complete"_s << true;
    QTest::newRow("after the swap") << u"swap"_s << u"aside"_s << u"in place"_s << true;
}

// A start after a power cut in a recovery ends with every record the recovery would have kept:
// the salvage starts again from the store it left untouched, a half-built new store is never
// taken for the store, and a swap is ended where it stopped. The damaged store is kept aside once.
void TestStoreOpen::unfinishedRecoveryGoesOn()
{
    QFETCH(QString, note);
    QFETCH(QString, source);
    QFETCH(QString, staging);
    QFETCH(bool, told);
    const QString folder = storeFolder(QStringLiteral("shop-A_1"));
    const QString aside = folder + QStringLiteral(".broken-20240101-000000");
    const QString building = folder + QStringLiteral(".staging");
    fillStore(folder, 40, 4);
    noteBills(folder, QStringLiteral("INV-3"), 4);
    {
        QFile data(folder + QStringLiteral("/data.mdb"));
        QVERIFY(data.open(QIODevice::ReadWrite));
        data.write(QByteArray(8192, '\0'));
    }
    if (staging == QLatin1String("half"))
        fillStore(building, 3, 0);
    else if (staging == QLatin1String("complete") || staging == QLatin1String("in place")) {
        const QString made =
            staging == QLatin1String("complete") ? building : building + QStringLiteral(".tmp");
        fillStore(made, 40, 4);
        // Checked whole by the recovery, which marked it as its own before it noted the swap.
        QFile marker(made + QStringLiteral("/recovery.id"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("recovery-1");
    }
    if (source == QLatin1String("aside"))
        QVERIFY(QDir().rename(folder, aside));
    if (staging == QLatin1String("in place"))
        QVERIFY(QDir().rename(building + QStringLiteral(".tmp"), folder));
    if (note != QLatin1String("none")) {
        QFile file(folder + QStringLiteral(".recovery"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral(R"({"phase":"%1","why":"header pages lost","cashier_key":"store_put_aside",)"
                           R"("aside":"%2","copied":%3,"whole":false,"recovery":"recovery-1"})")
                .arg(note, aside)
                .arg(note == QLatin1String("swap") ? 44 : 0)
                .toUtf8());
    }

    QStringList heard;
    storeProblemHook() = [&heard](const QString &message) { heard << message; };
    QVERIFY(objectBoxInit(terminalModel()).ok());
    storeProblemHook() = nullptr;
    QCOMPARE(BoxCore(objectBoxStore(), 3).count().value(), 4);
    QCOMPARE(objectBoxStore()->box<TestProduct>().count().value(), 40);
    QCOMPARE(brokenFolders(m_docs->path()).size(), 1);
    QVERIFY(!QFileInfo::exists(building));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/recovery.id")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".recovery")));
    // The store kept aside is the damaged one, as it was.
    const QString kept = m_docs->filePath(brokenFolders(m_docs->path()).first());
    QFile keptData(kept + QStringLiteral("/data.mdb"));
    QVERIFY(keptData.open(QIODevice::ReadOnly));
    QCOMPARE(keptData.read(8192), QByteArray(8192, '\0'));
    QCOMPARE(heard.size(), told ? 1 : 0);
    if (told)
        QCOMPARE(heard.first(),
                 language(u"store_put_aside"_s) + u' ' + language(u"store_bills_taken_over"_s).arg(4));
    QCOMPARE(billState().unsentBills, 4);

    // The start after it finds the new store and says nothing.
    objectBoxCloseForTests();
    heard.clear();
    storeProblemHook() = [&heard](const QString &message) { heard << message; };
    QVERIFY(objectBoxInit(terminalModel()).ok());
    storeProblemHook() = nullptr;
    QVERIFY2(heard.isEmpty(), qPrintable(heard.join(u'|')));
    QCOMPARE(BoxCore(objectBoxStore(), 3).count().value(), 4);
    QCOMPARE(brokenFolders(m_docs->path()).size(), 1);
}

void TestStoreOpen::recoveryNoteIsCheckedWhereItIsRead_data()
{
    // The note beside the store is a file anyone can edit or a disk can damage: whatever it
    // holds, the recovery ends in the store's own folder with every record, and nothing is moved
    // or made outside the documents folder.
    QTest::addColumn<QString>("note");
    const QString outside = u"OUTSIDE"_s; // replaced by a folder outside the documents folder
    QTest::newRow("empty file") << QString();
    QTest::newRow("not JSON") << u"{\"phase\":\"sw"_s;
    QTest::newRow("not an object") << u"[1,2,3]"_s;
    QTest::newRow("phase unknown") << u"{\"phase\":\"done\",\"cashier_key\":\"store_put_aside\"}"_s;
    QTest::newRow("swap without a name") << u"{\"phase\":\"swap\"}"_s;
    QTest::newRow("swap never begun") << u"{\"phase\":\"swap\",\"aside\":\"ASIDE\",\"copied\":44}"_s;
    QTest::newRow("aside outside") << u"{\"phase\":\"swap\",\"aside\":\"OUTSIDE/store\"}"_s;
    QTest::newRow("aside climbing out") << u"{\"phase\":\"salvage\",\"aside\":\"ASIDE/../../x\"}"_s;
    QTest::newRow("aside of another name") << u"{\"phase\":\"salvage\",\"aside\":\"ASIDE-mine\"}"_s;
    QTest::newRow("wrong kinds")
        << u"{\"phase\":1,\"why\":[],\"cashier_key\":7,\"aside\":{},\"copied\":\"x\",\"whole\":1}"_s;
    QTest::newRow("unknown cashier key") << u"{\"phase\":\"salvage\",\"cashier_key\":\"store_%1\"}"_s;
    QTest::newRow("count past reason") << u"{\"phase\":\"salvage\",\"copied\":-5}"_s;
}

void TestStoreOpen::recoveryNoteIsCheckedWhereItIsRead()
{
    QFETCH(QString, note);
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString folder = storeFolder(QStringLiteral("shop-A_1"));
    fillStore(folder, 40, 4);
    {
        QFile data(folder + QStringLiteral("/data.mdb"));
        QVERIFY(data.open(QIODevice::ReadWrite));
        data.write(QByteArray(8192, '\0'));
    }
    QFile file(folder + QStringLiteral(".recovery"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString(note)
                   .replace(u"OUTSIDE"_s, outside.path())
                   .replace(u"ASIDE"_s, folder + u".broken-20240101-000000"_s)
                   .toUtf8());
    file.close();
    QStringList heard;
    storeProblemHook() = [&heard](const QString &message) { heard << message; };
    QVERIFY(objectBoxInit(terminalModel()).ok());
    storeProblemHook() = nullptr;
    QCOMPARE(BoxCore(objectBoxStore(), 3).count().value(), 4);
    QCOMPARE(objectBoxStore()->box<TestProduct>().count().value(), 40);
    QCOMPARE(brokenFolders(m_docs->path()).size(), 1);
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".recovery")));
    QCOMPARE(heard.size(), 1);
    QVERIFY2(heard.first().startsWith(language(u"store_put_aside"_s)), qPrintable(heard.first()));
}

void TestStoreOpen::recoveryKeepsToOneBudget_data()
{
    // Stand-ins for the children of a start on a store its check finds unreadable: $0 is the
    // flag that says which child is asked for. One that waits on is the shell's own process.
    QTest::addColumn<QString>("salvage");
    QTest::addColumn<QString>("scan");
    const QString never = u"exec sleep 60"_s;
    QTest::newRow("a copy that never ends") << never << u"exit 0"_s;
    QTest::newRow("a copy that stops again and again")
        << u"echo \"at 3 $$\"; sleep 0.3; exit 1"_s << u"exit 0"_s;
    QTest::newRow("a scan that never ends") << u"echo 'unread 1'; exit 0"_s << never;
    QTest::newRow("a line without end")
        << u"head -c 300000000 /dev/zero | tr '\\0' x; exec sleep 60"_s << never;
    QTest::newRow("lines without end") << u"yes 'saved 3 1 1' | head -c 300000000; exec sleep 60"_s << never;
}

// However its children behave, a recovery ends within its budget, all its children together;
// the loop turns meanwhile, the splash is told what goes on, and what the children say costs no
// memory past a line.
void TestStoreOpen::recoveryKeepsToOneBudget()
{
    QFETCH(QString, salvage);
    QFETCH(QString, scan);
    const QString folder = storeFolder(QStringLiteral("shop-A_1"));
    fillStore(folder, 20, 2);
    StoreCheckProcess &how = storeCheckProcess();
    const StoreCheckProcess before = how;
    how.program = QStringLiteral("/bin/sh");
    how.arguments = {
        QStringLiteral("-c"),
        QStringLiteral("case \"$0\" in --check-store) case \"$1\" in *.staging) echo 'verdict healthy';; "
                       "*) echo 'verdict unreadable pages lost';; esac;; "
                       "--salvage-store) %1;; --scan-store) %2;; esac")
            .arg(salvage, scan)};
    how.timeoutMs = 5000;
    how.recoveryBudgetMs = 2000;
    const auto peakMemory = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return qint64(0);
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong(); // kB
        return qint64(0);
    };
    const qint64 peakBefore = peakMemory();
    QStringList shown;
    QObject watcher;
    connect(&StoreOpeningStatus::instance(), &StoreOpeningStatus::changed, &watcher,
            [&shown](const QString &text) { shown << text; });
    int turns = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, this, [&turns] { ++turns; });
    beat.start(10);
    QElapsedTimer clock;
    clock.start();
    std::optional<VoidResult> opened;
    QObject context;
    objectBoxInitAsync(terminalModel(), &context, [&opened](VoidResult r) { opened = r; });
    QTRY_VERIFY_WITH_TIMEOUT(opened.has_value(), 20000);
    const qint64 tookMs = clock.elapsed();
    beat.stop();
    how = before;
    QVERIFY(opened->ok());
    // The check's time and the recovery's, with room for a slow machine: never a budget per child.
    QVERIFY2(tookMs < 5000 + 2000 + 3000, qPrintable(QString::number(tookMs)));
    QVERIFY2(turns >= tookMs / 10 / 4,
             qPrintable(QStringLiteral("%1 turns in %2 ms").arg(turns).arg(tookMs)));
    QVERIFY2(peakMemory() - peakBefore < 64 * 1024, qPrintable(QString::number(peakMemory() - peakBefore)));
    QVERIFY(shown.contains(language(u"store_checking"_s)));
    QVERIFY(!shown.filter(language(u"store_recovering"_s).section(u'%', 0, 0)).isEmpty());
    QCOMPARE(shown.last(), QString());
    QCOMPARE(StoreOpeningStatus::instance().text(), QString());
    // The damaged store is kept aside whole; a new store is in use.
    QCOMPARE(brokenFolders(m_docs->path()).size(), 1);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".recovery")));
    TestProduct fresh = product(QStringLiteral("NEW"));
    QVERIFY(objectBoxStore()->box<TestProduct>().put(fresh).ok());
}

void TestStoreOpen::deleteAllEmptiesBoxesAndMarks()
{
    auto settings = std::make_shared<KeyValueStore>(m_docs->filePath(QStringLiteral("settings.json")));
    (void)settings->load();
    for (const QString &key : syncMarkKeys())
        QVERIFY(settings->setText(key, QStringLiteral("2024-01-01T00:00:00")).ok());
    QVERIFY(settings->setText(QStringLiteral("language"), QStringLiteral("en")).ok());
    appState().appStorage = settings;
    QCOMPARE(syncMarkKeys().size(), 9);

    QVERIFY(objectBoxInit(terminalModel()).ok());
    Store *s = objectBoxStore();
    TestProduct p = product(QStringLiteral("P"));
    RawText t{0, "t"};
    QVERIFY(s->box<TestProduct>().put(p).ok());
    QVERIFY(s->box<RawText>().put(t).ok());

    QVERIFY(objectBoxDeleteAll().ok());
    QCOMPARE(s->box<TestProduct>().count().value(), 0);
    QCOMPARE(s->box<RawText>().count().value(), 0);
    for (const QString &key : syncMarkKeys())
        QVERIFY2(!settings->contains(key), qPrintable(key));
    QCOMPARE(settings->text(QStringLiteral("language")).value_or(QString()), QStringLiteral("en"));
    QCOMPARE(objectBoxStore(), s); // still open and usable
    TestProduct again = product(QStringLiteral("P"));
    QVERIFY(s->box<TestProduct>().put(again).ok());

    // The marks were written to the file, not only dropped in memory.
    KeyValueStore reread(settings->filePath());
    (void)reread.load();
    QVERIFY(!reread.contains(QStringLiteral("lastSyncWallet")));
}

void TestStoreOpen::deleteAllWithoutStoreFails()
{
    auto settings = std::make_shared<KeyValueStore>(m_docs->filePath(QStringLiteral("settings.json")));
    (void)settings->load();
    QVERIFY(settings->setText(QStringLiteral("lastSyncBank"), QStringLiteral("2024-01-01T00:00:00")).ok());
    appState().appStorage = settings;
    const VoidResult r = objectBoxDeleteAll();
    QCOMPARE(r.error().code, QStringLiteral("store.closed"));
    QVERIFY(settings->contains(QStringLiteral("lastSyncBank"))); // nothing half done
}

QTEST_GUILESS_MAIN(TestStoreOpen)
#include "tst_storeopen.moc"
