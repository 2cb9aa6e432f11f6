// Kills a child that is saving bills or taking table orders at random moments and checks after
// each kill that the store still opens and holds every write the child reported, whole.

#include "common/appstate.h"
#include "order/billnumber.h"
#include "order/holdresults.h"
#include "order/posprocess.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/queryproperties.h"
#include "store/storeopen.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace zelu;

namespace
{

constexpr int kKillsPerMode = 15;

struct Round {
    QStringList lines; // what the child printed, complete lines only
    qint64 lastBegun = -1;
};

// Starts the child, lets it report between 0 and 5 commits, waits up to 2 ms more and kills it.
Round runAndKill(const QString &mode, const QString &dataDir, qint64 firstIndex, QRandomGenerator &rng)
{
    Round round;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(CRASHPROBE_PATH), {mode, dataDir, QString::number(firstIndex)});
    if (!child.waitForStarted(10000))
        return round;
    const int commitsBeforeKill = int(rng.bounded(6));
    int commits = 0;
    bool ready = false;
    QByteArray pending;
    while (child.state() == QProcess::Running && (!ready || commits < commitsBeforeKill)) {
        if (!child.canReadLine() && !child.waitForReadyRead(10000))
            break;
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            round.lines << QString::fromUtf8(line);
            ready = ready || line == "ready";
            commits += line.startsWith("committed") ? 1 : 0;
        }
    }
    QThread::usleep(rng.bounded(2000u));
    child.kill();
    child.waitForFinished(10000);
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            round.lines << QString::fromUtf8(line.trimmed());
    for (const QString &line : std::as_const(round.lines))
        if (line.startsWith(QLatin1String("begin ")))
            round.lastBegun = line.mid(6).toLongLong();
    return round;
}

// "committed <key> <n>" lines of a round, key to n.
QMap<QString, int> committedOf(const Round &round)
{
    QMap<QString, int> out;
    for (const QString &line : round.lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() == 3 && parts[0] == QLatin1String("committed"))
            out.insert(parts[1], parts[2].toInt());
    }
    return out;
}

} // namespace

class TestCrashCampaign : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_docs;
    QString storeDir() const { return objectBoxDirectory(appState().shopId).valueOr(QString()); }
    // The data folder holds the store's folder and nothing moved aside.
    void checkNothingMovedAside();
    // Both checks then take what is stored as known: a write committed just before the kill,
    // but not reported, counts from then on.
    void checkBills(QMap<QString, int> &reported);
    void checkOrders(QMap<QString, int> &reported, qint64 lastBegun);

private Q_SLOTS:
    void initTestCase();
    void billsSurviveKills();
    void tableOrdersSurviveKills();
    void cleanupTestCase();
};

void TestCrashCampaign::initTestCase()
{
    QVERIFY(m_docs.isValid());
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs.path()));
    appState().shopId = QStringLiteral("crash");
    installOrderEngine();
}

void TestCrashCampaign::cleanupTestCase()
{
    objectBoxCloseForTests();
    afterStoreOpened() = nullptr;
}

void TestCrashCampaign::checkNothingMovedAside()
{
    const QStringList entries = QDir(m_docs.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(entries, QStringList{QDir(storeDir()).dirName()});
}

void TestCrashCampaign::checkBills(QMap<QString, int> &reported)
{
    QVERIFY(objectBoxInit().ok());
    checkNothingMovedAside();
    store::Store &store = *objectBoxStore();
    auto bills = store.box<BillObjectBoxStruct>().getAll();
    QVERIFY(bills.ok());
    // Every bill reported is there; at most one more was committed but not yet reported.
    QVERIFY2(bills->size() == std::size_t(reported.size()) || bills->size() == std::size_t(reported.size()) + 1,
             qPrintable(QStringLiteral("%1 bills stored, %2 reported").arg(bills->size()).arg(reported.size())));
    const BillNumberPlan plan{QStringLiteral("POS2403-"), 4};
    QSet<QString> numbers;
    qint64 previous = 0;
    for (const BillObjectBoxStruct &bill : *bills) {
        QVERIFY2(!numbers.contains(bill.doc_number), qPrintable(bill.doc_number));
        numbers.insert(bill.doc_number);
        // Numbers run on from 1 without a gap, in the order the bills were stored.
        QCOMPARE(backOfficeRunningNumber(bill.doc_number, plan).valueOr(-1), previous + 1);
        previous += 1;

        const int n = int(bill.total_qty);
        QVERIFY(n >= 1 && n <= 4);
        auto lines = store.box<BillDetailObjectBoxStruct>()
                         .query(BillDetailObjectBoxStruct_::doc_number.equals(bill.doc_number))
                         .order(BillDetailObjectBoxStruct_::line_number)
                         .build()
                         .find();
        QVERIFY(lines.ok());
        QCOMPARE(int(lines->size()), n);
        for (int i = 0; i < n; ++i)
            QCOMPARE((*lines)[std::size_t(i)].line_number, std::int64_t(i + 1));
        auto payments = BillPayObjectBoxStruct::listFromJsonText(bill.pay_json);
        QVERIFY2(payments.ok(), qPrintable(bill.pay_json));
        QCOMPARE(int(payments->size()), n);
        QCOMPARE(bill.sum_qr_code, double(n));
        if (reported.contains(bill.doc_number))
            QCOMPARE(reported.value(bill.doc_number), n);
    }
    for (auto it = reported.begin(); it != reported.end(); ++it)
        QVERIFY2(numbers.contains(it.key()), qPrintable(it.key()));
    for (const BillObjectBoxStruct &bill : *bills)
        reported.insert(bill.doc_number, int(bill.total_qty));
    objectBoxCloseForTests();
}

void TestCrashCampaign::checkOrders(QMap<QString, int> &reported, qint64 lastBegun)
{
    QVERIFY(objectBoxInit().ok());
    checkNothingMovedAside();
    store::Store &store = *objectBoxStore();
    auto lines = store.box<OrderTempObjectBoxStruct>().getAll();
    auto rows = store.box<PosLogObjectBoxStruct>().getAll();
    QVERIFY(lines.ok());
    QVERIFY(rows.ok());
    // Lines and rows per order, by the order part of their keys.
    QMap<qint64, int> lineCount;
    QMap<qint64, int> rowCount;
    for (const OrderTempObjectBoxStruct &line : *lines)
        lineCount[line.orderGuid.section(QLatin1Char('-'), 0, 0).toLongLong()] += 1;
    for (const PosLogObjectBoxStruct &row : *rows)
        rowCount[row.guid_auto_fixed.section(QLatin1Char('-'), 0, 0).toLongLong()] += 1;
    QCOMPARE(lineCount, rowCount);
    for (auto it = lineCount.begin(); it != lineCount.end(); ++it) {
        QCOMPARE(it.value(), 1 + int(it.key() % 5)); // whole orders only
        QVERIFY(it.key() <= lastBegun);
    }
    for (auto it = reported.begin(); it != reported.end(); ++it)
        QCOMPARE(lineCount.value(it.key().toLongLong()), it.value());
    QVERIFY(lineCount.size() == reported.size() || lineCount.size() == reported.size() + 1);

    // The table's hold replays from what survived: one merged line of every row's quantity.
    PosProcess process;
    auto order = process.process({.holdCode = QStringLiteral("T-7")});
    QVERIFY2(order.ok(), qPrintable(order.ok() ? QString() : order.error().toString()));
    double qty = 0;
    for (const PosProcessDetailModel &line : order->details)
        qty += line.qty;
    QCOMPARE(qty, double(rows->size()));
    for (auto it = lineCount.begin(); it != lineCount.end(); ++it)
        reported.insert(QString::number(it.key()), it.value());
    objectBoxCloseForTests();
}

void TestCrashCampaign::billsSurviveKills()
{
    QRandomGenerator rng(20240315);
    QMap<QString, int> reported;
    for (int kill = 0; kill < kKillsPerMode; ++kill) {
        const Round round = runAndKill(QStringLiteral("bills"), m_docs.path(), reported.size(), rng);
        QVERIFY2(round.lines.contains(QStringLiteral("ready")), qPrintable(round.lines.join(QLatin1Char('|'))));
        for (const QString &line : round.lines)
            QVERIFY2(!line.startsWith(QLatin1String("failed")), qPrintable(line));
        reported.insert(committedOf(round));
        checkBills(reported);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(reported.size() > 0);
}

void TestCrashCampaign::tableOrdersSurviveKills()
{
    QRandomGenerator rng(20261214);
    QMap<QString, int> reported;
    qint64 next = 0;
    for (int kill = 0; kill < kKillsPerMode; ++kill) {
        const Round round = runAndKill(QStringLiteral("log"), m_docs.path(), next, rng);
        QVERIFY2(round.lines.contains(QStringLiteral("ready")), qPrintable(round.lines.join(QLatin1Char('|'))));
        reported.insert(committedOf(round));
        // The next child starts past every order this one began, so keys never repeat.
        next = std::max(next, round.lastBegun + 1);
        checkOrders(reported, next - 1);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(reported.size() > 0);
}

QTEST_GUILESS_MAIN(TestCrashCampaign)
#include "tst_crashcampaign.moc"
