// Kills a child that is saving bills, taking table orders, uploading to the back office, pulling
// master data or closing tables at random moments and checks after each kill that the store
// still opens and holds every write the child reported, whole; that no bill number is used twice
// nor a table billed twice; that the back office (a stand-in in this process, which outlives the
// children) never holds an invoice the terminal lost or two of one bill; and that the bills left
// unsent are sent by the next start. Seeded: the seed of each campaign is printed.

#include "backoffice/backofficestandin.h"
#include "cloud/masterdataapply.h"
#include "cloud/masterdatasync.h"
#include "common/appstate.h"
#include "common/keyvaluestore.h"
#include "order/billnumber.h"
#include "order/holdresults.h"
#include "order/posprocess.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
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

// The same for a child that talks to a stand-in of this process: the event loop runs while the
// child is watched, so the stand-in answers. The child is killed once it has printed `lines`
// lines starting with `counted` (a number from 0 to `maxLines`), after up to `maxWaitMs` more.
Round runLiveAndKill(const QStringList &args, const QString &counted, int maxLines, int maxWaitMs,
                     QRandomGenerator &rng)
{
    Round round;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(CRASHPROBE_PATH), args);
    if (!child.waitForStarted(10000))
        return round;
    const int target = int(rng.bounded(quint32(maxLines + 1)));
    int seen = 0;
    bool ready = false;
    const auto readLines = [&] {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            round.lines << QString::fromUtf8(line);
            ready = ready || line == "ready";
            seen += line.startsWith(counted.toUtf8()) ? 1 : 0;
        }
    };
    while (child.state() == QProcess::Running && (!ready || seen < target)) {
        if (!QTest::qWaitFor([&] { return child.canReadLine() || child.state() != QProcess::Running; }, 30000))
            break;
        readLines();
    }
    // The moment of the kill: the stand-in goes on answering meanwhile.
    QTest::qWait(int(rng.bounded(quint32(maxWaitMs + 1))));
    child.kill();
    child.waitForFinished(10000);
    readLines();
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            round.lines << QString::fromUtf8(line.trimmed());
    for (const QString &line : std::as_const(round.lines))
        if (line.startsWith(QLatin1String("begin ")))
            round.lastBegun = line.mid(6).toLongLong();
    return round;
}

// Runs a child to its end; its lines, or an empty list when it did not end well.
QStringList runToEnd(const QStringList &args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(CRASHPROBE_PATH), args);
    if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 120000)) {
        child.kill();
        child.waitForFinished(10000);
        return {};
    }
    QStringList lines;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            lines << QString::fromUtf8(line.trimmed());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        lines.prepend(QStringLiteral("exit %1").arg(child.exitCode()));
    return lines;
}

quint32 campaignSeed(quint32 fallback)
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("ZELU_CRASH_SEED").toUInt(&ok);
    return ok ? seed : fallback;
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
    QString m_dataDir; // the data folder of the campaign that runs
    QString storeDir() const { return objectBoxDirectory(appState().shopId).valueOr(QString()); }
    // A data folder of its own for a campaign, where this process opens the store too.
    bool useDataDir(const QString &name);
    // The data folder holds the store's folder and nothing moved aside.
    void checkNothingMovedAside();
    // Both checks then take what is stored as known: a write committed just before the kill,
    // but not reported, counts from then on.
    void checkBills(QMap<QString, int> &reported);
    void checkOrders(QMap<QString, int> &reported, qint64 lastBegun);
    // The back office holds only bills of the store, each under its number and key.
    void checkLedger(const standin::BackofficeStandIn &backOffice, bool complete);
    // Products are stored once each; a module whose mark has reached the back office's holds
    // exactly its rows.
    void checkMasterData(const standin::BackofficeStandIn &backOffice);
    // Every table is billed once at most, whole, with the number its close answered.
    void checkTableBills(QMap<QString, QString> &answered);

private Q_SLOTS:
    void initTestCase();
    void billsSurviveKills();
    void tableOrdersSurviveKills();
    void uploadsSurviveKills();
    void masterDataSurvivesKills();
    void tableClosesSurviveKills();
    void cleanupTestCase();
};

void TestCrashCampaign::initTestCase()
{
    QVERIFY(m_docs.isValid());
    m_dataDir = m_docs.path();
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_dataDir));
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
    QStringList entries = QDir(m_dataDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    entries.removeAll(QStringLiteral("tmp")); // the program's scratch folder
    QCOMPARE(entries, QStringList{QDir(storeDir()).dirName()});
}

void TestCrashCampaign::checkBills(QMap<QString, int> &reported)
{
    QVERIFY(objectBoxInit(terminalModel()).ok());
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
    QVERIFY(objectBoxInit(terminalModel()).ok());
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


bool TestCrashCampaign::useDataDir(const QString &name)
{
    objectBoxCloseForTests();
    m_dataDir = m_docs.filePath(name);
    if (!QDir().mkpath(m_dataDir))
        return false;
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_dataDir));
    return true;
}

void TestCrashCampaign::checkLedger(const standin::BackofficeStandIn &backOffice, bool complete)
{
    QVERIFY(objectBoxInit(terminalModel()).ok());
    auto bills = objectBoxStore()->box<BillObjectBoxStruct>().getAll();
    QVERIFY(bills.ok());
    QMap<QString, BillObjectBoxStruct> byNumber;
    for (const BillObjectBoxStruct &bill : *bills)
        byNumber.insert(bill.doc_number, bill);
    const auto &invoices = backOffice.ledger().saleInvoices();
    QSet<QString> keys;
    for (auto it = invoices.begin(); it != invoices.end(); ++it) {
        // An invoice the back office holds is a bill the terminal still holds, under one key.
        QVERIFY2(byNumber.contains(it.key()), qPrintable(QStringLiteral("invoice %1 not in the store").arg(it.key())));
        QCOMPARE(it->guid, byNumber.value(it.key()).doc_guid);
        QVERIFY2(!keys.contains(it->guid), qPrintable(it->guid));
        keys.insert(it->guid);
    }
    QVERIFY(backOffice.ledger().returnInvoices().isEmpty());
    if (complete) {
        // Every bill was sent and is marked sent.
        QCOMPARE(invoices.size(), byNumber.size());
        for (const BillObjectBoxStruct &bill : *bills)
            QVERIFY2(bill.is_sync, qPrintable(bill.doc_number));
    }
    objectBoxCloseForTests();
}

void TestCrashCampaign::uploadsSurviveKills()
{
    const quint32 seed = campaignSeed(20261215);
    qInfo("upload campaign seed %u (ZELU_CRASH_SEED repeats it)", seed);
    QRandomGenerator rng(seed);
    QVERIFY(useDataDir(QStringLiteral("upload")));
    standin::BackofficeStandIn backOffice;
    QVERIFY(backOffice.listen().ok());
    QMap<QString, int> reported;
    int kills = 0;
    for (int kill = 0; kill < kKillsPerMode; ++kill) {
        // Some rounds the back office is slow, so that kills land while a post is in flight.
        backOffice.clearFaults();
        if (rng.bounded(2u) == 0) {
            standin::Fault slow;
            slow.delayMs = int(rng.bounded(40u));
            backOffice.setFault("POST", QStringLiteral("*"), slow);
        }
        const Round round = runLiveAndKill({QStringLiteral("upload"), m_dataDir, QString::number(reported.size()),
                                            backOffice.baseUrl()},
                                           QStringLiteral("committed"), 5, 60, rng);
        QVERIFY2(round.lines.contains(QStringLiteral("ready")), qPrintable(round.lines.join(QLatin1Char('|'))));
        for (const QString &line : round.lines)
            QVERIFY2(!line.startsWith(QLatin1String("failed")), qPrintable(line));
        ++kills;
        reported.insert(committedOf(round));
        checkBills(reported);
        if (QTest::currentTestFailed())
            return;
        checkLedger(backOffice, false);
        if (QTest::currentTestFailed())
            return;
    }
    // The next start sends whatever the kills left unsent.
    backOffice.clearFaults();
    const QStringList drained = runToEnd({QStringLiteral("drain"), m_dataDir, QStringLiteral("0"), backOffice.baseUrl()});
    QVERIFY2(!drained.isEmpty() && drained.last().startsWith(QLatin1String("drained")),
             qPrintable(drained.join(QLatin1Char('|'))));
    checkLedger(backOffice, true);
    // A post repeats only when a kill came between the back office's answer and the mark.
    int posts = 0;
    for (const auto &invoice : backOffice.ledger().saleInvoices())
        posts += invoice.posts;
    QVERIFY2(posts <= backOffice.ledger().saleInvoices().size() + kills,
             qPrintable(QStringLiteral("%1 posts of %2 invoices").arg(posts).arg(backOffice.ledger().saleInvoices().size())));
    QVERIFY(reported.size() > 0);
    qInfo("%lld invoices at the back office, %d posts accepted, %d kills", qint64(backOffice.ledger().saleInvoices().size()),
          posts, kills);
}

void TestCrashCampaign::checkMasterData(const standin::BackofficeStandIn &backOffice)
{
    QVERIFY(objectBoxInit(terminalModel()).ok());
    checkNothingMovedAside();
    store::Store &store = *objectBoxStore();
    KeyValueStore settings(m_dataDir + QStringLiteral("/settings.json"));
    (void)settings.load();
    standin::BackofficeStandIn &office = const_cast<standin::BackofficeStandIn &>(backOffice);
    const Json status = office.master().status();

    const auto keysOf = [](const Json &rows) {
        QSet<QString> keys;
        for (const Json &row : rows)
            keys.insert(QString::fromStdString(row.value("guidfixed", std::string())));
        return keys;
    };
    const auto markReached = [&](cloud::MasterModule module) {
        const cloud::MasterModuleInfo &info = cloud::moduleInfo(module);
        const auto mark = settings.text(info.markKey);
        const auto server = cloud::normaliseMark(QString::fromStdString(status.value(info.serverName.toStdString(), std::string())));
        return mark && server.ok() && *mark == *server;
    };

    auto products = store.box<ProductBarcodeObjectBoxStruct>().getAll();
    QVERIFY(products.ok());
    QSet<QString> guids;
    QSet<QString> barcodes;
    for (const ProductBarcodeObjectBoxStruct &p : *products) {
        QVERIFY2(!guids.contains(p.guid_fixed), qPrintable(p.guid_fixed));
        QVERIFY2(!barcodes.contains(p.barcode), qPrintable(p.barcode));
        guids.insert(p.guid_fixed);
        barcodes.insert(p.barcode);
    }
    if (markReached(cloud::MasterModule::Product))
        QCOMPARE(guids, keysOf(office.master().rows(QStringLiteral("productbarcode"))));

    auto categories = store.box<ProductCategoryObjectBoxStruct>().getAll();
    QVERIFY(categories.ok());
    QSet<QString> categoryKeys;
    for (const ProductCategoryObjectBoxStruct &c : *categories) {
        QVERIFY2(!categoryKeys.contains(c.guid_fixed), qPrintable(c.guid_fixed));
        categoryKeys.insert(c.guid_fixed);
    }
    if (markReached(cloud::MasterModule::Category))
        QCOMPARE(categoryKeys, keysOf(office.master().rows(QStringLiteral("productcategory"))));
    objectBoxCloseForTests();
}

void TestCrashCampaign::masterDataSurvivesKills()
{
    const quint32 seed = campaignSeed(20261216);
    qInfo("master-data campaign seed %u (ZELU_CRASH_SEED repeats it)", seed);
    QRandomGenerator rng(seed);
    QVERIFY(useDataDir(QStringLiteral("master")));
    standin::BackofficeStandIn backOffice;
    QVERIFY(backOffice.listen().ok());
    constexpr qint64 kProducts = 4000;
    backOffice.master().generateCatalogue(kProducts);
    int complete = 0;
    for (int kill = 0; kill < kKillsPerMode; ++kill) {
        if (kill > 0) {
            // A change for the next pull: products renamed, added and removed.
            Json rows = backOffice.master().rows(QStringLiteral("productbarcode"));
            Json upserts = Json::array();
            QStringList removed;
            for (int n = 0; n < 300 && !rows.empty(); ++n) {
                Json row = rows[std::size_t(rng.bounded(quint32(rows.size())))];
                row["names"] = Json::array({Json{{"code", "th"}, {"name", "เปลี่ยน " + std::to_string(kill)}}});
                upserts.push_back(row);
            }
            for (int n = 0; n < 20; ++n) {
                Json row = rows[std::size_t(rng.bounded(quint32(rows.size())))];
                const QString key = QStringLiteral("NEW-%1-%2").arg(kill).arg(n);
                row["guidfixed"] = key.toStdString();
                row["barcode"] = QStringLiteral("77%1%2").arg(kill, 3, 10, QLatin1Char('0')).arg(n, 3, 10, QLatin1Char('0')).toStdString();
                upserts.push_back(row);
                const Json &gone = rows[std::size_t(rng.bounded(quint32(rows.size())))];
                removed << QString::fromStdString(gone.value("guidfixed", std::string()));
            }
            QVERIFY(backOffice.master().change(QStringLiteral("productbarcode"), upserts, removed).ok());
        }
        const Round round = runLiveAndKill({QStringLiteral("master"), m_dataDir, QStringLiteral("0"), backOffice.baseUrl()},
                                           QStringLiteral("pulled"), 1, 1500, rng);
        QVERIFY2(round.lines.contains(QStringLiteral("ready")), qPrintable(round.lines.join(QLatin1Char('|'))));
        for (const QString &line : round.lines) {
            QVERIFY2(!line.startsWith(QLatin1String("pulled error")), qPrintable(line));
            complete += line.startsWith(QLatin1String("pulled ok")) ? 1 : 0;
        }
        checkMasterData(backOffice);
        if (QTest::currentTestFailed())
            return;
    }
    // The next pull brings the store to the back office's data.
    const QStringList last = runToEnd({QStringLiteral("master"), m_dataDir, QStringLiteral("once"), backOffice.baseUrl()});
    QVERIFY2(!last.isEmpty() && last.last().startsWith(QLatin1String("pulled ok")), qPrintable(last.join(QLatin1Char('|'))));
    checkMasterData(backOffice);
    QVERIFY(objectBoxInit(terminalModel()).ok());
    QCOMPARE(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().count().valueOr(-1),
             std::int64_t(backOffice.master().rows(QStringLiteral("productbarcode")).size()));
    objectBoxCloseForTests();
    qInfo("%d pulls ran to their end between the kills", complete);
}

void TestCrashCampaign::checkTableBills(QMap<QString, QString> &answered)
{
    QVERIFY(objectBoxInit(terminalModel()).ok());
    checkNothingMovedAside();
    store::Store &store = *objectBoxStore();
    auto bills = store.box<BillObjectBoxStruct>().getAll();
    QVERIFY(bills.ok());
    QSet<QString> numbers;
    QMap<QString, QString> billOfTable;
    for (const BillObjectBoxStruct &bill : *bills) {
        QVERIFY2(!numbers.contains(bill.doc_number), qPrintable(bill.doc_number));
        numbers.insert(bill.doc_number);
        QVERIFY2(!billOfTable.contains(bill.table_number),
                 qPrintable(QStringLiteral("table %1 billed as %2 and %3")
                                .arg(bill.table_number, billOfTable.value(bill.table_number), bill.doc_number)));
        billOfTable.insert(bill.table_number, bill.doc_number);
        const qint64 index = bill.table_number.mid(1).toLongLong();
        const int n = 1 + int(index % 4);
        auto lines = store.box<BillDetailObjectBoxStruct>()
                         .query(BillDetailObjectBoxStruct_::doc_number.equals(bill.doc_number))
                         .build()
                         .find();
        QVERIFY(lines.ok());
        QCOMPARE(int(lines->size()), n);
        QCOMPARE(bill.total_amount, double(n));
        // Nothing of a billed table is left to bill again.
        auto open = store.box<OrderTempObjectBoxStruct>()
                        .query(OrderTempObjectBoxStruct_::orderId.equals(bill.table_number) &&
                               OrderTempObjectBoxStruct_::isPaySuccess.equals(false))
                        .build()
                        .find();
        QVERIFY(open.ok());
        QVERIFY2(open->empty(), qPrintable(bill.table_number));
    }
    for (auto it = answered.begin(); it != answered.end(); ++it)
        QCOMPARE(billOfTable.value(QStringLiteral("N") + it.key()), it.value());
    objectBoxCloseForTests();
}

void TestCrashCampaign::tableClosesSurviveKills()
{
    const quint32 seed = campaignSeed(20261217);
    qInfo("table-close campaign seed %u (ZELU_CRASH_SEED repeats it)", seed);
    QRandomGenerator rng(seed);
    QVERIFY(useDataDir(QStringLiteral("close")));
    QMap<QString, QString> answered; // table index to the bill number its close answered
    qint64 next = 0;
    for (int kill = 0; kill < kKillsPerMode; ++kill) {
        const Round round =
            runLiveAndKill({QStringLiteral("close"), m_dataDir, QString::number(next)}, QStringLiteral("committed"), 4, 3, rng);
        QVERIFY2(round.lines.contains(QStringLiteral("ready")), qPrintable(round.lines.join(QLatin1Char('|'))));
        for (const QString &line : round.lines) {
            QVERIFY2(!line.startsWith(QLatin1String("failed")), qPrintable(line));
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 3 && parts[0] == QLatin1String("committed")) {
                // A close sent again answers with the bill of the first.
                if (answered.contains(parts[1]))
                    QCOMPARE(parts[2], answered.value(parts[1]));
                answered.insert(parts[1], parts[2]);
            }
        }
        // The next start sends the close of the table begun last again.
        next = std::max(next, round.lastBegun);
        checkTableBills(answered);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(answered.size() > 0);
}

QTEST_GUILESS_MAIN(TestCrashCampaign)
#include "tst_crashcampaign.moc"
