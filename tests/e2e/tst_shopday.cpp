// A shop's day through the real program: the start-up that main() runs, offscreen, from an empty
// data folder, against the stand-in peers run as child processes on 127.0.0.1. The cases run in
// order and each takes the terminal on from where the one before left it; at the end the back
// office must hold every bill, return and shift exactly once with the totals worked out by hand
// below, and the printers every receipt, copy and ticket in the order they were asked for.

#include "standins.h"

#include "support/screenshot.h"

#include "app/program.h"
#include "common/appstate.h"
#include "common/json.h"
#include "common/keyvaluestore.h"
#include "common/timestamp.h"
#include "lan/devicemodels.h"
#include "lan/lanpolicy.h"
#include "lan/lanstore.h"
#include "lan/localnetwork.h"
#include "lan/localserver.h"
#include "order/closetablemodel.h"
#include "printing/rastersender.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "ui/lan/connectstaffclientpage.h"
#include "session/networkaddress.h"
#include "store/entities/userlogin.h"
#include "ui/menu/menuscreen.h"
#include "ui/menu/shiftdialog.h"
#include "ui/payment/payscreenpage.h"
#include "ui/payment/paysuccessdialog.h"
#include "ui/payment/qrpaymentdialog.h"
#include "ui/common/discountpad.h"
#include "ui/sale/billhistory.h"
#include "ui/sale/optionspanel.h"
#include "ui/sale/orderlistview.h"
#include "ui/sale/posscreen.h"
#include "ui/sale/searchpanels.h"
#include "ui/sale/totalsbar.h"
#include "ui/signin/loadingscreen.h"
#include "ui/signin/loginbyemployeepage.h"
#include "ui/signin/registerposterminalpage.h"
#include "ui/signin/selectipserverpage.h"
#include "ui/signin/splashscreen.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

using namespace zelu;
using namespace zelu::e2e;
using namespace Qt::StringLiterals;

namespace
{

constexpr int kWaitMs = 15000;

QString tool(const char *folder, const char *program)
{
    return QStringLiteral(ZELU_TOOLS_DIR "/%1/%2").arg(QLatin1String(folder), QLatin1String(program));
}

// One upload the back office must hold at the end: its document number, its total and how it
// was paid, all worked out by hand from the sample catalogue.
struct ExpectedInvoice {
    QString what;
    double total = 0;
    double cash = 0;
    double card = 0;
    double qr = 0;
    bool cancelled = false;
    QString fullVatTaxId;
    int copies = 0; // reprints, each listed with its time in the uploaded bill
    // A bill changed after its upload (reprint, tax invoice, cancellation) is sent again, as
    // itself: the same document, not a second one.
    int posts = 1;
};

ExpectedInvoice invoice(const QString &what, double total, double cash, double card, double qr)
{
    ExpectedInvoice e;
    e.what = what;
    e.total = total;
    e.cash = cash;
    e.card = card;
    e.qr = qr;
    return e;
}

// What a printer stand-in must have received after a step, counted from the start of the day.
struct PrintCount {
    int front = 0;   // cashier and ticket printer: bills, copies, slips
    int kitchen = 0; // the kitchens' printer: tickets
};

} // namespace

class TestShopDay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void enrolAndSignIn();
    void openShiftAndCashIn();
    void sellByScanPayCash();
    void sellBySearchWithOptionsAndDiscountsPayByCard();
    void holdAndResumePayByPromptPayAndMix();
    void tableFromStaffDeviceAndOnlineOrder();
    void returnOfADrink();
    void reprintFullTaxInvoiceAndCancel();
    void cashOutCloseShiftAndSignOut();
    void backOfficeHoldsTheDay();

private:
    template <typename Page> Page *waitForPage(int timeoutMs = kWaitMs);
    QWidget *currentPage() const { return m_program->window->currentPage(); }
    void writeShopSettings();
    ui::PosScreen *openSaleScreen(bool returnMode = false);
    void leaveSaleScreen();
    void scan(const QString &barcode);
    ui::PayScreenPage *openPayment(ui::PosScreen *screen);
    void finishPayment(ui::PayScreenPage *page, const QString &shot);
    void confirmSuccess(ui::PayScreenPage *page, QSignalSpy &finished, const QString &shot);
    void shiftEntry(const QString &item, const QString &keys, const QString &remark);
    void checkPrints(const PrintCount &expected);
    void checkUploaded();
    ui::PayScreenPage *payScreenShown() const;
    void payByTerminal(ui::PayScreenPage *page);
    void command(ui::PosScreen *screen, const QString &key);
    void tap(QWidget *within, const QString &name);
    void billAction(ui::PosScreen *screen, const QString &command, const QString &docNumber,
                    const std::function<void(QWidget *)> &fill);
    QStringList uploadedNumbers(const char *kind);
    int displayed(const char *command);
    QString peerRequest(const QStringList &arguments, const QString &address = QStringLiteral("127.0.0.2"));
    Json uploads();

    QTemporaryDir m_data;
    QTemporaryDir m_prints;
    std::vector<std::unique_ptr<ChildStandIn>> m_standIns;
    ChildStandIn *m_backOffice = nullptr;
    ChildStandIn *m_onlineOrder = nullptr;
    ChildStandIn *m_frontPrinter = nullptr;
    ChildStandIn *m_kitchenPrinter = nullptr;
    ChildStandIn *m_cardTerminal = nullptr;
    ChildStandIn *m_gateways = nullptr;
    ChildStandIn *m_display = nullptr;
    std::unique_ptr<app::Program> m_program;
    bool m_signedIn = false;

    // What the day must leave behind, filled step by step.
    QList<ExpectedInvoice> m_sales;
    QList<ExpectedInvoice> m_returns;
    int m_shiftRows = 0;
    int m_payments = 0;
    PrintCount m_printed;
};

namespace
{

// The visible window named `name`, a dialog or a page, or null.
QWidget *shownWindow(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == name)
            return top;
    return nullptr;
}

// The discount keypad's dialog open on top of the others, or null. Only the modal dialog that
// takes the input counts: another top-level window may hold a keypad of its own, and keys typed
// there change nothing on the open order.
QWidget *shownDiscountPad()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && modal->findChild<ui::DiscountPad *>())
        return modal;
    return nullptr;
}

// Runs `action` on the window `find` gives as soon as it shows, also while a modal dialog runs
// its own event loop; gives up after the usual wait.
void whenShown(std::function<QWidget *()> find, std::function<void(QWidget *)> action)
{
    auto *poll = new QTimer(qApp);
    auto left = std::make_shared<int>(kWaitMs / 10);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, left, find, action] {
        QWidget *window = find();
        if (!window && --*left > 0)
            return;
        poll->stop();
        poll->deleteLater();
        if (window)
            action(window);
        else
            qWarning("a window the test waited for never showed");
    });
    poll->start(10);
}

void whenShown(const QString &name, std::function<void(QWidget *)> action)
{
    whenShown([name] { return shownWindow(name); }, std::move(action));
}

// Taps the card `name` of a choice dialog; without it the dialog is closed unchosen, and the
// waits that follow report what did not happen.
void choose(QWidget *dialog, const QString &name)
{
    if (auto *card = dialog->findChild<QPushButton *>(name)) {
        QTest::mouseClick(card, Qt::LeftButton);
        return;
    }
    qWarning().noquote() << "no" << name << "on" << dialog->objectName();
    static_cast<QDialog *>(dialog)->reject();
}

// The button that accepts a dialog: its own "confirm", not a standard OK.
QAbstractButton *acceptButton(QDialogButtonBox *box)
{
    for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return button;
    return nullptr;
}

// Types on a keypad whose keys are buttons named "key_" and the key.
void typeOnPad(QWidget *pad, const QStringList &keys)
{
    for (const QString &key : keys) {
        auto *button = pad->findChild<QWidget *>(QStringLiteral("key_") + key);
        if (!button) {
            qWarning().noquote() << "no key" << key << "on" << pad->objectName();
            continue;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

} // namespace

template <typename Page> Page *TestShopDay::waitForPage(int timeoutMs)
{
    Page *page = nullptr;
    (void)QTest::qWaitFor([&] { return (page = qobject_cast<Page *>(currentPage())) != nullptr; }, timeoutMs);
    return page;
}

void TestShopDay::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_prints.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    auto add = [&](const QString &name, const QString &program, const QStringList &arguments) -> ChildStandIn * {
        m_standIns.push_back(std::make_unique<ChildStandIn>(name, program, arguments));
        ChildStandIn *child = m_standIns.back().get();
        if (!child->start(environment)) {
            qWarning().noquote() << child->error();
            return nullptr;
        }
        return child;
    };
    m_backOffice = add(QStringLiteral("back office"), tool("backoffice", "zelu-backoffice-standin"),
                       {QStringLiteral("--data"), QStringLiteral(ZELU_SOURCE_DIR "/tools/backoffice/data")});
    m_onlineOrder = add(QStringLiteral("online ordering"), tool("onlineorder", "zelu-onlineorder-standin"),
                        {QStringLiteral("--approve-after"), QStringLiteral("0")});
    m_frontPrinter = add(QStringLiteral("front printer"), tool("printer", "zelu-printer-standin"),
                         {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"),
                          m_prints.filePath(QStringLiteral("front"))});
    m_kitchenPrinter = add(QStringLiteral("kitchen printer"), tool("printer", "zelu-printer-standin"),
                           {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"),
                            m_prints.filePath(QStringLiteral("kitchen"))});
    m_cardTerminal = add(QStringLiteral("card terminal"), tool("cardterminal", "zelu-cardterminal-standin"),
                         {QStringLiteral("approve")});
    m_gateways = add(QStringLiteral("QR gateways"), tool("qrgateways", "zelu-qrgateways-standin"),
                     {QStringLiteral("0"), QStringLiteral("1")});
    m_display = add(QStringLiteral("customer display"), tool("peer", "zelu-peer-standin"),
                    {QStringLiteral("--address"), QStringLiteral("127.0.0.3"), QStringLiteral("--listen"),
                     QStringLiteral("0")});
    QVERIFY(m_backOffice && m_onlineOrder && m_frontPrinter && m_kitchenPrinter && m_cardTerminal && m_gateways &&
            m_display);

    // The terminal as a shop starts it: an empty data folder holding only the settings the shop
    // set, and the peers' addresses.
    qputenv("ZELUPOS_DATA_DIR", m_data.path().toUtf8());
    qputenv("ZELUPOS_ASSETS_DIR", QByteArrayLiteral(ZELU_SOURCE_DIR "/assets"));
    qputenv("ZELUPOS_BACKOFFICE_URL", (QStringLiteral("http://") + m_backOffice->announced()).toUtf8());
    qputenv("ZELUPOS_ONLINEORDER_URL", (QStringLiteral("http://") + m_onlineOrder->announced()).toUtf8());
    writeShopSettings();

    // This machine's only safe address for the local server is the loopback one, on any free
    // port; the screens' waits are shortened, the work they wait for is not.
    session::networkLister() = [] {
        return QList<session::NetworkChoice>{{QStringLiteral("lo"), QStringLiteral("127.0.0.1")}};
    };
    lan::lanSettings().serverPort = 0;
    ui::SplashScreen::delayMs() = 0;
    ui::RegisterPosTerminalPage::tickMs() = 20;
    ui::SelectIpServerPage::scanDelayMs() = 0;
    ui::LoadingScreen::checkMs() = 20;
    // The pauses between pictures give a paper printer time to print; the stand-ins take a
    // picture at once. Every byte is still sent and every picture still waited for.
    printing::SenderTiming &timing = printing::senderTiming();
    timing.afterConnectMs = 10;
    timing.betweenBandsMs = 10;
    timing.afterLastBandMs = 10;
    timing.afterCutMs = 10;
    timing.afterPictureMinMs = 50;
    timing.afterPicturePerThousandRowsMs = 0;

    BackgroundTimers::Intervals intervals;
    intervals.masterSyncMs = 600000; // no pull of its own during the day: the first one is checked
    intervals.heartbeatMs = 200;
    intervals.printQueueMs = 50;
    intervals.onlineOrderMs = 200;
    m_program = app::startProgram(*qApp, intervals);
    m_program->window->resize(1280, 800);
    QVERIFY2(m_program->report.problems.isEmpty(), qPrintable(m_program->report.problems.join(QLatin1Char('\n'))));
}

void TestShopDay::cleanupTestCase()
{
    m_program.reset();
    for (auto &child : m_standIns)
        child->stop();
}

void TestShopDay::writeShopSettings()
{
    KeyValueStore settings(m_data.filePath(QStringLiteral("settings.json")));
    auto printer = [](const QString &code, const QString &name, const QString &address) {
        Json j = Json::object();
        j["code"] = json::str(code);
        j["name"] = json::str(name);
        j["ipAddress"] = json::str(address.section(QLatin1Char(':'), 0, 0));
        j["ipPort"] = address.section(QLatin1Char(':'), 1).toLongLong();
        // A network printer's queue is named after the device; both stand-ins listen on
        // 127.0.0.1, so the port tells the two devices apart.
        j["productName"] = "IP Printer";
        j["deviceName"] = json::str(address);
        j["deviceId"] = json::str(address);
        j["paperType"] = 2;
        j["printBillAuto"] = true;
        j["printerType"] = "thermal";
        j["printerConnectType"] = "ip";
        j["isConfigConnectSuccess"] = true;
        j["isReady"] = true;
        return json::str(QString::fromStdString(j.dump()));
    };
    const QString front = m_frontPrinter->announced();
    const QString kitchen = m_kitchenPrinter->announced();
    QVERIFY(settings.setValue(QStringLiteral("printer_config_cashier"), printer(QStringLiteral("printer_config_cashier"), QStringLiteral("Cashier"), front)).ok());
    QVERIFY(settings.setValue(QStringLiteral("printer_config_ticket"), printer(QStringLiteral("printer_config_ticket"), QStringLiteral("Ticket"), front)).ok());
    QVERIFY(settings.setValue(QStringLiteral("K01"), printer(QStringLiteral("K01"), QStringLiteral("ครัวร้อน"), kitchen)).ok());
    QVERIFY(settings.setValue(QStringLiteral("K02"), printer(QStringLiteral("K02"), QStringLiteral("บาร์"), kitchen)).ok());
    QVERIFY(settings.setText(QStringLiteral("network_check_host"), QStringLiteral("localhost")).ok());
    QVERIFY(settings.setValue(QStringLiteral("customer_display_port"), m_display->announced().section(QLatin1Char(':'), 1).toInt()).ok());
    QVERIFY(settings.setText(QStringLiteral("edc_device_name"), m_cardTerminal->announced()).ok());
    QVERIFY(settings.setText(QStringLiteral("gbprimepay_base_url"), m_gateways->announced()).ok());
    QVERIFY(settings.setText(QStringLiteral("lugentpay_base_url"), m_gateways->announced()).ok());
}

// The day starts on a fresh terminal: the splash leads to enrolment, the stand-in approves the
// PIN, the cashier picks the address, signs in, and the first pull brings the catalogue.
void TestShopDay::enrolAndSignIn()
{
    auto *enrol = waitForPage<ui::RegisterPosTerminalPage>();
    QVERIFY(enrol);
    QTRY_VERIFY_WITH_TIMEOUT(!enrol->shownPin().isEmpty(), kWaitMs);
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_01_enrolment"));

    // The approved PIN leads to the address page; with this machine's one address there is
    // nothing to choose, so it starts the local server there and hands on to sign-in by itself.
    auto *signIn = waitForPage<ui::LoginByEmployeePage>();
    QVERIFY2(signIn, "the approved PIN did not lead through the address page to sign-in");
    QVERIFY2(lan::localServer(), "the local server did not start on the only address");
    QCOMPARE(lan::localServer()->address(), QHostAddress(QHostAddress::LocalHost));
    QTest::keyClicks(signIn->findChild<QLineEdit *>(QStringLiteral("code")), QStringLiteral("001"));
    QTest::keyClicks(signIn->findChild<QLineEdit *>(QStringLiteral("password")), QStringLiteral("135790"));
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_02_signin"));
    QTest::mouseClick(signIn->findChild<QPushButton *>(QStringLiteral("signIn")), Qt::LeftButton);

    auto *menu = waitForPage<ui::MenuScreen>();
    QVERIFY2(menu, qPrintable(qobject_cast<ui::LoadingScreen *>(currentPage())
                                  ? qobject_cast<ui::LoadingScreen *>(currentPage())->failure()
                                  : QStringLiteral("no menu")));
    QVERIFY(appState().loginSuccess);
    QCOMPARE(userLogin()->code, QStringLiteral("001"));
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_03_menu"));
    m_signedIn = true;

    // The customer display at the counter announces itself while the pairing page is open; it
    // follows every order from now on. Before the page is open, the same request is refused.
    lan::SyncDeviceModel display;
    display.deviceId = QStringLiteral("display-1");
    display.connected = false;
    const QStringList registerDisplay{QStringLiteral("--post"), QStringLiteral("register_customer_display_device"),
                                      json::dumpText(display.toJson())};
    QVERIFY(!peerRequest(registerDisplay, QStringLiteral("127.0.0.3")).startsWith(QLatin1String("200")));
    QTest::mouseClick(menu->findChild<QToolButton *>(QStringLiteral("item_connect_staff_client")), Qt::LeftButton);
    auto *pairing = waitForPage<ui::ConnectStaffClientPage>();
    QVERIFY(pairing);
    QVERIFY(peerRequest(registerDisplay, QStringLiteral("127.0.0.3")).startsWith(QLatin1String("200")));
    QTest::mouseClick(pairing->findChild<QPushButton *>(QStringLiteral("back")), Qt::LeftButton);
    QVERIFY(waitForPage<ui::MenuScreen>());
}

void TestShopDay::shiftEntry(const QString &item, const QString &keys, const QString &remark)
{
    auto *menu = waitForPage<ui::MenuScreen>();
    QVERIFY(menu);
    QTest::mouseClick(menu->findChild<QToolButton *>(item), Qt::LeftButton);
    ui::ShiftDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = menu->findChild<ui::ShiftDialog *>()) != nullptr, kWaitMs);
    for (const QChar c : keys)
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("key_") + c), Qt::LeftButton);
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("remark")))
        edit->insert(remark); // Thai comes from the input method, not from key presses
    zelu::testsupport::saveScreenshot(dialog, QStringLiteral("e2e_shift_") + item.mid(5));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirm")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(menu->findChild<ui::ShiftDialog *>() == nullptr, kWaitMs);
    ++m_shiftRows;
    checkUploaded();
}

void TestShopDay::openShiftAndCashIn()
{
    QVERIFY2(m_signedIn, "the day did not start");
    shiftEntry(QStringLiteral("item_open_shift"), QStringLiteral("2000"), QString());
    m_printed.front += 1; // the shift slip
    checkPrints(m_printed);
    shiftEntry(QStringLiteral("item_add_change_money"), QStringLiteral("500"), QStringLiteral("เหรียญทอน"));
    m_printed.front += 1;
    checkPrints(m_printed);
}

ui::PosScreen *TestShopDay::openSaleScreen(bool returnMode)
{
    auto *menu = waitForPage<ui::MenuScreen>();
    if (!menu)
        return nullptr;
    QTest::mouseClick(menu->findChild<QToolButton *>(returnMode ? QStringLiteral("item_pos_return_screen")
                                                                : QStringLiteral("item_pos_screen")),
                      Qt::LeftButton);
    auto *screen = waitForPage<ui::PosScreen>();
    if (!screen)
        return nullptr;
    screen->activateWindow();
    (void)QTest::qWaitForWindowActive(screen->window());
    return screen;
}

void TestShopDay::scan(const QString &barcode)
{
    // A keyboard-wedge scanner types the code and Enter faster than any person. Right after a
    // dialog closes no window may be active yet: the keys then go to the program's window.
    auto target = [this]() -> QWidget * {
        if (QWidget *focus = QApplication::focusWidget())
            return focus;
        if (QWidget *active = QApplication::activeWindow())
            return active;
        return m_program->window.get();
    };
    for (const QChar c : barcode)
        QTest::keyClick(target(), c.toLatin1());
    QTest::keyClick(target(), Qt::Key_Return);
}

ui::PayScreenPage *TestShopDay::openPayment(ui::PosScreen *screen)
{
    // The page of the payment before may still be on its way out: only a new page counts.
    QList<QPointer<ui::PayScreenPage>> before;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (ui::PayScreenPage *old : top->findChildren<ui::PayScreenPage *>())
            before.append(old);
    QTest::mouseClick(screen->totalsBar()->totalButton(), Qt::LeftButton);
    ui::PayScreenPage *page = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    for (ui::PayScreenPage *found : top->findChildren<ui::PayScreenPage *>())
                        if (found->isVisible() && !before.contains(found))
                            return (page = found) != nullptr;
            return false;
        },
        kWaitMs);
    return page;
}

void TestShopDay::finishPayment(ui::PayScreenPage *page, const QString &shot)
{
    QVERIFY(page->payButton()->isEnabled());
    QSignalSpy finished(page, &ui::PayScreenPage::finished);
    QTest::mouseClick(page->payButton(), Qt::LeftButton);
    confirmSuccess(page, finished, shot);
}

// The success dialog of a completed payment: nothing to warn of, and its OK ends the payment.
void TestShopDay::confirmSuccess(ui::PayScreenPage *page, QSignalSpy &finished, const QString &shot)
{
    // The customer display was shown each payment screen.
    ++m_payments;
    QTRY_VERIFY2_WITH_TIMEOUT(displayed("pay_screen") >= m_payments,
                              qPrintable(m_display->lines().join(QLatin1Char('\n')).left(3000)), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(page->successDialog() != nullptr, kWaitMs);
    ui::PaySuccessDialog *dialog = page->successDialog();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kWaitMs);
    zelu::testsupport::saveScreenshot(dialog, shot);
    QCOMPARE(dialog->warningText(), QString());
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QCOMPARE(finished.front().front().toBool(), true);
}

void TestShopDay::leaveSaleScreen()
{
    m_program->window->pop();
    QVERIFY(waitForPage<ui::MenuScreen>());
    checkUploaded();
}

// Two spring rolls and an iced tea scanned, paid with a 500 note:
// 2 x 89 + 55 = 233.00, change 267.00.
void TestShopDay::sellByScanPayCash()
{
    QVERIFY2(m_signedIn, "the day did not start");
    ui::PosScreen *screen = openSaleScreen();
    QVERIFY(screen);
    scan(QStringLiteral("8850000001001"));
    scan(QStringLiteral("8850000001001"));
    scan(QStringLiteral("8850000001019"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("233")), kWaitMs);
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_04_sale_scanned"));

    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    QCoreApplication::processEvents();
    tap(page, QStringLiteral("note_500"));
    zelu::testsupport::saveScreenshot(page, QStringLiteral("e2e_05_pay_cash"));
    finishPayment(page, QStringLiteral("e2e_06_paid_cash"));
    m_sales.append(invoice(QStringLiteral("scan, cash"), 233.0, 233.0, 0, 0));
    // The display showed the order as it grew and the payment screen.
    QTRY_VERIFY_WITH_TIMEOUT(displayed("process") >= 3, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(displayed("pay_screen") >= 1, kWaitMs);
    m_printed.front += 2; // the bill and its copy
    checkPrints(m_printed);
    leaveSaleScreen();
}

// How many pushes of one kind the customer display received so far.
int TestShopDay::displayed(const char *command)
{
    return int(m_display->lines().filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1String(command)))).size());
}

ui::PayScreenPage *TestShopDay::payScreenShown() const
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (auto *page = top->findChild<ui::PayScreenPage *>())
                return page;
    return nullptr;
}

// The card tab's terminal button, the amount it proposes (what is still due), and the stand-in
// terminal approving the sale.
void TestShopDay::payByTerminal(ui::PayScreenPage *page)
{
    QTest::mouseClick(page->tabButton(ui::PayScreenPage::Card), Qt::LeftButton);
    QPushButton *terminal = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((terminal = page->findChild<QPushButton *>(QStringLiteral("terminalButton"))) &&
                                 terminal->isVisible(),
                             kWaitMs);
    QTest::mouseClick(terminal, Qt::LeftButton);
    QWidget *amount = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((amount = shownWindow(QStringLiteral("terminalAmountDialog"))) != nullptr, kWaitMs);
    auto *buttons = amount->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QTest::mouseClick(acceptButton(buttons), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow(QStringLiteral("terminalAmountDialog")) == nullptr, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow(QStringLiteral("edcSalePage")) == nullptr, kWaitMs);
}

// Taps a button of a page as soon as the page shows it.
void TestShopDay::tap(QWidget *within, const QString &name)
{
    QAbstractButton *button = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((button = within->findChild<QAbstractButton *>(name)) && button->isVisible(),
                              qPrintable(name), kWaitMs);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestShopDay::command(ui::PosScreen *screen, const QString &key)
{
    QAbstractButton *button = nullptr; // push buttons in the rows, tool buttons in the totals bar
    QTRY_VERIFY_WITH_TIMEOUT((button = screen->findChild<QAbstractButton *>(key)) != nullptr, kWaitMs);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Kaprao with a fried egg found by search (75 + 10), 5 baht off the line and 10% off the bill:
// 85 - 5 = 80, less 8.00 = 72.00, paid on the card terminal.
void TestShopDay::sellBySearchWithOptionsAndDiscountsPayByCard()
{
    QVERIFY2(m_signedIn, "the day did not start");
    ui::PosScreen *screen = openSaleScreen();
    QVERIFY(screen);
    command(screen, QStringLiteral("tabSearch")); // a desktop terminal shows the tablet arrangement
    QLineEdit *find = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((find = screen->findChild<QLineEdit *>(QStringLiteral("findText"))) && find->isVisible(),
                             kWaitMs);
    find->setFocus();
    find->insert(QStringLiteral("กะเพรา"));
    ui::ProductSearchPanel *search = screen->productSearch();
    QTRY_COMPARE_WITH_TIMEOUT(search->rows().size(), 1, kWaitMs);
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_07_search"));
    QTest::mouseClick(search->list()->viewport(), Qt::LeftButton, {}, search->cellRect(0, ui::SearchRowDelegate::save).center());
    QTRY_VERIFY_WITH_TIMEOUT(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("75")), kWaitMs);

    QPushButton *egg = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((egg = screen->optionsPanel()->findChild<QPushButton *>(QStringLiteral("choice_1_0"))) &&
                                 egg->isVisible(),
                             kWaitMs);
    QTest::mouseClick(egg, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("85")), kWaitMs);
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_08_options"));

    whenShown(shownDiscountPad, [](QWidget *pad) { typeOnPad(pad, {u"5"_s, u"confirm"_s}); });
    command(screen, QStringLiteral("lineDiscount"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("80")), kWaitMs);
    whenShown(shownDiscountPad, [](QWidget *pad) { typeOnPad(pad, {u"1"_s, u"0"_s, u"%"_s, u"confirm"_s}); });
    command(screen, QStringLiteral("billDiscountButton"));
    QTRY_VERIFY2_WITH_TIMEOUT(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("72")),
                              qPrintable(screen->totalsBar()->totalButton()->text()), kWaitMs);
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_09_discounts"));

    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    payByTerminal(page);
    zelu::testsupport::saveScreenshot(page, QStringLiteral("e2e_10_pay_card"));
    finishPayment(page, QStringLiteral("e2e_11_paid_card"));
    m_sales.append(invoice(QStringLiteral("search, options, discounts, card"), 72.0, 0, 72.0, 0));
    m_printed.front += 2;
    checkPrints(m_printed);
    leaveSaleScreen();
}

// A coke and a water (30 + 15 = 45) held on the plain sale while a satay (129) is sold on
// held bill 3 and paid by PromptPay; then the held order is resumed and paid 20 in cash and 25
// on the card terminal.
void TestShopDay::holdAndResumePayByPromptPayAndMix()
{
    QVERIFY2(m_signedIn, "the day did not start");
    ui::PosScreen *screen = openSaleScreen();
    QVERIFY(screen);
    scan(QStringLiteral("8850000001023"));
    scan(QStringLiteral("8850000001022"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("45")), kWaitMs);

    whenShown(QStringLiteral("holdBillPage"), [](QWidget *page) { choose(page, QStringLiteral("hold_3")); });
    command(screen, QStringLiteral("hold_bill"));
    QTRY_COMPARE_WITH_TIMEOUT(appState().activeHoldCode, QStringLiteral("3"), kWaitMs);
    screen->activateWindow();
    scan(QStringLiteral("8850000001003"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("129")), kWaitMs);

    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    QTest::mouseClick(page->tabButton(ui::PayScreenPage::Qr), Qt::LeftButton);
    QPushButton *promptPay = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((promptPay = page->findChild<QPushButton *>(QStringLiteral("provider_0105561234567"))) &&
                                 promptPay->isVisible(),
                             kWaitMs);
    QTest::mouseClick(promptPay, Qt::LeftButton);
    ui::QrPaymentDialog *qr = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((qr = qobject_cast<ui::QrPaymentDialog *>(shownWindow(QStringLiteral("qrPaymentDialog")))) != nullptr,
                             kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(qr->saveButton()->isEnabled(), kWaitMs);
    zelu::testsupport::saveScreenshot(qr, QStringLiteral("e2e_12_promptpay"));
    // The cashier saw the transfer arrive; with nothing left due the sale completes at once,
    // without the pay button.
    QSignalSpy finished(page, &ui::PayScreenPage::finished);
    QTest::mouseClick(qr->saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow(QStringLiteral("qrPaymentDialog")) == nullptr, kWaitMs);
    confirmSuccess(page, finished, QStringLiteral("e2e_13_paid_promptpay"));
    m_sales.append(invoice(QStringLiteral("held bill 3, PromptPay"), 129.0, 0, 0, 129.0));
    m_printed.front += 2;
    checkPrints(m_printed);

    whenShown(QStringLiteral("holdBillPage"), [](QWidget *holdPage) { choose(holdPage, QStringLiteral("hold_0")); });
    command(screen, QStringLiteral("hold_bill"));
    QTRY_COMPARE_WITH_TIMEOUT(appState().activeHoldCode, QStringLiteral("0"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("45")), kWaitMs);

    page = openPayment(screen);
    QVERIFY(page);
    tap(page, QStringLiteral("note_20"));
    payByTerminal(page);
    zelu::testsupport::saveScreenshot(page, QStringLiteral("e2e_14_pay_mix"));
    finishPayment(page, QStringLiteral("e2e_15_paid_mix"));
    m_sales.append(invoice(QStringLiteral("resumed, cash and card"), 45.0, 20.0, 25.0, 0));
    m_printed.front += 2;
    checkPrints(m_printed);
    leaveSaleScreen();
}

// One request of the staff device, a stand-in run once at its own loopback address; its printed
// answer ("STATUS TEXT"), or an empty text when it did not end in time.
QString TestShopDay::peerRequest(const QStringList &arguments, const QString &address)
{
    QProcess peer;
    peer.setProcessChannelMode(QProcess::SeparateChannels);
    peer.start(tool("peer", "zelu-peer-standin"),
               QStringList{QStringLiteral("--terminal"),
                           QStringLiteral("127.0.0.1:%1").arg(lan::localServer()->port()),
                           QStringLiteral("--address"), address} +
                   arguments);
    // The terminal answers on this event loop, so the wait must keep it running.
    if (!QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, kWaitMs))
        peer.kill();
    peer.waitForFinished(1000);
    return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
}

// Table A1: a waiter's tablet, paired with the terminal, opens it for two and orders a pad thai
// and two iced coffees; a guest adds a mango sticky rice through the online-ordering page. The
// kitchens get their tickets; the tablet hands the table to the cashier, who pays it:
// 120 + 2 x 60 + 120 = 360.00 in cash.
void TestShopDay::tableFromStaffDeviceAndOnlineOrder()
{
    QVERIFY2(m_signedIn, "the day did not start");
    QVERIFY(lan::localServer());
    auto *menu = waitForPage<ui::MenuScreen>();
    QVERIFY(menu);
    QTest::mouseClick(menu->findChild<QToolButton *>(QStringLiteral("item_connect_staff_client")), Qt::LeftButton);
    auto *pairing = waitForPage<ui::ConnectStaffClientPage>();
    QVERIFY(pairing);
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_18_staff_pairing"));
    const lan::SyncStaffDeviceModel tablet{QStringLiteral("tablet-1"), QStringLiteral("Tablet"),
                                           QStringLiteral("127.0.0.2"), pairing->code()};
    QVERIFY2(peerRequest({QStringLiteral("--post"), QStringLiteral("register_staff_device"),
                          json::dumpText(tablet.toJson())})
                 .startsWith(QLatin1String("200")),
             "the tablet was not paired");
    QTest::mouseClick(pairing->findChild<QPushButton *>(QStringLiteral("back")), Qt::LeftButton);
    QVERIFY(waitForPage<ui::MenuScreen>());

    auto stored = lan::tableByNumber(QStringLiteral("A1"));
    QVERIFY(stored && *stored);
    TableProcessObjectBoxStruct table = **stored;
    table.table_status = 2; // opened
    table.man_count = 2;
    QVERIFY(peerRequest({QStringLiteral("--post"), QStringLiteral("staff.update_table"), json::dumpText(table.toJson())})
                .startsWith(QLatin1String("200")));
    m_printed.front += 1; // the table's slip with its ordering QR code

    auto line = [](const char *guid, const char *barcode, double qty, double price) {
        OrderTempObjectBoxStruct l;
        l.orderId = QStringLiteral("A1");
        l.orderGuid = QString::fromLatin1(guid);
        l.orderIdMain = QStringLiteral("A1");
        l.machineId = QStringLiteral("tablet-1");
        l.orderDateTime = Timestamp::now();
        l.barcode = QString::fromLatin1(barcode);
        l.orderQty = qty;
        l.qty = qty;
        l.price = price;
        l.isOrder = true;
        l.isOrderReadySendKds = true;
        return json::dumpText(l.toJson());
    };
    QVERIFY(peerRequest({QStringLiteral("--post"), QStringLiteral("staff.order_temp_insert"),
                         line("tab-1", "8850000001008", 1, 120)})
                .startsWith(QLatin1String("200")));
    QVERIFY(peerRequest({QStringLiteral("--post"), QStringLiteral("staff.order_temp_insert"),
                         line("tab-2", "8850000001020", 2, 60)})
                .startsWith(QLatin1String("200")));
    QVERIFY(peerRequest({QStringLiteral("--post"), QStringLiteral("staff.order_temp_send_order_by_orderid"),
                         QStringLiteral("A1")})
                .startsWith(QLatin1String("200")));
    m_printed.kitchen += 3; // a ticket per unit: the hot kitchen's pad thai, the bar's two coffees
    m_printed.front += 1;   // the order summary
    checkPrints(m_printed);

    Json online = Json::object();
    online["shopid"] = json::str(appState().shopId);
    online["orderid"] = "A1";
    online["orderguid"] = "web-1";
    online["barcode"] = "8850000001025";
    online["qty"] = 1;
    online["optionselected"] = "";
    online["remark"] = "";
    online["orderdatetime"] = json::str(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    online["istakeaway"] = 0;
    online["price"] = "120";
    online["amount"] = 120;
    QVERIFY(!httpPost(QStringLiteral("http://") + m_onlineOrder->announced() + QStringLiteral("/__control/ordertemp"),
                      QByteArray::fromStdString(online.dump()))
                 .isNull());
    m_printed.kitchen += 1; // the mango sticky rice
    m_printed.front += 1;   // the summary of what the guest ordered
    checkPrints(m_printed);

    // The tablet closes the table for payment at the cashier: no bill of its own, the table waits
    // for the cashier with all its lines.
    CloseTableModel close;
    close.table = table;
    close.payMode = 0;
    QVERIFY(peerRequest({QStringLiteral("--post"), QStringLiteral("staff.close_table"), json::dumpText(close.toJson())})
                .startsWith(QLatin1String("200")));
    QTRY_COMPARE_WITH_TIMEOUT(lan::tableByNumber(QStringLiteral("A1")).value()->table_status, std::int64_t(2), kWaitMs);

    ui::PosScreen *screen = openSaleScreen();
    QVERIFY(screen);
    whenShown(QStringLiteral("holdBillPage"), [](QWidget *page) { choose(page, QStringLiteral("hold_T-A1")); });
    QTest::mouseClick(screen->totalsBar()->findChild<QWidget *>(QStringLiteral("tableButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(appState().activeHoldCode, QStringLiteral("T-A1"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("360")), kWaitMs);
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_19_table"));
    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    QCoreApplication::processEvents();
    tap(page, QStringLiteral("note_500"));
    finishPayment(page, QStringLiteral("e2e_20_paid_table"));
    m_sales.append(invoice(QStringLiteral("table A1, cash"), 360.0, 360.0, 0, 0));
    m_printed.front += 2;
    checkPrints(m_printed);
    leaveSaleScreen();
}

// A coke brought back: the return screen, the coke scanned, 30 paid back in cash.
void TestShopDay::returnOfADrink()
{
    QVERIFY2(m_signedIn, "the day did not start");
    ui::PosScreen *screen = openSaleScreen(true);
    QVERIFY(screen);
    scan(QStringLiteral("8850000001023"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("30")), kWaitMs);
    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    QCoreApplication::processEvents();
    tap(page, QStringLiteral("exactButton"));
    finishPayment(page, QStringLiteral("e2e_16_returned"));
    m_returns.append(invoice(QStringLiteral("coke returned"), 30.0, 30.0, 0, 0));
    m_printed.front += 2;
    checkPrints(m_printed);
    leaveSaleScreen();
}

// Opens the bill history of a command, the bill of that number, fills its form and confirms.
void TestShopDay::billAction(ui::PosScreen *screen, const QString &commandKey, const QString &docNumber,
                             const std::function<void(QWidget *)> &fill)
{
    bool done = false;
    whenShown(QStringLiteral("billList"), [docNumber, fill, &done](QWidget *list) {
        whenShown(QStringLiteral("billDetail"), [fill, &done](QWidget *detail) {
            if (fill)
                fill(detail);
            whenShown(QStringLiteral("billConfirm"), [&done](QWidget *confirm) {
                auto *box = qobject_cast<QMessageBox *>(confirm);
                for (QAbstractButton *b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::AcceptRole)
                        b->click();
                done = true;
            });
            QTest::mouseClick(detail->findChild<QPushButton *>(QStringLiteral("billActionButton")), Qt::LeftButton);
        });
        auto *card = list->findChild<QPushButton *>(QStringLiteral("bill_") + docNumber);
        if (!card) {
            qWarning().noquote() << "no bill" << docNumber << "in the list";
            static_cast<QDialog *>(list)->reject();
            return;
        }
        QTest::mouseClick(card, Qt::LeftButton);
    });
    command(screen, commandKey);
    QTRY_VERIFY_WITH_TIMEOUT(done, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow(QStringLiteral("billList")) == nullptr, kWaitMs);
}

QStringList TestShopDay::uploadedNumbers(const char *kind)
{
    QStringList numbers;
    const Json data = uploads();
    if (data.contains(kind))
        for (const auto &[number, posts] : data[kind].items())
            numbers.append(QString::fromStdString(number));
    return numbers;
}

// The first bill reprinted, the second given a full tax invoice, the PromptPay bill cancelled.
void TestShopDay::reprintFullTaxInvoiceAndCancel()
{
    QVERIFY2(m_signedIn, "the day did not start");
    QStringList numbers;
    QTRY_VERIFY_WITH_TIMEOUT((numbers = uploadedNumbers("saleInvoices")).size() == m_sales.size(), kWaitMs);
    numbers.sort();
    ui::PosScreen *screen = openSaleScreen();
    QVERIFY(screen);

    billAction(screen, QStringLiteral("reprint_bill"), numbers.at(0), nullptr);
    m_sales[0].copies = 1;
    m_sales[0].posts = 2;
    m_printed.front += 1;
    checkPrints(m_printed);

    billAction(screen, QStringLiteral("full_bill_vat"), numbers.at(1), [](QWidget *detail) {
        QTest::keyClicks(detail->findChild<QLineEdit *>(QStringLiteral("customer_tax_id")), QStringLiteral("0105561234567"));
        QTest::keyClicks(detail->findChild<QLineEdit *>(QStringLiteral("customer_branch_number")), QStringLiteral("00000"));
        detail->findChild<QLineEdit *>(QStringLiteral("customer_name"))->insert(QStringLiteral("บริษัท สวนผัก จำกัด"));
        detail->findChild<QPlainTextEdit *>(QStringLiteral("customer_address"))
            ->insertPlainText(QStringLiteral("99 ถนนนิมมานเหมินท์ เชียงใหม่"));
        zelu::testsupport::saveScreenshot(detail, QStringLiteral("e2e_17_full_tax_invoice"));
    });
    m_sales[1].fullVatTaxId = QStringLiteral("0105561234567");
    m_sales[1].posts = 2;
    m_printed.front += 1;
    checkPrints(m_printed);

    billAction(screen, QStringLiteral("cancel_bill"), numbers.at(2), [](QWidget *detail) {
        detail->findChild<QLineEdit *>(QStringLiteral("cancel_description"))->insert(QStringLiteral("ลูกค้าเปลี่ยนใจ"));
    });
    m_sales[2].cancelled = true;
    m_sales[2].posts = 2;
    checkPrints(m_printed);
    leaveSaleScreen();
}

void TestShopDay::cashOutCloseShiftAndSignOut()
{
    QVERIFY2(m_signedIn, "the day did not start");
    shiftEntry(QStringLiteral("item_withdraw_money"), QStringLiteral("100"), QString());
    m_printed.front += 1;
    checkPrints(m_printed);
    shiftEntry(QStringLiteral("item_close_shift"), QStringLiteral("2233"), QStringLiteral("ปิดกะ"));
    m_printed.front += 1;
    checkPrints(m_printed);

    auto *menu = waitForPage<ui::MenuScreen>();
    QVERIFY(menu);
    QTest::mouseClick(menu->findChild<QToolButton *>(QStringLiteral("signOut")), Qt::LeftButton);
    QVERIFY(waitForPage<ui::LoginByEmployeePage>());
    QVERIFY(!appState().loginSuccess);
}

Json TestShopDay::uploads()
{
    const QByteArray body = httpGet(QStringLiteral("http://") + m_backOffice->announced() + QStringLiteral("/__control/uploads"));
    const Json parsed = Json::parse(body.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.contains("data"))
        return Json::object();
    return parsed["data"];
}

void TestShopDay::checkPrints(const PrintCount &expected)
{
    auto saved = [](ChildStandIn *printer) {
        int count = 0;
        for (const QString &line : printer->lines())
            count += line.startsWith(QLatin1String("print ")) ? 1 : 0;
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(saved(m_frontPrinter), expected.front, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(saved(m_kitchenPrinter), expected.kitchen, kWaitMs);
}

// What the back office holds so far: every bill, return and shift of the day up to now, each as
// one document. A payment, the menu and the shift dialog each start an upload.
void TestShopDay::checkUploaded()
{
    auto count = [](const Json &data, const char *kind) { return data.contains(kind) ? int(data[kind].size()) : 0; };
    Json data;
    QTRY_VERIFY2_WITH_TIMEOUT((data = uploads(), count(data, "saleInvoices") == m_sales.size() &&
                                                     count(data, "returns") == m_returns.size() &&
                                                     count(data, "shifts") == m_shiftRows),
                              qPrintable(QStringLiteral("sales %1/%2, returns %3/%4, shifts %5/%6")
                                             .arg(count(data, "saleInvoices"))
                                             .arg(m_sales.size())
                                             .arg(count(data, "returns"))
                                             .arg(m_returns.size())
                                             .arg(count(data, "shifts"))
                                             .arg(m_shiftRows)),
                              kWaitMs);
}

// Every bill, return and shift of the day reached the back office once, with the totals above.
void TestShopDay::backOfficeHoldsTheDay()
{
    QVERIFY2(m_signedIn, "the day did not start");
    // The last changes travel with the upload passes that the menu and the shift dialog start.
    auto postsSettled = [this](const Json &data) {
        if (!data.contains("saleInvoices") || int(data["saleInvoices"].size()) != m_sales.size() ||
            int(data["returns"].size()) != m_returns.size() || int(data["shifts"].size()) != m_shiftRows)
            return false;
        int k = 0;
        for (const auto &[docNo, posts] : data["saleInvoices"].items())
            if (posts.get<int>() < m_sales.at(k++).posts)
                return false;
        return true;
    };
    Json data;
    QTRY_VERIFY_WITH_TIMEOUT(postsSettled(data = uploads()), kWaitMs);
    int n = 0;
    for (const auto &[docNo, posts] : data["saleInvoices"].items()) {
        const ExpectedInvoice &sale = m_sales.at(n++);
        QVERIFY2(posts.get<int>() == sale.posts, qPrintable(QString::fromStdString(docNo) + QLatin1Char(' ') + sale.what));
    }
    for (const auto &[docNo, posts] : data["returns"].items())
        QVERIFY2(posts.get<int>() == 1, docNo.c_str());
    for (const auto &[key, posts] : data["shifts"].items())
        QVERIFY2(posts.get<int>() == 1, key.c_str());

    // The sale invoices in document-number order are the sales in the order they were paid.
    int i = 0;
    for (const auto &[docNo, body] : data["bodies"]["saleInvoices"].items()) {
        const ExpectedInvoice &sale = m_sales.at(i++);
        QVERIFY2(qFuzzyCompare(body["totalamount"].get<double>(), sale.total), qPrintable(sale.what));
        QVERIFY2(qFuzzyCompare(1.0 + body["paycashamount"].get<double>(), 1.0 + sale.cash), qPrintable(sale.what));
        QVERIFY2(qFuzzyCompare(1.0 + body["sumcreditcard"].get<double>(), 1.0 + sale.card), qPrintable(sale.what));
        QVERIFY2(qFuzzyCompare(1.0 + body["sumqrcode"].get<double>(), 1.0 + sale.qr), qPrintable(sale.what));
        QVERIFY2(body.value("iscancel", false) == sale.cancelled, qPrintable(sale.what));
        QVERIFY2(json::qstr(body.value("fullvattaxid", std::string())) == sale.fullVatTaxId, qPrintable(sale.what));
        QVERIFY2(body.contains("printcopybilldatetime") && int(body["printcopybilldatetime"].size()) == sale.copies,
                 qPrintable(sale.what));
    }
    i = 0;
    for (const auto &[docNo, body] : data["bodies"]["returns"].items()) {
        const ExpectedInvoice &back = m_returns.at(i++);
        QVERIFY2(qFuzzyCompare(body["totalamount"].get<double>(), back.total), qPrintable(back.what));
    }
}

QTEST_MAIN(TestShopDay)
#include "tst_shopday.moc"
