// The customer display on a second monitor as the running terminal keeps it: the offscreen
// platform is given two screens, and the display follows the screens the terminal has and
// shows what the main menu and the sale screen tell it.

#include "app/secondmonitor.h"
#include "app/wiring.h"

#include "common/appstate.h"
#include "common/paths.h"
#include "common/translation.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "platform/displaymanager.h"
#include "session/sessionhooks.h"
#include "support/screenshot.h"
#include "ui/display/possecondaryscreen.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using View = lan::CustomerDisplayState::View;

namespace
{

// Builds one order line. The barcode is "88500" plus the guid, and the names are JSON lists of
// language entries. total_amount is qty times price, so line("a", …, 2, 50) totals 100.
PosProcessDetailModel line(const QString &guid, const QString &name, double qty, double price)
{
    PosProcessDetailModel d;
    d.guid = guid;
    d.barcode = QStringLiteral("88500") + guid;
    d.item_name = QStringLiteral(R"([{"code":"th","name":"%1"}])").arg(name);
    d.unit_name = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
    d.qty = qty;
    d.price = price;
    d.price_original = price;
    d.total_amount = qty * price;
    return d;
}

// Null when the monitor has no display or its display is not a PosSecondaryScreen. The tests use
// it both to check that a display exists and to read its state.
ui::PosSecondaryScreen *shown(const app::SecondMonitor &monitor)
{
    return qobject_cast<ui::PosSecondaryScreen *>(monitor.display());
}

} // namespace

class TestSecondMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void chooseScreen_data();
    void chooseScreen();
    void opensOnTheSecondScreenAndFollowsIt();
    void menuAndSaleScreenReachTheDisplay();
};

void TestSecondMonitor::initTestCase()
{
    // main gives the offscreen platform exactly two screens. Every test indexes screens 0 and 1,
    // so the run stops here if that configuration was not read.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QVERIFY(loadLanguageTable(paths::assetPath(QStringLiteral("language.json"))).ok());
    appState().userLanguage = QStringLiteral("th");
    languageSelect();
    // Called after Thai is selected. The display tests go through sendToSecondScreen and
    // orderHooks().sendProcessToCustomerDisplay, which they expect to be set from here on.
    app::installSubsystems();
}

void TestSecondMonitor::chooseScreen_data()
{
    // Each row passes a subset of the two screens, in a chosen order.
    QTest::addColumn<QList<int>>("screens"); // indexes into QGuiApplication::screens()
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("chosen"); // -1 none
    QTest::newRow("terminal and monitor") << QList<int>{0, 1} << 0 << 1;
    // The order of the list does not matter: the screen that is not the primary is chosen.
    QTest::newRow("monitor listed first") << QList<int>{1, 0} << 0 << 1;
    // With screen 1 as primary, screen 0 becomes the customers' screen.
    QTest::newRow("monitor made primary") << QList<int>{0, 1} << 1 << 0;
    QTest::newRow("terminal alone") << QList<int>{0} << 0 << -1;
    QTest::newRow("no screen") << QList<int>{} << 0 << -1;
}

void TestSecondMonitor::chooseScreen()
{
    QFETCH(QList<int>, screens);
    QFETCH(int, primary);
    QFETCH(int, chosen);
    const QList<QScreen *> all = QGuiApplication::screens();
    QList<QScreen *> given;
    for (int i : screens)
        given.append(all.at(i));
    // A chosen value of -1 expects nullptr.
    QCOMPARE(app::SecondMonitor::chooseScreen(given, all.at(primary)), chosen < 0 ? nullptr : all.at(chosen));
}

void TestSecondMonitor::opensOnTheSecondScreenAndFollowsIt()
{
    const QList<QScreen *> all = QGuiApplication::screens();
    QScreen *second = app::SecondMonitor::chooseScreen(all, QGuiApplication::primaryScreen());
    QVERIFY(second);
    app::SecondMonitor monitor;
    monitor.start();
    QVERIFY(shown(monitor));
    QCOMPARE(shown(monitor)->screen(), second);
    QVERIFY(shown(monitor)->isFullScreen());
    // QTRY waits for the full-screen geometry to settle. It must end as the customers' screen,
    // 1024x600 at x 1280.
    QTRY_COMPARE(shown(monitor)->geometry(), second->geometry());

    // The monitor unplugged: the display goes; plugged in again: it comes back there.
    monitor.follow({QGuiApplication::primaryScreen()}, QGuiApplication::primaryScreen());
    // With only the primary screen left, follow closes the display.
    QVERIFY(!monitor.display());
    // Given both screens again, follow reopens the display on the second screen and shows it.
    monitor.follow(all, QGuiApplication::primaryScreen());
    QVERIFY(shown(monitor));
    QCOMPARE(shown(monitor)->screen(), second);
    QVERIFY(shown(monitor)->isVisible());
}

void TestSecondMonitor::menuAndSaleScreenReachTheDisplay()
{
    // What the menu said before the display opened is shown when it opens.
    QVERIFY(session::sendToSecondScreen(Json::object({{"mode", "information"}})).ok());
    app::SecondMonitor monitor;
    monitor.start();
    ui::PosSecondaryScreen *display = shown(monitor);
    QVERIFY(display);
    // QTRY waits until the message sent before start reaches the display, which then shows the
    // information view.
    QTRY_COMPARE(int(display->state().view()), int(View::information));

    // The sale screen's order, then its payment.
    PosHoldProcessModel hold(QStringLiteral("0"), {});
    // "b" is the second of the two lines, so the display must mark index 1. Totals: 2×50 + 1×35 =
    // 135, over 2 + 1 = 3 pieces.
    hold.activeLineGuid = QStringLiteral("b");
    hold.posProcess.details = {line(QStringLiteral("a"), QStringLiteral("ข้าวผัดกุ้ง"), 2, 50),
                               line(QStringLiteral("b"), QStringLiteral("ชาเย็น"), 1, 35)};
    hold.posProcess.total_piece = 3;
    hold.posProcess.total_amount = 135;
    appState().activeHoldCode = QStringLiteral("0");
    // Replaces hold "0" if an earlier step left one, else appends it, so the hook always reads
    // this order.
    const int index = findPosHoldProcessResultIndex(QStringLiteral("0"));
    if (index < 0)
        posHoldProcessResult().push_back(hold);
    else
        posHoldProcessResult()[std::size_t(index)] = hold;
    // Looked up after the insertion, so `open` refers to the stored hold that the payment step
    // edits in place.
    PosHoldProcessModel &open =
        posHoldProcessResult()[std::size_t(findPosHoldProcessResultIndex(QStringLiteral("0")))];
    QVERIFY(orderHooks().sendProcessToCustomerDisplay);
    orderHooks().sendProcessToCustomerDisplay();
    QTRY_COMPARE(int(display->state().view()), int(View::order));
    QCOMPARE(display->state().activeLineIndex(), 1);
    QVERIFY(!testsupport::saveScreenshot(display, QStringLiteral("second_monitor_order")).isEmpty());

    // With payScreenActive set, the same hook sends the payment view. Cash of 100 and QR of 35
    // make up the 135 due.
    open.payScreenActive = 1;
    open.payScreenData.cash_amount = 100;
    open.payScreenData.total_after_round = 135;
    open.posProcess.total_qr_code_amount = 35;
    orderHooks().sendProcessToCustomerDisplay();
    QTRY_COMPARE(int(display->state().view()), int(View::payment));
    QVERIFY(!testsupport::saveScreenshot(display, QStringLiteral("second_monitor_payment")).isEmpty());
}

// The offscreen platform with two screens side by side: the terminal's and the customers'.
int main(int argc, char *argv[])
{
    // The temporary folder lives until main returns, so the config file stays readable while the
    // application starts.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    // Returns 1 when the config cannot be written, before any test runs.
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "terminal", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "customers", "x": 1280, "y": 0, "width": 1024, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    // Must be set before QApplication is built, since the platform plugin is picked during
    // construction. The screens sit side by side: 1280x800 at x 0 and 1024x600 at x 1280.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication application(argc, argv);
    TestSecondMonitor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secondmonitor.moc"
