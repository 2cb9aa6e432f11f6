// The pairing page: a new code at each opening, the paired devices listed as they pair.

#include "ui/lan/connectstaffclientpage.h"

#include "lan/devicemodels.h"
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
    void eachOpeningMakesANewCode();
    void pairedDevicesAreListedWithinATick();
};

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
        QCOMPARE(lan::staffPairingCode(), codes.last()); // in force after the page closed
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

QTEST_MAIN(TestConnectStaffClientPage)
#include "tst_connectstaffclientpage.moc"
