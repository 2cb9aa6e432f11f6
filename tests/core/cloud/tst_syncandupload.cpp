#include "synctestsupport.h"

#include "cloud/syncandupload.h"
#include "cloud/uploadpass.h"
#include "common/backgroundwork.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/helpers/billhelper.h"

using namespace zelu;
using namespace zelu::cloud;

// What start-up installs: the synchronisation timer pulls the master data, and the end of a pull
// lets the uploads go on (a trigger that waited for it, or bills still waiting).
class TestSyncAndUpload : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void timerPullsAndThenUploadsWhatWaits();

private:
    testing::SyncFixture m_fx;
};

void TestSyncAndUpload::initTestCase()
{
    QVERIFY(m_fx.startSync());
    QVERIFY(m_fx.reset());
    requestTimeouts() = Timeouts{5000, 5000};
    MasterDataSync::instance().store = m_fx.store.get();
    UploadPass::instance().store = m_fx.store.get();
    installSyncAndUpload();
}

void TestSyncAndUpload::timerPullsAndThenUploadsWhatWaits()
{
    BillObjectBoxStruct bill;
    bill.doc_number = QStringLiteral("B1");
    bill.doc_mode = 1;
    bill.pay_json = QStringLiteral("[]");
    QVERIFY(BillHelper(m_fx.store.get()).insert(bill).ok());

    // Payment completion while nothing runs would start a pass at once; here the pull comes first
    // and a trigger arrives while it runs.
    BackgroundTimers timers;
    timers.masterSyncTick(); // counted, not yet over the interval
    QVERIFY(!MasterDataSync::instance().isRunning());
    timers.masterSyncTick(); // starts the pull once the network check answers
    QTRY_VERIFY(MasterDataSync::instance().isRunning());
    syncBillProcess();
    QVERIFY(UploadPass::instance().morePending());
    QCOMPARE(timers.masterSyncCounter(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(syncState().syncMasterSuccess, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(m_fx.standIn.ledger().saleInvoices().contains(QStringLiteral("B1")), 30000);
    QTRY_VERIFY(!UploadPass::instance().isRunning());
    QVERIFY(BillHelper(m_fx.store.get()).selectSyncIsFalse().value().empty());
    QCOMPARE(m_fx.store->box<ProductBarcodeObjectBoxStruct>().count().value(), 30);
    QCOMPARE(appState().syncInterval, 1); // data came in
    QVERIFY(!appState().syncProcessRunning);
}

QTEST_GUILESS_MAIN(TestSyncAndUpload)
#include "tst_syncandupload.moc"
