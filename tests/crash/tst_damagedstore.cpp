// Starts the terminal, as a child process, on a store of 300 saved bills (all but each tenth sent
// to the back office) and an open table order, damaged in one of many ways: cut short, its header
// pages zeroed, a page overwritten, 16 bytes overwritten, one bit of a bill, of a bill's checksum
// or of a command row flipped, a note beside it empty, cut or of the wrong kinds. No start stops
// on the damage; a damaged record is taken out alone, a store that cannot be opened or walked is
// set aside with what still reads taken over, a healthy store is never set aside for its notes,
// no read hands out wrong bills without an error, the cashier is told in the table's words, and
// numbering goes on after every bill given. After each start the bills are drained to a stand-in
// back office: every bill that reads and was not sent arrives there once, and none twice.
// Power cuts while a store of 20,000 bills is being checked at the start set nothing aside, and a
// full disk refuses the bill and keeps what was saved.

#include "backoffice/backofficestandin.h"
#include "common/appstate.h"
#include "common/translation.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <csignal>
#include <optional>

#include <sys/types.h>
#include <unistd.h>

using namespace zelu;

namespace
{

constexpr int kBills = 300;
constexpr int kUnsentEvery = 10; // bills 10, 20, ... 300 wait for the back office; the rest are there
constexpr int kLines = 750;      // bill i has 1 + i % 4 lines
constexpr int kOrderLines = 15;  // table 7's open order: 5 orders of 2, 3, 4, 5 and 1 lines
constexpr qint64 kPage = 4096;
const QString kStoreName = QStringLiteral("objectboxcrash");

QString billNumber(int n)
{
    return QStringLiteral("POS2403-%1").arg(n, 4, 10, QLatin1Char('0'));
}

struct Start {
    bool finished = false; // ended with "done"
    QStringList lines;
};

QStringList outputLines(QProcess &child)
{
    QStringList lines;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line.trimmed());
    return lines;
}

// A start of the terminal; with a back office, followed by the upload to it, with the event loop
// running so that the stand-in answers.
Start runStart(const QString &dataDir, const standin::BackofficeStandIn *backOffice = nullptr,
               const QStringList &environment = {})
{
    Start start;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!environment.isEmpty())
        child.setEnvironment(QProcess::systemEnvironment() + environment);
    QStringList arguments{QStringLiteral("start"), dataDir, QStringLiteral("0")};
    if (backOffice)
        arguments << backOffice->baseUrl();
    child.start(QStringLiteral(CRASHPROBE_PATH), arguments);
    if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 120000)) {
        child.kill();
        child.waitForFinished(10000);
    }
    start.lines = outputLines(child);
    start.finished = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                     start.lines.contains(QStringLiteral("done"));
    return start;
}

QString lineStarting(const QStringList &lines, const QString &head)
{
    for (const QString &line : lines)
        if (line.startsWith(head))
            return line;
    return {};
}

// The numbers a start listed as read and not sent, and the number of the bill it saved.
QStringList unsentRead(const Start &start)
{
    return lineStarting(start.lines, QStringLiteral("unsent")).mid(7).split(u' ', Qt::SkipEmptyParts);
}

QString savedNumber(const Start &start)
{
    return lineStarting(start.lines, QStringLiteral("saved ")).mid(6);
}

// Sale invoices posted to the back office, by number: every post counts, accepted or not.
QMap<QString, int> invoicePosts(const standin::BackofficeStandIn &backOffice)
{
    QMap<QString, int> posts;
    for (const standin::RecordedRequest &request : backOffice.posts()) {
        if (request.path() != QLatin1String("/transaction/sale-invoice"))
            continue;
        const Result<Json> body = json::parse(request.body);
        posts[body.ok() ? QString::fromStdString(body->value("docno", std::string())) : QString()] += 1;
    }
    return posts;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

QStringList asideFolders(const QString &dataDir)
{
    return QDir(dataDir).entryList({kStoreName + QStringLiteral(".broken-*")}, QDir::Dirs);
}

// The value (a record with its checksum) of the LMDB leaf node that holds byte `offset` of the
// data file: its first byte and size. None when `offset` lies in no value of a leaf page.
std::optional<std::pair<qint64, qint64>> recordAround(const QByteArray &file, qint64 offset)
{
    const auto u16 = [&file](qint64 at) {
        return qint64(uchar(file[at])) | qint64(uchar(file[at + 1])) << 8;
    };
    const qint64 page = offset / kPage * kPage;
    constexpr qint64 kLeafPage = 0x02;
    constexpr qint64 kBigData = 0x01;
    if (!(u16(page + 10) & kLeafPage))
        return std::nullopt;
    const qint64 nodes = (u16(page + 12) - 16) / 2;
    for (qint64 k = 0; k < nodes; ++k) {
        const qint64 node = page + u16(page + 16 + 2 * k);
        const qint64 size = u16(node) | u16(node + 2) << 16;
        const qint64 data = node + 8 + u16(node + 6);
        if (!(u16(node + 4) & kBigData) && offset >= data && offset < data + size)
            return std::make_pair(data, size);
    }
    return std::nullopt;
}

// The record that holds `text` and also `alsoHolds` (which tells a bill from its lines, a
// command row from its order line).
std::optional<std::pair<qint64, qint64>> recordHolding(const QByteArray &file, const QByteArray &text,
                                                       const QByteArray &alsoHolds)
{
    for (qint64 at = file.indexOf(text); at >= 0; at = file.indexOf(text, at + 1))
        if (const auto record = recordAround(file, at);
            record && file.mid(record->first, record->second).contains(alsoHolds))
            return record;
    return std::nullopt;
}

// The process ids of the children of `pid`.
QList<qint64> childrenOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> children;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &id : file.readAll().split(' '))
            if (!id.trimmed().isEmpty())
                children << id.trimmed().toLongLong();
    return children;
}

// The texts the cashier may be told of the store, in the current language, up to the first
// place of a number.
QStringList storeTexts()
{
    QStringList texts;
    for (const LanguageSystemCodeModel &entry : languageSystemCode())
        if (entry.code.startsWith(QLatin1String("store_")))
            texts << language(entry.code).section(QLatin1Char('%'), 0, 0).trimmed();
    return texts;
}

// LMDB's pages of the data file, as far as the damages aimed at one box's tree need them: the
// newest header page, a named database's root, a tree's leaves in key order, and the nodes of a
// page.
class LmdbPages
{
public:
    explicit LmdbPages(QByteArray &bytes) : m_bytes(bytes) {}

    quint16 u16(qint64 at) const { return qFromLittleEndian<quint16>(m_bytes.constData() + at); }
    quint64 u64(qint64 at) const { return qFromLittleEndian<quint64>(m_bytes.constData() + at); }
    static constexpr quint16 kBranch = 0x01;
    static constexpr quint16 kLeaf = 0x02;
    quint16 flags(quint64 page) const { return u16(qint64(page) * kPage + 10); }
    // The byte offsets of a page's nodes, in key order.
    QList<qint64> nodes(quint64 page) const
    {
        QList<qint64> out;
        const qint64 base = qint64(page) * kPage;
        for (qint64 k = 0; k < (u16(base + 12) - 16) / 2; ++k)
            out << base + u16(base + 16 + 2 * k);
        return out;
    }
    quint64 child(qint64 node) const
    {
        return quint64(u16(node)) | quint64(u16(node + 2)) << 16 | quint64(u16(node + 4)) << 32;
    }
    void setChild(qint64 node, quint64 page)
    {
        for (int i = 0; i < 3; ++i)
            qToLittleEndian<quint16>(quint16(page >> (16 * i)), m_bytes.data() + node + 2 * i);
    }
    QByteArray key(qint64 node) const { return m_bytes.mid(node + 8, u16(node + 6)); }
    qint64 keyAt(qint64 node) const { return node + 8; }
    // The leaves under `root`, in key order.
    QList<quint64> leaves(quint64 root) const
    {
        if (flags(root) & kLeaf)
            return {root};
        QList<quint64> out;
        for (const qint64 node : nodes(root))
            out += leaves(child(node));
        return out;
    }
    // The root page of the named database `name` ("e3": the box of bills) in the newest tree.
    quint64 rootOf(const QByteArray &name) const
    {
        constexpr qint64 kTxnId = 16 + 24 + 2 * 48 + 8;
        constexpr qint64 kMainRoot = 16 + 72 + 40;
        const qint64 meta = u64(kTxnId) > u64(kPage + kTxnId) ? 0 : kPage;
        for (const quint64 leaf : leaves(u64(meta + kMainRoot)))
            for (const qint64 node : nodes(leaf))
                if (key(node) == name)
                    return u64(node + 8 + name.size() + 40);
        return 0;
    }

private:
    QByteArray &m_bytes;
};

// Turns the free list's first page number to one far past the end of the file.
bool damageFreeList(QByteArray &bytes)
{
    const auto u64 = [&bytes](qint64 offset) {
        return qFromLittleEndian<quint64>(bytes.constData() + offset);
    };
    constexpr qint64 kFreeRoot = 16 + 24 + 40;
    constexpr qint64 kTxnId = 16 + 24 + 2 * 48 + 8;
    const qint64 meta = u64(kTxnId) > u64(kPage + kTxnId) ? 0 : kPage;
    const quint64 root = u64(meta + kFreeRoot);
    if (root < 2 || qint64(root) >= bytes.size() / kPage)
        return false;
    const auto entry = recordAround(bytes, qint64(root) * kPage + kPage - 1);
    if (!entry || entry->second < 16 || u64(entry->first) < 1)
        return false;
    qToLittleEndian<quint64>(quint64(1) << 40, bytes.data() + entry->first + 8);
    return true;
}

} // namespace

class TestDamagedStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_template;
    qint64 m_size = 0;
    QStringList m_summary; // one line per case: what the starts did

    // The upload after a start: every bill the start read unsent and the bill it saved reach the
    // back office, and nothing reaches it but bills of the store not sent before and the bills
    // the starts saved, each once, over every drain of the case.
    void checkDrained(const standin::BackofficeStandIn &backOffice, const Start &start,
                      const QSet<QString> &mayArrive);
    // Whatever the cashier was told comes from the translation table.
    void checkToldInTheTablesWords(const QStringList &told);

private Q_SLOTS:
    void initTestCase();
    void damagedStoreAtStart_data();
    void damagedStoreAtStart();
    void structureDamageKeepsEverySoundBill_data();
    void structureDamageKeepsEverySoundBill();
    void openingKilledMidWalk();
    void diskFullKeepsWhatWasSaved();
    void cleanupTestCase();
};

void TestDamagedStore::initTestCase()
{
    QVERIFY(m_root.isValid());
    // ZELU_CRASH_KEEP keeps the damaged stores for a look after the run.
    m_root.setAutoRemove(qEnvironmentVariableIsEmpty("ZELU_CRASH_KEEP"));
    // The cashier's language, Thai, as the probe loads it.
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("th");
    languageSelect();
    m_template = m_root.filePath(QStringLiteral("template"));
    QProcess fill;
    fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fill.start(QStringLiteral(CRASHPROBE_PATH),
               {QStringLiteral("fill"), m_template, QString::number(kBills), QString::number(kUnsentEvery)});
    QVERIFY(fill.waitForFinished(120000));
    QVERIFY(fill.readAllStandardOutput().contains("filled"));
    m_size = QFileInfo(m_template + QLatin1Char('/') + kStoreName + QStringLiteral("/data.mdb")).size();
    QVERIFY(m_size > 40 * kPage);
}

void TestDamagedStore::checkToldInTheTablesWords(const QStringList &told)
{
    const QStringList texts = storeTexts();
    for (const QString &line : told) {
        const QString message = line.mid(5);
        const bool fromTable =
            std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return message.startsWith(t); });
        QVERIFY2(fromTable && !message.contains(QLatin1String("store_")), qPrintable(message));
    }
}

void TestDamagedStore::checkDrained(const standin::BackofficeStandIn &backOffice, const Start &start,
                                    const QSet<QString> &mayArrive)
{
    QVERIFY2(!lineStarting(start.lines, QStringLiteral("drained")).isEmpty(),
             qPrintable(start.lines.join(QLatin1Char('|'))));
    const QMap<QString, int> posts = invoicePosts(backOffice);
    for (auto it = posts.begin(); it != posts.end(); ++it) {
        QVERIFY2(mayArrive.contains(it.key()),
                 qPrintable(QStringLiteral("%1 reached the back office").arg(it.key())));
        QVERIFY2(it.value() == 1,
                 qPrintable(QStringLiteral("%1 posted %2 times").arg(it.key()).arg(it.value())));
    }
    // A bill held because it is not whole (a line lost with the damage) never leaves; the others do.
    const QStringList held =
        lineStarting(start.lines, QStringLiteral("held ")).mid(5).split(u' ', Qt::SkipEmptyParts);
    for (const QString &number : held)
        QVERIFY2(!posts.contains(number), qPrintable(QStringLiteral("%1 was sent not whole").arg(number)));
    for (const QString &number : unsentRead(start) + QStringList{savedNumber(start)})
        QVERIFY2(posts.contains(number) || held.contains(number),
                 qPrintable(QStringLiteral("%1 never reached the back office").arg(number)));
}

void TestDamagedStore::damagedStoreAtStart_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<qint64>("at");
    QTest::newRow("cut to 0") << QStringLiteral("cut") << qint64(0);
    QTest::newRow("cut to 4 KB") << QStringLiteral("cut") << qint64(4096);
    QTest::newRow("cut to 8 KB") << QStringLiteral("cut") << qint64(8192);
    QTest::newRow("cut to half") << QStringLiteral("half") << qint64(0);
    QTest::newRow("meta pages zeroed") << QStringLiteral("zero") << qint64(0);
    for (int page = 0; page < 20; ++page)
        QTest::addRow("page %d overwritten", page) << QStringLiteral("page") << qint64(page);
    for (int seed = 1; seed <= 20; ++seed)
        QTest::addRow("16 bytes, seed %d", seed) << QStringLiteral("bytes") << qint64(seed);
    // One bit of one bill: in its document number, near its end, and in its checksum.
    QTest::newRow("bit flipped in a bill's number") << QStringLiteral("flip") << qint64(0);
    QTest::newRow("bit flipped near a bill's end") << QStringLiteral("flip") << qint64(40);
    QTest::newRow("bit flipped in a bill's checksum") << QStringLiteral("checksum") << qint64(0);
    // One bit of one command row of the open table order.
    QTest::newRow("bit flipped in a command row") << QStringLiteral("row") << qint64(0);
    // LMDB's own list of free pages names a page far past the end of the file.
    QTest::newRow("free page list names a page past the end") << QStringLiteral("freelist") << qint64(0);
    // The note beside the store: empty, cut, or holding wrong kinds.
    QTest::newRow("note empty") << QStringLiteral("note:") << qint64(0);
    QTest::newRow("note cut") << QStringLiteral(R"(note:{"last_doc_number":"POS24)") << qint64(0);
    QTest::newRow("note unsent as text") << QStringLiteral(R"(note:{"unsent_bills":"1"})") << qint64(0);
    QTest::newRow("note unsent as real") << QStringLiteral(R"(note:{"unsent_bills":3.0})") << qint64(0);
    QTest::newRow("note number as number") << QStringLiteral(R"(note:{"last_doc_number":7})") << qint64(0);
    QTest::newRow("opening note left") << QStringLiteral("opening") << qint64(0);
}

void TestDamagedStore::damagedStoreAtStart()
{
    QFETCH(QString, damage);
    QFETCH(qint64, at);
    const QString dataDir = m_root.filePath(
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(copyTree(m_template, dataDir));
    QFile data(dataDir + QLatin1Char('/') + kStoreName + QStringLiteral("/data.mdb"));
    const qint64 pages = m_size / kPage;
    if (damage.startsWith(QLatin1String("note:"))) {
        QFile note(dataDir + QLatin1Char('/') + kStoreName + QStringLiteral(".bills.json"));
        QVERIFY(note.open(QIODevice::WriteOnly | QIODevice::Truncate));
        note.write(damage.mid(5).toUtf8());
    } else if (damage == QLatin1String("opening")) {
        QFile note(dataDir + QLatin1Char('/') + kStoreName + QStringLiteral(".opening"));
        QVERIFY(note.open(QIODevice::WriteOnly));
    } else if (damage == QLatin1String("flip")) {
        // In the bill's own record (its cashier's code tells it from its lines).
        QVERIFY(data.open(QIODevice::ReadWrite));
        const QByteArray bytes = data.readAll();
        const auto record = recordHolding(bytes, "POS2403-0150", "E01");
        QVERIFY(record);
        const qint64 where = bytes.indexOf("POS2403-0150", record->first);
        QVERIFY(where > 0 && where + 11 + at < record->first + record->second);
        QVERIFY(data.seek(where + 11 + at));
        char c = 0;
        QVERIFY(data.getChar(&c));
        QVERIFY(data.seek(where + 11 + at));
        QVERIFY(data.putChar(char(c ^ 0x04)));
        data.close();
    } else if (damage == QLatin1String("checksum") || damage == QLatin1String("row")) {
        // The bill's record (its cashier's code tells it from its lines) or the command row
        // (its hold code tells it from the order line of the same key); the record ends with its
        // checksum, and a command row is flipped in its middle.
        QVERIFY(data.open(QIODevice::ReadWrite));
        const QByteArray bytes = data.readAll();
        const auto record = damage == QLatin1String("checksum") ? recordHolding(bytes, "POS2403-0150", "E01")
                                                                : recordHolding(bytes, "900003-1", "T-7");
        QVERIFY(record);
        const qint64 where = damage == QLatin1String("checksum") ? record->first + record->second - 4
                                                                 : record->first + record->second / 2;
        QVERIFY(data.seek(where));
        QVERIFY(data.putChar(char(bytes[where] ^ 0x04)));
        data.close();
    } else if (damage == QLatin1String("freelist")) {
        // The header page of the last transaction (the greater id of the two) gives the root
        // page of the free list; its first entry is a count, then page numbers.
        QVERIFY(data.open(QIODevice::ReadWrite));
        const QByteArray bytes = data.readAll();
        const auto u64 = [&bytes](qint64 offset) {
            return qFromLittleEndian<quint64>(bytes.constData() + offset);
        };
        constexpr qint64 kFreeRoot = 16 + 24 + 40; // page header, magic to map size, the free list's db
        constexpr qint64 kTxnId = 16 + 24 + 2 * 48 + 8;
        const qint64 meta = u64(kTxnId) > u64(kPage + kTxnId) ? 0 : kPage;
        const quint64 root = u64(meta + kFreeRoot);
        QVERIFY2(root > 1 && qint64(root) < pages, qPrintable(QString::number(root)));
        const auto entry = recordAround(bytes, qint64(root) * kPage + kPage - 1);
        QVERIFY2(entry && entry->second >= 16 && u64(entry->first) >= 1, "the free list is not one page");
        QVERIFY(data.seek(entry->first + 8));
        const quint64 farPage = qToLittleEndian<quint64>(quint64(1) << 40);
        data.write(reinterpret_cast<const char *>(&farPage), sizeof farPage);
        data.close();
    } else if (damage == QLatin1String("cut")) {
        QVERIFY(data.resize(at));
    } else if (damage == QLatin1String("half")) {
        QVERIFY(data.resize(m_size / 2));
    } else {
        QVERIFY(data.open(QIODevice::ReadWrite));
        QRandomGenerator rng(quint32(at * 7919 + 17));
        if (damage == QLatin1String("zero")) {
            data.write(QByteArray(2 * kPage, '\0'));
        } else if (damage == QLatin1String("page")) {
            // Pages spread over the file past its two header pages, filled with noise.
            QByteArray noise(kPage, '\0');
            rng.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
            QVERIFY(data.seek((2 + at * (pages - 2) / 20) * kPage));
            data.write(noise);
        } else {
            QByteArray noise(16, '\0');
            rng.fillRange(reinterpret_cast<quint32 *>(noise.data()), 4);
            QVERIFY(data.seek(qint64(rng.bounded(quint64(m_size - 16)))));
            data.write(noise);
        }
        data.close();
    }

    // No start stops on the damage: the check runs where a crash is survived. The upload after
    // it goes to a back office of this case's own.
    standin::BackofficeStandIn backOffice;
    QVERIFY(backOffice.listen().ok());
    const Start start = runStart(dataDir, &backOffice);
    QVERIFY2(start.finished, qPrintable(start.lines.join(QLatin1Char('\n'))));
    const QStringList aside = asideFolders(dataDir);
    const QStringList told = start.lines.filter(QRegularExpression(QStringLiteral("^told ")));
    checkToldInTheTablesWords(told);
    const QString read = lineStarting(start.lines, QStringLiteral("bills "));
    const QRegularExpressionMatch counts =
        QRegularExpression(QStringLiteral("^bills (\\d+) lines (\\d+) bad (\\d+)$")).match(read);
    QString outcome;
    // Numbering goes on after every bill given, whatever was lost: no number twice.
    QCOMPARE(savedNumber(start), billNumber(kBills + 1));
    if (!aside.isEmpty()) {
        // Set aside, said so, and what still reads taken into a new store.
        QCOMPARE(aside.size(), 1);
        QVERIFY2(!told.isEmpty(), qPrintable(start.lines.join(QLatin1Char('\n'))));
        QVERIFY2(told.first().mid(5).startsWith(language(QStringLiteral("store_put_aside"))) ||
                     told.first().mid(5).startsWith(language(QStringLiteral("store_came_back_empty"))),
                 qPrintable(told.first()));
        QVERIFY2(counts.hasMatch() && counts.captured(1).toInt() <= kBills, qPrintable(read));
        outcome = QStringLiteral("set aside, %1 of %2 bills taken over").arg(counts.captured(1)).arg(kBills);
    } else if (!lineStarting(start.lines, QStringLiteral("readerror ")).isEmpty()) {
        QVERIFY2(!told.isEmpty(), qPrintable(start.lines.join(QLatin1Char('\n'))));
        outcome = QStringLiteral("reported on reading");
    } else {
        // Kept in use: every bill that is there is whole, none invented; a bill whose line was
        // the damaged record taken out lacks that line, and only that.
        QVERIFY2(read.endsWith(QLatin1String(" bad 0")) ||
                     (!told.isEmpty() && read.endsWith(QLatin1String(" bad 1"))),
                 qPrintable(read));
        if (told.isEmpty())
            QCOMPARE(read, QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
        else
            QVERIFY2(counts.hasMatch() && counts.captured(1).toInt() >= kBills - 1, qPrintable(read));
        outcome = told.isEmpty()
                      ? QStringLiteral("no effect")
                      : QStringLiteral("%1 bills kept; told: %2").arg(counts.captured(1), told.join(u'|'));
    }
    if (damage == QLatin1String("flip") || damage == QLatin1String("checksum")) {
        // One record out of the way, the rest in use, and the cashier told of that one.
        QVERIFY(aside.isEmpty());
        QCOMPARE(read, QStringLiteral("bills %1 lines %2 bad 0").arg(kBills - 1).arg(kLines));
        QCOMPARE(told, QStringList{QStringLiteral("told ") +
                                   language(QStringLiteral("store_records_set_aside")).arg(1)});
        QVERIFY(!unsentRead(start).contains(billNumber(150)));
    }
    if (damage == QLatin1String("row")) {
        // The command row out of the way; the bills and the order's lines untouched.
        QVERIFY(aside.isEmpty());
        QCOMPARE(read, QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
        QCOMPARE(lineStarting(start.lines, QStringLiteral("orders ")),
                 QStringLiteral("orders %1 rows %2").arg(kOrderLines).arg(kOrderLines - 1));
        QCOMPARE(told, QStringList{QStringLiteral("told ") +
                                   language(QStringLiteral("store_records_set_aside")).arg(1)});
    }
    if (damage == QLatin1String("zero")) {
        // Only the header pages are lost: the pages still hold every bill, whole.
        QCOMPARE(read, QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
    }
    if (damage == QLatin1String("half"))
        QVERIFY2(counts.captured(1).toInt() > 0, qPrintable(read));
    if (damage.startsWith(QLatin1String("note")) || damage == QLatin1String("opening")) {
        // A healthy store is never set aside for its notes.
        QVERIFY(aside.isEmpty());
        QCOMPARE(read, QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
    }

    // Every bill that reads and was not sent reaches the back office, once; a bill sent before
    // the damage is not sent again.
    QSet<QString> mayArrive{billNumber(kBills + 1), billNumber(kBills + 2)};
    for (int n = kUnsentEvery; n <= kBills; n += kUnsentEvery)
        mayArrive.insert(billNumber(n));
    checkDrained(backOffice, start, mayArrive);
    if (QTest::currentTestFailed())
        return;
    const int arrived = int(invoicePosts(backOffice).size());

    // And the start after that opens without a word, numbers on, and what it saves arrives
    // too, with nothing sent twice.
    const Start next = runStart(dataDir, &backOffice);
    QVERIFY2(next.finished, qPrintable(next.lines.join(QLatin1Char('\n'))));
    QCOMPARE(next.lines.filter(QRegularExpression(QStringLiteral("^told "))), QStringList());
    QCOMPARE(savedNumber(next), billNumber(kBills + 2));
    checkDrained(backOffice, next, mayArrive);
    m_summary << QStringLiteral("%1: %2; %3 bills reached the back office")
                     .arg(QString::fromLatin1(QTest::currentDataTag()), outcome)
                     .arg(arrived);
}

void TestDamagedStore::structureDamageKeepsEverySoundBill_data()
{
    QTest::addColumn<QString>("damage");
    // The bills' tree, hit where one bit or byte loses a whole leaf to a copy that trusts it.
    QTest::newRow("a child page number turned to a leaf of the bill lines") << QStringLiteral("childflip");
    QTest::newRow("every child pointer duplicated") << QStringLiteral("dupchild");
    QTest::newRow("a key out of order") << QStringLiteral("keyorder");
    QTest::newRow("the last key's high byte at 7f") << QStringLiteral("last7f");
    QTest::newRow("the last key's high byte at 7f, free list damaged") << QStringLiteral("last7f+freelist");
    QTest::newRow("the last key at the largest id") << QStringLiteral("lastmax");
    QTest::newRow("the last key at the largest id, free list damaged") << QStringLiteral("lastmax+freelist");
    // A line of a bill not yet sent does not read: the bill is held and named, never sent.
    QTest::newRow("a line of an unsent bill damaged") << QStringLiteral("line");
    // A bill's own record does not read and the store is put aside: its lines come over without
    // it, and the cashier is told its number.
    QTest::newRow("a bill damaged, header pages zeroed") << QStringLiteral("bill+zero");
}

// Damage to the structure of the bills' tree leaves every bill's bytes sound: the start keeps
// all of them, whole, within two minutes, and numbers on; the next start is quiet.
void TestDamagedStore::structureDamageKeepsEverySoundBill()
{
    QFETCH(QString, damage);
    const QString dataDir = m_root.filePath(QStringLiteral("structure-") + damage);
    QVERIFY(copyTree(m_template, dataDir));
    QFile data(dataDir + QLatin1Char('/') + kStoreName + QStringLiteral("/data.mdb"));
    QVERIFY(data.open(QIODevice::ReadWrite));
    QByteArray bytes = data.readAll();
    LmdbPages pages(bytes);
    const quint64 bills = pages.rootOf("e3");
    QVERIFY2(bills > 1 && (pages.flags(bills) & LmdbPages::kBranch), "the bills' tree has no branch page");
    const QList<qint64> children = pages.nodes(bills);
    const QList<quint64> leaves = pages.leaves(bills);
    QVERIFY(children.size() >= 4);
    const QList<qint64> lastNodes = pages.nodes(leaves.last());
    const qint64 lastKey = pages.keyAt(lastNodes.last());
    if (damage == QLatin1String("childflip")) {
        const QList<quint64> lines = pages.leaves(pages.rootOf("e2"));
        QVERIFY(!lines.isEmpty());
        pages.setChild(children[children.size() / 2], lines[lines.size() / 2]);
    } else if (damage == QLatin1String("dupchild")) {
        for (const qint64 node : children)
            pages.setChild(node, pages.child(children.first()));
    } else if (damage == QLatin1String("keyorder")) {
        const QList<qint64> middle = pages.nodes(leaves[leaves.size() / 2]);
        QVERIFY(middle.size() >= 2);
        bytes[pages.keyAt(middle.first()) + 6] = char(0xff);
    } else if (damage.startsWith(QLatin1String("last7f"))) {
        bytes[lastKey] = char(0x7f);
    } else if (damage.startsWith(QLatin1String("lastmax"))) {
        bytes.replace(lastKey, 8, QByteArray::fromHex("7fffffffffffffff"));
    } else if (damage == QLatin1String("bill+zero")) {
        const auto bill = recordHolding(bytes, "POS2403-0150", "E01");
        QVERIFY(bill);
        bytes[bill->first + bill->second / 2] = char(bytes[bill->first + bill->second / 2] ^ 0x04);
        bytes.replace(0, 2 * kPage, QByteArray(2 * kPage, '\0'));
    } else if (damage == QLatin1String("line")) {
        // A line of bill 150 (its lines hold the number, not the cashier's code), in its middle.
        std::optional<std::pair<qint64, qint64>> line;
        for (qint64 at = bytes.indexOf("POS2403-0150"); at >= 0 && !line;
             at = bytes.indexOf("POS2403-0150", at + 1))
            if (const auto record = recordAround(bytes, at);
                record && !bytes.mid(record->first, record->second).contains("E01"))
                line = record;
        QVERIFY(line);
        bytes[line->first + line->second / 2] = char(bytes[line->first + line->second / 2] ^ 0x04);
    }
    if (damage.endsWith(QLatin1String("+freelist")))
        QVERIFY(damageFreeList(bytes));
    QVERIFY(data.seek(0));
    QCOMPARE(data.write(bytes), qint64(bytes.size()));
    data.close();

    standin::BackofficeStandIn backOffice;
    QVERIFY(backOffice.listen().ok());
    QElapsedTimer clock;
    clock.start();
    const Start start = runStart(dataDir, &backOffice);
    const qint64 took = clock.elapsed();
    QVERIFY2(start.finished, qPrintable(start.lines.join(QLatin1Char('\n'))));
    QVERIFY2(took < 120000, qPrintable(QString::number(took)));
    checkToldInTheTablesWords(start.lines.filter(QRegularExpression(QStringLiteral("^told "))));
    QCOMPARE(savedNumber(start), billNumber(kBills + 1));
    QSet<QString> mayArrive{billNumber(kBills + 1), billNumber(kBills + 2)};
    for (int n = kUnsentEvery; n <= kBills; n += kUnsentEvery)
        mayArrive.insert(billNumber(n));
    if (damage == QLatin1String("bill+zero")) {
        // Every other bill whole; the lost one named to the cashier, and never sent.
        QCOMPARE(lineStarting(start.lines, QStringLiteral("bills ")),
                 QStringLiteral("bills %1 lines %2 bad 0").arg(kBills - 1).arg(kLines));
        const QString told = lineStarting(start.lines, QStringLiteral("told "));
        QVERIFY2(told.contains(language(QStringLiteral("store_bills_not_whole")).arg(billNumber(150))),
                 qPrintable(told));
        QVERIFY(!invoicePosts(backOffice).contains(billNumber(150)));
    } else if (damage == QLatin1String("line")) {
        // The line out of the way; its bill kept but held back and named, every other bill sent.
        QCOMPARE(lineStarting(start.lines, QStringLiteral("bills ")),
                 QStringLiteral("bills %1 lines %2 bad 1").arg(kBills).arg(kLines - 1));
        QCOMPARE(lineStarting(start.lines, QStringLiteral("held ")),
                 QStringLiteral("held ") + billNumber(150));
        QVERIFY(!invoicePosts(backOffice).contains(billNumber(150)));
    } else {
        QCOMPARE(lineStarting(start.lines, QStringLiteral("bills ")),
                 QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
        QCOMPARE(unsentRead(start).size(), kBills / kUnsentEvery);
    }
    checkDrained(backOffice, start, mayArrive);
    if (QTest::currentTestFailed())
        return;

    const Start next = runStart(dataDir, &backOffice);
    QVERIFY2(next.finished, qPrintable(next.lines.join(QLatin1Char('\n'))));
    QCOMPARE(next.lines.filter(QRegularExpression(QStringLiteral("^told "))), QStringList());
    QCOMPARE(savedNumber(next), billNumber(kBills + 2));
    checkDrained(backOffice, next, mayArrive);
    m_summary << QStringLiteral("%1: kept %2 in %3 ms")
                     .arg(QString::fromLatin1(QTest::currentDataTag()),
                          lineStarting(start.lines, QStringLiteral("bills ")))
                     .arg(took);
}

void TestDamagedStore::openingKilledMidWalk()
{
    // A store of a shop's months: 20,000 bills, of which 100 all over it are not sent yet.
    constexpr int kBig = 20000;
    constexpr int kUnsent = 100;
    const QString dataDir = m_root.filePath(QStringLiteral("killed-opening"));
    QElapsedTimer clock;
    clock.start();
    QProcess fill;
    fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fill.start(QStringLiteral(CRASHPROBE_PATH),
               {QStringLiteral("fill"), dataDir, QString::number(kBig), QString::number(kBig / kUnsent)});
    QVERIFY(fill.waitForFinished(120000));
    QVERIFY(fill.readAllStandardOutput().contains("filled"));
    const qint64 fillMs = clock.elapsed();

    // A start in a process group of its own, so that a power cut ends it and its check at once.
    // Returns how long the check ran (from its child appearing to its end), or -1 when it was
    // killed `killAtMs` after the check began; `alive` says whether the check was still running.
    const auto startAndCut = [&](qint64 killAtMs, bool *alive) -> qint64 {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setChildProcessModifier([] { ::setpgid(0, 0); });
        child.start(QStringLiteral(CRASHPROBE_PATH), {QStringLiteral("start"), dataDir, QStringLiteral("0")});
        if (!child.waitForStarted(10000))
            return -2;
        const qint64 pid = child.processId();
        QElapsedTimer watch;
        watch.start();
        QList<qint64> check;
        while (check.isEmpty() && child.state() == QProcess::Running && watch.elapsed() < 30000) {
            check = childrenOf(pid);
            QThread::usleep(200);
        }
        QElapsedTimer walk;
        walk.start();
        qint64 ran = -1;
        if (killAtMs >= 0) {
            while (walk.elapsed() < killAtMs)
                QThread::usleep(200);
            *alive = !check.isEmpty() && childrenOf(pid) == check;
        } else {
            while (!childrenOf(pid).isEmpty() && walk.elapsed() < 30000)
                QThread::usleep(200);
            ran = walk.elapsed();
            child.waitForReadyRead(30000);
        }
        ::kill(-pid, SIGKILL);
        child.waitForFinished(10000);
        return ran;
    };
    const auto nothingSetAside = [&] {
        const QStringList entries = QDir(dataDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(asideFolders(dataDir).isEmpty() &&
                     !entries.contains(kStoreName + QStringLiteral(".damaged-records")),
                 qPrintable(entries.join(u' ')));
    };

    // How long the check of the store runs, then power cuts at points through it.
    const qint64 openingMs = startAndCut(-1, nullptr);
    QVERIFY2(openingMs > 0, qPrintable(QString::number(openingMs)));
    nothingSetAside();
    QStringList points;
    int midWalk = 0;
    for (const int percent : {10, 30, 50, 70, 90}) {
        bool alive = false;
        QCOMPARE(startAndCut(openingMs * percent / 100, &alive), qint64(-1));
        midWalk += alive ? 1 : 0;
        points << QStringLiteral("%1 ms%2")
                      .arg(openingMs * percent / 100)
                      .arg(alive ? QString() : QStringLiteral(" (after the check)"));
        nothingSetAside();
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(midWalk >= 3, qPrintable(points.join(QStringLiteral(", "))));

    // The next start finds the store as it was: every bill, nothing told, numbering goes on, and
    // each bill not sent reaches the back office once.
    standin::BackofficeStandIn backOffice;
    QVERIFY(backOffice.listen().ok());
    const Start start = runStart(dataDir, &backOffice);
    QVERIFY2(start.finished, qPrintable(start.lines.join(QLatin1Char('\n'))));
    nothingSetAside();
    QCOMPARE(start.lines.filter(QRegularExpression(QStringLiteral("^told "))), QStringList());
    QCOMPARE(lineStarting(start.lines, QStringLiteral("bills ")),
             QStringLiteral("bills %1 lines %2 bad 0").arg(kBig).arg(kBig / 4 * 10));
    QCOMPARE(unsentRead(start).size(), kUnsent);
    QCOMPARE(savedNumber(start), QStringLiteral("POS2403-%1").arg(kBig + 1));
    const QStringList unsent = unsentRead(start);
    QSet<QString> mayArrive(unsent.begin(), unsent.end());
    mayArrive.insert(savedNumber(start));
    checkDrained(backOffice, start, mayArrive);
    QCOMPARE(invoicePosts(backOffice).size(), kUnsent + 1);
    m_summary << QStringLiteral("opening killed mid-walk: %1 bills filled in %2 ms; the check ran %3 ms; "
                                "killed at %4 (%5 of 5 during the check); then %6 bills kept, nothing set "
                                "aside, %7 bills reached the back office once each")
                     .arg(kBig)
                     .arg(fillMs)
                     .arg(openingMs)
                     .arg(points.join(QStringLiteral(", ")))
                     .arg(midWalk)
                     .arg(kBig)
                     .arg(kUnsent + 1);
}
void TestDamagedStore::diskFullKeepsWhatWasSaved()
{
    const QString dataDir = m_root.filePath(QStringLiteral("disk-full"));
    QVERIFY(copyTree(m_template, dataDir));
    // No file may grow past its first two pages from the save on: every page the save would
    // write fails as on a full disk.
    const Start full =
        runStart(dataDir, nullptr, {QStringLiteral("CRASHPROBE_FILE_LIMIT=%1").arg(2 * kPage)});
    QVERIFY2(full.finished, qPrintable(full.lines.join(QLatin1Char('\n'))));
    QCOMPARE(lineStarting(full.lines, QStringLiteral("bills ")),
             QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
    // The cashier reads why, in the table's words; the bill is not saved.
    QCOMPARE(lineStarting(full.lines, QStringLiteral("savefailed ")),
             QStringLiteral("savefailed store.full ") + language(QStringLiteral("store_disk_full")));
    QVERIFY(asideFolders(dataDir).isEmpty());

    // With room again, everything saved before is there, the number the failed bill would have
    // had is given to the next, and the bills not sent reach the back office once.
    standin::BackofficeStandIn backOffice;
    QVERIFY(backOffice.listen().ok());
    const Start next = runStart(dataDir, &backOffice);
    QVERIFY2(next.finished, qPrintable(next.lines.join(QLatin1Char('\n'))));
    QVERIFY(asideFolders(dataDir).isEmpty());
    QCOMPARE(next.lines.filter(QRegularExpression(QStringLiteral("^told "))), QStringList());
    QCOMPARE(lineStarting(next.lines, QStringLiteral("bills ")),
             QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
    QCOMPARE(savedNumber(next), billNumber(kBills + 1));
    QSet<QString> mayArrive{billNumber(kBills + 1)};
    for (int n = kUnsentEvery; n <= kBills; n += kUnsentEvery)
        mayArrive.insert(billNumber(n));
    checkDrained(backOffice, next, mayArrive);
    QCOMPARE(invoicePosts(backOffice).size(), kBills / kUnsentEvery + 1);
}

void TestDamagedStore::cleanupTestCase()
{
    qInfo().noquote() << QStringLiteral("Damaged stores:\n") + m_summary.join(QLatin1Char('\n'));
}

QTEST_GUILESS_MAIN(TestDamagedStore)
#include "tst_damagedstore.moc"
