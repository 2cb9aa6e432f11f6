// The faults a shop meets, one row each: the back office down, slow or answering errors; the
// receipt printer refusing or stalling; the card terminal silent; the store full. For each row:
// what the cashier is shown (or that the sale goes on undisturbed), and that nothing already
// saved is lost or sent twice once the fault is gone. A damaged store file has its rows in the
// store's own tests (put aside, the cashier told which unsent bills it held).

#include "cloudtestfixture.h"
#include "store/entities/terminalmodel.h"

#include "cardterminal/cardterminalstandin.h"
#include "printer/printerstandin.h"

#include "cloud/masterdatasync.h"
#include "cloud/syncstate.h"
#include "cloud/uploadpass.h"
#include "common/appstate.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/billsave.h"
#include "order/holdresults.h"
#include "payment/edclink.h"
#include "payment/edcsale.h"
#include "platform/edcseriallink.h"
#include "printing/billprint.h"
#include "printing/printerlist.h"
#include "printing/printerrecord.h"
#include "printing/printqueue.h"
#include "printing/queuefiles.h"
#include "printing/rastersender.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/helpers/billhelper.h"
#include "store/storeopen.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace zelu;
using zelu::standin::Fault;
using namespace Qt::StringLiterals;

namespace
{

const Timestamp kNow = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(12, 30, 5)));

QString names(const QString &thai)
{
    return QStringLiteral(R"([{"code":"th","name":"%1"}])").arg(thai);
}

// A paid cash bill of one line, as bill saving leaves it: not uploaded.
BillObjectBoxStruct storeBill(const QString &docNumber)
{
    BillObjectBoxStruct bill;
    bill.doc_number = docNumber;
    bill.doc_mode = 1;
    bill.date_time = kNow;
    bill.total_qty = 1;
    bill.total_amount = 55;
    bill.total_item_vat_amount = 55;
    bill.amount_after_calc_vat = 55;
    bill.detail_total_amount_before_discount = 55;
    bill.food_amount = 55;
    bill.pay_cash_amount = 100;
    bill.pay_cash_change = 45;
    bill.vat_rate = 7;
    bill.is_vat_register = false;
    bill.cashier_code = QStringLiteral("E01");
    bill.cashier_name = QStringLiteral("สมหญิง");
    bill.pay_json = QStringLiteral("[]");
    (void)BillHelper(objectBoxStore()).insert(bill);
    BillDetailObjectBoxStruct line;
    line.doc_mode = 1;
    line.doc_number = docNumber;
    line.line_number = 1;
    line.barcode = QStringLiteral("8850001");
    line.item_name = names(QStringLiteral("ข้าวผัด"));
    line.unit_name = names(QStringLiteral("จาน"));
    line.qty = 1;
    line.price = 55;
    line.total_amount = 55;
    (void)objectBoxStore()->box<BillDetailObjectBoxStruct>().put(line);
    return bill;
}

// The stored bills and lines, less the upload mark: what must survive every fault.
QByteArray savedBills()
{
    QByteArray out;
    for (BillObjectBoxStruct bill : objectBoxStore()->box<BillObjectBoxStruct>().getAll().valueOr({})) {
        bill.is_sync = false;
        out += json::dump(bill.toJson()) + '\n';
    }
    for (const auto &line : objectBoxStore()->box<BillDetailObjectBoxStruct>().getAll().valueOr({}))
        out += json::dump(line.toJson()) + '\n';
    return out;
}

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestFaultTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void backOfficeUploadFaults_data();
    void backOfficeUploadFaults();
    void backOfficePullFaults_data();
    void backOfficePullFaults();
    void printerFaults_data();
    void printerFaults();
    void cardTerminalSilent_data();
    void cardTerminalSilent();
    void storeFull();

private:
    // Runs one upload pass to its end; whether it ran complete.
    std::optional<bool> uploadPass();
    std::optional<Result<cloud::SyncRunReport>> pull();
    void applyFault(const QString &fault);

    testing::CloudFixture m_fx;
    std::unique_ptr<cloud::UploadPass> m_pass;
    std::unique_ptr<cloud::MasterDataSync> m_sync;
};

void TestFaultTable::initTestCase()
{
    QVERIFY(m_fx.start());
    appState().shopId = QStringLiteral("faults");
    installOrderEngine();
    QVERIFY(objectBoxInit(terminalModel()).ok());
    posConfig().code = QStringLiteral("POS01");
    posConfig().devicenumber = QStringLiteral("POS-01");
    posConfig().slips = {{QStringLiteral("S-04"), {}, QStringLiteral("F04"),
                          {{QStringLiteral("th"), QStringLiteral("ใบเสร็จรับเงิน")}}}};
}

void TestFaultTable::init()
{
    QVERIFY(m_fx.standIn.reset().ok());
    m_fx.pointAt(m_fx.standIn.baseUrl());
    QVERIFY(objectBoxStore()->removeAllObjects().ok());
    AppState &s = appState();
    s.loginSuccess = true;
    s.syncProcessRunning = false;
    s.branchCode = QStringLiteral("B01");
    cloud::syncState() = cloud::SyncState{};
    cloud::syncState().cloudTokenReady = true;
    m_fx.setCredentials(QStringLiteral("standin-access-token"), QStringLiteral("key"));
    for (const QString &key : syncMarkKeys())
        (void)s.appStorage->remove(key);
    cloud::syncHooks().probeNetwork = [](QObject *context, std::function<void(Result<bool>)> done) {
        QTimer::singleShot(0, context, [done] { done(true); });
    };
    cloud::requestTimeouts() = cloud::Timeouts{1000, 1000};
    m_pass = std::make_unique<cloud::UploadPass>();
    m_sync = std::make_unique<cloud::MasterDataSync>();
}

void TestFaultTable::cleanup()
{
    m_pass.reset();
    m_sync.reset();
    m_fx.standIn.clearFaults();
}

void TestFaultTable::cleanupTestCase()
{
    objectBoxCloseForTests();
    afterStoreOpened() = nullptr;
    edc::linkFactory() = nullptr;
}

std::optional<bool> TestFaultTable::uploadPass()
{
    QSignalSpy ended(m_pass.get(), &cloud::UploadPass::passEnded);
    m_pass->syncBillProcess();
    if (!QTest::qWaitFor([&] { return !ended.isEmpty() && !m_pass->isRunning(); }, 20000))
        return std::nullopt;
    return ended.last().at(0).toBool();
}

std::optional<Result<cloud::SyncRunReport>> TestFaultTable::pull()
{
    std::optional<Result<cloud::SyncRunReport>> out;
    QObject context;
    m_sync->firstPull(&context, {}, [&out](Result<cloud::SyncRunReport> r) { out.emplace(std::move(r)); });
    (void)QTest::qWaitFor([&] { return out.has_value(); }, 30000);
    return out;
}

// "down": nothing listens at the address; "slow": every answer comes after the time-out (the
// back office has stored the post by then); "hang": no answer ever; the rest: the answer the
// back office gives every request.
void TestFaultTable::applyFault(const QString &fault)
{
    if (fault == QLatin1String("down")) {
        m_fx.pointAt(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        return;
    }
    Fault f;
    if (fault == QLatin1String("slow"))
        f.delayMs = 2500;
    else if (fault == QLatin1String("hang"))
        f.connection = Fault::Connection::Hang;
    else if (fault == QLatin1String("500"))
        f.status = 500;
    else if (fault == QLatin1String("401"))
        f.status = 401;
    else if (fault == QLatin1String("malformed"))
        f.body = Fault::Body::Malformed;
    else if (fault == QLatin1String("success false"))
        f.body = Fault::Body::SuccessFalse;
    else if (fault == QLatin1String("html"))
        f = Fault{.status = 502, .body = Fault::Body::Raw, .raw = "<html>Bad Gateway</html>"};
    m_fx.standIn.setFault("GET", QStringLiteral("*"), f);
    m_fx.standIn.setFault("POST", QStringLiteral("*"), f);
}

void TestFaultTable::backOfficeUploadFaults_data()
{
    QTest::addColumn<QString>("fault");
    for (const char *fault : {"down", "slow", "hang", "500", "401", "malformed", "success false", "html"})
        QTest::newRow(fault) << QString::fromLatin1(fault);
}

// The cashier sells on: bill saving never waits for the upload. The bills stay as saved and wait
// (refused ones set aside with the reason); once the back office is sound, the next pass after
// their waits sends each exactly once.
void TestFaultTable::backOfficeUploadFaults()
{
    QFETCH(QString, fault);
    for (const char *number : {"POS2612-0001", "POS2612-0002", "POS2612-0003"})
        storeBill(QString::fromLatin1(number));
    const QByteArray before = savedBills();
    applyFault(fault);

    const auto faulted = uploadPass();
    QVERIFY(faulted.has_value());
    QCOMPARE(savedBills(), before);
    // A bill is marked sent only when the back office holds it.
    for (const auto &bill : objectBoxStore()->box<BillObjectBoxStruct>().getAll().value())
        if (bill.is_sync)
            QVERIFY2(m_fx.standIn.ledger().saleInvoices().contains(bill.doc_number), qPrintable(bill.doc_number));
    QVERIFY(m_pass->anythingWaiting());
    for (const QString &reason : m_pass->setAside())
        QVERIFY2(!reason.contains(QLatin1String("standin-access-token")), qPrintable(reason));

    m_fx.standIn.clearFaults();
    m_fx.pointAt(m_fx.standIn.baseUrl());
    // An hour later, when a refused bill has waited its own time too.
    m_pass->clock = [] { return QDateTime::currentMSecsSinceEpoch() + 60 * 60 * 1000; };
    QVERIFY(uploadPass().value_or(false));
    QVERIFY(!m_pass->anythingWaiting());
    QCOMPARE(savedBills(), before);
    const auto &invoices = m_fx.standIn.ledger().saleInvoices();
    QCOMPARE(invoices.keys(), (QStringList{u"POS2612-0001"_s, u"POS2612-0002"_s, u"POS2612-0003"_s}));
    for (const auto &bill : objectBoxStore()->box<BillObjectBoxStruct>().getAll().value()) {
        QVERIFY(bill.is_sync);
        QCOMPARE(invoices.value(bill.doc_number).guid, bill.doc_guid);
    }
}

void TestFaultTable::backOfficePullFaults_data()
{
    QTest::addColumn<QString>("fault");
    for (const char *fault : {"down", "slow", "500", "malformed", "success false", "html"})
        QTest::newRow(fault) << QString::fromLatin1(fault);
}

// The loading screen shows "sync_failed" with the reason, and offers to retry or go on; the
// catalogue pulled before stays whole and the marks stay where they were.
void TestFaultTable::backOfficePullFaults()
{
    QFETCH(QString, fault);
    const auto first = pull();
    QVERIFY(first.has_value() && first->ok());
    const auto products = objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().getAll().value();
    QVERIFY(!products.empty());
    QStringList marks;
    for (const QString &key : syncMarkKeys())
        marks << appState().appStorage->text(key).value_or(QString());

    // A change waits at the back office, so the pull has pages to ask for.
    Json changed = m_fx.standIn.master().rows(QStringLiteral("productbarcode"))[0];
    changed["names"] = Json::parse(R"([{"code":"th","name":"เปลี่ยนแล้ว"}])");
    QVERIFY(m_fx.standIn.master().change(QStringLiteral("productbarcode"), Json::array({changed}), {}).ok());
    applyFault(fault);
    const auto failed = pull();
    QVERIFY(failed.has_value());
    // What the loading screen shows after its "sync_failed" text.
    if (!failed->ok()) {
        const QString message = failed->error().message;
        QVERIFY(!message.isEmpty());
        QVERIFY2(message.size() < 400 && !message.contains(QLatin1String("standin-access-token")),
                 qPrintable(message));
    }
    QCOMPARE(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().getAll().value(), products);
    QStringList after;
    for (const QString &key : syncMarkKeys())
        after << appState().appStorage->text(key).value_or(QString());
    QCOMPARE(after, marks);

    m_fx.standIn.clearFaults();
    m_fx.pointAt(m_fx.standIn.baseUrl());
    const auto again = pull();
    QVERIFY(again.has_value() && again->ok());
    QCOMPARE(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().count().value(), std::int64_t(products.size()));
}

void TestFaultTable::printerFaults_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("refusing") << int(tools::PrinterStandin::Mode::refuse);
    QTest::newRow("stalling") << int(tools::PrinterStandin::Mode::stall);
}

// Completion shows the bill as paid and printed to the queue: the receipt waits in the printer's
// queue folder while the printer refuses or stalls (reported once to the support team, not every
// second), the bill stays saved, and the receipt comes out once the printer takes it again.
void TestFaultTable::printerFaults()
{
    QFETCH(int, mode);
    tools::PrinterStandin printer;
    printer.setMode(tools::PrinterStandin::Mode(mode));
    QVERIFY(printer.start());
    printing::PrinterLocalStrongDataModel cashier =
        printing::defaultPrinterRecord(printing::cashierPrinterKey, printing::cashierPrinterKey);
    cashier.deviceName = QStringLiteral("cashier");
    cashier.ipAddress = QStringLiteral("127.0.0.1");
    cashier.ipPort = printer.port();
    cashier.isConfigConnectSuccess = true;
    printing::setPrinterList({cashier});
    for (const QFileInfo &f : printing::queuedFiles(printing::queueFolderName(cashier.deviceName)))
        QFile::remove(f.absoluteFilePath());

    storeBill(QStringLiteral("POS2612-0007"));
    const QByteArray before = savedBills();
    auto printed = printing::printBillProcess({QStringLiteral("POS2612-0007")});
    QVERIFY2(printed.ok(), qPrintable(printed.ok() ? QString() : printed.error().toString()));
    QCOMPARE(*printed, printing::PrintOutcome::queued);

    printing::PrintQueue queue;
    printing::SenderTiming timing;
    timing.connectTimeoutMs = 1000;
    timing.stallTimeoutMs = 400;
    timing.afterConnectMs = timing.betweenBandsMs = timing.afterLastBandMs = timing.afterCutMs = 1;
    timing.afterPictureMinMs = timing.afterPicturePerThousandRowsMs = 1;
    queue.setTiming(timing);
    QStringList reports;
    queue.report = [&reports](const QString &place, const QString &message) { reports << place + message; };
    QSignalSpy failed(&queue, &printing::PrintQueue::sendFailed);
    QSignalSpy finished(&queue, &printing::PrintQueue::drainFinished);
    for (int tick = 0; tick < 3; ++tick) {
        queue.tick({cashier});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), tick + 1, 10000);
    }
    QCOMPARE(failed.size(), 3);
    QVERIFY(reports.size() <= 1);
    QCOMPARE(printing::queuedFiles(printing::queueFolderName(cashier.deviceName)).size(), 1);
    QCOMPARE(savedBills(), before);

    printer.setMode(tools::PrinterStandin::Mode::accept);
    const qsizetype seen = printer.jobs().size();
    queue.tick({cashier});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 4, 10000);
    QTRY_COMPARE(printer.jobs().size(), seen + 1);
    const auto receipt = tools::decodeEscPosRaster(printer.jobs().last());
    QVERIFY(receipt.ok() && receipt->cut);
    QCOMPARE(printing::queuedFiles(printing::queueFolderName(cashier.deviceName)).size(), 0);
}

void TestFaultTable::cardTerminalSilent_data()
{
    QTest::addColumn<int>("script");
    QTest::newRow("silent") << int(standin::CardTerminalStandIn::Script::silent);
    QTest::newRow("takes the request, then silent") << int(standin::CardTerminalStandIn::Script::ackOnly);
}

// A terminal that does not answer keeps the sale: nothing is paid, the request is sent once and
// never again by itself, and only once the terminal's time-out has passed may the cashier leave;
// the sale left behind still listens (a late approval is reported) until the port is wanted.
void TestFaultTable::cardTerminalSilent()
{
    QFETCH(int, script);
    standin::CardTerminalStandIn terminal;
    terminal.setScript(standin::CardTerminalStandIn::Script(script));
    if (!terminal.open())
        QSKIP("no pseudo-terminal to stand in for the card terminal");
    platform::installEdcSerialLink();
    edc::edcDeviceName() = terminal.slavePath();

    edc::Sale::Timing timing;
    timing.sendDelayMs = 1;
    timing.silenceMs = 300;
    timing.closeDelayMs = 1;
    edc::Sale sale(edc::SaleKind::card, 15000, timing);
    QSignalSpy approved(&sale, &edc::Sale::approved);
    QSignalSpy finished(&sale, &edc::Sale::finished);
    QSignalSpy silence(&sale, &edc::Sale::silenceElapsed);
    sale.start();
    QTRY_COMPARE_WITH_TIMEOUT(silence.size(), 1, 10000);
    QVERIFY(sale.terminalHoldsRequest());
    QVERIFY(sale.status() != edc::SaleStatus::Error);
    QCOMPARE(approved.size(), 0);
    QVERIFY(sale.linkOpen());
    QCOMPARE(terminal.requests().size(), 1); // one request, never sent again by itself
    QCOMPARE(finished.size(), 0);
    sale.abandon();
    QCOMPARE(finished.size(), 1);
    QVERIFY(sale.linkOpen()); // listening on for a late answer
    QCOMPARE(approved.size(), 0);
    QCOMPARE(terminal.requests().size(), 1);
    edc::edcDeviceName().clear();
}

// A store that runs out of room refuses the bill whole: the payment page shows "pay_save_failed"
// with the store's reason and lets "pay" be pressed again; every bill saved before reads whole,
// and the store opens again as it was.
void TestFaultTable::storeFull()
{
    QTemporaryDir dir;
    auto opened = openTerminalStore(dir.path(), {.mapSize = 1024 * 1024});
    QVERIFY(opened.ok());
    std::unique_ptr<store::Store> small = std::move(opened).value();

    PosHoldProcessModel hold(QStringLiteral("T-5"));
    PosProcessDetailModel line;
    line.guid = QStringLiteral("line-1");
    line.barcode = QStringLiteral("8850001");
    line.item_name = QString(3000, QChar(0x0E01)); // a long Thai name, so the room runs out soon
    line.unit_name = names(QStringLiteral("จาน"));
    line.qty = 1;
    line.price = 1;
    line.total_amount = 1;
    line.total_amount_with_extra = 1;
    hold.posProcess.details.assign(8, line);
    hold.posProcess.total_piece = 8;
    hold.posProcess.total_amount = 8;
    hold.posProcess.total_amount_pay = 8;
    SaveBillInput input;
    input.holdCode = QStringLiteral("T-5");
    input.cashAmount = 8;
    input.total = 8;
    input.totalAfterDiscount = 8;
    EmployeeObjectBoxStruct cashier;
    cashier.code = QStringLiteral("E01");
    input.cashier = cashier;
    BillNumberSeed seed;
    seed.plan = billNumberPlan(QStringLiteral("POS"), QStringLiteral("YYMM-####"), QDate(2026, 12, 14));

    QStringList saved;
    Error refusal;
    for (int n = 0; n < 1000; ++n) {
        auto bill = writeBill(*small, seed, input, PosPayModel(), hold);
        if (!bill.ok()) {
            refusal = bill.error();
            break;
        }
        saved << bill->docNumber;
    }
    QCOMPARE(refusal.code, QStringLiteral("store.full"));
    QVERIFY(!refusal.message.isEmpty());
    QVERIFY(saved.size() > 3);

    const auto readBack = [&](store::Store &store) {
        auto bills = store.box<BillObjectBoxStruct>().getAll();
        QVERIFY(bills.ok());
        QStringList numbers;
        for (const BillObjectBoxStruct &bill : *bills) {
            numbers << bill.doc_number;
            auto lines = store.box<BillDetailObjectBoxStruct>()
                             .query(BillDetailObjectBoxStruct_::doc_number.equals(bill.doc_number))
                             .build()
                             .find();
            QVERIFY(lines.ok());
            QCOMPARE(int(lines->size()), 8);
        }
        QCOMPARE(numbers, saved);
    };
    readBack(*small);
    if (QTest::currentTestFailed())
        return;
    // Again at once: the same refusal, nothing half-written.
    auto again = writeBill(*small, seed, input, PosPayModel(), hold);
    QVERIFY(!again.ok());
    QCOMPARE(again.error().code, QStringLiteral("store.full"));
    readBack(*small);
    if (QTest::currentTestFailed())
        return;

    // After a restart with room enough, the bills are all there and numbering goes on.
    small.reset();
    auto reopened = openTerminalStore(dir.path(), {.mapSize = 8 * 1024 * 1024});
    QVERIFY(reopened.ok());
    readBack(**reopened);
    auto next = writeBill(**reopened, seed, input, PosPayModel(), hold);
    QVERIFY2(next.ok(), qPrintable(next.ok() ? QString() : next.error().toString()));
    QVERIFY(!saved.contains(next->docNumber));
}

QTEST_MAIN(TestFaultTable)
#include "tst_faulttable.moc"
