#include "store/entities/terminalmodel.h"
#include "synctestsupport.h"

#include "cloud/tablestateupload.h"
#include "cloud/uploadpass.h"
#include "common/cashiernotices.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/helpers/billhelper.h"
#include "store/helpers/tablehelpers.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>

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

// The waits between failed passes in these tests: short, and long enough to tell apart from the
// time a post takes.
constexpr int kFirstWaitMs = 150;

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
    void billNotWholeIsHeldAndNamed();
    void billChangedDuringThePostIsSentAgain();
    void triggersDuringAPassAskForOneMore();
    void backOfficeStoresThenAnswersBadly_data();
    void backOfficeStoresThenAnswersBadly();
    void waitHoldsNewBillsAndTheUnclearOne();
    void killedBetweenPostAndMark();
    void killedTwiceDuringOnePost();
    void answersOverADay_data();
    void answersOverADay();
    void storeThatCannotWritePostsEachBillTwiceAnHour();
    void restartSendsWhatWaits();
    void withoutTokenSignsInFirst();
    void offlineSendsNothing();
    void tableStateSendsTheLatest();
    void backOfficeDownThenBack_data();
    void backOfficeDownThenBack();
    void refusalsOfTheSenderBackOff_data();
    void refusalsOfTheSenderBackOff();
    void postThatCannotBeWrittenDownDoesNotLeave();

private:
    bool runPass();
    // Every pass a trigger led to has ended (a pass asked for meanwhile starts on the next turn
    // of the loop).
    bool settled();
    // The uploads' clock: the real time moved on by m_skipMs.
    void useTestClock();
    testing::SyncFixture m_fx;
    std::unique_ptr<UploadPass> m_pass;
    qint64 m_skipMs = 0;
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
    m_pass->backoff = UploadBackoff{kFirstWaitMs, 8 * kFirstWaitMs};
    m_skipMs = 0;
    useTestClock();
}

void TestUploads::useTestClock()
{
    m_pass->clock = [this] { return QDateTime::currentMSecsSinceEpoch() + m_skipMs; };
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

bool TestUploads::settled()
{
    for (int turns = 0; turns < 100; ++turns) {
        QCoreApplication::processEvents();
        if (!m_pass->isRunning())
            return true;
        QEventLoop loop;
        connect(m_pass.get(), &UploadPass::passEnded, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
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

    // The network is back: the next passes send what is left, and nothing twice (refused bills
    // after their own wait).
    m_fx.standIn.clearFaults();
    m_skipMs += 60 * 60 * 1000;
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

    // The next trigger does not post the refused return again: it waits. A record that cannot
    // be built costs no post and is tried again at once.
    saveBill(s, QStringLiteral("B4"));
    QVERIFY(runPass());
    QVERIFY(uploaded(s, QStringLiteral("B4")));
    QCOMPARE(m_fx.standIn.requestsTo(QStringLiteral("/transaction/sale-invoice-return")).size(),
             kind != QLatin1String("unreadable") ? 1 : 0);
    QVERIFY(m_pass->setAside().contains(QStringLiteral("bill R2")));

    // Retried after its wait; a refusal that was passing goes through then.
    m_skipMs += 60 * 60 * 1000;
    QVERIFY(runPass());
    QCOMPARE(uploaded(s, QStringLiteral("R2")), kind != QLatin1String("unreadable"));
    QCOMPARE(m_pass->setAside().contains(QStringLiteral("bill R2")), kind == QLatin1String("unreadable"));
    QCOMPARE(m_fx.standIn.ledger().returnInvoices().size(), kind != QLatin1String("unreadable") ? 1 : 0);
    QCOMPARE(m_fx.standIn.ledger().saleInvoices()[QStringLiteral("B3")].posts, 1);
}

// A bill that lost a line (the check took a damaged one out, or it did not come over into a new
// store) is held and named to the cashier with its number; the back office never gets half of
// it, and the bills around it go on. Whole again, it goes.
void TestUploads::billNotWholeIsHeldAndNamed()
{
    store::Store &s = *m_fx.store;
    saveBill(s, u"B1"_s);
    saveBill(s, u"B2"_s);
    saveBill(s, u"B3"_s);
    BillDetailObjectBoxStruct third;
    third.doc_mode = 1;
    third.doc_number = u"B2"_s;
    third.line_number = 3; // line 2 is missing
    third.item_name = QStringLiteral(R"([{"code":"th","name":"ชาเย็น"}])");
    third.unit_name = QStringLiteral(R"([{"code":"th","name":"แก้ว"}])");
    third.qty = 1;
    third.price = 30;
    third.total_amount = 30;
    QVERIFY(s.box<BillDetailObjectBoxStruct>().put(third).ok());

    QVERIFY(runPass());
    QVERIFY(uploaded(s, u"B1"_s));
    QVERIFY(!uploaded(s, u"B2"_s));
    QVERIFY(uploaded(s, u"B3"_s));
    QCOMPARE(m_pass->setAside().value(u"bill B2"_s), language(u"upload_bill_incomplete"_s));
    QVERIFY(!m_fx.standIn.ledger().saleInvoices().contains(u"B2"_s));
    for (const auto &request : m_fx.standIn.posts())
        QVERIFY(!request.body.contains("\"B2\""));

    // Held at every pass while it is not whole, without a post.
    QVERIFY(runPass());
    QVERIFY(!uploaded(s, u"B2"_s));
    QVERIFY(!m_fx.standIn.ledger().saleInvoices().contains(u"B2"_s));

    BillDetailObjectBoxStruct second = third;
    second.id = 0;
    second.line_number = 2;
    QVERIFY(s.box<BillDetailObjectBoxStruct>().put(second).ok());
    QVERIFY(runPass());
    QVERIFY(uploaded(s, u"B2"_s));
    QVERIFY(!m_pass->setAside().contains(u"bill B2"_s));
    QCOMPARE(m_fx.standIn.ledger().saleInvoices()[u"B2"_s].posts, 1);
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
    m_pass->backoff = UploadBackoff{kFirstWaitMs, 8 * kFirstWaitMs};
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

void TestUploads::backOfficeStoresThenAnswersBadly_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("HTML page with status 200") << u"html"_s;
    QTest::newRow("status 500") << u"500"_s;
    QTest::newRow("connection reset") << u"reset"_s;
    QTest::newRow("no answer") << u"stall"_s;
}

// The back office stores every invoice at its first post and then spoils the answer; a repeated
// post goes through. Each bill is posted twice at most, the passes that failed wait longer and
// longer, and a bill saved meanwhile does not start a pass.
void TestUploads::backOfficeStoresThenAnswersBadly()
{
    QFETCH(QString, answer);
    store::Store &s = *m_fx.store;
    const QStringList numbers{u"B1"_s, u"B2"_s, u"B3"_s};
    for (const QString &number : numbers)
        saveBill(s, number);
    saveShift(s, u"SHIFT-1"_s);
    Fault f;
    f.storeFirst = true;
    f.newDocumentsOnly = true;
    if (answer == QLatin1String("html"))
        f.body = Fault::Body::Html;
    else if (answer == QLatin1String("500"))
        f.status = 500;
    else if (answer == QLatin1String("reset"))
        f.connection = Fault::Connection::Drop;
    else
        f.connection = Fault::Connection::Hang;
    m_fx.standIn.setFault("POST", u"/transaction/sale-invoice"_s, f);
    requestTimeouts() = Timeouts{1000, 400};

    QSignalSpy waits(m_pass.get(), &UploadPass::waitStarted);
    QSignalSpy ended(m_pass.get(), &UploadPass::passEnded);
    m_pass->syncBillProcess();
    // Sales go on while the uploads wait: their triggers start nothing before the wait ends.
    QTRY_COMPARE_WITH_TIMEOUT(waits.size(), 1, 10000);
    const int postsBefore = int(m_fx.standIn.requestsTo(u"/transaction/sale-invoice"_s).size());
    saveBill(s, u"B4"_s);
    m_pass->syncBillProcess();
    m_pass->syncBillProcess();
    QVERIFY(m_pass->isWaiting() && !m_pass->isRunning());
    QCOMPARE(int(m_fx.standIn.requestsTo(u"/transaction/sale-invoice"_s).size()), postsBefore);

    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty() && ended.last().at(0).toBool() && !m_pass->isRunning(), 30000);
    for (const QString &number : numbers + QStringList{u"B4"_s})
        QVERIFY2(uploaded(s, number), qPrintable(number));
    QVERIFY(ShiftHelper(&s).selectSyncIsFalse().value().empty());
    const auto &invoices = m_fx.standIn.ledger().saleInvoices();
    QCOMPARE(invoices.keys(), (numbers + QStringList{u"B4"_s}));
    for (auto it = invoices.cbegin(); it != invoices.cend(); ++it)
        QVERIFY2(it->posts == 2, qPrintable(it.key() + u" posted %1 times"_s.arg(it->posts)));

    // One failed pass per bill, each wait twice the one before; every post of a bill carried its
    // number and its own key, and came after its wait.
    QCOMPARE(waits.size(), 4);
    for (int i = 0; i < waits.size(); ++i)
        QCOMPARE(waits.at(i).at(0).toInt(), kFirstWaitMs << i);
    QCOMPARE(m_pass->failedPasses(), 0);
    QMap<QString, QList<standin::RecordedRequest>> postsOf;
    for (const auto &r : m_fx.standIn.requestsTo(u"/transaction/sale-invoice"_s))
        postsOf[json::optText(json::parse(r.body).value(), "docno")].append(r);
    int i = 0;
    for (const QString &number : numbers + QStringList{u"B4"_s}) {
        const auto &posts = postsOf[number];
        QCOMPARE(posts.size(), 2);
        QVERIFY(!posts[0].header("idempotency-key").isEmpty());
        QCOMPARE(posts[1].header("idempotency-key"), posts[0].header("idempotency-key"));
        QVERIFY2(posts[1].receivedMs - posts[0].receivedMs >= (kFirstWaitMs << i),
                 qPrintable(u"%1 posted again after %2 ms"_s.arg(number).arg(posts[1].receivedMs -
                                                                             posts[0].receivedMs)));
        ++i;
    }
    QVERIFY(!appState().appStorage->contains(u"uploadState"_s));
}

// After an unclear post, the back office answering again ends the wait for the other bills, not
// for the bill whose post may have been stored.
void TestUploads::waitHoldsNewBillsAndTheUnclearOne()
{
    store::Store &s = *m_fx.store;
    m_pass->backoff = UploadBackoff{1500, 1500};
    saveBill(s, u"B1"_s);
    Fault f;
    f.storeFirst = true;
    f.status = 500;
    f.times = 1;
    m_fx.standIn.setFault("POST", u"/transaction/sale-invoice"_s, f);
    QSignalSpy ended(m_pass.get(), &UploadPass::passEnded);
    m_pass->syncBillProcess();
    QTRY_VERIFY(m_pass->isWaiting());
    saveBill(s, u"B2"_s);
    m_pass->syncBillProcess();
    QCOMPARE(m_fx.standIn.ledger().saleInvoices().keys(), QStringList{u"B1"_s});

    QElapsedTimer sinceFailure;
    sinceFailure.start();
    m_pass->resumeNow(); // a master-data run completed
    QTRY_VERIFY(uploaded(s, u"B2"_s));
    QVERIFY(!uploaded(s, u"B1"_s));
    QCOMPARE(m_fx.standIn.ledger().saleInvoices()[u"B1"_s].posts, 1);
    QTRY_VERIFY_WITH_TIMEOUT(uploaded(s, u"B1"_s), 10000);
    QVERIFY(sinceFailure.elapsed() >= 1000);
    QCOMPARE(m_fx.standIn.ledger().saleInvoices()[u"B1"_s].posts, 2);
    QCOMPARE(m_fx.standIn.ledger().saleInvoices()[u"B2"_s].posts, 1);
}

// kill -9 while a post the back office stored waits for its answer: after the restart the
// terminal first waits, then posts the bill once more and marks it.
void TestUploads::killedBetweenPostAndMark()
{
    const QString storeDir = m_fx.store->directory();
    saveBill(*m_fx.store, u"B1"_s);
    saveBill(*m_fx.store, u"B2"_s);
    m_pass.reset();
    m_fx.store.reset();
    Fault stall;
    stall.storeFirst = true;
    stall.newDocumentsOnly = true;
    stall.connection = Fault::Connection::Hang;
    m_fx.standIn.setFault("POST", u"/transaction/sale-invoice"_s, stall);

    QTemporaryDir settingsDir;
    auto startChild = [&](QProcess &child) {
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({u"--upload-child"_s, settingsDir.path(), storeDir, m_fx.standIn.baseUrl(),
                            QString::number(kFirstWaitMs * 4)});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        return child.waitForStarted(10000);
    };
    const auto &invoices = m_fx.standIn.ledger().saleInvoices();
    QList<qint64> restartedAt;
    for (const QString &number : {u"B1"_s, u"B2"_s}) {
        QProcess child;
        restartedAt << QDateTime::currentMSecsSinceEpoch();
        QVERIFY(startChild(child));
        QTRY_VERIFY_WITH_TIMEOUT(invoices.contains(number), 20000); // stored; its answer never comes
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(invoices[number].posts, 1);
    }
    QProcess last;
    restartedAt << QDateTime::currentMSecsSinceEpoch();
    QVERIFY(startChild(last));
    QTRY_VERIFY_WITH_TIMEOUT(last.state() == QProcess::NotRunning, 30000);
    QCOMPARE(last.exitCode(), 0);

    QCOMPARE(invoices[u"B1"_s].posts, 2);
    QCOMPARE(invoices[u"B2"_s].posts, 2);
    // Each restart waited before posting the bill left without an answer again.
    QList<qint64> secondPosts;
    QMap<QString, int> seen;
    for (const auto &r : m_fx.standIn.requestsTo(u"/transaction/sale-invoice"_s))
        if (++seen[json::optText(json::parse(r.body).value(), "docno")] == 2)
            secondPosts << r.receivedMs;
    QCOMPARE(secondPosts.size(), 2);
    QVERIFY(secondPosts[0] - restartedAt[1] >= kFirstWaitMs * 4);
    QVERIFY(secondPosts[1] - restartedAt[2] >= kFirstWaitMs * 4);

    auto reopened = openTerminalStore(storeDir);
    QVERIFY(reopened.ok());
    m_fx.store = std::move(reopened).value();
    QVERIFY(uploaded(*m_fx.store, u"B1"_s));
    QVERIFY(uploaded(*m_fx.store, u"B2"_s));
}

// kill -9 twice in a row while the same bill's post is out (the back office stored it and never
// answered): each post was written down before it left, so the third start counts both and
// keeps the bill back until the first is an hour old; then it goes once more.
void TestUploads::killedTwiceDuringOnePost()
{
    const QString storeDir = m_fx.store->directory();
    saveBill(*m_fx.store, u"B1"_s);
    m_pass.reset();
    m_fx.store.reset();
    Fault stall;
    stall.storeFirst = true;
    stall.connection = Fault::Connection::Hang;
    m_fx.standIn.setFault("POST", u"/transaction/sale-invoice"_s, stall);

    QTemporaryDir settingsDir;
    auto startChild = [&](QProcess &child, qint64 skipMs) {
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({u"--upload-child"_s, settingsDir.path(), storeDir, m_fx.standIn.baseUrl(),
                            QString::number(kFirstWaitMs * 2), QString::number(skipMs)});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        return child.waitForStarted(10000);
    };
    auto posts = [&] { return m_fx.standIn.requestsTo(u"/transaction/sale-invoice"_s).size(); };
    for (int killed = 1; killed <= 2; ++killed) {
        QProcess child;
        QVERIFY(startChild(child, 0));
        QTRY_COMPARE_WITH_TIMEOUT(posts(), killed, 20000);
        child.kill();
        QVERIFY(child.waitForFinished(10000));
    }
    QProcess third;
    QVERIFY(startChild(third, 0));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += third.readAllStandardOutput()).contains("ended 1"),
                             20000); // it held B1
    QCOMPARE(posts(), 2);
    third.kill();
    QVERIFY(third.waitForFinished(10000));

    m_fx.standIn.clearFaults();
    QProcess later;
    QVERIFY(startChild(later, 61 * 60 * 1000));
    QTRY_VERIFY_WITH_TIMEOUT(later.state() == QProcess::NotRunning, 30000);
    QCOMPARE(later.exitCode(), 0);
    QCOMPARE(posts(), 3);
    QCOMPARE(m_fx.standIn.ledger().saleInvoices().size(), 1);
    auto reopened = openTerminalStore(storeDir);
    QVERIFY(reopened.ok());
    m_fx.store = std::move(reopened).value();
    QVERIFY(uploaded(*m_fx.store, u"B1"_s));
}

void TestUploads::answersOverADay_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("refusal"); // a clear refusal, listed for the cashier
    QTest::newRow("success false") << u"success_false"_s << true;
    QTest::newRow("status 422 with a reason") << u"422"_s << true;
    QTest::newRow("status 500 after storing") << u"500"_s << false;
    QTest::newRow("connection reset after storing") << u"reset"_s << false;
}

// A day of selling on the uploads' clock: a bill every twenty minutes, a trigger every ten
// minutes (sales, the menu, the timer). The back office answers one bill badly until noon and
// takes it then. No bill is posted more than twice in any hour, every other bill is posted once,
// the one answered badly is stored once in the end, and a refused one is listed for the cashier
// with the back office's reason while it waits.
void TestUploads::answersOverADay()
{
    QFETCH(QString, answer);
    QFETCH(bool, refusal);
    store::Store &s = *m_fx.store;
    const QString victim = u"B0003"_s;
    Fault f;
    f.document = victim;
    if (answer == QLatin1String("success_false")) {
        f.body = Fault::Body::SuccessFalse;
    } else if (answer == QLatin1String("422")) {
        f.status = 422;
        f.body = Fault::Body::Raw;
        f.raw = QByteArrayLiteral(R"({"code":"422","message":"สินค้า 8850000001001 ไม่มีในระบบ\n"})");
    } else {
        f.storeFirst = true;
        if (answer == QLatin1String("500"))
            f.status = 500;
        else
            f.connection = Fault::Connection::Drop;
    }
    m_fx.standIn.setFault("POST", u"/transaction/sale-invoice"_s, f);
    requestTimeouts() = Timeouts{1000, 1000};
    m_pass->backoff = UploadBackoff{}; // the terminal's own waits, on the test's clock
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    qint64 simulated = 0;
    m_pass->clock = [&] { return start + simulated; };

    // Every pass the trigger led to has ended (a pass asked for meanwhile starts on the next turn
    // of the loop).
    auto settled = [this] {
        for (int turns = 0; turns < 100; ++turns) {
            QCoreApplication::processEvents();
            if (!m_pass->isRunning())
                return true;
            QEventLoop loop;
            connect(m_pass.get(), &UploadPass::passEnded, &loop, &QEventLoop::quit);
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return false;
    };
    constexpr qint64 kMinute = 60 * 1000;
    QMap<QString, QList<qint64>> postsAt; // bill -> simulated times of its posts
    qsizetype seen = 0;
    QStringList numbers;
    QStringList listedWhileRefused;
    constexpr qint64 kStep = 10 * kMinute;
    for (simulated = 0; simulated < 24 * 60 * kMinute; simulated += kStep) {
        if (simulated % (2 * kStep) == 0) {
            numbers << u"B%1"_s.arg(numbers.size() + 1, 4, 10, QLatin1Char('0'));
            saveBill(s, numbers.last());
        }
        if (simulated == 12 * 60 * kMinute)
            m_fx.standIn.clearFaults(); // mended on the back office at noon
        m_pass->syncBillProcess();
        QVERIFY(settled());
        const auto posts = m_fx.standIn.requestsTo(u"/transaction/sale-invoice"_s);
        for (; seen < posts.size(); ++seen)
            postsAt[json::optText(json::parse(posts[seen].body).value(), "docno")] << simulated;
        if (m_pass->setAside().contains(u"bill "_s + victim))
            listedWhileRefused << m_pass->setAside().value(u"bill "_s + victim);
    }

    for (auto it = postsAt.cbegin(); it != postsAt.cend(); ++it) {
        const QList<qint64> &times = *it;
        for (qsizetype i = 2; i < times.size(); ++i)
            QVERIFY2(times[i] - times[i - 2] >= 60 * kMinute,
                     qPrintable(u"%1 posted three times within %2 minutes"_s.arg(it.key()).arg(
                         (times[i] - times[i - 2]) / kMinute)));
        if (it.key() != victim)
            QVERIFY2(times.size() == 1, qPrintable(u"%1 posted %2 times"_s.arg(it.key()).arg(times.size())));
    }
    const QList<qint64> &victimPosts = postsAt[victim];
    QVERIFY2(victimPosts.size() >= 4, qPrintable(u"posted %1 times"_s.arg(victimPosts.size())));
    QVERIFY(victimPosts.last() >= 12 * 60 * kMinute);
    QVERIFY(victimPosts.last() <= 13 * 60 * kMinute); // taken within the hour after the mend
    for (const QString &number : std::as_const(numbers))
        QVERIFY2(uploaded(s, number), qPrintable(number));
    const auto &invoices = m_fx.standIn.ledger().saleInvoices();
    QCOMPARE(invoices.keys(), numbers);
    // A refused post stores nothing; a post answered badly after storing replaced the invoice.
    for (const QString &number : std::as_const(numbers))
        QCOMPARE(invoices[number].posts, number == victim && !refusal ? int(victimPosts.size()) : 1);

    if (refusal) {
        // Listed from its first refusal to the mend, with what the back office said, on one line.
        QVERIFY(listedWhileRefused.size() >= (12 * 60 * kMinute - 2 * 2 * kStep) / kStep);
        const QString reason = listedWhileRefused.first();
        QVERIFY2(answer == QLatin1String("422") ? reason == u"สินค้า 8850000001001 ไม่มีในระบบ"_s
                                                : reason == u"the stand-in refused this request"_s,
                 qPrintable(reason));
    } else {
        QVERIFY(listedWhileRefused.isEmpty());
    }
    QVERIFY(m_pass->setAside().isEmpty());
    QVERIFY(!appState().appStorage->contains(u"uploadState"_s));
}

namespace
{

// The terminal's upload in a process of its own, which the test kills: settings in `settingsDir`
// (kept across runs), the bills in `storeDir`, the back office at `baseUrl`, the first wait, and
// optionally how far its clock runs ahead. Says "ended 1" (or 0) as each pass ends, and ends with
// 0 once a pass left nothing waiting.
int uploadChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    AppState &s = appState();
    s.appStorage = std::make_shared<KeyValueStore>(QDir(args[2]).filePath(u"settings.json"_s));
    s.preferences = std::make_shared<KeyValueStore>(QDir(args[2]).filePath(u"preferences.json"_s));
    (void)s.appStorage->load();
    (void)s.preferences->load();
    Environment::instance().initConfig(u"PROD"_s);
    (void)s.appStorage->setText(QString::fromLatin1(kProductionUrlKey), args[4]);
    (void)s.appStorage->setText(QString::fromLatin1(kDevelopmentUrlKey), args[4]);
    (void)s.appStorage->setText(u"token"_s, testing::kIssuedToken);
    (void)s.appStorage->setText(u"apikey"_s, u"key"_s);
    s.loginSuccess = true;
    syncState().cloudTokenReady = true;
    syncHooks().probeNetwork = [](QObject *context, std::function<void(Result<bool>)> done) {
        QMetaObject::invokeMethod(
            context, [done] { done(true); }, Qt::QueuedConnection);
    };
    requestTimeouts() = Timeouts{2000, 60000};
    posConfig().code = u"POS01"_s;
    auto opened = openTerminalStore(args[3]);
    if (!opened.ok())
        return 3;
    auto store = std::move(opened).value();
    UploadPass pass;
    pass.store = store.get();
    pass.backoff = UploadBackoff{args[5].toInt(), args[5].toInt() * 8};
    const qint64 skipMs = args.size() > 6 ? args[6].toLongLong() : 0;
    pass.clock = [skipMs] { return QDateTime::currentMSecsSinceEpoch() + skipMs; };
    QObject::connect(&pass, &UploadPass::passEnded, &app, [&](bool complete) {
        std::printf("ended %d\n", complete ? 1 : 0);
        std::fflush(stdout);
        if (complete && !pass.anythingWaiting() && !pass.isWaiting())
            app.exit(0);
    });
    pass.syncBillProcess();
    return app.exec();
}

} // namespace

// A store that cannot write any more (its disk is full) takes no mark: each bill the back office
// accepted keeps its posts and waits as a refused one does, so over an hour of passes every few
// minutes each is posted at most twice, and the cashier is told why. Once the store writes again
// the bills are marked and the notice goes.
void TestUploads::storeThatCannotWritePostsEachBillTwiceAnHour()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr std::size_t kMap = 1024 * 1024;
    auto opened = openTerminalStore(dir.path(), {.mapSize = kMap, .maxMapSize = kMap});
    QVERIFY(opened.ok());
    std::unique_ptr<store::Store> full = std::move(opened).value();
    QStringList numbers;
    for (int n = 1; n <= 20; ++n) {
        numbers << u"F%1"_s.arg(n, 4, 10, QLatin1Char('0'));
        saveBill(*full, numbers.last());
    }
    // Fill the map up to its last page, in smaller and smaller records.
    std::vector<std::int64_t> fillers;
    for (int size : {64 * 1024, 8 * 1024, 1024, 128, 1}) {
        for (;;) {
            BillDetailObjectBoxStruct line;
            line.doc_number = u"FILL"_s;
            line.item_name = QString(size, QLatin1Char('x'));
            const auto put = full->box<BillDetailObjectBoxStruct>().put(line);
            if (!put.ok())
                break;
            fillers.push_back(*put);
        }
    }
    // The store cannot write a mark now.
    BillObjectBoxStruct probe = full->box<BillObjectBoxStruct>().getAll().value().front();
    probe.is_sync = true;
    QVERIFY(!full->box<BillObjectBoxStruct>().put(probe).ok());

    m_pass->store = full.get();
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    qint64 simulated = 0;
    m_pass->clock = [&] { return start + simulated; };
    QSignalSpy told(m_pass.get(), &UploadPass::marksFailingChanged);
    constexpr qint64 kMinute = 60 * 1000;
    for (simulated = 0; simulated < 60 * kMinute; simulated += 3 * kMinute) {
        m_pass->syncBillProcess();
        QVERIFY(QTest::qWaitFor([this] { return !m_pass->isRunning(); }, 30000));
    }
    QMap<QString, int> posts;
    for (const auto &post : m_fx.standIn.requestsTo(u"/transaction/sale-invoice"_s))
        ++posts[json::optText(json::parse(post.body).value(), "docno")];
    QCOMPARE(posts.keys(), numbers);
    for (auto it = posts.cbegin(); it != posts.cend(); ++it)
        QVERIFY2(*it <= UploadPass::kMaxPostsPerHour,
                 qPrintable(u"%1 posted %2 times"_s.arg(it.key()).arg(*it)));
    // The cashier is told (a mark that finds a freed page on the way clears it until the next
    // one fails), and most bills stay unmarked.
    QVERIFY(m_pass->marksFailing());
    QVERIFY(!told.isEmpty());
    QVERIFY(m_pass->setAside().isEmpty()); // the back office refused nothing
    qsizetype unmarked = 0;
    for (const QString &number : std::as_const(numbers))
        unmarked += uploaded(*full, number) ? 0 : 1;
    QVERIFY2(unmarked >= numbers.size() - 2, qPrintable(u"%1 unmarked"_s.arg(unmarked)));

    // Room again: the next posts are marked, and the cashier is no longer told.
    for (const std::int64_t id : fillers)
        (void)full->box<BillDetailObjectBoxStruct>().remove(id);
    QVERIFY(full->box<BillObjectBoxStruct>().put(probe).ok());
    probe.is_sync = false;
    QVERIFY(full->box<BillObjectBoxStruct>().put(probe).ok());
    simulated += 2 * 60 * kMinute;
    m_pass->syncBillProcess();
    QVERIFY(QTest::qWaitFor([this] { return !m_pass->isRunning(); }, 30000));
    for (const QString &number : std::as_const(numbers))
        QVERIFY2(uploaded(*full, number), qPrintable(number));
    QVERIFY(!m_pass->marksFailing());
    m_pass->store = m_fx.store.get();
}

void TestUploads::backOfficeDownThenBack_data()
{
    QTest::addColumn<int>("outageSeconds");
    QTest::addColumn<bool>("cashierTold");  // the outage is long enough for the cashier to hear of it
    QTest::addColumn<bool>("hostNotFound"); // its name does not resolve, instead of a refusal
    QTest::addColumn<bool>("offline");      // the shop's network is down: the terminal's probe fails
    QTest::newRow("40 s") << 40 << false << false << false;
    QTest::newRow("3 minutes") << 180 << false << false << false;
    QTest::newRow("25 minutes") << 25 * 60 << true << false << false;
    QTest::newRow("40 s, host not found") << 40 << false << true << false;
    QTest::newRow("40 s, no network") << 40 << false << false << true;
    QTest::newRow("3 minutes, no network") << 180 << false << false << true;
    QTest::newRow("7 minutes, no network") << 7 * 60 << false << false << true;
    QTest::newRow("25 minutes, no network") << 25 * 60 << true << false << true;
}

// The back office is down (its port refuses connections) for a while, then back. A post that
// never reached it does not count towards a document's two posts an hour: the bill and the shift
// record reach it within a minute of its return, once each. On the uploads' own waits, on the
// test's clock.
void TestUploads::backOfficeDownThenBack()
{
    QFETCH(int, outageSeconds);
    QFETCH(bool, cashierTold);
    QFETCH(bool, hostNotFound);
    QFETCH(bool, offline);
    store::Store &s = *m_fx.store;
    saveBill(s, u"B1"_s);
    saveShift(s, u"SHIFT-1"_s);
    (void)cashierNotices().takeAll();

    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close(); // nothing listens there now: connections are refused
    // Where the back office is while it is out of reach, and its return.
    const auto goDown = [&] {
        if (offline)
            m_fx.setOnline(false);
        else
            m_fx.pointAt(hostNotFound ? u"http://no-such-back-office.invalid:%1"_s.arg(deadPort)
                                      : u"http://127.0.0.1:%1"_s.arg(deadPort));
    };
    const auto comeBack = [&] {
        m_fx.setOnline(true);
        m_fx.pointAt(m_fx.standIn.baseUrl());
    };
    goDown();

    m_pass->backoff = UploadBackoff{}; // the terminal's own waits, on the test's clock
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    qint64 simulated = 0;
    m_pass->clock = [&] { return start + simulated; };
    QSignalSpy waits(m_pass.get(), &UploadPass::waitStarted);
    constexpr qint64 kSecond = 1000;
    const qint64 back = outageSeconds * kSecond;
    // A pass at each end of a wait (as the wait's timer starts it), or every 10 s when there is
    // none.
    bool returned = false;
    qint64 arrived = -1;
    while (simulated < back + 10 * 60 * kSecond) {
        if (!returned && simulated >= back) {
            comeBack();
            returned = true;
        }
        const qsizetype before = waits.size();
        m_pass->syncBillProcess();
        QVERIFY(settled());
        if (uploaded(s, u"B1"_s) && ShiftHelper(&s).selectSyncIsFalse().value().empty()) {
            arrived = simulated;
            break;
        }
        const qint64 step = waits.size() > before ? waits.last().first().toInt() : 10 * kSecond;
        // The back office comes back at its time, not at the end of the wait it falls in.
        if (!returned && simulated + step > back) {
            // It comes back in the middle of this wait: the next pass is still the one at the
            // wait's end.
            comeBack();
            returned = true;
        }
        simulated += step;
    }
    QVERIFY2(arrived >= 0, "the bill never arrived");
    QVERIFY2(arrived - back <= 60 * kSecond,
             qPrintable(u"arrived %1 s after the back office came back"_s.arg((arrived - back) / kSecond)));
    QCOMPARE(m_fx.standIn.ledger().saleInvoices().value(u"B1"_s).posts, 1);
    QCOMPARE(m_fx.standIn.requestsTo(u"/pos/shift"_s).size(), 1);
    QVERIFY(m_pass->setAside().isEmpty());
    const QStringList notices = cashierNotices().takeAll();
    QCOMPARE(notices.contains(language(u"back_office_unreachable"_s)), cashierTold);
}

void TestUploads::refusalsOfTheSenderBackOff_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("401") << 401;
    QTest::newRow("403") << 403;
    QTest::newRow("408") << 408;
    QTest::newRow("429") << 429;
}

// A 401, 403, 408 or 429 is a refusal: the document is listed for the cashier and waits as a
// refused one does, posted at most twice in any hour; once the back office takes it again it
// arrives. Triggers every 10 s for an hour and a half, on the test's clock.
void TestUploads::refusalsOfTheSenderBackOff()
{
    QFETCH(int, status);
    store::Store &s = *m_fx.store;
    saveBill(s, u"B1"_s);
    saveShift(s, u"SHIFT-1"_s);
    Fault f;
    f.status = status;
    m_fx.standIn.setFault("POST", u"/transaction/sale-invoice"_s, f);
    m_fx.standIn.setFault("POST", u"/pos/shift"_s, f);
    m_pass->backoff = UploadBackoff{};
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    qint64 simulated = 0;
    m_pass->clock = [&] { return start + simulated; };
    constexpr qint64 kSecond = 1000;
    constexpr qint64 kHour = 3600 * kSecond;
    QList<qint64> billPosts;
    QList<qint64> shiftPosts;
    qsizetype seenBills = 0;
    qsizetype seenShifts = 0;
    bool listed = false;
    for (simulated = 0; simulated < 90 * 60 * kSecond; simulated += 10 * kSecond) {
        m_pass->syncBillProcess();
        QVERIFY(settled());
        for (const auto posts = m_fx.standIn.requestsTo(u"/transaction/sale-invoice"_s);
             seenBills < posts.size(); ++seenBills)
            billPosts << simulated;
        for (const auto posts = m_fx.standIn.requestsTo(u"/pos/shift"_s); seenShifts < posts.size();
             ++seenShifts)
            shiftPosts << simulated;
        listed = listed || m_pass->setAside().contains(u"bill B1"_s);
    }
    for (const QList<qint64> *times : {&billPosts, &shiftPosts})
        for (qsizetype i = 2; i < times->size(); ++i)
            QVERIFY2((*times)[i] - (*times)[i - 2] >= kHour,
                     qPrintable(u"posted %1 times, 3 within %2 s"_s.arg(times->size())
                                    .arg(((*times)[i] - (*times)[i - 2]) / kSecond)));
    QVERIFY(listed);
    QVERIFY(!uploaded(s, u"B1"_s));

    // The back office takes them again.
    m_fx.standIn.clearFaults();
    simulated += 2 * kHour;
    QVERIFY(runPass());
    QVERIFY(uploaded(s, u"B1"_s));
    QVERIFY(ShiftHelper(&s).selectSyncIsFalse().value().empty());
    QVERIFY(m_pass->setAside().isEmpty());
}

// A post is written down before it leaves. When the settings cannot take it (a file that may not
// grow, as on a full disk), the bill is not posted, and the settings file stays whole; once they
// can, it is posted once.
void TestUploads::postThatCannotBeWrittenDownDoesNotLeave()
{
    store::Store &s = *m_fx.store;
    saveBill(s, u"B1"_s);
    const QString settingsPath = appState().appStorage->filePath();
    const qint64 size = QFileInfo(settingsPath).size();
    QVERIFY(size > 0);
    QSignalSpy ended(m_pass.get(), &UploadPass::passEnded);
    {
        testsupport::FileSizeLimit limit(rlim_t(size + 8)); // the post's record does not fit
        QVERIFY(limit.ok());
        m_pass->syncBillProcess();
        QTRY_VERIFY(!ended.isEmpty());
        QVERIFY(settled());
    }
    QCOMPARE(m_fx.standIn.requestsTo(u"/transaction/sale-invoice"_s).size(), 0);
    QVERIFY(!uploaded(s, u"B1"_s));
    KeyValueStore reread(settingsPath);
    QVERIFY(reread.load().ok());

    m_skipMs += 10 * 60 * 1000;
    QVERIFY(runPass());
    QVERIFY(uploaded(s, u"B1"_s));
    QCOMPARE(m_fx.standIn.ledger().saleInvoices().value(u"B1"_s).posts, 1);
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--upload-child") == 0)
        return uploadChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestUploads test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploads.moc"
