// The pairing page: a new code at each opening, in force only while the page is open; the
// devices listed as they pair or register, and removable; the pause after wrong codes shown.

#include "ui/lan/connectstaffclientpage.h"

#include "common/appstate.h"
#include "common/translation.h"
#include "lan/devicemodels.h"
#include "lan/lanpolicy.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zelu;

class TestConnectStaffClientPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void eachOpeningMakesANewCode();
    void pairedDevicesAreListedWithinATick();
    void cashierRemovesADevice_data();
    void cashierRemovesADevice();
    void pageTellsWhenPairingIsPausedOrOver();
};

void TestConnectStaffClientPage::initTestCase()
{
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("en");
    languageSelect();
}

void TestConnectStaffClientPage::eachOpeningMakesANewCode()
{
    QVERIFY(lan::staffPairingCode().isEmpty());
    lan::serverIp() = QStringLiteral("192.168.1.20");
    QStringList codes;
    for (int i = 0; i < 5; ++i) {
        ui::ConnectStaffClientPage page;
        QCOMPARE(lan::staffPairingCode(), page.code());
        QVERIFY(page.code().toInt() >= 1000 && page.code().toInt() <= 9999);
        QCOMPARE(page.connectionText(), QStringLiteral("192.168.1.20/") + page.code());
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("qr"))->pixmap().width() == 200);
        codes.append(page.code());
        QSignalSpy back(&page, &ui::ConnectStaffClientPage::backRequested);
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("back")), Qt::LeftButton);
        QCOMPARE(back.count(), 1);
        QVERIFY(lan::staffPairingCodeInForce().isEmpty()); // over once the page closed
    }
    codes.removeDuplicates();
    QVERIFY(codes.size() >= 4); // five random codes of 9000 rarely repeat more than once
}

void TestConnectStaffClientPage::pairedDevicesAreListedWithinATick()
{
    lan::serverIp() = QStringLiteral("192.168.1.20");
    staffClientList().clear();
    ui::ConnectStaffClientPage page(nullptr, 20);
    page.resize(1000, 600);
    auto *list = page.findChild<QListWidget *>(QStringLiteral("devices"));
    QCOMPARE(list->count(), 0);
    staffClientList().emplace_back(QStringLiteral("g1"), QStringLiteral("แท็บเล็ต โต๊ะหน้า"),
                                   QStringLiteral("192.168.1.31"));
    staffClientList().emplace_back(QStringLiteral("g2"), QStringLiteral("Waiter 2"),
                                   QStringLiteral("192.168.1.32"));
    QTRY_COMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("แท็บเล็ต โต๊ะหน้า (192.168.1.31)"));
    QVERIFY(!testsupport::saveScreenshot(&page, QStringLiteral("lan_pairing_page")).isEmpty());
}

void TestConnectStaffClientPage::cashierRemovesADevice_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("staff");
    QTest::addColumn<int>("remotes");
    QTest::addColumn<int>("displays");
    QTest::newRow("staff device") << 0 << 0 << 1 << 1;
    QTest::newRow("remote terminal") << 1 << 1 << 0 << 1;
    QTest::newRow("customer display") << 2 << 1 << 1 << 0;
}

void TestConnectStaffClientPage::cashierRemovesADevice()
{
    QFETCH(int, row);
    QFETCH(int, staff);
    QFETCH(int, remotes);
    QFETCH(int, displays);
    staffClientList().clear();
    lan::posRemoteDeviceList().clear();
    lan::customerDisplayDeviceList().clear();
    staffClientList().emplace_back(QStringLiteral("g1"), QStringLiteral("Waiter 1"),
                                   QStringLiteral("192.168.1.31"));
    lan::posRemoteDeviceList().push_back(
        lan::SyncDeviceModel{.deviceId = QStringLiteral("pos-2"), .ip = QStringLiteral("192.168.1.41")});
    lan::customerDisplayDeviceList().push_back(lan::SyncDeviceModel{.deviceId = QStringLiteral("display-1"),
                                                                    .deviceName = QStringLiteral("Counter"),
                                                                    .ip = QStringLiteral("192.168.1.51")});

    ui::ConnectStaffClientPage page(nullptr, 20);
    page.resize(1000, 600);
    auto *list = page.findChild<QListWidget *>(QStringLiteral("devices"));
    QCOMPARE(list->count(), 3);
    QVERIFY(list->item(1)->text().startsWith(QStringLiteral("pos-2 (192.168.1.41)")));
    QVERIFY(list->item(2)->text().startsWith(QStringLiteral("Counter (192.168.1.51)")));
    list->setCurrentRow(row);
    page.refresh(); // the selection outlives the list's redraws
    QCOMPARE(list->currentRow(), row);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("remove")), Qt::LeftButton);
    QCOMPARE(int(staffClientList().size()), staff);
    QCOMPARE(int(lan::posRemoteDeviceList().size()), remotes);
    QCOMPARE(int(lan::customerDisplayDeviceList().size()), displays);
    QCOMPARE(list->count(), 2);
}

void TestConnectStaffClientPage::pageTellsWhenPairingIsPausedOrOver()
{
    std::int64_t now = 1000;
    lan::lanSettings().clockMs = [&now] { return now; };
    lan::pairingGuard().clear();
    ui::ConnectStaffClientPage page(nullptr, 20);
    page.resize(1000, 600);
    auto *status = page.findChild<QLabel *>(QStringLiteral("status"));
    QVERIFY(status->text().isEmpty());
    for (int i = 0; i < lan::lanSettings().pairingAttempts; ++i)
        lan::pairingGuard().wrongCode();
    page.refresh();
    QVERIFY(!status->text().isEmpty());
    QVERIFY(status->text().contains(QStringLiteral("60")));
    page.show();
    QVERIFY(!testsupport::saveScreenshot(&page, QStringLiteral("lan_pairing_paused")).isEmpty());
    now += lan::lanSettings().pairingLockMs;
    page.refresh();
    QVERIFY(status->text().isEmpty());
    // Left open too long, the code is over and the page says so.
    now += lan::lanSettings().pairingOpenMs;
    page.refresh();
    QVERIFY(!status->text().isEmpty());
    QVERIFY(lan::staffPairingCodeInForce().isEmpty());
    lan::lanSettings().clockMs = nullptr;
}

QTEST_MAIN(TestConnectStaffClientPage)
#include "tst_connectstaffclientpage.moc"
