// A shop's day through the real program: the start-up that main() runs, offscreen, from an empty
// data folder, against the stand-in peers run as child processes on 127.0.0.1. The cases run in
// order and each takes the terminal on from where the one before left it; at the end the back
// office must hold every bill, return and shift exactly once with the totals worked out by hand
// below, and the printers every receipt, copy and ticket in the order they were asked for.

#include "standins.h"

#include "support/screenshot.h"

#include "app/program.h"
#include "cloud/shopconfig.h"
#include "cloud/uploadpass.h"
#include "common/cashiernotices.h"
#include "order/holdresults.h"
#include "payment/edclink.h"
#include "printing/printerlist.h"
#include "store/storeopen.h"
#include "ui/payment/edcsalepage.h"
#include "common/appstate.h"
#include "common/json.h"
#include "common/keyvaluestore.h"
#include "common/timestamp.h"
#include "common/translation.h"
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
    void onlineRowThatDoesNotReadIsSetAside();
    void sellByScanPayCash();
    void sellBySearchWithOptionsAndDiscountsPayByCard();
    void holdAndResumePayByPromptPayAndMix();
    void cardRepliesThatDoNotMatchPayNothing();
    void heldBillPaidLeavesThePlainSaleAlone();
    void tableFromStaffDeviceAndOnlineOrder();
    void barWithoutPrinterHoldsBackNoTable();
    void tabletSendsThenClosesATable();
    void noEggSellsOnTheScreenAndFromATablet();
    void unpairedDeviceChangesNothing();
    void backOfficeStoresThenAnswersBadly();
    void returnOfADrink();
    void reprintFullTaxInvoiceAndCancel();
    void storeMovedAsideBillNumbersGoOn();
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
    void paidAndPrinted(QList<ExpectedInvoice> &book, const ExpectedInvoice &bill);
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
    QString controlBackOffice(const char *route, const Json &body);
    ui::PosScreen *sellForCash(const QString &barcode, const QString &total, const QString &what, const QString &shot);
    QString newestSaleNumber();
    void closeTableFromTablet(const QString &number, double total);

    QTemporaryDir m_data;
    QTemporaryDir m_prints;
    QProcessEnvironment m_environment;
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
    QStringList m_notices; // every notice the cashier was given, as it was posted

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
    m_environment = environment;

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
    // The uploads keep away from a back office that failed them for half a second, not ten.
    cloud::UploadPass::instance().backoff.firstMs = 500;

    // A customer's online line the terminal cannot read waits at the service from before the
    // start: its option is marked picked with 1, not true.
    Json bad = Json::object({{"shopid", "2YbSnKuaBaanSuan0001"},
                             {"orderid", "B1"},
                             {"orderguid", "web-bad"},
                             {"barcode", "8850000001007"},
                             {"qty", 1},
                             {"optionselected", R"([{"guid":"OPT-EXTRA-0001","choices":[{"guid":"OPT-EXTRA-C1",)"
                                                R"("names":[],"price":"10","qty":1,"selected":1,"priceValue":10}]}])"},
                             {"remark", ""},
                             {"orderdatetime", "2026-12-14 11:00:00"},
                             {"istakeaway", 0},
                             {"price", "75"},
                             {"amount", 85}});
    QVERIFY(!httpPost(QStringLiteral("http://") + m_onlineOrder->announced() + QStringLiteral("/__control/ordertemp"),
                      QByteArray::fromStdString(bad.dump()))
                 .isNull());
    connect(&cashierNotices(), &CashierNotices::posted, this, [this] {
        for (const QString &text : appState().errorMessage)
            if (!m_notices.contains(text))
                m_notices.append(text);
    });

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
    // It sends the code the page shows; without it, it would wait for the cashier's approval.
    Json withCode = display.toJson();
    withCode["securityCode"] = json::str(pairing->code());
    QVERIFY(peerRequest({registerDisplay[0], registerDisplay[1], json::dumpText(withCode)}, QStringLiteral("127.0.0.3"))
                .startsWith(QLatin1String("200")));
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

namespace
{
// Whether the sale screen's total button comes to show `amount`, within the wait.
bool totalShows(ui::PosScreen *screen, const QString &amount)
{
    return QTest::qWaitFor([&] { return screen->totalsBar()->totalButton()->text().contains(amount); }, kWaitMs);
}
} // namespace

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

// The online line that waited from before the start does not read: the terminal sets it aside
// (marked taken at the service, never stored or cooked), tells the cashier, and goes on selling.
void TestShopDay::onlineRowThatDoesNotReadIsSetAside()
{
    QVERIFY2(m_signedIn, "the day did not start");
    const QString tables = QStringLiteral("http://") + m_onlineOrder->announced() + QStringLiteral("/__control/tables");
    const auto closed = [&] {
        const Json rows = Json::parse(httpGet(tables).toStdString(), nullptr, false);
        if (!rows.is_object() || !rows.contains("ordertemp"))
            return false;
        for (const Json &row : rows["ordertemp"])
            if (row.value("orderguid", "") == "web-bad")
                return row.value("isclose", 0) == 2;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(closed(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_notices.filter(QStringLiteral("B1")).isEmpty(), kWaitMs);
    QVERIFY(lan::unpaidLines(QStringLiteral("B1")).value().empty());
    checkPrints(m_printed); // nothing cooked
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
    QVERIFY(totalShows(screen, QStringLiteral("233")));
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
    QVERIFY(totalShows(screen, QStringLiteral("75")));

    QPushButton *egg = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((egg = screen->optionsPanel()->findChild<QPushButton *>(QStringLiteral("choice_1_0"))) &&
                                 egg->isVisible(),
                             kWaitMs);
    QTest::mouseClick(egg, Qt::LeftButton);
    QVERIFY(totalShows(screen, QStringLiteral("85")));
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_08_options"));

    whenShown(shownDiscountPad, [](QWidget *pad) { typeOnPad(pad, {u"5"_s, u"confirm"_s}); });
    command(screen, QStringLiteral("lineDiscount"));
    QVERIFY(totalShows(screen, QStringLiteral("80")));
    whenShown(shownDiscountPad, [](QWidget *pad) { typeOnPad(pad, {u"1"_s, u"0"_s, u"%"_s, u"confirm"_s}); });
    command(screen, QStringLiteral("billDiscountButton"));
    QVERIFY2(totalShows(screen, QStringLiteral("72")), qPrintable(screen->totalsBar()->totalButton()->text()));
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_09_discounts"));

    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    payByTerminal(page);
    zelu::testsupport::saveScreenshot(page, QStringLiteral("e2e_10_pay_card"));
    finishPayment(page, QStringLiteral("e2e_11_paid_card"));
    paidAndPrinted(m_sales, invoice(QStringLiteral("search, options, discounts, card"), 72.0, 0, 72.0, 0));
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
    QVERIFY(totalShows(screen, QStringLiteral("45")));

    whenShown(QStringLiteral("holdBillPage"), [](QWidget *page) { choose(page, QStringLiteral("hold_3")); });
    command(screen, QStringLiteral("hold_bill"));
    QTRY_COMPARE_WITH_TIMEOUT(appState().activeHoldCode, QStringLiteral("3"), kWaitMs);
    screen->activateWindow();
    scan(QStringLiteral("8850000001003"));
    QVERIFY(totalShows(screen, QStringLiteral("129")));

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
    paidAndPrinted(m_sales, invoice(QStringLiteral("held bill 3, PromptPay"), 129.0, 0, 0, 129.0));

    whenShown(QStringLiteral("holdBillPage"), [](QWidget *holdPage) { choose(holdPage, QStringLiteral("hold_0")); });
    command(screen, QStringLiteral("hold_bill"));
    QTRY_COMPARE_WITH_TIMEOUT(appState().activeHoldCode, QStringLiteral("0"), kWaitMs);
    QVERIFY(totalShows(screen, QStringLiteral("45")));

    page = openPayment(screen);
    QVERIFY(page);
    tap(page, QStringLiteral("note_20"));
    payByTerminal(page);
    zelu::testsupport::saveScreenshot(page, QStringLiteral("e2e_14_pay_mix"));
    finishPayment(page, QStringLiteral("e2e_15_paid_mix"));
    paidAndPrinted(m_sales, invoice(QStringLiteral("resumed, cash and card"), 45.0, 20.0, 25.0, 0));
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
    QVERIFY(totalShows(screen, QStringLiteral("360")));
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_19_table"));
    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    QCoreApplication::processEvents();
    tap(page, QStringLiteral("note_500"));
    finishPayment(page, QStringLiteral("e2e_20_paid_table"));
    paidAndPrinted(m_sales, invoice(QStringLiteral("table A1, cash"), 360.0, 360.0, 0, 0));
    leaveSaleScreen();
}

// A coke brought back: the return screen, the coke scanned, 30 paid back in cash.
void TestShopDay::returnOfADrink()
{
    QVERIFY2(m_signedIn, "the day did not start");
    ui::PosScreen *screen = openSaleScreen(true);
    QVERIFY(screen);
    scan(QStringLiteral("8850000001023"));
    QVERIFY(totalShows(screen, QStringLiteral("30")));
    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    QCoreApplication::processEvents();
    tap(page, QStringLiteral("exactButton"));
    finishPayment(page, QStringLiteral("e2e_16_returned"));
    paidAndPrinted(m_returns, invoice(QStringLiteral("coke returned"), 30.0, 30.0, 0, 0));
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

// A bill paid: the back office is to hold it, and the front printer has printed it and its copy.
void TestShopDay::paidAndPrinted(QList<ExpectedInvoice> &book, const ExpectedInvoice &bill)
{
    book.append(bill);
    m_printed.front += 2;
    checkPrints(m_printed);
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

namespace
{

// A line a paired tablet puts in a table's cart.
QString staffLine(const QString &table, const char *guid, const char *barcode, double qty, double price)
{
    OrderTempObjectBoxStruct l;
    l.orderId = table;
    l.orderGuid = QString::fromLatin1(guid);
    l.orderIdMain = table;
    l.machineId = QStringLiteral("tablet-1");
    l.orderDateTime = Timestamp::now();
    l.barcode = QString::fromLatin1(barcode);
    l.orderQty = qty;
    l.qty = qty;
    l.price = price;
    l.isOrder = true;
    l.isOrderReadySendKds = true;
    return json::dumpText(l.toJson());
}

const PosHoldProcessModel *holdSlot(const QString &code)
{
    const int index = findPosHoldProcessResultIndex(code);
    return index < 0 ? nullptr : &posHoldProcessResult()[std::size_t(index)];
}

// The bill number after this one: its running number, the digits it ends in, one higher.
QString nextNumber(const QString &number)
{
    qsizetype start = number.size();
    while (start > 0 && number.at(start - 1).isDigit())
        --start;
    const QString digits = number.mid(start);
    return number.left(start) + QStringLiteral("%1").arg(digits.toLongLong() + 1, digits.size(), 10, QLatin1Char('0'));
}

} // namespace

QString TestShopDay::controlBackOffice(const char *route, const Json &body)
{
    return QString::fromUtf8(httpPost(QStringLiteral("http://") + m_backOffice->announced() + QStringLiteral("/__control/") +
                                          QLatin1String(route),
                                      QByteArray::fromStdString(body.dump())));
}

QString TestShopDay::newestSaleNumber()
{
    QStringList numbers = uploadedNumbers("saleInvoices");
    numbers.sort();
    return numbers.isEmpty() ? QString() : numbers.last();
}

// One item scanned and paid exactly in cash; the sale screen stays open.
ui::PosScreen *TestShopDay::sellForCash(const QString &barcode, const QString &total, const QString &what,
                                        const QString &shot)
{
    ui::PosScreen *screen = openSaleScreen();
    if (!screen)
        return nullptr;
    scan(barcode);
    if (!totalShows(screen, total))
        return nullptr;
    ui::PayScreenPage *page = openPayment(screen);
    if (!page)
        return nullptr;
    QCoreApplication::processEvents();
    tap(page, QStringLiteral("exactButton"));
    finishPayment(page, shot);
    if (QTest::currentTestFailed())
        return nullptr;
    m_sales.append(invoice(what, total.toDouble(), total.toDouble(), 0, 0));
    m_printed.front += 2;
    return screen;
}

// An iced tea (55.00) on the card tab. The cashier first keys 100.00 for the terminal: more than
// is due, refused before any terminal is asked. Then a terminal that approves 1.00 whatever it
// was asked answers the 55.00 sale: nothing paid, and the page waits until the cashier may leave
// it. The shop's own terminal then takes the 55.00.
void TestShopDay::cardRepliesThatDoNotMatchPayNothing()
{
    QVERIFY2(m_signedIn, "the day did not start");
    ChildStandIn wrongTerminal(QStringLiteral("card terminal approving 1.00"),
                               tool("cardterminal", "zelu-cardterminal-standin"), {QStringLiteral("wrongAmount")});
    QVERIFY2(wrongTerminal.start(m_environment), qPrintable(wrongTerminal.error()));
    ui::PosScreen *screen = openSaleScreen();
    QVERIFY(screen);
    scan(QStringLiteral("8850000001019"));
    QVERIFY(totalShows(screen, QStringLiteral("55")));
    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    const PosPayModel before = page->session().pay();

    QTest::mouseClick(page->tabButton(ui::PayScreenPage::Card), Qt::LeftButton);
    tap(page, QStringLiteral("terminalButton"));
    QWidget *amount = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((amount = shownWindow(QStringLiteral("terminalAmountDialog"))) != nullptr, kWaitMs);
    auto *typed = amount->findChild<QLineEdit *>();
    QVERIFY(typed);
    QCOMPARE(typed->text(), QStringLiteral("55.00")); // what is due
    typed->setText(QStringLiteral("100.00"));
    QTest::mouseClick(acceptButton(amount->findChild<QDialogButtonBox *>()), Qt::LeftButton);
    QWidget *refusal = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((refusal = shownWindow(QStringLiteral("messageDialog"))) != nullptr, kWaitMs);
    zelu::testsupport::saveScreenshot(refusal, QStringLiteral("e2e_21_card_over_due"));
    QVERIFY(shownWindow(QStringLiteral("edcSalePage")) == nullptr); // no terminal was asked
    QTest::mouseClick(refusal->findChild<QPushButton *>(), Qt::LeftButton);
    QVERIFY(page->session().pay() == before);

    // The terminal the cashier connects answers with an approval of another amount: the page
    // says so and waits for the terminal; past the terminal's time-out (shortened here) the
    // cashier leaves, once confirmed.
    QVERIFY(edc::connectToDevice(wrongTerminal.announced()).ok());
    const edc::Sale::Timing timing = ui::EdcSalePage::defaultTiming();
    ui::EdcSalePage::defaultTiming().silenceMs = 1500;
    typed->setText(QStringLiteral("55.00"));
    QTest::mouseClick(acceptButton(amount->findChild<QDialogButtonBox *>()), Qt::LeftButton);
    ui::EdcSalePage::defaultTiming() = timing;
    ui::EdcSalePage *sale = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((sale = qobject_cast<ui::EdcSalePage *>(shownWindow(QStringLiteral("edcSalePage")))) &&
                                 sale->leaveButton()->isVisible(),
                             kWaitMs);
    QCOMPARE(sale->screenName(), QStringLiteral("waiting"));
    zelu::testsupport::saveScreenshot(sale, QStringLiteral("e2e_22_card_reply_not_matching"));
    const QPointer<ui::EdcSalePage> failed = sale;
    QTest::mouseClick(sale->leaveButton(), Qt::LeftButton);
    QWidget *leave = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((leave = shownWindow(QStringLiteral("confirmDialog"))) != nullptr, kWaitMs);
    static_cast<QDialog *>(leave)->accept();
    QTRY_VERIFY_WITH_TIMEOUT(failed.isNull(), kWaitMs); // the page is gone
    QVERIFY(page->session().pay() == before);
    // The page took its amount dialog along: another try starts again from the terminal button.
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow(QStringLiteral("terminalAmountDialog")) == nullptr, kWaitMs);

    QVERIFY(edc::connectToDevice(m_cardTerminal->announced()).ok());
    payByTerminal(page);
    finishPayment(page, QStringLiteral("e2e_23_paid_card_after_refusals"));
    paidAndPrinted(m_sales, invoice(QStringLiteral("card, after an amount over the due and a wrong reply"),
                                    55.0, 0, 55.0, 0));
    leaveSaleScreen();
}

// A coke on the plain sale for member M0001, served by salesperson 002, while held bill 5 sells a
// satay in cash: paying held bill 5 leaves the plain sale's customer and salesperson as they were
// and held bill 5 clean for its next guests. The plain sale is then paid under its own names.
void TestShopDay::heldBillPaidLeavesThePlainSaleAlone()
{
    QVERIFY2(m_signedIn, "the day did not start");
    ui::PosScreen *screen = openSaleScreen();
    QVERIFY(screen);
    scan(QStringLiteral("8850000001023"));
    QVERIFY(totalShows(screen, QStringLiteral("30")));
    whenShown(
        [] {
            QWidget *picker = shownWindow(QStringLiteral("findEmployee"));
            return picker && picker->findChild<QPushButton *>(QStringLiteral("employee_002")) ? picker : nullptr;
        },
        [](QWidget *picker) { choose(picker, QStringLiteral("employee_002")); });
    command(screen, QStringLiteral("select_employee"));
    QTRY_COMPARE_WITH_TIMEOUT(holdSlot(QStringLiteral("0"))->saleCode, QStringLiteral("002"), kWaitMs);
    command(screen, QStringLiteral("tabMembers"));
    QLineEdit *member = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((member = screen->findChild<QLineEdit *>(QStringLiteral("findMemberText"))) &&
                                 member->isVisible(),
                             kWaitMs);
    member->setFocus();
    member->insert(QStringLiteral("M0001"));
    tap(screen, QStringLiteral("selectMember_M0001"));
    QTRY_COMPARE_WITH_TIMEOUT(holdSlot(QStringLiteral("0"))->customerCode, QStringLiteral("M0001"), kWaitMs);

    whenShown(QStringLiteral("holdBillPage"), [](QWidget *page) { choose(page, QStringLiteral("hold_5")); });
    command(screen, QStringLiteral("hold_bill"));
    QTRY_COMPARE_WITH_TIMEOUT(appState().activeHoldCode, QStringLiteral("5"), kWaitMs);
    screen->activateWindow();
    scan(QStringLiteral("8850000001003"));
    QVERIFY(totalShows(screen, QStringLiteral("129")));
    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    QCoreApplication::processEvents();
    tap(page, QStringLiteral("exactButton"));
    finishPayment(page, QStringLiteral("e2e_24_paid_held_bill_5"));
    paidAndPrinted(m_sales, invoice(QStringLiteral("held bill 5, cash"), 129.0, 129.0, 0, 0));

    const PosHoldProcessModel *plain = holdSlot(QStringLiteral("0"));
    QCOMPARE(plain->customerCode, QStringLiteral("M0001"));
    QCOMPARE(plain->saleCode, QStringLiteral("002"));
    const PosHoldProcessModel *paid = holdSlot(QStringLiteral("5"));
    QVERIFY(paid);
    QCOMPARE(paid->customerCode + paid->customerName + paid->saleCode + paid->saleName, QString());

    whenShown(QStringLiteral("holdBillPage"), [](QWidget *holdPage) { choose(holdPage, QStringLiteral("hold_0")); });
    command(screen, QStringLiteral("hold_bill"));
    QTRY_COMPARE_WITH_TIMEOUT(appState().activeHoldCode, QStringLiteral("0"), kWaitMs);
    QVERIFY(totalShows(screen, QStringLiteral("30")));
    page = openPayment(screen);
    QVERIFY(page);
    QCoreApplication::processEvents();
    tap(page, QStringLiteral("exactButton"));
    finishPayment(page, QStringLiteral("e2e_25_paid_plain_sale_with_member"));
    paidAndPrinted(m_sales, invoice(QStringLiteral("plain sale for a member, cash"), 30.0, 30.0, 0, 0));
    leaveSaleScreen();

    // The back office has each bill under its own customer and salesperson.
    QStringList numbers = uploadedNumbers("saleInvoices");
    numbers.sort();
    QVERIFY(numbers.size() >= 2);
    const Json bodies = uploads()["bodies"]["saleInvoices"];
    const Json &heldBill = bodies[numbers.at(numbers.size() - 2).toStdString()];
    const Json &plainBill = bodies[numbers.last().toStdString()];
    QCOMPARE(json::qstr(heldBill.value("salecode", std::string())), QString());
    QCOMPARE(json::qstr(heldBill.value("custcode", std::string())), QString());
    QCOMPARE(json::qstr(plainBill.value("salecode", std::string())), QStringLiteral("002"));
    QCOMPARE(json::qstr(plainBill.value("custcode", std::string())), QStringLiteral("M0001"));
}

// The bar's printer is taken out of service. Table A2 orders a pad thai (hot kitchen) and an
// iced coffee (the bar): the pad thai's ticket prints once, the coffee is settled and the cashier
// told once. Table A3, ordering after it, gets its ticket: the bar holds back no other table.
void TestShopDay::barWithoutPrinterHoldsBackNoTable()
{
    QVERIFY2(m_signedIn, "the day did not start");
    const auto &settings = appState().appStorage;
    QVERIFY(settings);
    const std::optional<QString> barRecord = settings->text(QStringLiteral("K02"));
    QVERIFY(barRecord);
    QVERIFY(settings->remove(QStringLiteral("K02")).ok());
    printing::reloadPrinters();
    (void)cashierNotices().takeAll();
    QSignalSpy told(&cashierNotices(), &CashierNotices::posted);

    for (const QString &number : {QStringLiteral("A2"), QStringLiteral("A3")}) {
        TableProcessObjectBoxStruct table = *lan::tableByNumber(number).value();
        table.table_status = 2;
        table.man_count = 2;
        QVERIFY(peerRequest({QStringLiteral("--post"), QStringLiteral("staff.update_table"), json::dumpText(table.toJson())})
                    .startsWith(QLatin1String("200")));
        m_printed.front += 1; // the table's slip
    }
    const QString post = QStringLiteral("--post");
    QVERIFY(peerRequest({post, QStringLiteral("staff.order_temp_insert"), staffLine(u"A2"_s, "a2-1", "8850000001008", 1, 120)})
                .startsWith(QLatin1String("200")));
    QVERIFY(peerRequest({post, QStringLiteral("staff.order_temp_insert"), staffLine(u"A2"_s, "a2-2", "8850000001020", 1, 60)})
                .startsWith(QLatin1String("200")));
    QVERIFY(peerRequest({post, QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("A2")})
                .startsWith(QLatin1String("200")));
    m_printed.kitchen += 1; // the pad thai; the coffee's bar has no printer
    m_printed.front += 1;   // A2's order summary
    checkPrints(m_printed);
    QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, kWaitMs);

    QVERIFY(peerRequest({post, QStringLiteral("staff.order_temp_insert"), staffLine(u"A3"_s, "a3-1", "8850000001004", 1, 79)})
                .startsWith(QLatin1String("200")));
    QVERIFY(peerRequest({post, QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("A3")})
                .startsWith(QLatin1String("200")));
    m_printed.kitchen += 1; // A3's som tam, with nothing of A2 again
    m_printed.front += 1;
    checkPrints(m_printed);
    const QStringList notices = cashierNotices().takeAll();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(told.count(), 1);

    QVERIFY(settings->setText(QStringLiteral("K02"), *barRecord).ok());
    printing::reloadPrinters();
    // Both tables are closed from the tablet and paid in cash, each billed with all its lines.
    closeTableFromTablet(QStringLiteral("A2"), 180.0);
    closeTableFromTablet(QStringLiteral("A3"), 79.0);
}

// The tablet closes a table with cash: one bill of every line the table was sent, printed with
// its copy, and the table free again.
void TestShopDay::closeTableFromTablet(const QString &number, double total)
{
    CloseTableModel close;
    close.table = *lan::tableByNumber(number).value();
    close.payMode = 1;
    const QString reply =
        peerRequest({QStringLiteral("--post"), QStringLiteral("staff.close_table"), json::dumpText(close.toJson())});
    QVERIFY2(reply.startsWith(QLatin1String("200 ")), qPrintable(reply));
    paidAndPrinted(m_sales,
                   invoice(QStringLiteral("table ") + number + QStringLiteral(" closed by the tablet, cash"),
                           total, total, 0, 0));
    QCOMPARE(lan::unpaidLines(number).value().size(), std::size_t(0));
    QCOMPARE(lan::tableByNumber(number).value()->table_status, std::int64_t(0));
    checkUploaded();
}

// The tablet sends a kaprao and a rice to table A4 and closes the table with cash at once, before
// the order pipeline has taken the order: the bill holds both lines, once, and the kitchen cooks
// them, once.
void TestShopDay::tabletSendsThenClosesATable()
{
    QVERIFY2(m_signedIn, "the day did not start");
    TableProcessObjectBoxStruct table = *lan::tableByNumber(QStringLiteral("A4")).value();
    table.table_status = 2;
    table.man_count = 1;
    const QString post = QStringLiteral("--post");
    QVERIFY(peerRequest({post, QStringLiteral("staff.update_table"), json::dumpText(table.toJson())}).startsWith(QLatin1String("200")));
    m_printed.front += 1;
    // The pipeline's next turn comes only after the close.
    const std::function<void()> pipeline = backgroundHooks().checkOrderOnline;
    backgroundHooks().checkOrderOnline = nullptr;
    QVERIFY(peerRequest({post, QStringLiteral("staff.order_temp_insert"), staffLine(u"A4"_s, "a4-1", "8850000001007", 1, 75)})
                .startsWith(QLatin1String("200")));
    QVERIFY(peerRequest({post, QStringLiteral("staff.order_temp_insert"), staffLine(u"A4"_s, "a4-2", "8850000001012", 1, 15)})
                .startsWith(QLatin1String("200")));
    QVERIFY(peerRequest({post, QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("A4")})
                .startsWith(QLatin1String("200")));
    m_printed.kitchen += 2; // the kaprao and the rice, from the close
    closeTableFromTablet(QStringLiteral("A4"), 90.0);
    // The pipeline's turns after the close send nothing again: every later step counts the
    // kitchen's tickets.
    backgroundHooks().checkOrderOnline = pipeline;
}

// "No egg" takes 5 off a kaprao, as the back office gives it: on the sale screen (75 - 5, cash)
// and from a tablet at table A6, cooked and closed by the tablet; each bill printed.
void TestShopDay::noEggSellsOnTheScreenAndFromATablet()
{
    QVERIFY2(m_signedIn, "the day did not start");
    ui::PosScreen *screen = openSaleScreen();
    QVERIFY(screen);
    scan(QStringLiteral("8850000001007"));
    QVERIFY(totalShows(screen, QStringLiteral("75")));
    QPushButton *noEgg = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((noEgg = screen->optionsPanel()->findChild<QPushButton *>(QStringLiteral("choice_1_3"))) &&
                                 noEgg->isVisible(),
                             kWaitMs);
    QVERIFY2(noEgg->text().endsWith(QStringLiteral("-5")), qPrintable(noEgg->text()));
    QTest::mouseClick(noEgg, Qt::LeftButton);
    QVERIFY(totalShows(screen, QStringLiteral("70")));
    zelu::testsupport::saveScreenshot(m_program->window.get(), QStringLiteral("e2e_no_egg"));
    ui::PayScreenPage *page = openPayment(screen);
    QVERIFY(page);
    QCoreApplication::processEvents();
    tap(page, QStringLiteral("note_100"));
    finishPayment(page, QStringLiteral("e2e_no_egg_paid"));
    paidAndPrinted(m_sales, invoice(QStringLiteral("kaprao, no egg, cash"), 70.0, 70.0, 0, 0));
    leaveSaleScreen();

    TableProcessObjectBoxStruct table = *lan::tableByNumber(QStringLiteral("A6")).value();
    table.table_status = 2;
    table.man_count = 1;
    const QString post = QStringLiteral("--post");
    QVERIFY(peerRequest({post, QStringLiteral("staff.update_table"), json::dumpText(table.toJson())})
                .startsWith(QLatin1String("200")));
    m_printed.front += 1; // the table's slip
    Json line = json::parse(staffLine(u"A6"_s, "a6-1", "8850000001007", 1, 75)).value();
    line["optionSelected"] =
        R"([{"guid":"OPT-EXTRA-0001","choicetype":1,"maxselect":2,"minselect":0,"names":[],"choices":[)"
        R"({"guid":"OPT-EXTRA-C4","names":[{"code":"th","name":"ไม่ใส่ไข่"}],"price":"-5","qty":1,)"
        R"("selected":true,"priceValue":-5}]}])";
    const QString inserted = peerRequest({post, QStringLiteral("staff.order_temp_insert"), json::dumpText(line)});
    QVERIFY2(inserted.startsWith(QLatin1String("200")), qPrintable(inserted));
    QVERIFY(peerRequest({post, QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("A6")})
                .startsWith(QLatin1String("200")));
    m_printed.kitchen += 1; // the kaprao
    m_printed.front += 1;   // the order summary
    checkPrints(m_printed);
    QTRY_COMPARE_WITH_TIMEOUT(lan::tableByNumber(QStringLiteral("A6")).value()->amount, 70.0, kWaitMs);
    closeTableFromTablet(QStringLiteral("A6"), 70.0);
}

// A device at 127.0.0.9 that never paired tries to open a table, add a line, become a remote
// terminal and read the tables and orders: each is refused, nothing changes, nothing prints.
void TestShopDay::unpairedDeviceChangesNothing()
{
    QVERIFY2(m_signedIn, "the day did not start");
    const QString stranger = QStringLiteral("127.0.0.9");
    TableProcessObjectBoxStruct table = *lan::tableByNumber(QStringLiteral("A5")).value();
    const TableProcessObjectBoxStruct before = table;
    table.table_status = 2;
    lan::SyncDeviceModel terminal;
    terminal.deviceId = QStringLiteral("intruder");
    terminal.ip = stranger;
    terminal.connected = true;
    const QList<QStringList> attempts{
        {QStringLiteral("--post"), QStringLiteral("staff.update_table"), json::dumpText(table.toJson())},
        {QStringLiteral("--post"), QStringLiteral("staff.order_temp_insert"), staffLine(u"A5"_s, "x-1", "8850000001009", 1, 0.01)},
        {QStringLiteral("--post"), QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("A5")},
        {QStringLiteral("--post"), QStringLiteral("register_remote_device"), json::dumpText(terminal.toJson())},
        {QStringLiteral("--get"), QStringLiteral("get_all_table"), QStringLiteral("{}")},
        {QStringLiteral("--get"), QStringLiteral("staff.order_temp_get_data_from_orderid"),
         QStringLiteral(R"({"orderId":"A5","isOrder":false})")},
    };
    for (const QStringList &attempt : attempts) {
        const QString reply = peerRequest(attempt, stranger);
        QVERIFY2(reply.startsWith(QLatin1String("403")), qPrintable(attempt.at(1) + QStringLiteral(": ") + reply));
    }
    QVERIFY(*lan::tableByNumber(QStringLiteral("A5")).value() == before);
    QCOMPARE(lan::unpaidLines(QStringLiteral("A5")).value().size(), std::size_t(0));
    // Only the paired tablet is a device of the shop; it is still served.
    QVERIFY(peerRequest({QStringLiteral("--get"), QStringLiteral("get_connect"), QStringLiteral("{}")})
                .startsWith(QLatin1String("200")));
    checkPrints(m_printed);
}

// The back office stores the next invoice and then answers 500: the terminal waits and posts it
// once more, under the same number; the back office holds it once, posted twice at most.
void TestShopDay::backOfficeStoresThenAnswersBadly()
{
    QVERIFY2(m_signedIn, "the day did not start");
    QVERIFY(!controlBackOffice("fault", Json{{"method", "POST"},
                                             {"path", "/transaction/sale-invoice"},
                                             {"status", 500},
                                             {"store", true},
                                             {"newDocuments", true},
                                             {"times", 1}})
                 .isEmpty());
    QVERIFY(sellForCash(QStringLiteral("8850000001013"), QStringLiteral("180"),
                        QStringLiteral("tom yum, stored by the back office and answered 500"),
                        QStringLiteral("e2e_26_paid_back_office_fails")));
    m_sales.last().posts = 2;
    checkPrints(m_printed);
    leaveSaleScreen();
    const QString number = newestSaleNumber();
    QTRY_COMPARE_WITH_TIMEOUT(uploads()["saleInvoices"].value(number.toStdString(), 0), 2, kWaitMs);
}

// The store is found damaged at the next opening (its file cut to 4 KB) and moved aside, with a
// bill in it that the back office never took: the cashier is told, the catalogue comes back with
// the next sign-in, and the next bill's number follows that bill's, not the back office's last.
void TestShopDay::storeMovedAsideBillNumbersGoOn()
{
    QVERIFY2(m_signedIn, "the day did not start");
    // Every change of the day so far has reached the back office, with the pass the periodic
    // synchronisation starts.
    cloud::UploadPass::instance().syncBillProcess();
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            const Json data = uploads();
            if (!data.contains("saleInvoices") || int(data["saleInvoices"].size()) != m_sales.size())
                return false;
            int k = 0;
            for (const auto &[docNo, posts] : data["saleInvoices"].items())
                if (posts.get<int>() < m_sales.at(k++).posts)
                    return false;
            return true;
        }(),
        kWaitMs);
    QVERIFY(!controlBackOffice("fault", Json{{"method", "POST"}, {"path", "/transaction/sale-invoice"}, {"status", 400}, {"body", "error"}})
                 .isEmpty());
    QVERIFY(sellForCash(QStringLiteral("8850000001022"), QStringLiteral("15"), QStringLiteral("water, refused by the back office"),
                        QStringLiteral("e2e_27_paid_unsent")));
    m_sales.removeLast(); // the back office never takes it: it stays in the store put aside
    checkPrints(m_printed);
    leaveSaleScreen();
    const QString unsent = billState().lastDocNumber;
    QVERIFY(!unsent.isEmpty());
    QVERIFY(!uploadedNumbers("saleInvoices").contains(unsent));
    QCOMPARE(billState().unsentBills, qint64(1));

    auto *menu = waitForPage<ui::MenuScreen>();
    QVERIFY(menu);
    QTest::mouseClick(menu->findChild<QToolButton *>(QStringLiteral("signOut")), Qt::LeftButton);
    auto *signIn = waitForPage<ui::LoginByEmployeePage>();
    QVERIFY(signIn);
    (void)cashierNotices().takeAll();

    // The terminal starts again on a damaged store: the same opening as at start-up.
    const QString folder = objectBoxDirectory(appState().shopId).value();
    objectBoxCloseForTests();
    QVERIFY(QFile::resize(folder + QStringLiteral("/data.mdb"), 4096));
    bool opened = false;
    cloud::getProfile(signIn, [&opened](VoidResult) { opened = true; });
    QTRY_VERIFY_WITH_TIMEOUT(opened, kWaitMs);
    QVERIFY(objectBoxReady());
    QVERIFY(!QDir(QFileInfo(folder).absolutePath())
                 .entryList({QFileInfo(folder).fileName() + QStringLiteral(".broken-*")}, QDir::Dirs)
                 .isEmpty());
    QMessageBox *told = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&told] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                    return (told = box) != nullptr;
            return false;
        }(),
        kWaitMs);
    zelu::testsupport::saveScreenshot(told, QStringLiteral("e2e_28_store_moved_aside"));
    told->accept();
    // The sale screen's banner names the last bill of the store, none of whose bills came over.
    const QString notices = cashierNotices().takeAll().join(QLatin1Char('\n'));
    const QString named = language(QStringLiteral("store_bills_not_taken_over")).arg(unsent);
    QVERIFY2(notices.contains(named), qPrintable(notices));
    QVERIFY(!controlBackOffice("clear-faults", Json::object()).isEmpty());

    QTest::keyClicks(signIn->findChild<QLineEdit *>(QStringLiteral("code")), QStringLiteral("001"));
    QTest::keyClicks(signIn->findChild<QLineEdit *>(QStringLiteral("password")), QStringLiteral("135790"));
    QTest::mouseClick(signIn->findChild<QPushButton *>(QStringLiteral("signIn")), Qt::LeftButton);
    QVERIFY2(waitForPage<ui::MenuScreen>(), "no menu after signing in on the new store");
    QVERIFY(appState().loginSuccess);

    QVERIFY(sellForCash(QStringLiteral("8850000001023"), QStringLiteral("30"), QStringLiteral("coke on the new store"),
                        QStringLiteral("e2e_29_paid_new_store")));
    checkPrints(m_printed);
    leaveSaleScreen();
    QCOMPARE(newestSaleNumber(), nextNumber(unsent));
}

QTEST_MAIN(TestShopDay)
#include "tst_shopday.moc"
