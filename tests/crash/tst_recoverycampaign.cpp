// Power cuts during the recovery of a damaged store. A store of 3,000 saved bills is damaged
// (its free-page list names a page past the end of the file, or both its header pages are
// zeroed), and the terminal is started on it and killed, as a power cut kills it (SIGKILL of its
// process group, children included), at random points of the check, of the salvage and of the
// page scan; some runs are cut twice. The start after the cuts keeps every bill the store held,
// each whole; the damaged store is kept aside once; numbering goes on after the last bill.
// Seeded: the seed is printed (ZELU_CRASH_SEED repeats it); ZELU_CRASHPROBE runs another probe.
// Each start is waited for until it ends, however slow a busy machine makes it: the campaign's time
// is bounded by ctest alone.

#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/store.h"

#include "crashfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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

using namespace crashfixture;

namespace
{

constexpr int kBills = 3000;
constexpr int kLines = 7500; // bill i has 1 + i % 4 lines
constexpr int kRunsPerDamage = 21;
constexpr qint64 kPage = 4096;

// The flags of the children `pid` runs now: "--check-store", "--salvage-store", "--scan-store".
QStringList childFlags(qint64 pid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QStringList flags;
    if (!children.open(QIODevice::ReadOnly))
        return flags;
    for (const QByteArray &id : children.readAll().split(' ')) {
        if (id.trimmed().isEmpty())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(id.trimmed())));
        if (cmdline.open(QIODevice::ReadOnly))
            for (const QByteArray &argument : cmdline.readAll().split('\0'))
                if (argument.startsWith("--") && argument.endsWith("-store"))
                    flags << QString::fromLatin1(argument);
    }
    return flags;
}

// A start of the terminal on `dataDir` in a process group of its own.
struct StartRun {
    QProcess process;
    qint64 pid = 0;

    bool start(const QString &dataDir)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start(probe(), {QStringLiteral("start"), dataDir, QStringLiteral("0")});
        if (!process.waitForStarted(-1))
            return false;
        pid = process.processId();
        return true;
    }
    // Still running; looks without waiting, so that a start that ended is seen as ended.
    bool running() { return !process.waitForFinished(0) && process.state() == QProcess::Running; }
    // A power cut: the start and every child of it end at once. A child killed amid a write to a
    // busy disk takes a while to end, holding the data folder until it has: the next start comes
    // once the whole group is gone, as after a power cut.
    void cut()
    {
        ::kill(-pid, SIGKILL);
        process.waitForFinished(-1);
        while (groupRuns(pid))
            QThread::usleep(1000);
    }
    // Whether a process of the group `group` still runs (one that ended and waits to be reaped
    // holds nothing).
    static bool groupRuns(qint64 group)
    {
        QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (processes.hasNext()) {
            QFile stat(processes.next() + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z")
                return true;
        }
        return false;
    }
};

// The stores of the campaign lie in memory where the system offers it: a power cut is a kill of
// the terminal's processes, which the page cache outlives, so a disk adds nothing to what is
// checked but the waits of a disk that other builds keep busy.
QString campaignFolder()
{
    if (qEnvironmentVariableIsEmpty("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return QStringLiteral("/dev/shm/tst_recoverycampaign-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/tst_recoverycampaign-XXXXXX");
}

// How long each phase's child ran in a start that was not cut, from its appearing to its end.
struct Phases {
    QMap<QString, qint64> ms; // flag to duration
    qint64 wholeMs = 0;
    QStringList lines;
};

} // namespace

class TestRecoveryCampaign : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root{campaignFolder()};
    QString m_template;
    QStringList m_summary;

    // Damages the store of `dataDir` as `damage` says.
    void damage(const QString &dataDir, const QString &damage);
    // What is wrong with the store of `dataDir`: a bill of the template missing or not whole, a
    // bill twice; empty when nothing is.
    static QString everyBillKept(const QString &dataDir);

private Q_SLOTS:
    void initTestCase();
    void cutsDuringRecovery_data();
    void cutsDuringRecovery();
    void cleanupTestCase();
};

void TestRecoveryCampaign::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_root.setAutoRemove(qEnvironmentVariableIsEmpty("ZELU_CRASH_KEEP"));
    m_template = m_root.filePath(QStringLiteral("template"));
    QProcess fill;
    fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fill.start(probe(), {QStringLiteral("fill"), m_template, QString::number(kBills), QStringLiteral("10")});
    QVERIFY(fill.waitForFinished(-1));
    QVERIFY(fill.readAllStandardOutput().contains("filled"));
}

void TestRecoveryCampaign::damage(const QString &dataDir, const QString &damage)
{
    QFile data(dataDir + QLatin1Char('/') + kStoreName + QStringLiteral("/data.mdb"));
    QVERIFY(data.open(QIODevice::ReadWrite));
    if (damage == QLatin1String("zero")) {
        data.write(QByteArray(2 * kPage, '\0'));
        return;
    }
    // The header page of the last transaction (the greater id of the two) gives the root page of
    // the free list; its first entry is a count, then page numbers. One of them is made a page
    // far past the end of the file.
    const QByteArray bytes = data.readAll();
    const auto u16 = [&bytes](qint64 at) {
        return qint64(uchar(bytes[at])) | qint64(uchar(bytes[at + 1])) << 8;
    };
    const auto u64 = [&bytes](qint64 offset) {
        return qFromLittleEndian<quint64>(bytes.constData() + offset);
    };
    constexpr qint64 kFreeRoot = 16 + 24 + 40;
    constexpr qint64 kTxnId = 16 + 24 + 2 * 48 + 8;
    const qint64 meta = u64(kTxnId) > u64(kPage + kTxnId) ? 0 : kPage;
    const qint64 root = qint64(u64(meta + kFreeRoot));
    QVERIFY2(root > 1 && root < bytes.size() / kPage, qPrintable(QString::number(root)));
    // The root is a leaf page (a small free list): its first node's value.
    const qint64 page = root * kPage;
    QVERIFY2(u16(page + 10) & 0x02, "the free list is not one leaf page");
    const qint64 node = page + u16(page + 16);
    const qint64 value = node + 8 + u16(node + 6);
    QVERIFY2(u64(value) >= 1, "the free list is empty");
    QVERIFY(data.seek(value + 8));
    const quint64 farPage = qToLittleEndian<quint64>(quint64(1) << 40);
    data.write(reinterpret_cast<const char *>(&farPage), sizeof farPage);
}

QString TestRecoveryCampaign::everyBillKept(const QString &dataDir)
{
    auto opened = store::Store::open(dataDir + QLatin1Char('/') + kStoreName, terminalModel());
    if (!opened.ok())
        return opened.error().toString();
    store::Store &s = **opened;
    auto bills = s.box<BillObjectBoxStruct>().getAll();
    auto lines = s.box<BillDetailObjectBoxStruct>().getAll();
    if (!bills.ok() || !lines.ok())
        return QStringLiteral("the bills do not read");
    QMap<QString, int> linesOf;
    for (const BillDetailObjectBoxStruct &line : *lines)
        linesOf[line.doc_number] += 1;
    QSet<QString> numbers;
    for (const BillObjectBoxStruct &bill : *bills) {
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
    for (int n = 1; n <= kBills; ++n)
        if (!numbers.contains(billNumber(n)))
            missing << billNumber(n);
    if (!missing.isEmpty())
        return QStringLiteral("%1 of %2 bills lost (%3 ...)")
            .arg(missing.size())
            .arg(kBills)
            .arg(missing.mid(0, 5).join(u' '));
    return {};
}

void TestRecoveryCampaign::cutsDuringRecovery_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("free list names a page past the end") << QStringLiteral("freelist");
    QTest::newRow("header pages zeroed") << QStringLiteral("zero");
}

void TestRecoveryCampaign::cutsDuringRecovery()
{
    QFETCH(QString, damage);
    bool seeded = false;
    const quint32 seed = qEnvironmentVariable("ZELU_CRASH_SEED").toUInt(&seeded);
    QRandomGenerator rng(seeded ? seed : 20261216u);
    qInfo("recovery campaign seed %u", seeded ? seed : 20261216u);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');

    // A start that is not cut: what the recovery keeps, and how long each of its children runs.
    const QString referenceDir = m_root.filePath(tag + QStringLiteral("-reference"));
    QVERIFY(copyTree(m_template, referenceDir));
    this->damage(referenceDir, damage);
    if (QTest::currentTestFailed())
        return;
    Phases phases;
    {
        StartRun run;
        QVERIFY(run.start(referenceDir));
        QElapsedTimer whole;
        whole.start();
        QMap<QString, QElapsedTimer> since;
        while (run.running()) {
            const QStringList now = childFlags(run.pid);
            for (const QString &flag : now)
                if (!since.contains(flag))
                    since[flag].start();
            for (auto it = since.begin(); it != since.end(); ++it)
                if (!now.contains(it.key()) && it.value().isValid() && !phases.ms.contains(it.key()))
                    phases.ms[it.key()] = it.value().elapsed();
            QThread::usleep(500);
        }
        phases.wholeMs = whole.elapsed();
        run.process.waitForFinished(-1);
        for (const QByteArray &line : run.process.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                phases.lines << QString::fromUtf8(line.trimmed());
    }
    QVERIFY2(phases.lines.contains(QStringLiteral("done")), qPrintable(phases.lines.join(u'\n')));
    QVERIFY2(phases.lines.contains(QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines)),
             qPrintable(phases.lines.join(u'\n')));
    QVERIFY2(phases.ms.contains(QStringLiteral("--check-store")) &&
                 phases.ms.contains(QStringLiteral("--salvage-store")),
             qPrintable(QStringList(phases.ms.keys()).join(u' ')));
    QStringList timing;
    for (auto it = phases.ms.begin(); it != phases.ms.end(); ++it)
        timing << QStringLiteral("%1 %2 ms").arg(it.key().mid(2)).arg(it.value());

    // The cuts: each run cuts the start during one phase, at a random point of it, and every
    // fourth run cuts the start after it too, at a random point of the whole start.
    const QStringList order{QStringLiteral("--check-store"), QStringLiteral("--salvage-store"),
                            QStringLiteral("--scan-store")};
    QMap<QString, int> cutIn;
    QStringList failures;
    const bool tally = !qEnvironmentVariableIsEmpty("ZELU_CRASH_TALLY");
    for (int n = 0; n < kRunsPerDamage; ++n) {
        const QString runDir = m_root.filePath(tag + QStringLiteral("-%1").arg(n));
        QVERIFY(copyTree(m_template, runDir));
        this->damage(runDir, damage);
        if (QTest::currentTestFailed())
            return;
        QString phase = order[n % order.size()];
        if (!phases.ms.contains(phase))
            phase = order[1];
        const int cuts = n % 4 == 3 ? 2 : 1;
        QStringList where;
        for (int c = 0; c < cuts; ++c) {
            StartRun run;
            QVERIFY(run.start(runDir));
            if (c == 0) {
                // Wait for the phase's child, then cut somewhere in its run.
                while (!childFlags(run.pid).contains(phase) && run.running())
                    QThread::usleep(200);
                const qint64 at = qint64(rng.bounded(quint32(phases.ms.value(phase) + 1)));
                QThread::usleep(useconds_t(at * 1000));
                where << QStringLiteral("%1+%2ms").arg(phase.mid(2)).arg(at);
                cutIn[phase.mid(2)] += 1;
            } else {
                const qint64 at = qint64(rng.bounded(quint32(phases.wholeMs + 1)));
                QThread::usleep(useconds_t(at * 1000));
                where << QStringLiteral("start+%1ms").arg(at);
            }
            run.cut();
        }
        // The next start keeps every bill, whole, and numbers on.
        StartRun next;
        QVERIFY(next.start(runDir));
        QVERIFY(next.process.waitForFinished(-1));
        QStringList lines;
        for (const QByteArray &line : next.process.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                lines << QString::fromUtf8(line.trimmed());
        const QString context =
            QStringLiteral("run %1 cut at %2").arg(n).arg(where.join(QStringLiteral(", ")));
        const QString read = lines.filter(QRegularExpression(QStringLiteral("^bills "))).value(0);
        const QRegularExpressionMatch counts =
            QRegularExpression(QStringLiteral("^bills (\\d+) lines (\\d+) bad 0$")).match(read);
        const QStringList aside =
            QDir(runDir).entryList({kStoreName + QStringLiteral(".broken-*")}, QDir::Dirs);
        QString problem;
        if (!lines.contains(QStringLiteral("done")))
            problem = QStringLiteral("the start did not end: ") + lines.join(u'|');
        else if (!counts.hasMatch() || counts.captured(1).toInt() < kBills)
            problem = read; // fewer bills than the store held, or bills not whole
        // A bill a cut start saved after its recovery is there too, and the next follows it.
        else if (!lines.contains(QStringLiteral("saved ") + billNumber(counts.captured(1).toInt() + 1)))
            problem = QStringLiteral("numbering: ") +
                      lines.filter(QRegularExpression(QStringLiteral("^saved"))).join(u' ');
        // The damaged store is kept aside once: a start never sets aside what a recovery built.
        else if (aside.size() != 1)
            problem = QStringLiteral("set aside: ") + aside.join(u' ');
        else if (QFileInfo::exists(runDir + u'/' + kStoreName + QStringLiteral(".staging")))
            problem = QStringLiteral("a new store left half-built");
        else
            problem = everyBillKept(runDir);
        if (!problem.isEmpty())
            failures << context + QStringLiteral(": ") + problem;
        // ZELU_CRASH_TALLY goes on past a failed run and counts them all.
        if (!tally)
            QVERIFY2(problem.isEmpty(), qPrintable(failures.join(u'\n')));
        QDir(runDir).removeRecursively();
    }
    QVERIFY2(failures.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 runs failed:\n").arg(failures.size()).arg(kRunsPerDamage) +
                        failures.join(u'\n')));
    QStringList spread;
    for (auto it = cutIn.begin(); it != cutIn.end(); ++it)
        spread << QStringLiteral("%1 in %2").arg(it.value()).arg(it.key());
    m_summary << QStringLiteral(
                     "%1: a start without a cut took %2 ms (%3); %4 runs cut (%5), every bill kept each time")
                     .arg(QString::fromLatin1(QTest::currentDataTag()))
                     .arg(phases.wholeMs)
                     .arg(timing.join(QStringLiteral(", ")))
                     .arg(kRunsPerDamage)
                     .arg(spread.join(QStringLiteral(", ")));
}

void TestRecoveryCampaign::cleanupTestCase()
{
    qInfo().noquote() << QStringLiteral("Recovery campaign:\n") + m_summary.join(u'\n');
}

QTEST_GUILESS_MAIN(TestRecoveryCampaign)
#include "tst_recoverycampaign.moc"
