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

namespace
{

// What row `i` of the page's list shows, field by field: name, address, kind and state, then for a
// waiting device its code mark or what approving it does.
QString shownRow(QListWidget *list, int i)
{
    QWidget *row = list->itemWidget(list->item(i));
    if (!row)
        return QStringLiteral("(no row)");
    QStringList fields;
    for (const QString &name : {QStringLiteral("name"), QStringLiteral("address"), QStringLiteral("kind"),
                                QStringLiteral("state"), QStringLiteral("codeMark"), QStringLiteral("why")}) {
        const auto *label = row->findChild<QLabel *>(name);
        if (label && label->isVisibleTo(row))
            fields << label->text();
    }
    return fields.join(QStringLiteral(" | "));
}

// The row of the device whose request came from `address`; -1 when none.
int rowFrom(QListWidget *list, const QString &address)
{
    for (int i = 0; i < list->count(); ++i) {
        QWidget *row = list->itemWidget(list->item(i));
        const auto *label = row ? row->findChild<QLabel *>(QStringLiteral("address")) : nullptr;
        if (label && label->text() == address)
            return i;
    }
    return -1;
}

} // namespace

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
    QCOMPARE(shownRow(list, 0), QStringLiteral("แท็บเล็ต โต๊ะหน้า | 192.168.1.31 | staff device | connected"));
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
    QCOMPARE(shownRow(list, 1), QStringLiteral("pos-2 | 192.168.1.41 | remote terminal | connected"));
    QCOMPARE(shownRow(list, 2), QStringLiteral("Counter | 192.168.1.51 | customer display | connected"));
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
    QTest::addColumn<QString>("address"); // of the row the cashier selects
    QTest::addColumn<bool>("approve");
    QTest::addColumn<bool>("approvable");
    QTest::addColumn<int>("staff");
    QTest::addColumn<int>("displays");
    QTest::addColumn<QString>("remoteAt"); // where the listed remote terminal pos-2 is then
    QTest::addColumn<int>("waiting");
    // Listed: the tablet at .31 and the remote terminal pos-2 at .41. Waiting: a staff device at .38
    // with the page's code and one at .37 without, pos-2 asking from .78 with the code and from .77
    // without, and a display of its own at .59 without.
    const QString at41 = QStringLiteral("192.168.1.41");
    QTest::newRow("approve the staff device with the code")
        << QStringLiteral("192.168.1.38") << true << true << 2 << 0 << at41 << 4;
    QTest::newRow("approve the staff device without the code")
        << QStringLiteral("192.168.1.37") << true << true << 2 << 0 << at41 << 4;
    QTest::newRow("approve the remote terminal moving with the code")
        << QStringLiteral("192.168.1.78") << true << true << 1 << 0 << QStringLiteral("192.168.1.78") << 3;
    QTest::newRow("approve the remote terminal moving without the code")
        << QStringLiteral("192.168.1.77") << true << false << 1 << 0 << at41 << 5;
    QTest::newRow("approve the display of its own without the code")
        << QStringLiteral("192.168.1.59") << true << true << 1 << 1 << at41 << 4;
    QTest::newRow("refuse the staff device")
        << QStringLiteral("192.168.1.37") << false << true << 1 << 0 << at41 << 4;
    QTest::newRow("refuse the display")
        << QStringLiteral("192.168.1.59") << false << true << 1 << 0 << at41 << 4;
    QTest::newRow("a paired device is no answer")
        << QStringLiteral("192.168.1.31") << true << false << 1 << 0 << at41 << 5;
}

// Each waiting row says what approving it does; approve pairs a device that sent the page's code
// and adds a device of its own without it (a staff device that asked once the code was spent, a
// display or remote terminal), and does nothing else: a listed device is not moved by one without
// the code.
void TestConnectStaffClientPage::cashierAnswersWaitingDevices()
{
    QFETCH(QString, address);
    QFETCH(bool, approve);
    QFETCH(bool, approvable);
    QFETCH(int, staff);
    QFETCH(int, displays);
    QFETCH(QString, remoteAt);
    QFETCH(int, waiting);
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
    const lan::SyncDeviceModel pos2{.deviceId = QStringLiteral("pos-2")};
    QVERIFY(lan::addPendingDevice({lan::DeviceKind::staffDevice, QStringLiteral("g7"),
                                   QStringLiteral("แท็บเล็ต 7"), QStringLiteral("192.168.1.37")}));
    QVERIFY(lan::addPendingDevice({lan::DeviceKind::remoteTerminal, QStringLiteral("pos-2"), QString(),
                                   QStringLiteral("192.168.1.77"), pos2}));
    QVERIFY(lan::addPendingDevice({lan::DeviceKind::customerDisplay, QStringLiteral("display-9"),
                                   QStringLiteral("Counter"), QStringLiteral("192.168.1.59"),
                                   lan::SyncDeviceModel{.deviceId = QStringLiteral("display-9")}}));
    QVERIFY(lan::addPendingDevice({lan::DeviceKind::staffDevice,
                                   QStringLiteral("g8"),
                                   QStringLiteral("Tablet 8"),
                                   QStringLiteral("192.168.1.38"),
                                   {},
                                   true}));
    QVERIFY(lan::addPendingDevice({lan::DeviceKind::remoteTerminal, QStringLiteral("pos-2"), QString(),
                                   QStringLiteral("192.168.1.78"), pos2, true}));
    auto *list = page.findChild<QListWidget *>(QStringLiteral("devices"));
    QTRY_COMPARE(list->count(), 7);
    // Each waiting device shows the address it asked from, what it asks to be, and either the mark
    // of the page's code or what approving it does.
    QCOMPARE(shownRow(list, rowFrom(list, QStringLiteral("192.168.1.38"))),
             QStringLiteral(
                 "Tablet 8 | 192.168.1.38 | staff device | waiting for approval | ✓ sent this page's code"));
    QCOMPARE(shownRow(list, rowFrom(list, QStringLiteral("192.168.1.37"))),
             QStringLiteral("แท็บเล็ต 7 | 192.168.1.37 | staff device | waiting for approval | "
                            "No code: approving adds it only as a new device"));
    QCOMPARE(shownRow(list, rowFrom(list, QStringLiteral("192.168.1.77"))),
             QStringLiteral("pos-2 | 192.168.1.77 | remote terminal | waiting for approval | "
                            "No code: a device with this id is at 192.168.1.41 and stays there"));
    QCOMPARE(shownRow(list, rowFrom(list, QStringLiteral("192.168.1.59"))),
             QStringLiteral("Counter | 192.168.1.59 | customer display | waiting for approval | "
                            "No code: approving adds it only as a new device"));
    if (address == QStringLiteral("192.168.1.37") && approve) {
        page.show();
        QVERIFY(!testsupport::saveScreenshot(&page, QStringLiteral("lan_pairing_waiting")).isEmpty());
    }
    QVERIFY(rowFrom(list, address) >= 0);
    list->setCurrentRow(rowFrom(list, address));
    page.refresh();
    QCOMPARE(rowFrom(list, address), list->currentRow());
    auto *button =
        page.findChild<QPushButton *>(approve ? QStringLiteral("approve") : QStringLiteral("refuse"));
    QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("approve"))->isEnabled(), approvable);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(int(staffClientList().size()), staff);
    QCOMPARE(int(lan::posRemoteDeviceList().size()), 1);
    QCOMPARE(lan::posRemoteDeviceList()[0].ip, remoteAt);
    QCOMPARE(int(lan::customerDisplayDeviceList().size()), displays);
    QCOMPARE(int(lan::pendingDevices().size()), waiting);
    // The list is redrawn at once: an answered device is no longer waiting.
    QCOMPARE(list->count(), staff + 1 + displays + waiting);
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
    QCOMPARE(status->text(),
             language(QStringLiteral("pairing_code_spent")).arg(lan::lanSettings().pairingWrongCodes));
    QVERIFY(status->text().contains(QString::number(lan::lanSettings().pairingWrongCodes)));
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

// A device that sent the page's code while it was in force waits at the top of the list, marked,
// above strangers that came before it, so the cashier taps the right one.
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
    QCOMPARE(shownRow(list, 0),
             QStringLiteral(
                 "Tablet | 192.168.1.36 | staff device | waiting for approval | ✓ sent this page's code"));
    QVERIFY(!shownRow(list, 1).contains(QStringLiteral("sent this page's code")));
    list->setCurrentRow(0);
    page.refresh();
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("approve")), Qt::LeftButton);
    QCOMPARE(staffClientList().size(), std::size_t(1));
    QCOMPARE(staffClientList()[0].client_ip, QStringLiteral("192.168.1.36"));
}

QTEST_MAIN(TestConnectStaffClientPage)
#include "tst_connectstaffclientpage.moc"
