// Who may send what to the local server: the addresses counted as the shop's own network, and
// the sender rule of every POST command that devices use.

#include "lan/devicemodels.h"
#include "lan/lanpolicy.h"
#include "lan/postcommands.h"

#include "store/entities/staffclientobjectboxstruct.h"

#include <QTest>

#include <algorithm>

#include <sys/resource.h>

using namespace zelu;
using namespace zelu::lan;
using namespace Qt::StringLiterals;

// Lets QTest::addColumn<Sender> and QFETCH carry the enum through the data table of
// everyCommandHasItsSenderRule.
Q_DECLARE_METATYPE(zelu::lan::Sender)

class TestLanPolicy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void localNetworkAddresses_data();
    void localNetworkAddresses();
    void openFileLimitIsRaisedToTheHardLimit();
    void everyCommandHasItsSenderRule_data();
    void everyCommandHasItsSenderRule();
    void sendersAreKnownByTheirAddress();
};

void TestLanPolicy::localNetworkAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("local");
    QTest::newRow("loopback") << u"127.0.0.1"_s << true;
    QTest::newRow("other loopback") << u"127.0.2.9"_s << true;
    QTest::newRow("192.168") << u"192.168.1.20"_s << true;
    QTest::newRow("10/8") << u"10.1.2.3"_s << true;
    QTest::newRow("172.16/12 first") << u"172.16.0.1"_s << true;
    QTest::newRow("172.16/12 last") << u"172.31.255.254"_s << true;
    QTest::newRow("just past 172.31") << u"172.32.0.1"_s << false;
    QTest::newRow("link-local") << u"169.254.7.7"_s << true;
    QTest::newRow("public") << u"8.8.8.8"_s << false;
    QTest::newRow("shared address space") << u"100.64.0.1"_s << false;
    QTest::newRow("IPv4-mapped private") << u"::ffff:192.168.1.20"_s << true;
    QTest::newRow("IPv4-mapped public") << u"::ffff:1.1.1.1"_s << false;
    QTest::newRow("IPv6 loopback") << u"::1"_s << true;
    QTest::newRow("IPv6 unique-local") << u"fd12:3456::1"_s << true;
    QTest::newRow("IPv6 link-local") << u"fe80::1"_s << true;
    QTest::newRow("IPv6 global") << u"2001:db8::1"_s << false;
}

void TestLanPolicy::localNetworkAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, local);
    QCOMPARE(isLocalNetworkAddress(QHostAddress(address)), local);
}

void TestLanPolicy::openFileLimitIsRaisedToTheHardLimit()
{
    // The current limits are read first so the soft limit can be lowered below the hard one, and
    // that leaves the raise room to show.
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Lowering needs a soft value under the hard limit; with a hard limit of 0 or 1 there is none.
    if (limit.rlim_max < 2)
        QSKIP("the hard limit leaves nothing to raise");
    rlimit lowered = limit;
    // A hard limit of 1024 gives a soft limit of 256; a hard limit of 100 gives 99; an unlimited
    // hard limit gives 256.
    lowered.rlim_cur = limit.rlim_max == RLIM_INFINITY ? 256 : std::min<rlim_t>(256, limit.rlim_max - 1);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // The returned value must match the soft limit that getrlimit reports afterwards.
    const std::uint64_t raised = raiseOpenFileLimit();
    rlimit now{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &now), 0);
    QCOMPARE(std::uint64_t(now.rlim_cur), raised);
    QVERIFY(now.rlim_cur > lowered.rlim_cur);
    // When the hard limit is unlimited, the test only requires that the soft limit rose, since no
    // single target value exists.
    if (limit.rlim_max != RLIM_INFINITY)
        QCOMPARE(now.rlim_cur, limit.rlim_max);
}

void TestLanPolicy::everyCommandHasItsSenderRule_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Sender>("sender");
    // Each row's name doubles as the command text that is looked up.
    const auto row = [](const char *name, Sender sender) {
        QTest::newRow(name) << QString::fromLatin1(name) << sender;
    };
    // Devices make themselves known from the shop's network (by the code or while the pairing
    // page is open, which the commands check themselves).
    row("register_staff_device", Sender::localNetwork);
    row("register_remote_device", Sender::localNetwork);
    row("register_customer_display_device", Sender::localNetwork);
    row("change_customer_by_phone", Sender::customerDisplay);
    row("kds.order_temp_update_kds_success_status", Sender::kitchenDisplay);
    row("get_device_name", Sender::knownDevice);
    // Open orders of other terminals come only from registered remote terminals.
    row("PosLogHelper.insert", Sender::remoteTerminal);
    row("PosLogHelper.deleteByHoldCode", Sender::remoteTerminal);
    row("process_result", Sender::remoteTerminal);
    // Order lines, tables, stock, delivery and prints only from paired staff devices.
    for (const char *name :
         {"staff.order_temp_insert", "staff.order_temp_update", "staff.order_temp_delete_by_guid",
          "staff.order_temp_delete_by_barcode", "staff.order_temp_delete_by_orderid",
          "staff.order_temp_send_order_by_orderid", "staff.order_temp_cancel_by_guid",
          "staff.order_temp_served_status_by_guid", "staff.order_temp_update_for_split", "staff.close_table",
          "staff.update_table", "staff.move_table", "staff.merge_table", "staff.set_kds_start_cooking",
          "staff.update_product_barcode_status_qty", "staff.product_barcode_status_update",
          "staff.insert_delivery_ticket", "staff.print_order_summery", "staff.print_table_and_qrcode"})
        row(name, Sender::staffDevice);
}

void TestLanPolicy::everyCommandHasItsSenderRule()
{
    QFETCH(QString, command);
    QFETCH(Sender, sender);
    // The lookup uses the exact command name. A name that is not found fails with that name in the
    // message.
    const auto it = postCommands().constFind(command);
    QVERIFY2(it != postCommands().cend(), qPrintable(command + QStringLiteral(" is not served")));
    QVERIFY(it->run);
    // Both sides are compared as int, so QCOMPARE works without a printer for Sender.
    QCOMPARE(int(it->sender), int(sender));
    // The 28 rows above name 28 commands. Every row checks the size, so a command added to
    // postCommands without a row here fails the test.
    QCOMPARE(postCommands().size(), 28);
}

void TestLanPolicy::sendersAreKnownByTheirAddress()
{
    // The device lists are global, so entries left by another test would let an address through.
    staffClientList().clear();
    posRemoteDeviceList().clear();
    staffClientList().emplace_back(QStringLiteral("tablet-1"), QStringLiteral("Tablet"),
                                   QStringLiteral("192.168.1.20"));
    SyncDeviceModel remote;
    remote.deviceId = QStringLiteral("pos-2");
    remote.ip = QStringLiteral("192.168.1.30");
    posRemoteDeviceList().push_back(remote);
    SyncDeviceModel display;
    display.deviceId = QStringLiteral("display-1");
    display.ip = QStringLiteral("192.168.1.40");
    customerDisplayDeviceList().push_back(display);
    // Each check passes checkSender the address both as hostText and as a QHostAddress. A result
    // that is ok() means the sender is accepted.
    const auto allowed = [](Sender sender, const char *address) {
        const QHostAddress a{QString::fromLatin1(address)};
        return checkSender(sender, hostText(a), a).ok();
    };
    QVERIFY(allowed(Sender::staffDevice, "192.168.1.20"));
    // An IPv4-mapped form of a paired address must match the same staff entry.
    QVERIFY(allowed(Sender::staffDevice, "::ffff:192.168.1.20")); // the same device over IPv6 sockets
    QVERIFY(!allowed(Sender::staffDevice, "192.168.1.21"));
    QVERIFY(!allowed(Sender::staffDevice, "192.168.1.30")); // a remote terminal is no staff device
    QVERIFY(allowed(Sender::remoteTerminal, "192.168.1.30"));
    QVERIFY(!allowed(Sender::remoteTerminal, "192.168.1.20"));
    QVERIFY(!allowed(Sender::localNetwork, "203.0.113.5"));
    // localNetwork accepts any address of the shop's network, registered or not, and only refuses
    // addresses outside it.
    QVERIFY(allowed(Sender::localNetwork, "192.168.1.99"));
    QVERIFY(allowed(Sender::customerDisplay, "192.168.1.40"));
    QVERIFY(!allowed(Sender::customerDisplay, "192.168.1.30"));
    // The kitchen display never pairs: any address of the shop's network, none outside it.
    QVERIFY(allowed(Sender::kitchenDisplay, "192.168.1.99"));
    QVERIFY(allowed(Sender::kitchenDisplay, "192.168.1.40"));
    QVERIFY(!allowed(Sender::kitchenDisplay, "203.0.113.5"));
    for (const char *known : {"192.168.1.20", "192.168.1.30", "192.168.1.40"})
        QVERIFY(allowed(Sender::knownDevice, known));
    QVERIFY(!allowed(Sender::knownDevice, "192.168.1.99"));
    // All three lists are emptied again so later tests start with no registered devices.
    staffClientList().clear();
    posRemoteDeviceList().clear();
    customerDisplayDeviceList().clear();
}

QTEST_GUILESS_MAIN(TestLanPolicy)
#include "tst_lanpolicy.moc"
