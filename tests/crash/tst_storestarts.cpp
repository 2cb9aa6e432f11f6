// Starts of the terminal (the probe, with the store's check, salvage, scan and takeover children
// as the terminal runs them) at the edges of a store's recovery, on a store of 3,000 saved bills
// (each tenth not yet sent), whole or with its free-page list damaged so that it is recovered:
// - two starts on one data folder 0, 0.1 and 0.3 s apart: one runs, the other is refused with the
//   cashier's text and touches nothing; every bill is kept and no number is given twice;
// - a disk with room for 0.3, 0.6 and 0.9 of the store (a tmpfs in a mount namespace of the
//   test's own), or files limited to that size (ulimit -f), with and without a power cut before
//   the swap's rename: the store stays as it was, the cashier is told how much room is needed,
//   and once the room is given back the next start keeps every bill;
// - a power cut before each step of the swap, once or twice in a row;
// - a store child started by a stranger while a terminal runs: refused;
// - what a stranger or a stale run leaves beside the store: a note of a swap with no new store, a
//   new store of another store, a note that does not read;
// - a recovery whose time runs out: what it did not reach is taken over at the next starts, until
//   every bill is in the store in place and has reached the back office;
// - a store whose bills have used up their ids: the sale is refused with the cashier's text.

#include "backoffice/backofficestandin.h"
#include "common/appstate.h"
#include "common/translation.h"
#include "store/boxcore.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/store.h"

#include "crashfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <csignal>

#include <sys/statvfs.h>
#include <unistd.h>

using namespace zelu;
using namespace Qt::StringLiterals;

using namespace crashfixture;

namespace
{

constexpr int kBills = 3000;
constexpr int kLines = 7500; // bill i has 1 + i % 4 lines
constexpr int kUnsentEvery = 10;
constexpr qint64 kPage = 4096;

// One entry of the free-page list is made a page far past the end of the file: LMDB cannot be
// trusted with the store, and a start recovers it.
bool damageFreeList(const QString &dataDir)
{
    QFile data(dataDir + u'/' + kStoreName + QStringLiteral("/data.mdb"));
    if (!data.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = data.readAll();
    const auto u16 = [&bytes](qint64 at) {
        return qint64(uchar(bytes[at])) | qint64(uchar(bytes[at + 1])) << 8;
    };
    const auto u64 = [&bytes](qint64 at) { return qFromLittleEndian<quint64>(bytes.constData() + at); };
    constexpr qint64 kFreeRoot = 16 + 24 + 40;
    constexpr qint64 kTxnId = 16 + 24 + 2 * 48 + 8;
    const qint64 meta = u64(kTxnId) > u64(kPage + kTxnId) ? 0 : kPage;
    const qint64 root = qint64(u64(meta + kFreeRoot));
    if (root < 2 || root >= bytes.size() / kPage || !(u16(root * kPage + 10) & 0x02))
        return false;
    const qint64 node = root * kPage + u16(root * kPage + 16);
    const qint64 value = node + 8 + u16(node + 6);
    if (u64(value) < 1 || !data.seek(value + 8))
        return false;
    const quint64 farPage = qToLittleEndian<quint64>(quint64(1) << 40);
    return data.write(reinterpret_cast<const char *>(&farPage), sizeof farPage) == sizeof farPage;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

QStringList asideFolders(const QString &dataDir)
{
    return QDir(dataDir).entryList({kStoreName + QStringLiteral(".broken-*")}, QDir::Dirs);
}

// A start of the probe on `dataDir`, running; finish() waits for its end and reads what it said.
struct Start {
    QProcess process;
    QStringList lines;

    // With `fileLimit`, no file of the start or its children may grow past that many bytes.
    void begin(const QString &dataDir, const QStringList &environment = {}, const QString &backOffice = {},
               qint64 fileLimit = 0)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setEnvironment(QProcess::systemEnvironment() + environment);
        QStringList arguments{QStringLiteral("start"), dataDir, QStringLiteral("0")};
        if (!backOffice.isEmpty())
            arguments << backOffice;
        if (fileLimit > 0)
            process.start(QStringLiteral("prlimit"), QStringList{QStringLiteral("--fsize=%1").arg(fileLimit),
                                                                 QStringLiteral("--"), probe()} +
                                                         arguments);
        else
            process.start(probe(), arguments);
    }
    bool finish()
    {
        const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 180000);
        if (!ended) {
            process.kill();
            process.waitForFinished(10000);
        }
        for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                lines << QString::fromUtf8(line.trimmed());
        return ended;
    }
    bool done() const { return lines.contains(QStringLiteral("done")); }
    QString line(const QString &head) const
    {
        for (const QString &l : lines)
            if (l.startsWith(head))
                return l;
        return {};
    }
    QStringList told() const { return lines.filter(QRegularExpression(QStringLiteral("^told "))); }
    QString all() const { return lines.join(u'\n'); }
};

// What is wrong with the store of `dataDir`: a bill of the first `bills` missing or not whole, a
// number twice; empty when nothing is. `extra` counts the bills saved after them.
QString everyBillKept(const QString &dataDir, int bills, int extra)
{
    auto opened = store::Store::open(dataDir + u'/' + kStoreName, terminalModel());
    if (!opened.ok())
        return opened.error().toString();
    auto all = (*opened)->box<BillObjectBoxStruct>().getAll();
    auto lines = (*opened)->box<BillDetailObjectBoxStruct>().getAll();
    if (!all.ok() || !lines.ok())
        return QStringLiteral("the bills do not read");
    QMap<QString, int> linesOf;
    for (const BillDetailObjectBoxStruct &line : *lines)
        linesOf[line.doc_number] += 1;
    QSet<QString> numbers;
    for (const BillObjectBoxStruct &bill : *all) {
        if (numbers.contains(bill.doc_number))
            return QStringLiteral("twice ") + bill.doc_number;
        numbers.insert(bill.doc_number);
        if (linesOf.value(bill.doc_number) != int(bill.total_qty))
            return QStringLiteral("%1 has %2 of its %3 lines")
                .arg(bill.doc_number)
                .arg(linesOf.value(bill.doc_number))
                .arg(bill.total_qty);
    }
    QStringList missing;
    for (int n = 1; n <= bills; ++n)
        if (!numbers.contains(billNumber(n)))
            missing << billNumber(n);
    if (!missing.isEmpty())
        return QStringLiteral("%1 of %2 bills lost (%3 ...)")
            .arg(missing.size())
            .arg(bills)
            .arg(missing.mid(0, 5).join(u' '));
    if (numbers.size() != bills + extra)
        return QStringLiteral("%1 bills, not %2").arg(numbers.size()).arg(bills + extra);
    return {};
}

// A filesystem of `bytes` in a mount namespace of its own, held by a process of the test; the
// test and the probe reach it through that process's root.
class SmallDisk
{
public:
    bool mount(const QString &hostFolder, qint64 bytes)
    {
        m_holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_holder.start(
            QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
             QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$0\" && echo mounted && exec sleep 900")
                 .arg(bytes),
             hostFolder});
        if (!m_holder.waitForStarted(10000) || !m_holder.waitForReadyRead(10000) ||
            !m_holder.readAllStandardOutput().contains("mounted"))
            return false;
        m_path = QStringLiteral("/proc/%1/root%2").arg(m_holder.processId()).arg(hostFolder);
        return true;
    }
    QString path() const { return m_path; }
    qint64 freeBytes() const
    {
        struct statvfs fs {
        };
        return ::statvfs(QFile::encodeName(m_path).constData(), &fs) == 0
                   ? qint64(fs.f_bavail) * qint64(fs.f_frsize)
                   : -1;
    }
    // Fills the disk until `room` bytes are left; gone again with giveBack().
    bool leave(qint64 room)
    {
        QFile ballast(m_path + QStringLiteral("/ballast"));
        if (!ballast.open(QIODevice::WriteOnly))
            return false;
        const QByteArray chunk(1 << 16, 'x');
        for (qint64 more = freeBytes() - room; more > 0; more = freeBytes() - room)
            if (ballast.write(chunk.constData(), std::min<qint64>(more, chunk.size())) <= 0 ||
                !ballast.flush())
                return false;
        return true;
    }
    void giveBack() { QFile::remove(m_path + QStringLiteral("/ballast")); }
    ~SmallDisk()
    {
        if (m_holder.state() != QProcess::NotRunning) {
            m_holder.kill();
            m_holder.waitForFinished(10000);
        }
    }

private:
    QProcess m_holder;
    QString m_path;
};

} // namespace

class TestStoreStarts : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_template;
    qint64 m_storeBytes = 0;
    QStringList m_summary;

    QString caseDir(const QString &name) const
    {
        return m_root.filePath(
            QString(name).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_")));
    }

private Q_SLOTS:
    void initTestCase();
    void twoStartsOnOneFolder_data();
    void twoStartsOnOneFolder();
    void strangerChildIsRefused();
    void killedInItsRecoveryThenStartedAgain();
    void diskWithoutRoomForTheCopy_data();
    void diskWithoutRoomForTheCopy();
    void cutAtEachStepOfTheSwap_data();
    void cutAtEachStepOfTheSwap();
    void leftBesideTheStore_data();
    void leftBesideTheStore();
    void recoveryCutShortIsTakenOverLater_data();
    void recoveryCutShortIsTakenOverLater();
    void twoRecoveriesCutShortAreBothTakenOver();
    void idsUsedUpAreToldToTheCashier();
    void cleanupTestCase();
};

void TestStoreStarts::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_root.setAutoRemove(qEnvironmentVariableIsEmpty("ZELU_CRASH_KEEP"));
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("th");
    languageSelect();
    m_template = m_root.filePath(QStringLiteral("template"));
    QProcess fill;
    fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fill.start(probe(),
               {QStringLiteral("fill"), m_template, QString::number(kBills), QString::number(kUnsentEvery)});
    QVERIFY(fill.waitForFinished(120000));
    QVERIFY(fill.readAllStandardOutput().contains("filled"));
    m_storeBytes = QFileInfo(m_template + u'/' + kStoreName + QStringLiteral("/data.mdb")).size();
    QVERIFY(m_storeBytes > 100 * kPage);
}

void TestStoreStarts::twoStartsOnOneFolder_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("apartMs");
    for (const bool damaged : {false, true})
        for (const int apart : {0, 100, 300})
            QTest::addRow("%s store, %d ms apart", damaged ? "damaged" : "whole", apart) << damaged << apart;
}

// A double click, or an autostart and a start by hand while the splash checks the store: the
// second start is refused with the cashier's text, and the first keeps every bill.
void TestStoreStarts::twoStartsOnOneFolder()
{
    QFETCH(bool, damaged);
    QFETCH(int, apartMs);
    const QString dataDir = caseDir(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(copyTree(m_template, dataDir));
    if (damaged)
        QVERIFY(damageFreeList(dataDir));
    // Each goes on running a while after its start, as a terminal does.
    const QStringList running{QStringLiteral("CRASHPROBE_STAY_MS=1500")};
    Start first;
    Start second;
    first.begin(dataDir, running);
    QThread::msleep(ulong(apartMs));
    second.begin(dataDir, running);
    QVERIFY(first.finish());
    QVERIFY(second.finish());
    // Started at once, either may be the one that runs.
    Start &ran = first.done() ? first : second;
    Start &refused = first.done() ? second : first;
    QVERIFY2(ran.done(), qPrintable(first.all() + QStringLiteral("\n--\n") + second.all()));
    QCOMPARE(refused.lines,
             QStringList{QStringLiteral("refused ") + language(QStringLiteral("terminal_already_running"))});
    QCOMPARE(refused.process.exitCode(), 3);
    QCOMPARE(ran.line(QStringLiteral("bills ")),
             QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
    QCOMPARE(ran.line(QStringLiteral("saved ")), QStringLiteral("saved ") + billNumber(kBills + 1));
    QCOMPARE(everyBillKept(dataDir, kBills, 1), QString());
    QCOMPARE(asideFolders(dataDir).size(), damaged ? 1 : 0);
    QVERIFY(!QFileInfo::exists(dataDir + u'/' + kStoreName + QStringLiteral(".staging")));
}

// The store's children work under their terminal's lock; the same program started with a child's
// flag by anyone else while a terminal runs on the folder is refused and writes nothing.
void TestStoreStarts::strangerChildIsRefused()
{
    const QString dataDir = caseDir(QStringLiteral("stranger"));
    const QString folder = dataDir + u'/' + kStoreName;
    QVERIFY(copyTree(m_template, dataDir));
    Start terminal;
    terminal.begin(dataDir, {QStringLiteral("CRASHPROBE_STAY_MS=60000")});
    // Its start ended: it runs on, holding the lock.
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += terminal.process.readAllStandardOutput()).contains("done\n"), 60000);
    const QByteArray before = fileHash(folder + QStringLiteral("/data.mdb"));
    const QString elsewhere = caseDir(QStringLiteral("stranger-elsewhere")) + u'/' + kStoreName;
    QVERIFY(copyTree(m_template, caseDir(QStringLiteral("stranger-elsewhere"))));
    const QList<QStringList> strangers{
        {QStringLiteral("--check-store"), folder},
        {QStringLiteral("--salvage-store"), folder, folder + QStringLiteral(".staging"), QStringLiteral("0"),
         QStringLiteral("0")},
        {QStringLiteral("--scan-store"), folder, folder + QStringLiteral(".staging")},
        {QStringLiteral("--takeover-store"), folder + QStringLiteral(".broken-20240101-000000"), folder},
        // The store to read named in another folder: the store written is still the terminal's.
        {QStringLiteral("--salvage-store"), elsewhere, folder, QStringLiteral("0"), QStringLiteral("0")},
        {QStringLiteral("--scan-store"), elsewhere, folder},
        {QStringLiteral("--takeover-store"), elsewhere, folder},
    };
    for (const QStringList &arguments : strangers) {
        QProcess stranger;
        stranger.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stranger.start(probe(), arguments);
        QVERIFY(stranger.waitForFinished(30000));
        QVERIFY2(stranger.exitCode() == 3, qPrintable(arguments.join(u' ')));
        QVERIFY(stranger.readAllStandardOutput().startsWith("refused "));
    }
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".staging")));
    QCOMPARE(fileHash(folder + QStringLiteral("/data.mdb")), before);
    terminal.process.kill();
    QVERIFY(terminal.finish());
}

// A terminal killed while its child copies the store: the child ends with it and lets the folder
// go, so a start at once is not refused and keeps every bill.
void TestStoreStarts::killedInItsRecoveryThenStartedAgain()
{
    const QString dataDir = caseDir(QStringLiteral("killed-in-recovery"));
    const QString folder = dataDir + u'/' + kStoreName;
    QVERIFY(copyTree(m_template, dataDir));
    QVERIFY(damageFreeList(dataDir));
    Start killed;
    killed.begin(dataDir);
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(folder + QStringLiteral(".staging")); }, 60000));
    killed.process.kill();
    QVERIFY(killed.process.waitForFinished(10000));
    Start next;
    next.begin(dataDir);
    QVERIFY(next.finish());
    QVERIFY2(next.done(), qPrintable(next.all()));
    QCOMPARE(next.line(QStringLiteral("bills ")),
             QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
    QCOMPARE(everyBillKept(dataDir, kBills, 1), QString());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".staging")));
}

void TestStoreStarts::diskWithoutRoomForTheCopy_data()
{
    // The room on a small disk, or the size a process may grow a file to (ulimit -f).
    QTest::addColumn<bool>("fileLimit");
    QTest::addColumn<int>("roomPercent");
    QTest::addColumn<bool>("cut");
    for (const bool fileLimit : {false, true})
        for (const int room : {30, 60, 90})
            for (const bool cut : {false, true})
                QTest::addRow("%s %d%% of the store%s", fileLimit ? "files limited to" : "room for", room,
                              cut ? ", cut before the swap's rename" : "")
                    << fileLimit << room << cut;
    // Room for the copy, and little more: the power cut comes with the disk nearly full.
    QTest::newRow("room for 150% of the store") << false << 150 << false;
    QTest::newRow("room for 150% of the store, cut before the swap's rename") << false << 150 << true;
}

// A damaged store on a disk without room for a copy of it: the recovery never puts a part of it
// in place. The store stays as it was, the cashier is told how much room is needed, and once the
// room is there the next start recovers every bill.
void TestStoreStarts::diskWithoutRoomForTheCopy()
{
    QFETCH(bool, fileLimit);
    QFETCH(int, roomPercent);
    QFETCH(bool, cut);
    const QString host = caseDir(QStringLiteral("disk-%1-%2-%3").arg(fileLimit).arg(roomPercent).arg(cut));
    QVERIFY(QDir().mkpath(host));
    SmallDisk disk;
    if (!fileLimit)
        if (!disk.mount(host, (roomPercent > 100 ? 3 : 2) * m_storeBytes + (8 << 20)))
            QSKIP("A mount namespace of the test's own needs root (the file-size rows still run).");
    const QString dataDir = (fileLimit ? host : disk.path()) + QStringLiteral("/data");
    QVERIFY(copyTree(m_template, dataDir));
    QVERIFY(damageFreeList(dataDir));
    const QString dataFile = dataDir + u'/' + kStoreName + QStringLiteral("/data.mdb");
    const QByteArray before = fileHash(dataFile);
    if (!fileLimit)
        QVERIFY(disk.leave(m_storeBytes * roomPercent / 100));
    const qint64 room = fileLimit ? m_storeBytes * roomPercent / 100 : disk.freeBytes();

    QStringList environment;
    if (cut)
        environment << QStringLiteral("CRASHPROBE_CUT_BEFORE=swap-rename");
    Start full;
    full.begin(dataDir, environment, {}, fileLimit ? room : 0);
    QVERIFY(full.finish());
    QString outcome;
    if (!full.line(QStringLiteral("cut before")).isEmpty()) {
        outcome = QStringLiteral("the copy fitted; cut before the rename");
    } else if (full.done()) {
        QCOMPARE(full.line(QStringLiteral("bills ")),
                 QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
        outcome = QStringLiteral("the copy fitted");
    } else {
        // Kept as it was, nothing set aside, nothing half built, the cashier told the room needed.
        QVERIFY2(full.line(QStringLiteral("failed ")).startsWith(QStringLiteral("failed store.full")),
                 qPrintable(full.all()));
        QCOMPARE(fileHash(dataFile), before);
        QCOMPARE(asideFolders(dataDir), QStringList());
        QVERIFY(!QFileInfo::exists(dataDir + u'/' + kStoreName + QStringLiteral(".staging")));
        QVERIFY(!QFileInfo::exists(dataDir + u'/' + kStoreName + QStringLiteral(".recovery")));
        // The cashier's text with the room needed in place of its %1: enough for the copy.
        const QString text = language(QStringLiteral("store_recovery_disk_full"));
        const QString head = QStringLiteral("told ") + text.section(QStringLiteral("%1"), 0, 0);
        const QString tail = text.section(QStringLiteral("%1"), 1);
        const QString told = full.told().value(0);
        QVERIFY2(full.told().size() == 1 && told.startsWith(head) && told.endsWith(tail),
                 qPrintable(full.all()));
        const QString moreMb = told.mid(head.size(), told.size() - head.size() - tail.size());
        QVERIFY2(room + moreMb.toLongLong() * (1 << 20) >= m_storeBytes, qPrintable(moreMb));
        outcome = QStringLiteral("kept as it was, %1 MB more asked for").arg(moreMb);
    }

    if (!fileLimit)
        disk.giveBack();
    Start next;
    next.begin(dataDir);
    QVERIFY(next.finish());
    QVERIFY2(next.done(), qPrintable(next.all()));
    const int savedBefore = full.done() ? 1 : 0;
    QCOMPARE(next.line(QStringLiteral("bills ")),
             QStringLiteral("bills %1 lines %2 bad 0").arg(kBills + savedBefore).arg(kLines + savedBefore));
    QCOMPARE(next.line(QStringLiteral("saved ")),
             QStringLiteral("saved ") + billNumber(kBills + savedBefore + 1));
    QCOMPARE(asideFolders(dataDir).size(), 1);
    QVERIFY(!QFileInfo::exists(dataDir + u'/' + kStoreName + QStringLiteral(".staging")));
    QCOMPARE(everyBillKept(dataDir, kBills, savedBefore + 1), QString());
    m_summary << QStringLiteral("%1: %2; every bill after room was given back")
                     .arg(QString::fromLatin1(QTest::currentDataTag()), outcome);
}

void TestStoreStarts::cutAtEachStepOfTheSwap_data()
{
    // The steps cut, one per start; the start after the last cut runs through.
    QTest::addColumn<QStringList>("cuts");
    for (const char *step : {"marker", "swap-note", "swap-rename", "swap-rename-new"})
        QTest::addRow("cut before %s", step) << QStringList{QString::fromLatin1(step)};
    QTest::newRow("cut between the renames twice")
        << QStringList{QStringLiteral("swap-rename-new"), QStringLiteral("swap-rename-new")};
    QTest::newRow("cut before the swap, then between the renames")
        << QStringList{QStringLiteral("swap-rename"), QStringLiteral("swap-rename-new")};
}

// A power cut before each step of the swap, once or twice in a row: the start after it keeps
// every bill, the damaged store is kept aside once, and no new store is left half in place.
void TestStoreStarts::cutAtEachStepOfTheSwap()
{
    QFETCH(QStringList, cuts);
    const QString dataDir = caseDir(QStringLiteral("cut-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(copyTree(m_template, dataDir));
    QVERIFY(damageFreeList(dataDir));
    for (const QString &step : cuts) {
        Start cut;
        cut.begin(dataDir, {QStringLiteral("CRASHPROBE_CUT_BEFORE=") + step});
        QVERIFY(cut.finish());
        QVERIFY2(!cut.line(QStringLiteral("cut before ") + step).isEmpty(), qPrintable(cut.all()));
    }
    Start next;
    next.begin(dataDir);
    QVERIFY(next.finish());
    QVERIFY2(next.done(), qPrintable(next.all()));
    QCOMPARE(next.line(QStringLiteral("bills ")),
             QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
    QCOMPARE(next.line(QStringLiteral("saved ")), QStringLiteral("saved ") + billNumber(kBills + 1));
    QCOMPARE(asideFolders(dataDir).size(), 1);
    QVERIFY(!QFileInfo::exists(dataDir + u'/' + kStoreName + QStringLiteral(".staging")));
    QVERIFY(!QFileInfo::exists(dataDir + u'/' + kStoreName + QStringLiteral(".recovery")));
    QCOMPARE(everyBillKept(dataDir, kBills, 1), QString());
}

void TestStoreStarts::leftBesideTheStore_data()
{
    // What a stale run, a copy from another terminal or a hand leaves beside the store:
    //   store: the store in place, "whole" or "damaged" (or "none")
    //   staging: a new store beside it: "none", or "other" (50 bills of another store)
    //   note: the recovery note: "none", "swap" (naming an older store kept aside, whose folder
    //   exists), "swap-marked" (as a recovery writes it, with the id the new store does not bear),
    //   "salvage" or "empty"
    QTest::addColumn<QString>("storeKind");
    QTest::addColumn<QString>("staging");
    QTest::addColumn<QString>("note");
    QTest::newRow("a swap note with no new store, damaged store") << u"damaged"_s << u"none"_s << u"swap"_s;
    QTest::newRow("a swap note with no new store, whole store") << u"whole"_s << u"none"_s << u"swap"_s;
    QTest::newRow("a stale new store of another store, with a swap note")
        << u"whole"_s << u"other"_s << u"swap-marked"_s;
    QTest::newRow("a stale new store of another store, no note") << u"whole"_s << u"other"_s << u"none"_s;
    QTest::newRow("a stale new store with no store beside it") << u"none"_s << u"other"_s << u"none"_s;
    QTest::newRow("a salvage note with no store") << u"none"_s << u"none"_s << u"salvage"_s;
    QTest::newRow("a note that does not read") << u"whole"_s << u"none"_s << u"empty"_s;
    // The notes' temporary files left as links to a file of the shop's: never written through.
    QTest::newRow("links where the notes are written, damaged store")
        << u"damaged"_s << u"none"_s << u"links"_s;
    QTest::newRow("folders where the notes go, damaged store") << u"damaged"_s << u"none"_s << u"folders"_s;
    QTest::newRow("a link to the store as the new store") << u"whole"_s << u"link"_s << u"none"_s;
    QTest::newRow("a link to the store as the new store, damaged store")
        << u"damaged"_s << u"link"_s << u"none"_s;
    QTest::newRow("a file as the new store, damaged store") << u"damaged"_s << u"file"_s << u"none"_s;
}

// Only a new store this recovery checked whole is ever put in place; anything else beside the
// store is removed and the store in place checked. No start dies on what it finds.
void TestStoreStarts::leftBesideTheStore()
{
    QFETCH(QString, storeKind);
    QFETCH(QString, staging);
    QFETCH(QString, note);
    const QString dataDir = caseDir(QStringLiteral("beside-") + QString::fromLatin1(QTest::currentDataTag()));
    const QString folder = dataDir + u'/' + kStoreName;
    QVERIFY(copyTree(m_template, dataDir));
    const QString olderAside = folder + QStringLiteral(".broken-20240101-000000");
    if (note == QLatin1String("swap"))
        QVERIFY(copyTree(m_template + u'/' + kStoreName, olderAside)); // an older store kept aside
    if (storeKind == QLatin1String("damaged"))
        QVERIFY(damageFreeList(dataDir));
    else if (storeKind == QLatin1String("none"))
        QVERIFY(QDir(folder).removeRecursively());
    if (staging == QLatin1String("link"))
        QVERIFY(QFile::link(folder, folder + QStringLiteral(".staging")));
    if (staging == QLatin1String("file")) {
        QFile file(folder + QStringLiteral(".staging"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a store");
    }
    if (staging == QLatin1String("other")) {
        const QString other =
            caseDir(QStringLiteral("other-") + QString::fromLatin1(QTest::currentDataTag()));
        QProcess fill;
        fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fill.start(probe(), {QStringLiteral("fill"), other, QStringLiteral("50")});
        QVERIFY(fill.waitForFinished(60000));
        QVERIFY(QDir().rename(other + u'/' + kStoreName, folder + QStringLiteral(".staging")));
    }
    const QString bystander = dataDir + QStringLiteral("/bystander.json");
    const QByteArray bystanderText = R"({"kept":true})";
    if (note == QLatin1String("links")) {
        QFile file(bystander);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bystanderText);
        file.close();
        for (const QString &name : {u".recovery.new"_s, u".takeover.new"_s})
            QVERIFY(QFile::link(bystander, folder + name));
    } else if (note == QLatin1String("folders")) {
        for (const QString &name : {u".recovery"_s, u".takeover"_s})
            QVERIFY(QDir().mkpath(folder + name + QStringLiteral("/inside")));
    } else if (note != QLatin1String("none")) {
        QFile file(folder + QStringLiteral(".recovery"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (note == QLatin1String("swap"))
            file.write(
                QStringLiteral(
                    R"({"phase":"swap","why":"pages lost","cashier_key":"store_put_aside","aside":"%1","copied":3000,"whole":true})")
                    .arg(olderAside)
                    .toUtf8());
        else if (note == QLatin1String("swap-marked"))
            file.write(
                QStringLiteral(
                    R"({"phase":"swap","why":"pages lost","cashier_key":"store_put_aside","aside":"%1","copied":50,"whole":true,"recovery":"0b7c2a59-5d1e-4f0e-9a57-1f0d1c1f2e3a","reached_end":true})")
                    .arg(folder + QStringLiteral(".broken-20240102-000000"))
                    .toUtf8());
        else if (note == QLatin1String("salvage"))
            file.write(R"({"phase":"salvage","why":"pages lost","cashier_key":"store_put_aside"})");
    }

    Start start;
    start.begin(dataDir);
    QVERIFY(start.finish());
    QVERIFY2(start.done(), qPrintable(start.all()));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".staging")));
    QVERIFY(!QFileInfo(folder + QStringLiteral(".staging")).isSymLink());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".recovery")));
    if (note == QLatin1String("links")) {
        QFile file(bystander);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bystanderText);
    }
    if (storeKind == QLatin1String("none")) {
        // Nothing of another store is taken for this one; numbering goes on after the bills noted.
        QCOMPARE(start.line(QStringLiteral("bills ")), QStringLiteral("bills 0 lines 0 bad 0"));
        QCOMPARE(start.line(QStringLiteral("saved ")), QStringLiteral("saved ") + billNumber(kBills + 1));
        return;
    }
    QCOMPARE(start.line(QStringLiteral("bills ")),
             QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
    QCOMPARE(start.line(QStringLiteral("saved ")), QStringLiteral("saved ") + billNumber(kBills + 1));
    QCOMPARE(everyBillKept(dataDir, kBills, 1), QString());
    // A damaged store is recovered and kept aside beside the older one; a whole one is left in
    // place without a word.
    const int asideBefore = note == QLatin1String("swap") ? 1 : 0;
    QCOMPARE(asideFolders(dataDir).size(), asideBefore + (storeKind == QLatin1String("damaged") ? 1 : 0));
    if (storeKind == QLatin1String("whole"))
        QCOMPARE(start.told(), QStringList());
}

void TestStoreStarts::recoveryCutShortIsTakenOverLater_data()
{
    QTest::addColumn<int>("budgetMs");
    QTest::addColumn<bool>("takeoverCutToo");
    QTest::newRow("no time at all") << 1 << false;
    QTest::newRow("time for a part") << 80 << false;
    QTest::newRow("no time, and the first takeover cut short too") << 1 << true;
}

// A recovery that runs out of time puts what it took in place so that the till can sell; the
// next starts take over the rest from the store kept aside until every bill is in place, and the
// bills not sent reach the back office, each once.
void TestStoreStarts::recoveryCutShortIsTakenOverLater()
{
    QFETCH(int, budgetMs);
    QFETCH(bool, takeoverCutToo);
    const QString dataDir = caseDir(QStringLiteral("budget-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(copyTree(m_template, dataDir));
    QVERIFY(damageFreeList(dataDir));
    const QString budget = QStringLiteral("CRASHPROBE_RECOVERY_BUDGET_MS=%1").arg(budgetMs);

    Start shortOne;
    shortOne.begin(dataDir, {budget});
    QVERIFY(shortOne.finish());
    QVERIFY2(shortOne.done(), qPrintable(shortOne.all()));
    QCOMPARE(asideFolders(dataDir).size(), 1);
    const QString read = shortOne.line(QStringLiteral("bills "));
    // A start that did not bring every bill over says that the rest will follow, and notes it.
    const bool cutShort = read != QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines);
    if (cutShort || budgetMs == 1) {
        QVERIFY2(shortOne.told().value(0).contains(language(QStringLiteral("store_takeover_pending"))),
                 qPrintable(shortOne.all()));
        QVERIFY(QFileInfo::exists(dataDir + u'/' + kStoreName + QStringLiteral(".takeover")));
    }

    if (takeoverCutToo) {
        Start cutAgain;
        cutAgain.begin(dataDir, {budget});
        QVERIFY(cutAgain.finish());
        QVERIFY2(cutAgain.done(), qPrintable(cutAgain.all()));
        QVERIFY(QFileInfo::exists(dataDir + u'/' + kStoreName + QStringLiteral(".takeover")));
    }
    const int savedBefore = takeoverCutToo ? 2 : 1;

    standin::BackofficeStandIn backOffice;
    QVERIFY(backOffice.listen().ok());
    Start next;
    next.begin(dataDir, {}, backOffice.baseUrl());
    QVERIFY(next.finish());
    QVERIFY2(next.done() && !next.line(QStringLiteral("drained")).isEmpty(), qPrintable(next.all()));
    QVERIFY(!QFileInfo::exists(dataDir + u'/' + kStoreName + QStringLiteral(".takeover")));
    QCOMPARE(next.line(QStringLiteral("saved ")),
             QStringLiteral("saved ") + billNumber(kBills + savedBefore + 1));
    QCOMPARE(everyBillKept(dataDir, kBills, savedBefore + 1), QString());
    // Every bill not sent, of the store kept aside and saved since, reached the back office once.
    QMap<QString, int> posts;
    for (const standin::RecordedRequest &request : backOffice.posts())
        if (request.path() == QLatin1String("/transaction/sale-invoice")) {
            const Result<Json> body = json::parse(request.body);
            posts[body.ok() ? QString::fromStdString(body->value("docno", std::string())) : QString()] += 1;
        }
    QStringList expected;
    for (int n = kUnsentEvery; n <= kBills; n += kUnsentEvery)
        expected << billNumber(n);
    for (int n = kBills + 1; n <= kBills + savedBefore + 1; ++n)
        expected << billNumber(n);
    QCOMPARE(QStringList(posts.keys()), expected);
    for (auto it = posts.begin(); it != posts.end(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
    // The start after it has nothing more to take over and says nothing.
    Start quiet;
    quiet.begin(dataDir);
    QVERIFY(quiet.finish());
    QVERIFY2(quiet.done(), qPrintable(quiet.all()));
    QCOMPARE(quiet.told(), QStringList());
    m_summary << QStringLiteral(
                     "%1: the short start read \"%2\"; the next start took over the rest, %3 bills sent")
                     .arg(QString::fromLatin1(QTest::currentDataTag()), read)
                     .arg(posts.size());
}

// A store put in place by a recovery cut short is damaged again before its takeover ended, and
// that recovery is cut short too: both stores kept aside are taken over, one start each.
void TestStoreStarts::twoRecoveriesCutShortAreBothTakenOver()
{
    const QString dataDir = caseDir(QStringLiteral("two-recoveries"));
    const QString folder = dataDir + u'/' + kStoreName;
    QVERIFY(copyTree(m_template, dataDir));
    QVERIFY(damageFreeList(dataDir));
    const QStringList noTime{QStringLiteral("CRASHPROBE_RECOVERY_BUDGET_MS=1")};
    Start first;
    first.begin(dataDir, noTime);
    QVERIFY(first.finish());
    QVERIFY2(first.done(), qPrintable(first.all()));
    // The store in place, holding the one bill saved since, loses its header pages.
    {
        QFile data(folder + QStringLiteral("/data.mdb"));
        QVERIFY(data.open(QIODevice::ReadWrite));
        QCOMPARE(data.write(QByteArray(2 * kPage, '\0')), 2 * kPage);
    }
    // Different names for the two stores kept aside: they are stamped to the second.
    QTest::qWait(1100);
    Start second;
    second.begin(dataDir, noTime);
    QVERIFY(second.finish());
    QVERIFY2(second.done(), qPrintable(second.all()));
    QCOMPARE(asideFolders(dataDir).size(), 2);

    // One store kept aside is taken over per start; then nothing is left to take over.
    for (int n = 0; n < 3; ++n) {
        Start next;
        next.begin(dataDir);
        QVERIFY(next.finish());
        QVERIFY2(next.done(), qPrintable(next.all()));
    }
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".takeover")));
    QCOMPARE(everyBillKept(dataDir, kBills, 5), QString());
}

// The box of bills has given its last id: every sale is refused, and the cashier reads what it
// means and what to do, not a bare "could not be saved".
void TestStoreStarts::idsUsedUpAreToldToTheCashier()
{
    const QString dataDir = caseDir(QStringLiteral("ids-used-up"));
    QVERIFY(copyTree(m_template, dataDir));
    {
        auto opened = store::Store::open(dataDir + u'/' + kStoreName, terminalModel());
        QVERIFY(opened.ok());
        auto bills = (*opened)->box<BillObjectBoxStruct>().getAll();
        QVERIFY(bills.ok() && !bills->empty());
        // A bill the back office has, stored under the last id the store gives.
        BillObjectBoxStruct last = bills->back();
        QVERIFY((*opened)->box<BillObjectBoxStruct>().remove(last.id).ok());
        last.id = std::int64_t(1) << 48;
        QVERIFY((*opened)->box<BillObjectBoxStruct>().put(last).ok());
    }
    Start start;
    start.begin(dataDir);
    QVERIFY(start.finish());
    QVERIFY2(start.done(), qPrintable(start.all()));
    QCOMPARE(start.line(QStringLiteral("savefailed ")),
             QStringLiteral("savefailed store.id ") + language(QStringLiteral("store_ids_used_up")));
    QCOMPARE(everyBillKept(dataDir, kBills, 0), QString());
}

void TestStoreStarts::cleanupTestCase()
{
    qInfo().noquote() << QStringLiteral("Store starts:\n") + m_summary.join(u'\n');
}

QTEST_GUILESS_MAIN(TestStoreStarts)
#include "tst_storestarts.moc"
