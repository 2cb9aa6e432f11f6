// The pairing page: a new code at each opening, in force only while the page is open; the
// devices listed as they pair or register, and removable; devices waiting for approval listed with
// their address and kind, to be approved or refused; a spent or expired code told.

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
    void cashierAnswersWaitingDevices_data();
    void cashierAnswersWaitingDevices();
    void pageTellsWhenTheCodeIsSpentOrOver();
    void deviceWithThePageCodeIsListedFirst();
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

void TestConnectStaffClientPage::cashierAnswersWaitingDevices_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("approve");
    QTest::addColumn<int>("staff");
    QTest::addColumn<int>("remotes");
    QTest::addColumn<int>("displays");
    // Row 0 is the paired tablet; 1 to 3 wait: a staff device, a remote terminal moving from
    // 192.168.1.41, and a new display.
    QTest::newRow("approve the staff device") << 1 << true << 2 << 1 << 0;
    QTest::newRow("approve the moving remote terminal") << 2 << true << 1 << 1 << 0;
    QTest::newRow("approve the display") << 3 << true << 1 << 1 << 1;
    QTest::newRow("refuse the staff device") << 1 << false << 1 << 1 << 0;
    QTest::newRow("refuse the display") << 3 << false << 1 << 1 << 0;
    QTest::newRow("a paired device is no answer") << 0 << true << 1 << 1 << 0;
}

void TestConnectStaffClientPage::cashierAnswersWaitingDevices()
{
    QFETCH(int, row);
    QFETCH(bool, approve);
    QFETCH(int, staff);
    QFETCH(int, remotes);
    QFETCH(int, displays);
    lan::serverIp() = QStringLiteral("192.168.1.20");
    staffClientList().clear();
    lan::posRemoteDeviceList().clear();
    lan::customerDisplayDeviceList().clear();
    staffClientList().emplace_back(QStringLiteral("g1"), QStringLiteral("Waiter 1"),
                                   QStringLiteral("192.168.1.31"));
    lan::posRemoteDeviceList().push_back(
        lan::SyncDeviceModel{.deviceId = QStringLiteral("pos-2"), .ip = QStringLiteral("192.168.1.41")});
    ui::ConnectStaffClientPage page(nullptr, 20);
    page.resize(1000, 600);
    QVERIFY(lan::addPendingDevice({lan::DeviceKind::staffDevice, QStringLiteral("g7"),
                                   QStringLiteral("แท็บเล็ต 7"), QStringLiteral("192.168.1.37")}));
    QVERIFY(lan::addPendingDevice({lan::DeviceKind::remoteTerminal, QStringLiteral("pos-2"), QString(),
                                   QStringLiteral("192.168.1.77"),
                                   lan::SyncDeviceModel{.deviceId = QStringLiteral("pos-2")}}));
    QVERIFY(lan::addPendingDevice({lan::DeviceKind::customerDisplay, QStringLiteral("display-9"),
                                   QStringLiteral("Counter"), QStringLiteral("192.168.1.59"),
                                   lan::SyncDeviceModel{.deviceId = QStringLiteral("display-9")}}));
    auto *list = page.findChild<QListWidget *>(QStringLiteral("devices"));
    QTRY_COMPARE(list->count(), 5);
    // Each waiting device shows the address it asked from and what it asks to be.
    QCOMPARE(list->item(2)->text(),
             QStringLiteral("แท็บเล็ต 7 (192.168.1.37)\nstaff device · waiting for approval"));
    QCOMPARE(list->item(3)->text(),
             QStringLiteral("pos-2 (192.168.1.77)\nremote terminal · waiting for approval"));
    QCOMPARE(list->item(4)->text(),
             QStringLiteral("Counter (192.168.1.59)\ncustomer display · waiting for approval"));
    if (row == 1 && approve) {
        page.show();
        QVERIFY(!testsupport::saveScreenshot(&page, QStringLiteral("lan_pairing_waiting")).isEmpty());
    }
    // Rows as the test names them: 0 the paired tablet, then the waiting ones.
    list->setCurrentRow(row == 0 ? 0 : row + 1);
    page.refresh();
    QTest::mouseClick(
        page.findChild<QPushButton *>(approve ? QStringLiteral("approve") : QStringLiteral("refuse")),
        Qt::LeftButton);
    QCOMPARE(int(staffClientList().size()), staff);
    QCOMPARE(int(lan::posRemoteDeviceList().size()), remotes);
    QCOMPARE(int(lan::customerDisplayDeviceList().size()), displays);
    QCOMPARE(int(lan::pendingDevices().size()), row == 0 ? 3 : 2);
    if (row == 2)
        QCOMPARE(lan::posRemoteDeviceList()[0].ip, QStringLiteral("192.168.1.77"));
    // The list is redrawn at once: the answered device is no longer waiting.
    QCOMPARE(list->count(), staff + remotes + displays + int(lan::pendingDevices().size()));
}

void TestConnectStaffClientPage::pageTellsWhenTheCodeIsSpentOrOver()
{
    std::int64_t now = 1000;
    lan::lanSettings().clockMs = [&now] { return now; };
    ui::ConnectStaffClientPage page(nullptr, 20);
    page.resize(1000, 600);
    auto *status = page.findChild<QLabel *>(QStringLiteral("status"));
    QVERIFY(status->text().isEmpty());
    for (int i = 0; i < lan::lanSettings().pairingWrongCodes; ++i)
        lan::pairingGuard().wrongCode();
    page.refresh();
    QCOMPARE(status->text(), language(QStringLiteral("pairing_code_spent")));
    page.show();
    QVERIFY(!testsupport::saveScreenshot(&page, QStringLiteral("lan_pairing_code_spent")).isEmpty());
    // Left open too long, the code is over and the page says so.
    now += lan::lanSettings().pairingOpenMs;
    page.refresh();
    QCOMPARE(status->text(), language(QStringLiteral("pairing_code_expired")));
    QVERIFY(lan::staffPairingCodeInForce().isEmpty());
    // A new opening starts with a fresh code and its full share of guesses.
    ui::ConnectStaffClientPage again(nullptr, 20);
    QVERIFY(!lan::pairingGuard().codeSpent());
    lan::lanSettings().clockMs = nullptr;
}

// Once the code is spent, the device that sent the page's code still waits at the top of the list,
// marked, above strangers that came before it, so the cashier taps the right one.
void TestConnectStaffClientPage::deviceWithThePageCodeIsListedFirst()
{
    staffClientList().clear();
    lan::posRemoteDeviceList().clear();
    lan::customerDisplayDeviceList().clear();
    ui::ConnectStaffClientPage page(nullptr, 20);
    page.resize(1000, 600);
    for (int i = 0; i < 3; ++i)
        QVERIFY(lan::addPendingDevice({lan::DeviceKind::staffDevice, QStringLiteral("x%1").arg(i),
                                       QStringLiteral("Tablet"), QStringLiteral("192.168.1.%1").arg(90 + i)}));
    QVERIFY(lan::addPendingDevice({lan::DeviceKind::staffDevice, QStringLiteral("g6"), QStringLiteral("Tablet"),
                                   QStringLiteral("192.168.1.36"), {}, true}));
    auto *list = page.findChild<QListWidget *>(QStringLiteral("devices"));
    QTRY_COMPARE(list->count(), 4);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Tablet (192.168.1.36)\nstaff device · waiting for approval · "
                                                   "sent this page's code"));
    QVERIFY(!list->item(1)->text().contains(QStringLiteral("code")));
    list->setCurrentRow(0);
    page.refresh();
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("approve")), Qt::LeftButton);
    QCOMPARE(staffClientList().size(), std::size_t(1));
    QCOMPARE(staffClientList()[0].client_ip, QStringLiteral("192.168.1.36"));
}

QTEST_MAIN(TestConnectStaffClientPage)
#include "tst_connectstaffclientpage.moc"
