#include "wiring.h"

#include "app/routes.h"
#include "cloud/masterdataapply.h"
#include "cloud/onlineorderapi.h"
#include "cloud/syncandupload.h"
#include "cloud/syncstate.h"
#include "cloud/tablestateupload.h"
#include "common/backgroundwork.h"
#include "store/storeopen.h"
#include "payment/edclink.h"
#include "platform/displaymanager.h"
#include "session/sessionhooks.h"
#include "session/sessionstate.h"
#include "ui/common/cashiertext.h"
#include "ui/lan/connectstaffclientpage.h"
#include "ui/menu/screenhooks.h"
#include "ui/printing/printerconfigscreen.h"
#include "ui/sale/posscreen.h"
#include "ui/signin/navigator.h"
#include "cloud/shopconfig.h"
#include "lan/customerdisplaystate.h"
#include "lan/devicemodels.h"
#include "lan/lanhooks.h"
#include "lan/localnetwork.h"
#include "lan/pushes.h"
#include "payment/promptpay.h"
#include "printing/kitchentickets.h"
#include "printing/slips.h"
#include "common/appstate.h"
#include "common/cashiernotices.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "payment/screen/paymenthooks.h"
#include "payment/screen/payfigures.h"
#include "common/translation.h"
#include "printing/billprint.h"
#include "printing/paymentprinting.h"
#include "printing/formdesigns.h"
#include "printing/printerlist.h"
#include "sale/catalogue.h"
#include "sale/productsearch.h"
#include "sale/salehooks.h"
#include "store/entities/posticketobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "ui/payment/cardqrtabs.h"
#include "ui/payment/openpayscreen.h"
#include "ui/printing/holdbilldialog.h"
#include "ui/printing/installprinting.h"
#include "ui/display/possecondaryscreen.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>

#include <cmath>

#include <QObject>

namespace zelu::app {

namespace {

// The context of work that start-up wiring starts and nobody waits for (table slips, the online
// table marks): it lives as long as the process.
QObject *wiringContext()
{
    static QObject context;
    return &context;
}

void wirePrinting()
{
    printing::installPrinting();
    // The kitchen printers of a shop are known once its store is open.
    cloud::shopConfigHooks().loadPrinter = [](QObject *, std::function<void()> done) {
        printing::reloadPrinters();
        if (done)
            done();
    };
    cloud::shopConfigHooks().loadFormDesign = printing::loadFormDesign;
    // Kitchens arrive with the master data: their printers print from the page that brought them.
    cloud::applyHooks().kitchensApplied = [] { printing::reloadPrinters(); };
}

// The online-ordering service behind the table slip, which looks its table up and marks it with
// the slip's QR code.
void wireOnlineOrdering()
{
    printing::OnlineTableHooks &slip = printing::onlineTableHooks();
    slip.findTable = [](const QString &shopId, const QString &tableNumber, QObject *context,
                        std::function<void(Result<Json>)> done) {
        cloud::clickHouseSelect(cloud::onlineorder::statements::tableInfoFind(shopId, tableNumber), context,
                                std::move(done));
    };
    slip.markTable = [](const QString &shopId, const QString &tableNumber, const QString &orderAddress) {
        cloud::clickHouseExecute(cloud::onlineorder::statements::tableInfoSlip(shopId, tableNumber, orderAddress),
                                 wiringContext(), [](const QString &) {});
    };
}

void wirePayment()
{
    if (appState().appStorage)
        loadPayTotalMoneyRoundMode(*appState().appStorage);
    printing::installPaymentPrinting();
    ui::installCardAndQrTabs();
    ui::cardQrHooks().sendProcessToCustomerDisplay = [] {
        if (orderHooks().sendProcessToCustomerDisplay)
            orderHooks().sendProcessToCustomerDisplay();
    };
}

void wireSaleScreen()
{
    saleHooks().openPayment = [](PosScreenModeEnum mode, PosHoldProcessModel &order, int tab, int,
                                 QWidget *parent, std::function<void(bool paid)> done) {
        ui::openPayScreen(parent, order.code, mode, tab, std::move(done));
    };
    // A print from the bill history that reaches no printer is an error the cashier reads, so
    // the bill counts no copy for it.
    saleHooks().printBill = [](const QString &docNumber, PosScreenModeEnum mode, const QString &topText,
                               bool fullTaxInvoice) -> VoidResult {
        const auto printed = printing::printBillProcess(
            {docNumber, mode, appState().userLanguage, posTicket().logo, false, topText, fullTaxInvoice});
        if (!printed)
            return printed.error();
        switch (*printed) {
        case printing::PrintOutcome::notConfigured:
            return makeError(QStringLiteral("print.no_printer"),
                             language(QStringLiteral("no_cashier_printer")));
        case printing::PrintOutcome::noTransport:
            return makeError(QStringLiteral("print.no_transport"),
                             language(QStringLiteral("printer_no_transport")));
        case printing::PrintOutcome::queued:
        case printing::PrintOutcome::printed:
            break;
        }
        return {};
    };
    saleHooks().printHoldBill = [](QWidget *parent, const QString &holdCode) {
        printing::confirmAndPrintHoldBill(parent, holdCode);
    };
    saleHooks().cashierPrinterReady = []() -> std::optional<bool> {
        const auto first = printing::printerAt(0);
        if (!first)
            return std::nullopt;
        return first->isReady;
    };
    saleHooks().sendProcessToCustomerDisplay = [] {
        if (orderHooks().sendProcessToCustomerDisplay)
            orderHooks().sendProcessToCustomerDisplay();
    };
    // The product search answers from the in-memory index, built when the store opens and kept
    // current by the master-data pages.
    installProductSearch();
}

// A change that a staff device or a remote terminal makes to an order recounts the quantity badges
// of the product cards the sale screen shows.
void wireProductBadges()
{
    orderHooks().recountProductBadges = [](const PosProcessModel &order) { catalogue().recountBadges(order); };
}

// A category page of a master-data pull rebuilds the category rows and the open page of the sale
// screen on show.
void wireCatalogueRefresh()
{
    auto applied = cloud::applyHooks().categoriesApplied;
    cloud::applyHooks().categoriesApplied = [applied] {
        if (applied)
            applied();
        Q_EMIT catalogueEvents().categoriesChanged();
    };
}

QList<printing::OrderTempDataModel> kitchenLines(const std::vector<lan::KitchenPrintLine> &lines)
{
    QList<printing::OrderTempDataModel> out;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const lan::KitchenPrintLine &l : lines)
        out.append({l.orderid, l.orderguid, l.barcode, l.qty, l.optionselected, l.remark, l.orderdatetime,
                    l.price, l.amount, l.istakeaway});
    return out;
}

lan::KitchenSendOutcome kitchenOutcome(const printing::KitchenRunResult &run)
{
    lan::KitchenSendOutcome out;
    out.unsent = run.unsent;
    for (const printing::KitchenNotice &n : run.notices)
        out.notices.push_back({n.orderguid, n.text, n.retry});
    return out;
}

// The open order of the active hold to the second monitor: the order view while the cashier
// sells, the payment view while the payment screen is open.
void sendOrderToSecondScreen()
{
    if (!displayManager().hasReceiver())
        return;
    const int index = findPosHoldProcessResultIndex(appState().activeHoldCode);
    if (index < 0)
        return;
    const PosHoldProcessModel &hold = posHoldProcessResult()[std::size_t(index)];
    lan::CustomerDisplayData message;
    message.posdata = json::dumpText(hold.toJson());
    message.mode = hold.payScreenActive == 1 ? QStringLiteral("pay") : QStringLiteral("process");
    displayManager().transferDataToPresentation(message.toJson());
}

void wireLocalNetwork()
{
    lan::installLocalNetwork();
    printing::installKitchenTickets();
    lan::LanHooks &h = lan::lanHooks();
    h.sendOrderToKitchen = [](const QString &table, const std::vector<lan::KitchenPrintLine> &lines,
                              QObject *, lan::KitchenDone done) {
        const lan::KitchenSendOutcome outcome =
            kitchenOutcome(printing::sendOrderToKitchen(table, kitchenLines(lines)));
        if (done)
            done(outcome);
    };
    h.sendOrderCancelToKitchen = [](const QString &orderId, const std::vector<lan::KitchenPrintLine> &lines) {
        const printing::KitchenRunResult run = printing::sendOrderCancelToKitchen(orderId, kitchenLines(lines));
        for (const QString &failure : run.failures)
            qWarning().noquote() << "cancel ticket:" << failure;
    };
    h.printOrderSummery = [](const QString &table, const std::vector<lan::KitchenPrintLine> &lines, QObject *,
                             lan::DoneCallback done) {
        const auto printed = printing::printOrderSummery(table, kitchenLines(lines));
        if (done)
            done(printed ? VoidResult{} : VoidResult(printed.error()));
    };
    h.printTableQrCode = [](const QString &qrText, const TableProcessObjectBoxStruct &table,
                            lan::TableSlipAction action, const QString &from, const QString &to, bool fullDetail) {
        // The slip exists for an opened and a moved table only.
        if (action == lan::TableSlipAction::close)
            return;
        const printing::TableSlipRequest request{
            qrText, table,
            action == lan::TableSlipAction::move ? TableManagerEnum::moveTable : TableManagerEnum::openTable, from,
            to, fullDetail};
        printing::printTableQrCode(request, wiringContext(), [](Result<printing::PrintOutcome> printed) {
            if (!printed)
                qWarning().noquote() << "table slip:" << printed.error().message;
        });
    };
    h.printBill = [](const QString &docNumber, const Timestamp &, bool copy) {
        const auto printed = printing::printBillProcess({docNumber, PosScreenModeEnum::posSale, appState().userLanguage,
                                    copy ? false : posTicket().logo, copy,
                                    copy ? QStringLiteral("สำเนา") : QString()});
        if (!printed)
            qWarning().noquote() << "bill print:" << printed.error().message;
    };
    // The online-ordering service: the table order pipeline and the table commands reach it here.
    h.clickHouseSelect = [](const cloud::SqlText &sql, QObject *context, std::function<void(Result<Json>)> done) {
        cloud::clickHouseSelect(sql, context, std::move(done));
    };
    h.clickHouseSelectRows = [](const cloud::SqlText &sql, QObject *context,
                                std::function<void(Result<cloud::ReplyRows>)> done) {
        cloud::clickHouseSelectRows(sql, context, std::move(done));
    };
    h.clickHouseExecute = [](const cloud::SqlText &sql, QObject *context, lan::DoneCallback done) {
        cloud::clickHouseExecute(sql, context, [done](const QString &reply) {
            if (!done)
                return;
            if (reply.isEmpty())
                return done(makeError(QStringLiteral("onlineorder.execute"),
                                      QStringLiteral("the online-ordering service did not run the statement")));
            done({});
        });
    };
    h.clickHouseTableUpdate = [](const TableProcessObjectBoxStruct &table) {
        cloud::clickHouseTableUpdate(table, QCoreApplication::instance());
    };
    h.promptPayPayload = [](const QString &target, double amount) -> QString {
        const auto text = promptpay::payload(target, std::llround(amount * 100.0));
        return text ? text.value() : QString();
    };
    // The customer display on a second monitor is told what the displays on the network are.
    orderHooks().sendProcessToCustomerDisplay = [pushes = orderHooks().sendProcessToCustomerDisplay] {
        if (pushes)
            pushes();
        sendOrderToSecondScreen();
    };
    orderHooks().sendPayScreenToCustomerDisplay = [] {
        lan::sendPayScreenCommandToCustomerDisplay();
        sendOrderToSecondScreen();
    };
    // A remote change redraws the sale screen when one is open; a cashier's change to an order a
    // remote terminal shows makes that terminal's copy out of date.
    h.posScreenRefresh = [] {
        if (const auto &refresh = posScreenRefresh())
            refresh(appState().activeHoldCode);
    };
    saleHooks().markRemoteTerminalsStale = [](const QString &holdCode) {
        for (lan::SyncDeviceModel &remote : lan::posRemoteDeviceList())
            if (remote.holdCodeActive == holdCode)
                remote.processSuccess = false;
    };
    registerRoute(routes::internalCustomerDisplay, [](QWidget *parent) { return new ui::PosSecondaryScreen(parent); });
}

// A page pushed above the main menu leaves the way it came when it says it is done.
template <typename Page> void popOnSignal(Page *page, void (Page::*signal)())
{
    QObject::connect(page, signal, page, [] {
        if (ui::Navigator *n = ui::navigator())
            n->pop();
    });
}

void wireSignInAndMenu()
{
    session::SessionHooks &h = session::sessionHooks();
    h.startLocalServer = [](const QString &address) -> VoidResult {
        const auto started = lan::startServer(address);
        if (!started)
            return started.error();
        if (session::sessionState().serverIp.isEmpty())
            session::sessionState().serverIp = lan::ipAddress();
        return {};
    };
    h.printShiftSlip = [](const QString &guid, QObject *, std::function<void(VoidResult)> done) {
        const auto printed = printing::shiftAndMoneyPrint(guid);
        if (done)
            done(printed ? VoidResult{} : VoidResult(printed.error()));
    };
    h.sendToSecondScreen = [](const Json &message) { displayManager().transferDataToPresentation(message); };
    h.connectCardTerminal = [](const QString &name) {
        if (const VoidResult connected = edc::connectToDevice(name); !connected)
            qWarning().noquote() << "card terminal:" << connected.error().message;
    };
    h.listCardTerminals = [] { return edc::refreshDriverList(); };
    h.connectedCardTerminal = [] { return edc::edcDeviceName(); };

    ui::ScreenHooks &screens = ui::screenHooks();
    screens.saleScreen = [](PosScreenModeEnum mode) -> QWidget * { return ui::createSaleScreen(mode); };
    screens.printerSettings = []() -> QWidget * {
        QWidget *page = printing::createPrinterConfigScreen();
        if (auto *screen = qobject_cast<printing::PrinterConfigScreen *>(page))
            popOnSignal(screen, &printing::PrinterConfigScreen::closed);
        return page;
    };
    screens.staffPairing = []() -> QWidget * {
        auto *page = new ui::ConnectStaffClientPage;
        popOnSignal(page, &ui::ConnectStaffClientPage::backRequested);
        return page;
    };
    saleHooks().openMainMenu = [](QWidget *) {
        if (ui::Navigator *n = ui::navigator())
            n->pop();
    };
}

// A damaged or unexpectedly empty store is told to the cashier at once, and again on the sale
// screen's banner, besides the log; the count of unsent bills in what it says comes from the bills.
void wireStoreProblems()
{
    installTerminalStoreHooks();
    storeProblemHook() = [](const QString &message) {
        qWarning().noquote() << "store:" << message;
        cashierNotices().post(message);
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // The message comes worded from the translation table; the detail is in the log.
        auto *box = new QMessageBox(QMessageBox::Warning, appState().appName, message, QMessageBox::Ok,
                                    QApplication::activeWindow());
        ui::translateButtons(box);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
}

void wireSyncAndUpload()
{
    cloud::installSyncAndUpload();
    paymentHooks().syncBillProcess = cloud::syncBillProcess;
    lan::lanHooks().syncBillProcess = cloud::syncBillProcess;
    lan::lanHooks().systemInfoSendToServer = [] { cloud::systemInfoSendToServer(); };
    saleHooks().uploadTableState = [] { cloud::systemInfoSendToServer(); };
    session::SessionHooks &h = session::sessionHooks();
    h.startUploadPass = cloud::syncBillProcess;
    h.firstMasterDataPull = [](QObject *context, std::function<void(VoidResult)> done) {
        cloud::firstMasterDataPull(context, {}, [done](Result<cloud::SyncRunReport> report) {
            if (report.ok())
                session::sessionState().syncMasterSuccess = true;
            if (done)
                done(report.ok() ? VoidResult{} : VoidResult(report.error()));
        });
    };
}

} // namespace

void installSubsystems()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    wireStoreProblems();
    wirePrinting();
    wirePayment();
    wireSaleScreen();
    wireLocalNetwork();
    wireOnlineOrdering();
    wireProductBadges();
    wireCatalogueRefresh();
    wireSignInAndMenu();
    wireSyncAndUpload();
}

} // namespace zelu::app
