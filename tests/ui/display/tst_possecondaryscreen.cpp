// The second-monitor customer display driven through its message handler, as the
// presentation service drives it.

#include "ui/display/possecondaryscreen.h"

#include "common/paths.h"
#include "common/translation.h"
#include "platform/displaymanager.h"
#include "support/screenshot.h"

#include <QListWidget>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace zelu;
using View = lan::CustomerDisplayState::View;
using namespace Qt::StringLiterals;

namespace
{

// Builds one order line. The barcode is "88500" followed by the guid, so guid "a" gives "88500a",
// and the item name goes into a JSON array of language code and name pairs, the form the order's
// text fields take.
PosProcessDetailModel line(const QString &guid, const QString &name, double qty, double price,
                           double original, double amount)
{
    PosProcessDetailModel d;
    d.guid = guid;
    d.barcode = QStringLiteral("88500") + guid;
    d.item_name = QStringLiteral(R"([{"code":"th","name":"%1"}])").arg(name);
    d.unit_name = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
    d.qty = qty;
    d.price = price;
    d.price_original = original;
    d.total_amount = amount;
    return d;
}

// Three lines: "a" is 2 at 50 for 100, "b" is 150 plus a 10 egg extra with 16 off, and "c" is 35.
// That is 100 + 150 + 10 + 35 = 295 before discount, and 295 − 16 = 279 after. The pieces come to
// 2 + 1 + 1 = 4.
PosHoldProcessModel sampleOrder(const QString &activeGuid)
{
    PosHoldProcessModel hold(QStringLiteral("T-5"), {.holdType = 2, .tableNumber = QStringLiteral("5")});
    hold.activeLineGuid = activeGuid;
    PosProcessModel &p = hold.posProcess;
    p.details.push_back(line(QStringLiteral("a"), QStringLiteral("ข้าวผัดกุ้ง"), 2, 50, 60, 100));
    PosProcessDetailModel soup = line(QStringLiteral("b"), QStringLiteral("ต้มยำกุ้ง"), 1, 150, 150, 150);
    PosProcessDetailExtraModel egg;
    egg.item_name = QStringLiteral(R"([{"code":"th","name":"ไข่ดาว"}])");
    egg.qty = 1;
    egg.price = 10;
    egg.total_amount = 10;
    soup.extra.push_back(egg);
    soup.discount_text = QStringLiteral("10%");
    soup.discount = 16;
    soup.remark = QStringLiteral("ไม่เผ็ด");
    p.details.push_back(soup);
    p.details.push_back(line(QStringLiteral("c"), QStringLiteral("ชาเย็น"), 1, 35, 35, 35));
    p.total_piece = 4;
    p.total_amount = 279;
    p.detail_total_amount_before_discount = 295;
    p.detail_discount_formula = QStringLiteral("16");
    p.detail_total_discount = 16;
    return hold;
}

// An order longer than the list shows, with its active line far down.
PosHoldProcessModel longOrder(int lines, const QString &activeGuid)
{
    // Guids run l0 to l29 for 30 lines, each at 50, so the total is 50 × 30 = 1500.
    PosHoldProcessModel hold(QStringLiteral("0"), {});
    hold.activeLineGuid = activeGuid;
    for (int i = 0; i < lines; ++i)
        hold.posProcess.details.push_back(line(QStringLiteral("l%1").arg(i),
                                               QStringLiteral("ข้าวผัด %1").arg(i), 1, 50, 50, 50));
    hold.posProcess.total_piece = lines;
    hold.posProcess.total_amount = 50.0 * lines;
    return hold;
}

// The order goes under "posdata" as serialised JSON text inside a string, not as a nested object.
// Command and pay-success data are added only when non-empty, so a message without them carries no
// such keys at all.
Json message(const QString &mode, const PosHoldProcessModel *order = nullptr,
             const QString &command = QString(), const QString &paySuccess = QString())
{
    Json j = Json::object();
    j["mode"] = json::str(mode);
    if (order)
        j["posdata"] = json::str(json::dumpText(order->toJson()));
    if (!command.isEmpty())
        j["command"] = json::str(command);
    if (!paySuccess.isEmpty())
        j["paysuccessdata"] = json::str(paySuccess);
    return j;
}

} // namespace

class TestPosSecondaryScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void viewsFollowTheMessages_data();
    void viewsFollowTheMessages();
    void activeLineIsFoundAgainForEachOrder();
    void unreadableMessageKeepsWhatIsShown();
    void activeLineGlidesToTheTop();
    void paymentSums();
    void screenshots();
    void presentationServiceDeliversMessages();
};

// The language table must load before any screen is built, and languageSelect runs only after a
// successful load.
void TestPosSecondaryScreen::initTestCase()
{
    QVERIFY(loadLanguageTable(paths::assetPath(QStringLiteral("language.json"))).ok());
    languageSelect();
}

// Each row gives the view and the stacked page expected after one message. Guid "zz" is not in the
// sample order, so that row stays in the order view but lands on page 4, as does a pay message
// with the pay screen closed. The "refresh" mode leaves the first view, title, on page 0.
void TestPosSecondaryScreen::viewsFollowTheMessages_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("active");
    QTest::addColumn<int>("payScreenActive");
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("page");

    QTest::newRow("information") << u"information"_s << u""_s << 0 << int(View::information) << 1;
    QTest::newRow("order with active line") << u"process"_s << u"b"_s << 0 << int(View::order) << 2;
    QTest::newRow("order without active line") << u"process"_s << u"zz"_s << 0 << int(View::order) << 4;
    QTest::newRow("payment open") << u"pay"_s << u""_s << 1 << int(View::payment) << 3;
    QTest::newRow("payment screen closed") << u"pay"_s << u""_s << 0 << int(View::payment) << 4;
    QTest::newRow("other mode keeps the view") << u"refresh"_s << u"b"_s << 0 << int(View::title) << 0;
}

void TestPosSecondaryScreen::viewsFollowTheMessages()
{
    QFETCH(QString, mode);
    QFETCH(QString, active);
    QFETCH(int, payScreenActive);
    QFETCH(int, view);
    QFETCH(int, page);
    ui::PosSecondaryScreen screen;
    // A fresh screen starts on the title view before any message arrives.
    QCOMPARE(int(screen.state().view()), int(View::title));
    PosHoldProcessModel order = sampleOrder(active);
    order.payScreenActive = payScreenActive;
    QVERIFY(screen.handleMessage(message(mode, &order)).ok());
    QCOMPARE(int(screen.state().view()), view);
    // The page checks the widget actually shown, not just the state's view.
    QCOMPARE(screen.findChild<QStackedWidget *>()->currentIndex(), page);
}

void TestPosSecondaryScreen::activeLineIsFoundAgainForEachOrder()
{
    ui::PosSecondaryScreen screen;
    PosHoldProcessModel order = sampleOrder(QStringLiteral("c"));
    QVERIFY(screen.handleMessage(message(QStringLiteral("process"), &order)).ok());
    QCOMPARE(screen.state().activeLineIndex(), 2);
    order.posProcess.details.pop_back();
    order.activeLineGuid.clear();
    QVERIFY(screen.handleMessage(message(QStringLiteral("process"), &order)).ok());
    QCOMPARE(screen.state().activeLineIndex(), -1);
}

void TestPosSecondaryScreen::unreadableMessageKeepsWhatIsShown()
{
    ui::PosSecondaryScreen screen;
    PosHoldProcessModel order = sampleOrder(QStringLiteral("a"));
    QVERIFY(screen.handleMessage(message(QStringLiteral("process"), &order)).ok());
    Json broken = message(QStringLiteral("pay"));
    broken["posdata"] = "{not json";
    QVERIFY(!screen.handleMessage(broken).ok());
    // The three lines from the earlier process message survive a pay message whose posdata cannot
    // be parsed.
    QCOMPARE(screen.state().order().posProcess.details.size(), std::size_t(3));
    Json noResultKeys = message(QStringLiteral("pay"), &order, QStringLiteral("success"),
                                QStringLiteral(R"({"totalamount":1})"));
    // Pay-success data lacking the result keys is refused, and no pay result is recorded.
    QVERIFY(!screen.handleMessage(noResultKeys).ok());
    QVERIFY(!screen.state().paySuccess().has_value());
    QVERIFY(!screen.handleMessage(Json::array()).ok()); // no order to take: refused, not a crash
}

void TestPosSecondaryScreen::activeLineGlidesToTheTop()
{
    ui::PosSecondaryScreen screen;
    screen.resize(1280, 480);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto *list = screen.findChild<QListWidget *>(QStringLiteral("detailList"));
    QVERIFY(list);
    const QPropertyAnimation *scroll = screen.lineScroll();

    PosHoldProcessModel order = longOrder(30, QStringLiteral("l20"));
    QVERIFY(screen.handleMessage(message(QStringLiteral("process"), &order)).ok());
    QCOMPARE(scroll->state(), QAbstractAnimation::Running);
    QCOMPARE(scroll->duration(), 500);
    QCOMPARE(scroll->easingCurve().type(), QEasingCurve::InOutQuad);
    QCOMPARE(scroll->startValue().toInt(), 0);
    QVERIFY(scroll->endValue().toInt() > 0);
    QTRY_COMPARE(scroll->state(), QAbstractAnimation::Stopped);
    QCOMPARE(list->verticalScrollBar()->value(), scroll->endValue().toInt());
    QCOMPARE(list->visualItemRect(list->item(20)).top(), 0);

    // The next order's active line is nearer the top: the list glides back from where it stood.
    const int stood = list->verticalScrollBar()->value();
    // The new glide starts from the value the list stood at, not from 0.
    order.activeLineGuid = QStringLiteral("l3");
    QVERIFY(screen.handleMessage(message(QStringLiteral("process"), &order)).ok());
    QCOMPARE(scroll->state(), QAbstractAnimation::Running);
    QCOMPARE(scroll->startValue().toInt(), stood);
    QTRY_COMPARE(scroll->state(), QAbstractAnimation::Stopped);
    QCOMPARE(list->visualItemRect(list->item(3)).top(), 0);

    // The last line cannot come to the top: the list stops at its end.
    order.activeLineGuid = QStringLiteral("l29");
    QVERIFY(screen.handleMessage(message(QStringLiteral("process"), &order)).ok());
    QTRY_COMPARE(scroll->state(), QAbstractAnimation::Stopped);
    QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(29))));
    QVERIFY(!testsupport::saveScreenshot(&screen, QStringLiteral("display_order_scrolled")).isEmpty());

    // An active line that is not in the order moves nothing (and shows no order).
    order.activeLineGuid = QStringLiteral("gone");
    // No animation starts for a guid missing from the order.
    QVERIFY(screen.handleMessage(message(QStringLiteral("process"), &order)).ok());
    QCOMPARE(scroll->state(), QAbstractAnimation::Stopped);
}

void TestPosSecondaryScreen::paymentSums()
{
    ui::PosSecondaryScreen screen;
    PosHoldProcessModel order = sampleOrder(QString());
    order.payScreenActive = 1;
    order.payScreenData.cash_amount = 100;
    order.payScreenData.credit_amount = 20;
    order.payScreenData.total_after_round = 279;
    order.posProcess.total_qr_code_amount = 50;
    QVERIFY(screen.handleMessage(message(QStringLiteral("pay"), &order)).ok());
    QCOMPARE(screen.state().paidTotal(), 170.0);
    QCOMPARE(screen.state().remaining(), 109.0);
}

void TestPosSecondaryScreen::screenshots()
{
    ui::PosSecondaryScreen screen;
    screen.resize(1280, 720);
    QVERIFY(!testsupport::saveScreenshot(&screen, QStringLiteral("display_title")).isEmpty());
    QVERIFY(screen.handleMessage(message(QStringLiteral("information"))).ok());
    QVERIFY(!testsupport::saveScreenshot(&screen, QStringLiteral("display_information")).isEmpty());
    PosHoldProcessModel order = sampleOrder(QStringLiteral("b"));
    QVERIFY(screen.handleMessage(message(QStringLiteral("process"), &order)).ok());
    QVERIFY(!testsupport::saveScreenshot(&screen, QStringLiteral("display_order")).isEmpty());
    order.payScreenActive = 1;
    // Cash 200 plus QR 50 against 270 due after a 9 discount.
    order.payScreenData.cash_amount = 200;
    order.payScreenData.discount_amount = 9;
    order.payScreenData.discount_formula = QStringLiteral("9");
    order.payScreenData.total_after_discount = 270;
    order.payScreenData.total_after_round = 270;
    order.posProcess.total_qr_code_amount = 50;
    QVERIFY(screen.handleMessage(message(QStringLiteral("pay"), &order)).ok());
    QVERIFY(!testsupport::saveScreenshot(&screen, QStringLiteral("display_payment")).isEmpty());
    // The success command carries totalamount 270 and totalpaymentamount 290. The moneychange of
    // -20 is read as it stands, not worked out from the other two.
    QVERIFY(
        screen
            .handleMessage(message(
                QStringLiteral("pay"), &order, QStringLiteral("success"),
                QStringLiteral(
                    R"({"totalamount":270,"totalpaymentamount":290,"moneychange":-20,"moneysymbol":"บาท"})")))
            .ok());
    QCOMPARE(screen.state().paySuccess()->moneychange, -20.0);
    QVERIFY(!testsupport::saveScreenshot(&screen, QStringLiteral("display_pay_result")).isEmpty());
}

void TestPosSecondaryScreen::presentationServiceDeliversMessages()
{
    ui::PosSecondaryScreen screen;
    displayManager().transferDataToPresentation(message(QStringLiteral("information")));
    QTRY_COMPARE(int(screen.state().view()), int(View::information));
}

QTEST_MAIN(TestPosSecondaryScreen)
#include "tst_possecondaryscreen.moc"
