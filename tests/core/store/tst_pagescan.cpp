/*
 * Builds one store with a history of writes, rewrites and removals, then damages copies of its
 * data file in set ways or with seeded random bytes, and checks what scanDataFile recovers from
 * each copy. initTestCase writes the template once and must run first. Each row copies the
 * template into its own folder under the shared temporary directory, so rows never damage each
 * other. scan decodes every record it finds into a Found. invented checks that nothing in it was
 * never written. damagedFile also checks how many records come back and, where a tree still reads,
 * that they are exactly the newest versions.
 */
#include "store/boxcore.h"
#include "store/entities/terminalmodel.h"
#include "store/pagescan.h"
#include "store/record.h"

#include "testentities.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::store;
using namespace Qt::StringLiterals;

namespace
{

// Products are numbered 0..299. With kRemovedFrom = 280, products 280..299 are removed, which
// leaves 280 live. The first kUpdated = 100 of those carry their second note.
constexpr int kProducts = 300;
constexpr int kRemovedFrom = 280; // products 280.. are removed again
constexpr int kUpdated = 100;     // products 0..99 are written a second time
constexpr int kBills = 40;
// Page size the tests use to place damage. The first two kPage blocks of the file are the header
// pages zeroed by the "zero:" rows.
constexpr qint64 kPage = 4096;

// For example, n = 50 gives "big-50-" followed by 6000 'x', 6007 characters in all, while n = 51
// gives "v1-51". Products 0, 25, 50 and 75 are later rewritten with a small second note.
QString firstNote(int n)
{
    // Every 25th product holds a value too big for one page.
    return n % 25 == 0 ? u"big-%1-"_s.arg(n) + QString(6000, u'x') : u"v1-%1"_s.arg(n);
}

QString secondNote(int n)
{
    // Always short, so a rewritten big product no longer needs more than one page for its note.
    return u"v2-%1"_s.arg(n);
}

// What a scan found, decoded: one entry per box and id, or a failure when one came twice.
struct Found {
    // QMap::insert replaces, so if the same barcode arrives again only the last note seen is kept;
    // the twice flag reports that case.
    QMap<QString, QString> noteOf; // product barcode -> note
    QSet<QString> bills;
    // One entry per scanned record, in callback order. damagedFile counts the LoosePage and
    // FreedPage entries in it.
    QList<ScanPlace> places;
    int rawTexts = 0;
    // Set when one (entity id, record id) pair is reported more than once.
    bool twice = false;
    // Set by a RecordError, by an entity id none of the branches below handles, or by a failed
    // scan.
    bool undecodable = false;
};

Found scan(const QString &folder, PageScanSummary *summary = nullptr)
{
    // Hands the scanner every terminal-model entity plus the extra test entities, so records of
    // any of them can be recognised.
    std::vector<const EntityDef *> entities;
    for (const EntityDef &e : terminalModel())
        entities.push_back(&e);
    for (const EntityDef *e : extraEntityList())
        entities.push_back(e);
    Found found;
    // Keyed by entity and id together, so equal ids in two entities are not mistaken for a repeat.
    QSet<QPair<int, qint64>> seen;
    const auto scanned = scanDataFile(folder + u"/data.mdb"_s, entities, {}, [&](const ScannedRecord &r) {
        if (seen.contains({r.entityId, r.id}))
            found.twice = true;
        seen.insert({r.entityId, r.id});
        found.places << r.place;
        try {
            // Decoding may throw RecordError on malformed bytes. The catch below turns that into
            // the undecodable flag instead of ending the scan.
            const RecordView view(r.bytes.data(), std::size_t(r.bytes.size()));
            // Products are keyed by barcode. For entity 3, the text of property 2 is read, which
            // is where initTestCase writes "INV-n". RawText records are only counted.
            if (r.entityId == kTestProductEntity)
                found.noteOf.insert(view.getString(testentities::kBarcode),
                                    view.getString(testentities::kNote));
            else if (r.entityId == 3)
                found.bills.insert(view.getString(2));
            else if (r.entityId == kRawTextEntity)
                ++found.rawTexts;
            else
                found.undecodable = true;
        } catch (const RecordError &) {
            found.undecodable = true;
        }
    });
    // The summary is copied only on success; after a failed scan the caller's default-constructed
    // summary stays as it was.
    if (summary && scanned)
        *summary = *scanned;
    // A failed scan counts as undecodable, so invented reports it as a failure.
    if (!scanned)
        found.undecodable = true;
    return found;
}

// Zeroes both header pages and renames the test products' database in every copy of the main
// database's page, so that no tree of them can be found.
bool zeroMainDatabase(QFile &data)
{
    // Reads from the current position, which is 0 right after open, so the whole file is searched.
    const QByteArray bytes = data.readAll();
    int copies = 0;
    // The search runs over the unchanged copy in bytes, so every occurrence in the file is
    // visited. The first byte of each is overwritten with 'x', and copies counts the occurrences.
    for (qsizetype at = bytes.indexOf("e101"); at >= 0; at = bytes.indexOf("e101", at + 1), ++copies)
        if (!data.seek(at) || !data.putChar('x'))
            return false;
    // Fails when no occurrence was found, so the row cannot pass with the main database left
    // untouched. The header pages are zeroed only after the renaming.
    return copies > 0 && data.seek(0) && data.write(QByteArray(2 * kPage, '\0')) == 2 * kPage;
}

bool copyFolder(const QString &from, const QString &to)
{
    // Only data.mdb is copied. QFile::copy does not overwrite an existing file, which is one
    // reason each row uses a folder of its own.
    return QDir().mkpath(to) && QFile::copy(from + u"/data.mdb"_s, to + u"/data.mdb"_s);
}

} // namespace

class TestPageScan : public QObject
{
    Q_OBJECT

private:
    // Holds the template and every row's copy; it is deleted together with the test object.
    QTemporaryDir m_dir;
    QString m_template;

    // Whether every product and bill found is one that was written, in a version it was written in.
    static QString invented(const Found &found)
    {
        // Checks run in this order, so a repeated record is reported before any content problem.
        if (found.twice)
            return u"a record came twice"_s;
        if (found.undecodable)
            return u"a record does not decode"_s;
        for (auto it = found.noteOf.cbegin(); it != found.noteOf.cend(); ++it) {
            bool isNumber = false;
            // For example, the key "P-123" gives n = 123 from mid(2).
            const int n = it.key().mid(2).toInt(&isNumber);
            // A note is accepted if it is the first version of any product 0..299, or the second
            // version of one of 0..99. A removed product in its first version therefore still
            // passes here; only the exact rows catch it.
            if (!it.key().startsWith(u"P-"_s) || !isNumber || n < 0 || n >= kProducts ||
                (it.value() != firstNote(n) && !(n < kUpdated && it.value() == secondNote(n))))
                return u"invented product %1 %2"_s.arg(it.key(), it.value().left(20));
        }
        for (const QString &bill : found.bills)
            if (!bill.startsWith(u"INV-"_s) || bill.mid(4).toInt() >= kBills)
                return u"invented bill %1"_s.arg(bill);
        // An empty string means nothing was invented.
        return {};
    }

private Q_SLOTS:
    void initTestCase();
    void damagedFile_data();
    void damagedFile();
    void noiseInventsNothing_data();
    void noiseInventsNothing();
};

// A store that lived a little: products written, some written again, some removed, bills, and
// one last small write, so that both header pages name trees that hold the same products.
void TestPageScan::initTestCase()
{
    // The test entities must be registered before the store is opened and the boxes are used.
    QVERIFY(testentities::registerTestEntities());
    QVERIFY(m_dir.isValid());
    m_template = m_dir.filePath(u"template"_s);
    auto opened = openTerminalStore(m_template);
    QVERIFY(opened.ok());
    Store &s = **opened;
    std::vector<std::int64_t> ids;
    for (int n = 0; n < kProducts; ++n) {
        TestProduct p;
        p.barcode = u"P-%1"_s.arg(n);
        p.name = u"ข้าวผัด %1"_s.arg(n);
        p.note = firstNote(n);
        QVERIFY(s.box<TestProduct>().put(p).ok());
        // put assigns p.id. The ids are kept in write order so the rewrites and removals below can
        // address products by n.
        ids.push_back(p.id);
    }
    // Bills are written as raw records through entity 3. Each one's property 2 holds
    // INV-0..INV-39, which scan reads back.
    BoxCore bills(&s, 3);
    for (int n = 0; n < kBills; ++n) {
        RecordBuilder b(bills.lastPropertyId());
        b.addLong(1, 0);
        b.addString(2, u"INV-%1"_s.arg(n));
        b.addString(70, u"guid-%1"_s.arg(n));
        QVERIFY(bills.put(0, b.finish(), PutMode::Put).ok());
    }
    // Second versions for products 0..99, written after the bills. Both versions are then in the
    // file, and only a readable tree can tell which one is newest.
    for (int n = 0; n < kUpdated; ++n) {
        TestProduct p = *s.box<TestProduct>().get(ids[std::size_t(n)]).value();
        p.note = secondNote(n);
        QVERIFY(s.box<TestProduct>().put(p).ok());
    }
    // Removes ids[280..299], the 20 products that must not come back in exact rows.
    QVERIFY(s.box<TestProduct>()
                .removeMany(std::vector<std::int64_t>(ids.begin() + kRemovedFrom, ids.end()))
                .ok());
    RawText last{0, "last"};
    // Counted in Found::rawTexts. The cut rows require it to be absent.
    QVERIFY(s.box<RawText>().put(last).ok());
}

void TestPageScan::damagedFile_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("exact");  // the live records exactly, newest versions
    QTest::addColumn<int>("atLeast"); // products found at least
    QTest::addColumn<int>("bills");   // bills found; -1: some
    // Exact rows expect all 280 live products and all 40 bills.
    QTest::newRow("intact") << u"none"_s << true << kRemovedFrom << kBills;
    QTest::newRow("first header page zeroed") << u"zero:0"_s << true << kRemovedFrom << kBills;
    QTest::newRow("second header page zeroed") << u"zero:1"_s << true << kRemovedFrom << kBills;
    // With no header the trees are found from the copies of the main database in the file.
    QTest::newRow("both header pages zeroed") << u"zero:2"_s << true << kRemovedFrom << kBills;
    // Without those either, the scan cannot tell removed or replaced versions: every product
    // that lives comes back, in one version it was written in.
    QTest::newRow("headers and main database zeroed") << u"main"_s << false << kRemovedFrom << kBills;
    // 4096 and 8192 bytes are one and two kPage blocks, only header pages by the zeroing rows' own
    // layout, so nothing may be found.
    QTest::newRow("cut to 4 KB") << u"cut:4096"_s << false << 0 << 0;
    QTest::newRow("cut to 8 KB") << u"cut:8192"_s << false << 0 << 0;
    // Half files and overwritten pages must still give at least one product. A bill count of -1
    // accepts any count, as long as a bill or a product is found.
    QTest::newRow("cut to half") << u"half"_s << false << 1 << -1;
    QTest::newRow("a middle page overwritten") << u"page"_s << false << 1 << -1;
}

void TestPageScan::damagedFile()
{
    QFETCH(QString, damage);
    QFETCH(bool, exact);
    QFETCH(int, atLeast);
    QFETCH(int, bills);
    // The folder is named after the row, so every row works on a fresh copy.
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(copyFolder(m_template, folder));
    QFile data(folder + u"/data.mdb"_s);
    const qint64 size = data.size();
    if (damage.startsWith(u"cut:"_s)) {
        // For example, "cut:4096" gives mid(4) = "4096" and cuts the file to one page.
        QVERIFY(data.resize(damage.mid(4).toLongLong()));
    } else if (damage == u"half"_s) {
        QVERIFY(data.resize(size / 2));
    } else if (damage != u"none"_s) {
        QVERIFY(data.open(QIODevice::ReadWrite));
        if (damage == u"page"_s) {
            // Rounds down to a page boundary. For example, a file of 409600 bytes has 100 pages,
            // and the overwrite starts at page 50, offset 204800.
            QVERIFY(data.seek((size / kPage / 2) * kPage));
            QVERIFY(data.write(QByteArray(kPage, '\x5a')) == kPage);
        } else if (damage == u"main"_s) {
            QVERIFY(zeroMainDatabase(data));
        } else {
            // "zero:N" gives N = mid(5). N = 0 zeroes the page at offset 0, N = 1 the page at
            // kPage, and N = 2 both pages from offset 0.
            const int which = damage.mid(5).toInt();
            QVERIFY(data.seek(which == 1 ? kPage : 0));
            QVERIFY(data.write(QByteArray(which == 2 ? 2 * kPage : kPage, '\0')) > 0);
        }
        data.close();
    }

    PageScanSummary summary;
    const Found found = scan(folder, &summary);
    // Informational only; the counts printed here are not checked by this line.
    qInfo().noquote()
        << u"%1 of %2 products, %3 of %4 bills; %5 header page(s), %6 leaf pages, %7 in differing versions"_s
               .arg(found.noteOf.size())
               .arg(kRemovedFrom)
               .arg(found.bills.size())
               .arg(kBills)
               .arg(summary.headersRead)
               .arg(summary.leafPages)
               .arg(summary.versionsDiffering);
    const QString wrong = invented(found);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY2(found.noteOf.size() >= atLeast, qPrintable(QString::number(found.noteOf.size())));
    // bills = -1 accepts any bill count as long as something was recovered.
    if (bills >= 0)
        QCOMPARE(found.bills.size(), bills);
    else
        QVERIFY(!found.bills.isEmpty() || !found.noteOf.isEmpty());
    // Every row with atLeast = 280, including "main", must return each live product P-0..P-279.
    if (atLeast == kRemovedFrom)
        for (int n = 0; n < kRemovedFrom; ++n)
            QVERIFY2(found.noteOf.contains(u"P-%1"_s.arg(n)), qPrintable(u"P-%1"_s.arg(n)));
    if (exact) {
        // A tree that reads decides: the newest version of each, nothing removed comes back.
        QCOMPARE(found.noteOf.size(), kRemovedFrom);
        for (int n = 0; n < kRemovedFrom; ++n)
            QCOMPARE(found.noteOf.value(u"P-%1"_s.arg(n)), n < kUpdated ? secondNote(n) : firstNote(n));
        // When a header led to a tree, nothing may come from pages that are outside every tree or
        // freed.
        if (summary.headersRead > 0)
            QCOMPARE(found.places.count(ScanPlace::LoosePage) + found.places.count(ScanPlace::FreedPage), 0);
        // Expected header count: 2 for an intact file, 0 with both zeroed, and 1 for the remaining
        // exact rows, where one header page was zeroed.
        QCOMPARE(summary.headersRead, damage == u"none"_s ? 2 : damage == u"zero:2"_s ? 0 : 1);
    }
    // With only header-sized bytes left, no product and no RawText may be found.
    if (damage.startsWith(u"cut:"_s)) {
        QCOMPARE(found.noteOf.size(), 0);
        QCOMPARE(found.rawTexts, 0);
    }
    // A big value comes back whole or not at all.
    for (int n = 0; n < kProducts; n += 25)
        if (found.noteOf.contains(u"P-%1"_s.arg(n)) &&
            found.noteOf.value(u"P-%1"_s.arg(n)).startsWith(u"big"_s))
            QCOMPARE(found.noteOf.value(u"P-%1"_s.arg(n)).size(), firstNote(n).size());
}

void TestPageScan::noiseInventsNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("seed");
    // Seeds 1..4 for each of three kinds, twelve rows in all.
    for (int seed = 1; seed <= 4; ++seed) {
        QTest::addRow("random file, seed %d", seed) << u"file"_s << seed;
        QTest::addRow("store's headers, random pages, seed %d", seed) << u"headers"_s << seed;
        QTest::addRow("200 x 16 random bytes over the store, seed %d", seed) << u"bytes"_s << seed;
    }
}

// Random bytes never stop the scan and never become a record.
void TestPageScan::noiseInventsNothing()
{
    QFETCH(QString, kind);
    QFETCH(int, seed);
    // Spaces in the data tag become underscores in the folder name.
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(copyFolder(m_template, folder));
    QFile data(folder + u"/data.mdb"_s);
    const qint64 size = data.size();
    // Seeded, so each row damages the file the same way on every run.
    QRandomGenerator rng{quint32(seed)};
    QVERIFY(data.open(QIODevice::ReadWrite));
    if (kind == u"bytes"_s) {
        for (int i = 0; i < 200; ++i) {
            QByteArray noise(16, '\0');
            // Four quint32 values fill the 16 bytes of noise.
            rng.fillRange(reinterpret_cast<quint32 *>(noise.data()), 4);
            // The bound of size - 16 keeps each 16-byte patch inside the file.
            QVERIFY(data.seek(qint64(rng.bounded(quint64(size - 16)))));
            data.write(noise);
        }
    } else {
        // Noise as long as the whole file. Only size - from bytes of it are written, so the file
        // length stays the same.
        QByteArray noise(int(size), '\0');
        rng.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        // The "headers" kind keeps the first two pages and replaces everything after them.
        const qint64 from = kind == u"headers"_s ? 2 * kPage : 0;
        QVERIFY(data.seek(from));
        data.write(noise.constData(), size - from);
    }
    data.close();

    const Found found = scan(folder);
    const QString wrong = invented(found);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // Scattered patches leave most pages readable, so for "bytes" only invented applies. The other
    // kinds replace every data page, so nothing may come back.
    if (kind != u"bytes"_s) {
        QCOMPARE(found.noteOf.size(), 0);
        QCOMPARE(found.bills.size(), 0);
        QCOMPARE(found.rawTexts, 0);
    }
}

QTEST_GUILESS_MAIN(TestPageScan)
#include "tst_pagescan.moc"
