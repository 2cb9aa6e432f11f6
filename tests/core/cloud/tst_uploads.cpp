#include "store/entities/terminalmodel.h"
#include "synctestsupport.h"

#include "cloud/tablestateupload.h"
#include "cloud/uploadpass.h"
#include "model/posconfigmodel.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/helpers/billhelper.h"
#include "store/helpers/tablehelpers.h"

#include <QSignalSpy>

using namespace zelu;
using namespace zelu::cloud;
using zelu::standin::Fault;
using namespace Qt::StringLiterals;

namespace
{

// A saved bill of one line, as bill saving leaves it: not uploaded.
BillObjectBoxStruct saveBill(store::Store &store, const QString &docNumber, int docMode = 1,
                             const QString &itemNames = QStringLiteral(R"([{"code":"th","name":"ข้าวผัด"}])"))
{
    BillObjectBoxStruct bill;
    bill.doc_number = docNumber;
    bill.doc_mode = docMode;
    bill.date_time = Timestamp::now();
    bill.pay_cash_amount = 100.0;
    bill.pay_cash_change = 45.0;
    bill.amount_after_calc_vat = 55.0;
    bill.vat_rate = 7;
    bill.is_vat_register = true;
    bill.pay_json = QStringLiteral("[]");
    (void)BillHelper(&store).insert(bill);
    BillDetailObjectBoxStruct line;
    line.doc_mode = docMode;
    line.doc_number = docNumber;
    line.line_number = 1;
    line.item_name = itemNames;
    line.unit_name = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
    line.qty = 1;
    line.price = 55.0;
    line.total_amount = 55.0;
    (void)store.box<BillDetailObjectBoxStruct>().put(line);
    return bill;
}

ShiftObjectBoxStruct saveShift(store::Store &store, const QString &key)
{
    ShiftObjectBoxStruct shift;
    shift.guidfixed = key;
    shift.doctype = 1;
    shift.docdate = Timestamp::now();
    shift.amount = 500.0;
    (void)ShiftHelper(&store).insert(shift);
    return shift;
}

bool uploaded(store::Store &store, const QString &docNumber)
{
    for (const auto &b : store.box<BillObjectBoxStruct>().getAll().value())
        if (b.doc_number == docNumber)
            return b.is_sync;
    return false;
}

} // namespace

// Bills, returns and shift records reach the back office exactly once whatever the network does;
// the table state follows the commands, latest first.
class TestUploads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void replyKinds_data();
    void replyKinds();
    void refusedDocumentsAreSetAside_data();
    void refusedDocumentsAreSetAside();
    void billChangedDuringThePostIsSentAgain();
    void triggersDuringAPassAskForOneMore();
    void restartSendsWhatWaits();
    void withoutTokenSignsInFirst();
    void offlineSendsNothing();
    void tableStateSendsTheLatest();

private:
    bool runPass();
    testing::SyncFixture m_fx;
    std::unique_ptr<UploadPass> m_pass;
};

void TestUploads::initTestCase()
{
    QVERIFY(m_fx.startSync());
}

void TestUploads::init()
{
    QVERIFY(m_fx.reset());
    requestTimeouts() = Timeouts{1000, 1000};
    posConfig() = PosConfigModel();
    posConfig().code = QStringLiteral("POS01");
    m_pass = std::make_unique<UploadPass>();
    m_pass->store = m_fx.store.get();
}

void TestUploads::cleanup()
{
    m_pass.reset();
    posConfig() = PosConfigModel();
}

// Starts a pass and waits for every pass it leads to.
bool TestUploads::runPass()
{
    QSignalSpy ended(m_pass.get(), &UploadPass::passEnded);
    m_pass->syncBillProcess();
    if (!QTest::qWaitFor([&] { return !ended.isEmpty() && !m_pass->isRunning() && !m_pass->morePending(); },
                         30000))
        return false;
    QTest::qWait(0); // a pass asked for meanwhile starts on the next turn of the loop
    return QTest::qWaitFor([&] { return !m_pass->isRunning(); }, 30000) && ended.last().at(0).toBool();
}

void TestUploads::replyKinds_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("markedAfterFirst");
    QTest::addColumn<bool>("shiftAfterFirst");
    QTest::addColumn<int>("postsOfFirst"); // accepted posts of the first bill in the end, at least

    // The fault holds for every invoice post of the first pass (the network layer may resend a
    // post once by itself when a kept-alive connection closes); the shift route stays sound.
    const QStringList all{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")};
    QTest::newRow("success") << u"none"_s << all << true << 1;
    QTest::newRow("success false with status 200") << u"success_false"_s << QStringList() << true << 1;
    QTest::newRow("status 500") << u"500"_s << QStringList() << false << 1;
    QTest::newRow("reply that never comes") << u"hang"_s << QStringList() << false << 1;
    QTest::newRow("connection dropped after the back office stored it")
        << u"drop"_s << QStringList() << false << 2;
}

void TestUploads::replyKinds()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, markedAfterFirst);
    QFETCH(bool, shiftAfterFirst);
    QFETCH(int, postsOfFirst);
    store::Store &s = *m_fx.store;
    for (const char *number : {"B1", "B2", "B3"})
        saveBill(s, QString::fromLatin1(number));
    saveShift(s, QStringLiteral("SHIFT-1"));

    Fault f;
    if (fault == QLatin1String("success_false"))
        f.body = Fault::Body::SuccessFalse;
    else if (fault == QLatin1String("500"))
        f.status = 500;
    else if (fault == QLatin1String("hang"))
        f.connection = Fault::Connection::Hang;
    else if (fault == QLatin1String("drop"))
        f.connection = Fault::Connection::Drop;
    if (fault != QLatin1String("none"))
        m_fx.standIn.setFault("POST", QStringLiteral("/transaction/sale-invoice"), f);

    QSignalSpy ended(m_pass.get(), &UploadPass::passEnded);
    m_pass->syncBillProcess();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 20000);
    for (const char *number : {"B1", "B2", "B3"})
        QCOMPARE(uploaded(s, QString::fromLatin1(number)),
                 markedAfterFirst.contains(QString::fromLatin1(number)));
    QCOMPARE(ShiftHelper(&s).selectSyncIsFalse().value().empty(), shiftAfterFirst);
    if (fault == QLatin1String("drop"))
        QVERIFY(m_fx.standIn.ledger().saleInvoices().contains(QStringLiteral("B1"))); // stored, answer lost

    // The network is back: the next passes send what is left, and nothing twice.
    m_fx.standIn.clearFaults();
    QVERIFY(runPass());
    for (const char *number : {"B1", "B2", "B3"})
        QVERIFY(uploaded(s, QString::fromLatin1(number)));
    QVERIFY(ShiftHelper(&s).selectSyncIsFalse().value().empty());
    const auto &ledger = m_fx.standIn.ledger();
    QCOMPARE(ledger.saleInvoices().keys(),
             (QStringList{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")}));
    QVERIFY(ledger.saleInvoices()[QStringLiteral("B1")].posts >= postsOfFirst);
    QCOMPARE(ledger.saleInvoices()[QStringLiteral("B3")].posts, 1);
    QCOMPARE(ledger.shifts().size(), 1);
    QVERIFY(m_pass->setAside().isEmpty());
    QVERIFY(!appState().syncProcessRunning);

    // The last document number comes from the stored invoices only.
    QCOMPARE(ledger.lastDocNo(QStringLiteral("POS01"), QStringLiteral("B9")), QStringLiteral("B3"));
}

void TestUploads::refusedDocumentsAreSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("status 422") << u"422"_s;
    QTest::newRow("error reply") << u"error"_s;
    QTest::newRow("record that cannot be built") << u"unreadable"_s;
}

void TestUploads::refusedDocumentsAreSetAside()
{
    QFETCH(QString, kind);
    store::Store &s = *m_fx.store;
    saveBill(s, QStringLiteral("B1"));
    if (kind == QLatin1String("unreadable"))
        saveBill(s, QStringLiteral("R2"), 2, QStringLiteral("not a list"));
    else
        saveBill(s, QStringLiteral("R2"), 2);
    saveBill(s, QStringLiteral("B3"));
    saveShift(s, QStringLiteral("SHIFT-1"));
    if (kind != QLatin1String("unreadable")) {
        Fault f;
        f.times = 1;
        if (kind == QLatin1String("422"))
            f.status = 422;
        else
            f.body = Fault::Body::ErrorMember;
        m_fx.standIn.setFault("POST", QStringLiteral("/transaction/sale-invoice-return"), f);
    }

    QVERIFY(runPass());
    QVERIFY(uploaded(s, QStringLiteral("B1")));
    QVERIFY(!uploaded(s, QStringLiteral("R2")));
    QVERIFY(uploaded(s, QStringLiteral("B3")));
    QVERIFY(ShiftHelper(&s).selectSyncIsFalse().value().empty());
    QVERIFY(m_pass->setAside().contains(QStringLiteral("bill R2")));
    QVERIFY(!m_pass->setAside().value(QStringLiteral("bill R2")).isEmpty());
    QVERIFY(m_fx.standIn.ledger().returnInvoices().isEmpty());

    // Retried later; a refusal that was passing goes through then.
    QVERIFY(runPass());
    QCOMPARE(uploaded(s, QStringLiteral("R2")), kind != QLatin1String("unreadable"));
    QCOMPARE(m_fx.standIn.ledger().returnInvoices().size(), kind != QLatin1String("unreadable") ? 1 : 0);
    QCOMPARE(m_fx.standIn.ledger().saleInvoices()[QStringLiteral("B3")].posts, 1);
}

void TestUploads::billChangedDuringThePostIsSentAgain()
{
    store::Store &s = *m_fx.store;
    saveBill(s, QStringLiteral("B1"));
    Fault slow;
    slow.delayMs = 300;
    slow.times = 1;
    m_fx.standIn.setFault("POST", QStringLiteral("/transaction/sale-invoice"), slow);

    QSignalSpy ended(m_pass.get(), &UploadPass::passEnded);
    m_pass->syncBillProcess();
    QTRY_VERIFY(!m_fx.standIn.requestsTo(QStringLiteral("/transaction/sale-invoice")).isEmpty());
    QVERIFY(BillHelper(&s).updateRePrintBill(QStringLiteral("B1")).ok()); // a copy printed meanwhile
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() >= 2, 20000);
    QTRY_VERIFY(!m_pass->isRunning());

    QVERIFY(uploaded(s, QStringLiteral("B1")));
    const auto &invoice = m_fx.standIn.ledger().saleInvoices()[QStringLiteral("B1")];
    QCOMPARE(invoice.posts, 2);
    QCOMPARE(invoice.body["printcopybilldatetime"].size(), std::size_t(1));
    QCOMPARE(m_fx.standIn.ledger().saleInvoices().size(), 1);
}

void TestUploads::triggersDuringAPassAskForOneMore()
{
    store::Store &s = *m_fx.store;
    saveBill(s, QStringLiteral("B1"));
    Fault slow;
    slow.delayMs = 200;
    slow.times = 1;
    m_fx.standIn.setFault("POST", QStringLiteral("/transaction/sale-invoice"), slow);
    QSignalSpy ended(m_pass.get(), &UploadPass::passEnded);
    m_pass->syncBillProcess();
    QTRY_VERIFY(!m_fx.standIn.requestsTo(QStringLiteral("/transaction/sale-invoice")).isEmpty());
    saveBill(s, QStringLiteral("B2")); // paid while the first post travels
    m_pass->syncBillProcess();
    m_pass->syncBillProcess();
    QVERIFY(m_pass->morePending());
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() == 2 && !m_pass->isRunning(), 20000);
    QTest::qWait(50);
    QCOMPARE(ended.size(), 2);
    QVERIFY(uploaded(s, QStringLiteral("B2")));

    // A master-data run holds the flag: the trigger waits for one more pass.
    appState().syncProcessRunning = true;
    m_pass->syncBillProcess();
    QVERIFY(m_pass->morePending() && !m_pass->isRunning());
    appState().syncProcessRunning = false;
}

void TestUploads::restartSendsWhatWaits()
{
    const QString dir = m_fx.store->directory();
    saveBill(*m_fx.store, QStringLiteral("B1"));
    saveShift(*m_fx.store, QStringLiteral("SHIFT-1"));
    // The program ends with both unsent and starts again on the same store.
    m_pass.reset();
    m_fx.store.reset();
    auto reopened = openTerminalStore(dir);
    QVERIFY(reopened.ok());
    m_fx.store = std::move(reopened).value();
    m_pass = std::make_unique<UploadPass>();
    m_pass->store = m_fx.store.get();
    QVERIFY(m_pass->anythingWaiting());
    QVERIFY(runPass());
    QVERIFY(uploaded(*m_fx.store, QStringLiteral("B1")));
    QVERIFY(!m_pass->anythingWaiting());
    QCOMPARE(m_fx.standIn.ledger().shifts().size(), 1);
}

void TestUploads::withoutTokenSignsInFirst()
{
    saveBill(*m_fx.store, QStringLiteral("B1"));
    m_fx.setCredentials(QString(), QString());
    syncState().cloudTokenReady = false;
    syncState().selectedShopGuid = QStringLiteral("2YbSnKuaBaanSuan0001");
    QVERIFY(runPass());
    QVERIFY(syncState().cloudTokenReady);
    QVERIFY(!syncState().cloudLoginRunning);
    QCOMPARE(appState().appStorage->text(QStringLiteral("token")).value_or(QString()), testing::kIssuedToken);
    QStringList paths;
    for (const auto &r : m_fx.standIn.posts())
        paths << r.path();
    QCOMPARE(paths, (QStringList{QStringLiteral("/login"), QStringLiteral("/select-shop"),
                                 QStringLiteral("/transaction/sale-invoice")}));
    QVERIFY(uploaded(*m_fx.store, QStringLiteral("B1")));

    // A sign-in that the splash is still running: nothing is posted.
    saveBill(*m_fx.store, QStringLiteral("B2"));
    syncState().cloudTokenReady = false;
    syncState().cloudLoginRunning = true;
    QSignalSpy ended(m_pass.get(), &UploadPass::passEnded);
    m_pass->syncBillProcess();
    QTRY_VERIFY(!ended.isEmpty());
    QVERIFY(!uploaded(*m_fx.store, QStringLiteral("B2")));
}

void TestUploads::offlineSendsNothing()
{
    saveBill(*m_fx.store, QStringLiteral("B1"));
    m_fx.setOnline(false);
    QSignalSpy ended(m_pass.get(), &UploadPass::passEnded);
    m_pass->syncBillProcess();
    QTRY_VERIFY(!ended.isEmpty());
    QVERIFY(m_fx.standIn.posts().isEmpty());
    QVERIFY(!appState().networkAvailable);
    QVERIFY(!appState().syncProcessRunning);
}

void TestUploads::tableStateSendsTheLatest()
{
    store::Store &s = *m_fx.store;
    TableProcessObjectBoxStruct table;
    table.guidfixed = QStringLiteral("TP-1");
    table.number = QStringLiteral("A1");
    QVERIFY(s.box<TableProcessObjectBoxStruct>().put(table).ok());

    TableStateUpload upload(nullptr, 50);
    upload.store = &s;
    QSignalSpy posted(&upload, &TableStateUpload::posted);
    Fault slow;
    slow.delayMs = 150;
    slow.times = 1;
    m_fx.standIn.setFault("POST", QStringLiteral("/pos/temp"), slow);

    // A burst of commands: the first starts a post, the rest are one post of the last state.
    for (int amount = 1; amount <= 20; ++amount) {
        table.amount = amount;
        QVERIFY(s.box<TableProcessObjectBoxStruct>().put(table).ok());
        upload.trigger();
        QVERIFY(upload.inFlight());
    }
    QTRY_COMPARE_WITH_TIMEOUT(posted.size(), 2, 10000);
    QTest::qWait(120);
    QCOMPARE(posted.size(), 2);
    const auto &states = m_fx.standIn.ledger().tableStates();
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.last()["tableProcessObjectBox"][0]["amount"].get<double>(), 20.0);
    QCOMPARE(m_fx.standIn.ledger().lastBranchCode(), QStringLiteral("B01"));
    QVERIFY(posted.last().at(0).toBool());

    // A shop without tables sends two empty lists; a back office that fails changes nothing.
    QVERIFY(s.box<TableProcessObjectBoxStruct>().removeAll().ok());
    Fault down;
    down.status = 500;
    down.times = 1;
    m_fx.standIn.setFault("POST", QStringLiteral("/pos/temp"), down);
    upload.trigger();
    QTRY_COMPARE(posted.size(), 3);
    QVERIFY(!posted.last().at(0).toBool());
    upload.trigger();
    QTRY_COMPARE(posted.size(), 4);
    QCOMPARE(QString::fromUtf8(json::dump(m_fx.standIn.ledger().tableStates().last())),
             QStringLiteral(R"({"tableObjectBox":[],"tableProcessObjectBox":[]})"));
}

QTEST_GUILESS_MAIN(TestUploads)
#include "tst_uploads.moc"
