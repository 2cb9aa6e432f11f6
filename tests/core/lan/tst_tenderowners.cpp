// Money taken for an open order belongs to that order: a QR, card or transfer taken at the till
// is billed once, on the bill of the order it was taken for, or voided as the cashier chose,
// whatever happens to the order in between: the cashier clears it, a return is opened on the
// same slot, a staff device moves, merges or closes its table, a remote terminal sends its copy
// of the order. Each case runs through the path the shop uses (the sale screen's state, the
// payment page's session, the local server's commands) and every bill saved is checked whole.

#include "lanfixture.h"
#include "tablehands.h"

#include "common/backgroundwork.h"
#include "common/cashiernotices.h"
#include "common/translation.h"
#include "lan/orderpipeline.h"
#include "lan/tableorders.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/closetablemodel.h"
#include "payment/pospaymodel.h"
#include "payment/screen/paymenthooks.h"
#include "payment/screen/paymentsession.h"
#include "sale/posscreenstate.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/entities/tenderobjectboxstruct.h"
#include "store/entities/userlogin.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace zelu;
using namespace zelu::lan;
using namespace zelu::lan::testing;
using namespace Qt::StringLiterals;

namespace
{

// The shop around the cases: a staff device, a remote terminal, and the catalogue.
struct Shop {
    // The staff device's peer, created at address 50 and paired in init; its commands are the ones
    // a waiter's tablet sends to the local server.
    std::unique_ptr<standin::PeerStandIn> staff;
    // The remote terminal's peer, created at address 51 and registered in init as device pos-2
    // with hold 8 active, so its process_result copies target hold 8 unless a case names another
    // hold.
    std::unique_ptr<standin::PeerStandIn> remote;
    // Each helper appends here instead of failing at once, so one QCOMPARE in the test shows every
    // wrong step of a row joined by " | ".
    QStringList problems; // what a step found wrong on the way
    // Compared whole against the row's "told" column, so a notice that is missing, extra or in
    // another order fails the row.
    QStringList told;     // what the cashier was asked and told
};

using Steps = std::function<void(Shop &)>;

// Puts six barcodes in the store; their prices drive every worked total below, e.g. 1500 at 150
// gives a table of two at 300.00, and 4563 at 45.63 gives the satang cases.
void addCatalogue()
{
    // The barcode doubles as the price in cents for most items (3333 at 333.33, 4563 at 45.63),
    // which makes the expected bills easy to read back.
    std::vector<ProductBarcodeObjectBoxStruct> items{
        product(u"3333"_s, 333.33, u"ชุดใหญ่"_s), product(u"3030"_s, 30, u"น้ำ"_s),
        product(u"4563"_s, 45.63, u"ส้มตำ"_s),   product(u"1500"_s, 150, u"ปลาเผา"_s),
        product(u"8000"_s, 80, u"ต้มยำ"_s),      product(u"5050"_s, 50, u"ข้าวผัด"_s)};
    // QVERIFY returns from this function only, not from init, so a failed put shows as a failure
    // here while init goes on.
    QVERIFY(putAll(items).ok());
}

// Kitchen, online service and bill prints answer at once.
void installNeighbours()
{
    // Each kitchen send answers with a default outcome on the next event-loop pass, so code
    // waiting on the kitchen runs its completion asynchronously, as it would with a real printer.
    lanHooks().sendOrderToKitchen = [](const QString &, const std::vector<KitchenPrintLine> &,
                                       QObject *context, KitchenDone done) {
        // Posting to `context` means the answer is dropped if the sender is destroyed before the
        // loop runs.
        QTimer::singleShot(0, context, [done] { done(KitchenSendOutcome{}); });
    };
    answerSummariesBillsAndServiceAtOnce();
}

// Runs one pass of the order pipeline and reports whether it finished within five seconds.
bool runPipeline()
{
    // The spy is made before the pass is started, so a run that finishes synchronously inside
    // checkOrderOnline is already counted and the wait is skipped.
    QSignalSpy finished(&orderPipeline(), &OrderPipeline::runFinished);
    backgroundHooks().checkOrderOnline();
    // With no emission yet, waits up to 5000 ms for one; a timeout returns false and the caller
    // records it as a problem.
    return finished.count() == 1 || finished.wait(5000);
}

// A device orders `qty` of `barcode` for the table and sends it; with `accept`, the pipeline
// takes it into the table's order.
void deviceOrders(Shop &shop, const QString &table, const QString &barcode, double qty, bool accept = true)
{
    // Static, so line guids keep rising across all rows of the run and no row reuses a guid left
    // by an earlier one.
    static int guid = 0;
    // The line is marked as ordered and ready for the kitchen; both quantities are set to `qty`,
    // so a line of 2 x 150 counts as 300.00 on the table.
    OrderTempObjectBoxStruct line{.orderId = table,
                                  .orderGuid = u"line-%1"_s.arg(++guid),
                                  .orderIdMain = mainTableOf(table),
                                  .machineId = u"tablet"_s,
                                  .orderDateTime = Timestamp::now(),
                                  .barcode = barcode,
                                  .orderQty = qty,
                                  .qty = qty,
                                  .isOrder = true,
                                  .isOrderReadySendKds = true};
    // Inserts the line first, then sends the table's order; the send refers to lines by table, so
    // the order of these two posts matters.
    shop.staff->postAndWait(u"staff.order_temp_insert"_s, json::dumpText(line.toJson()));
    // The send only queues the order; without runPipeline the line does not reach the table's
    // order yet, which the "move right after a send" row relies on.
    shop.staff->postAndWait(u"staff.order_temp_send_order_by_orderid"_s, table);
    if (accept && !runPipeline())
        shop.problems << u"the pipeline did not run"_s;
}

// Closes a table from the staff device with the given pay mode (1 for cash, 2 for QR in these
// rows) and returns the server's reply.
standin::PeerReply deviceCloses(Shop &shop, const QString &table, std::int64_t payMode)
{
    CloseTableModel close;
    // The table is read fresh from the store and unwrapped twice (result, then optional), so the
    // close carries the table's current state; an unknown table number ends the test at this line.
    close.table = tableByNumber(table).value().value();
    close.payMode = payMode;
    // Any answer other than 200 is recorded as a problem, but the reply is still returned so a
    // caller can inspect it.
    const auto reply = shop.staff->postAndWait(u"staff.close_table"_s, json::dumpText(close.toJson()));
    if (reply.status != 200)
        shop.problems << u"close of %1 answered %2 %3"_s.arg(table).arg(reply.status).arg(reply.text());
    return reply;
}

// Sends a move or merge command; `command` is the full command name, so the same helper serves
// both staff.move_table and staff.merge_table.
void deviceMoves(Shop &shop, const QString &command, const QString &from, const QString &to)
{
    // The body is built by text formatting, so `from` and `to` must be plain table numbers.
    const auto reply =
        shop.staff->postAndWait(command, uR"({"from_table":"%1","to_table":"%2"})"_s.arg(from, to));
    if (reply.status != 200)
        shop.problems << command + u" answered %1"_s.arg(reply.status);
}

// A device sets the table's state (0 frees it); `status` is the answer the case expects.
void deviceSetsTable(Shop &shop, const QString &table, std::int64_t state, int status)
{
    // Starts from the stored row so every other field of the table is sent back unchanged and only
    // table_status differs.
    TableProcessObjectBoxStruct row = tableByNumber(table).value().value();
    row.table_status = state;
    // Rows pass 409 where freeing a table that still holds till money must be refused, and 200
    // where the table has nothing left to hold.
    const auto reply = shop.staff->postAndWait(u"staff.update_table"_s, json::dumpText(row.toJson()));
    if (reply.status != status)
        shop.problems << u"update_table of %1 answered %2"_s.arg(table).arg(reply.status);
}

// The guids of the table's unpaid lines.
QStringList lineGuids(const QString &table)
{
    // Only lines not yet paid are listed, so a table whose lines were billed returns an empty
    // list.
    QStringList out;
    for (const OrderTempObjectBoxStruct &l :
         findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(table) && OT::isPaySuccess.equals(false))
             .value())
        out << l.orderGuid;
    return out;
}

// A device splits one unit of each of the table's lines off onto `to`, `times` over.
void deviceSplits(Shop &shop, const QString &from, const QString &to, int times)
{
    // The guids are read again on each pass, so a line that the previous pass changed or replaced
    // is split by its current guid.
    for (int i = 0; i < times; ++i)
        for (const QString &guid : lineGuids(from)) {
            // Each call names one source line; with `times` of 2 and a line of 2 units, both units
            // leave the source table.
            const Json arg = Json::object({{"sourceTable", json::str(from)},
                                           {"targetTable", json::str(to)},
                                           {"sourceGuid", json::str(guid)}});
            // A refused split is recorded and the loop goes on, so later splits still run and the
            // problem list shows every refusal.
            const auto reply =
                shop.staff->postAndWait(u"staff.order_temp_update_for_split"_s, json::dumpText(arg));
            if (reply.status != 200)
                shop.problems << u"split answered %1"_s.arg(reply.status);
        }
}

// The cashier picks the table at the till, as the table list does.
void cashierTakesTable(PosScreenState &screen, const QString &table)
{
    // The hold code is "T-" plus the table number; the same form appears in remoteSends("T-5") and
    // in keptTenders as "T-5 qr 200.00".
    screen.selectTable(u"T-"_s + table, table, QString());
}

// The payment page of the order on `screen`, taking a QR as the QR tab records a confirmed one,
// left without paying.
void takeQr(PosScreenState &screen, double amount)
{
    // Opens the payment page for the screen's active hold, as the till would, and leaves it
    // without paying, so the QR stays as money taken for the order.
    PaymentSession page(appState().activeHoldCode, screen.docMode(), screen.mode());
    page.open();
    // A QR the page will not fit (for example one past what is due) is not added at all, so the
    // row's expected bill shows whether it was taken.
    if (!page.fitsNonCash(amount).ok())
        return;
    // Adds the QR line directly to the page's pay data, then refresh lets the session record it
    // for the hold.
    page.pay().qr.emplace_back(amount, u"0812345678"_s, u"PromptPay"_s);
    page.refresh();
}

void takeCard(PosScreenState &screen, double amount)
{
    // Same path as takeQr but adds one card line, of `amount` on a card ending 4321.
    PaymentSession page(appState().activeHoldCode, screen.docMode(), screen.mode());
    page.open();
    if (!page.fitsNonCash(amount).ok())
        return;
    // The fields go in the card model's own order, ending with the amount; the empty string fills
    // a field these rows do not use.
    page.pay().credit_card.push_back({u"KBANK"_s, u"VISA"_s, u"VISA"_s, u"4321"_s, QString(), amount});
    page.refresh();
}

void takeTransfer(PosScreenState &screen, double amount)
{
    // Unlike the QR and card helpers, a transfer goes through the page's addTransfer, which checks
    // it itself; its result is dropped and the due checks that follow show whether it was taken.
    PaymentSession page(appState().activeHoldCode, screen.docMode(), screen.mode());
    page.open();
    (void)page.addTransfer({u"KB01"_s, u"SCB"_s, u"ไทยพาณิชย์"_s, amount});
}

// What the payment page of the order on `screen` asks.
double dueOnPage(PosScreenState &screen)
{
    // A fresh page is opened for each call, so the answer is what a new payment page would ask for
    // the order now, after whatever changed since.
    PaymentSession page(appState().activeHoldCode, screen.docMode(), screen.mode());
    page.open();
    return page.diffAmount();
}

// The order on `screen` paid with the exact cash on its payment page ("exact", then "pay"), and
// the sale screen's cleanup after it.
// The cashier pays `hold` in exact cash, and the QR tab's line of 50.00 is confirmed while the
// bill number is fetched.
void paysAsAQrIsConfirmed(Shop &shop, PosScreenState &screen, const QString &hold, const QString &table)
{
    // Always doc mode 1 and the sale screen mode, with the hold passed in, so it can pay a table's
    // hold such as "T-5" as well as slot "0".
    PaymentSession page(hold, 1, PosScreenModeEnum::posSale);
    page.open();
    page.cashExact();
    // The spy is made before the save starts, so a completion that arrives during payProcessSave
    // is not missed.
    QSignalSpy finished(&page, &PaymentSession::completionFinished);
    if (!page.payProcessSave())
        shop.problems << u"pay refused"_s;
    // The QR of 50.00 is added after the save has begun but before its completion, so it arrives
    // while the bill number is fetched; rows expect it to be left on the order with a notice, not
    // put on the bill.
    page.pay().qr.emplace_back(50.0, u"0812345678"_s, u"PromptPay"_s);
    page.refresh();
    // A timeout is recorded, and the sale screen's cleanup still runs so the row can go on.
    if (!finished.wait(5000))
        shop.problems << u"pay not saved"_s;
    (void)screen.paymentCompleted(hold, table);
}

void payExact(Shop &shop, PosScreenState &screen)
{
    // Hold and table are read before paying, since paying and the cleanup that follows can change
    // what the screen shows.
    const QString hold = appState().activeHoldCode;
    const QString table = screen.activeTableNumber();
    PaymentSession page(hold, screen.docMode(), screen.mode());
    page.open();
    page.cashExact();
    QSignalSpy finished(&page, &PaymentSession::completionFinished);
    // Watching both signals lets the wait end on a failure at once instead of running out the full
    // five seconds.
    QSignalSpy failed(&page, &PaymentSession::completionFailed);
    if (!page.payProcessSave()) {
        shop.problems << u"pay refused on %1"_s.arg(hold);
        return;
    }
    // Succeeds only when the finished signal fired; a failure or a timeout records a problem and
    // skips the screen's cleanup.
    if (!QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 5000) || finished.isEmpty()) {
        shop.problems << u"pay of %1 not saved"_s.arg(hold);
        return;
    }
    (void)screen.paymentCompleted(hold, table);
}

// The cashier clears the order on screen and confirms; asked about the money taken for it, gives
// it back or keeps the order.
void clearOrder(Shop &shop, PosScreenState &screen, PosScreenState::TakenMoney money)
{
    // The first clear passes no choice about money; when tenders were taken it must be refused
    // with code "tenders_taken", and its message is what the cashier is asked.
    const VoidResult asked = screen.restart();
    // Checked after the first clear, so a clear with nothing taken (the TakenMoney::ask row)
    // expects no question at all.
    if (!screen.takenTenders().isEmpty()) {
        if (asked.ok() || asked.error().code != u"tenders_taken"_s)
            shop.problems << u"the clear did not ask about the money taken"_s;
        else
            shop.told << asked.error().message;
    }
    // The second clear passes the cashier's answer: giveBack records the money as given back, keep
    // leaves the order and its money in place.
    if (VoidResult cleared = screen.restart(money); !cleared)
        shop.problems << u"clear refused: "_s + cleared.error().message;
    // Notices raised by the clear, such as "given back to the customer", are drained here so they
    // land in `told` in the order they came.
    shop.told << cashierNotices().takeAll();
}

// Adds an item through the sale screen's logged command path, as a scan does, with the quantity
// passed as text.
void add(PosScreenState &screen, const QString &barcode, double qty = 1)
{
    (void)screen.logInsert(salecommand::addItem, QString(),
                           {.barcode = barcode, .qty = QString::number(qty)});
}

// The open order of `hold` as a remote terminal sends it back, its payments changed by `edit`.
standin::PeerReply remoteSends(Shop &shop, const QString &hold, const std::function<void(Json &)> &edit)
{
    // Takes this till's own stored copy of the hold as the starting point, so only what `edit`
    // changes differs from what the till holds.
    const int index = findPosHoldProcessResultIndex(hold);
    Json sent = posHoldProcessResult()[std::size_t(index)].toJson();
    // The edit sees only the payment part, e.g. emptying the "qr" array to send a copy without the
    // QR taken here.
    edit(sent["payScreenData"]);
    // The reply is returned unchecked, so each caller decides which status its row expects.
    return shop.remote->postAndWait(u"process_result"_s, json::dumpText(sent));
}

Json qrLine(double amount)
{
    // Builds the JSON of one QR payment of `amount`, as a remote copy would carry it in its "qr"
    // array.
    return PayQrModel(amount, u"KBANK"_s, u"ธนาคารกสิกรไทย"_s).toJson();
}

// Each bill as "mode total: kind amount ... change c", its payments in the bill's order. Every
// figure of each bill is checked on the way: each tender above 0, change never above the cash,
// the tenders less the change equal to the total; what does not hold is added to `bad`.
QStringList billsSaved(QStringList &bad)
{
    // Bills are listed in the order the store returns them; rows such as the return-then-sale case
    // expect that order.
    QStringList out;
    for (const BillObjectBoxStruct &bill : boxOf<BillObjectBoxStruct>()->getAll().value()) {
        // doc_mode 2 marks a return; any other mode is shown as a sale.
        QString line = (bill.doc_mode == 2 ? u"return "_s : u"sale "_s) + baht(bill.total_amount);
        if (!bill.table_number.isEmpty())
            line += u" table "_s + bill.table_number;
        line += u":"_s;
        // Counted in satang (integer hundredths) so sums like 133.33 + 200.00 compare exactly
        // against 333.33 without floating-point drift.
        qint64 tenders = 0;
        if (bill.pay_cash_amount != 0.0) {
            line += u" cash "_s + baht(bill.pay_cash_amount);
            // Cash is only shown and checked when it is non-zero, yet it is always added to the
            // tenders below.
            if (toSatang(bill.pay_cash_amount) <= 0)
                bad << bill.doc_number + u" cash not above 0"_s;
        }
        tenders += toSatang(bill.pay_cash_amount);
        const auto payments = BillPayObjectBoxStruct::listFromJsonText(bill.pay_json).value();
        // Indexed by trans_flag: 1 card, 2 transfer, 3 cheque, 4 coupon, 5 qr; a flag out of range
        // gives an empty kind, since QStringList::value returns a default string there.
        static const QStringList kinds{u""_s, u"card"_s, u"transfer"_s, u"cheque"_s, u"coupon"_s, u"qr"_s};
        for (const BillPayObjectBoxStruct &p : payments) {
            line += u" "_s + kinds.value(int(p.trans_flag)) + u" "_s + baht(p.amount);
            if (toSatang(p.amount) <= 0)
                bad << bill.doc_number + u" tender not above 0"_s;
            tenders += toSatang(p.amount);
        }
        // Credit on account counts toward the tenders without being shown in the line.
        tenders += toSatang(bill.sum_credit);
        if (bill.pay_cash_change != 0.0)
            line += u" change "_s + baht(bill.pay_cash_change);
        // Change must lie between 0 and the cash taken: a bill of 300.00 paid 100.00 cash and
        // 200.00 QR can give at most 100.00 back.
        if (toSatang(bill.pay_cash_change) > toSatang(bill.pay_cash_amount) || bill.pay_cash_change < 0)
            bad << bill.doc_number + u" change not within the cash"_s;
        // Worked example: 13333 cash satang + 20000 QR satang - 0 change = 33333 satang, the total
        // of 333.33.
        if (tenders - toSatang(bill.pay_cash_change) != toSatang(bill.total_amount))
            bad << bill.doc_number + u" tenders less change are not the total"_s;
        out << line;
    }
    return out;
}

// What the cashier chose to give back instead of billing, as the shift records it.
QStringList moneyGivenBack()
{
    // Sums are read per shift, in the fixed order card, qr, transfer, cheque, coupon, so a row
    // expecting "qr 200.00" sees one entry per non-zero kind.
    QStringList out;
    for (const ShiftObjectBoxStruct &s : boxOf<ShiftObjectBoxStruct>()->getAll().value()) {
        // Each kind is paired with its shift field; a shift with every field at zero adds nothing.
        const std::pair<const char *, double> kinds[] = {{"card", s.creditcard},
                                                         {"qr", s.promptpay},
                                                         {"transfer", s.transfer},
                                                         {"cheque", s.cheque},
                                                         {"coupon", s.coupon}};
        for (const auto &[kind, amount] : kinds)
            if (amount != 0.0)
                out << QLatin1String(kind) + u" "_s + baht(amount);
    }
    return out;
}

// The tenders still kept for open orders, "hold kind amount".
QStringList keptTenders()
{
    // Each row of the test expects this list to end empty; the refused-close test expects it to
    // still hold "T-5 qr 200.00".
    QStringList out;
    for (const TenderObjectBoxStruct &t : boxOf<TenderObjectBoxStruct>()->getAll().value())
        out << t.hold_code + u" "_s + t.kind + u" "_s + baht(t.amount);
    return out;
}

} // namespace

// Registers the std::function type with Qt's meta-type system so the data table can carry a row's
// steps in a column.
Q_DECLARE_METATYPE(Steps)

class TestTenderOwners : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starts the till once for the whole run and makes bill numbers come back asynchronously.
    void initTestCase();
    // Resets the local server and the shared payment state before each row, then pairs fresh
    // peers, so every row starts with no bills, no kept tenders and no notices.
    void init();
    // Drops the peers after each row.
    void cleanup();

    // One row per case: the steps to run, the bills expected, what the shift records as given
    // back, and what the cashier is told.
    void aTenderIsBilledOnceWithItsOwnOrder_data();
    // Runs a row's steps and checks every bill, the money given back and the notices against the
    // row.
    void aTenderIsBilledOnceWithItsOwnOrder();
    // Checks the one case where a device's close must be refused and leave everything as it was.
    void aCloseRefusesTillPaymentsPastTheBill();

private:
    // Rebuilt in init and cleanup, so problems and notices of one row never reach the next.
    Shop m_shop;
};

void TestTenderOwners::initTestCase()
{
    // QVERIFY here stops the whole test if the till cannot start.
    QVERIFY(startTill(u"tenderowners"_s));
    // Bill-number fetches answer on the next event-loop pass, so steps that hook into the fetch
    // (the QR confirmed while a bill is saved) get a window between asking and answering.
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
}

void TestTenderOwners::init()
{
    // The order here matters: the server is reset before the neighbours, catalogue and tables are
    // put back, so none of them are wiped again.
    resetLan();
    installNeighbours();
    addCatalogue();
    // Only tables 5 and 7 are added; every row that orders or closes a table uses these two.
    addTable(u"5"_s);
    addTable(u"7"_s);
    // Each hold slot's process and payment data are set back to empty, so a slot such as 0 or 8
    // starts a row with no items and no payments.
    for (PosHoldProcessModel &hold : posHoldProcessResult()) {
        hold.posProcess = PosProcessModel();
        hold.payScreenData = PosPayModel();
    }
    resetPayScreenData();
    (void)cashierNotices().takeAll();
    // The shop is replaced before new peers are made, which destroys any peers left from a
    // previous row.
    m_shop = Shop();
    m_shop.staff = peerAt(50);
    // Pairing must succeed before any staff command, as every table row posts through this peer.
    QVERIFY(pairStaff(*m_shop.staff));
    m_shop.remote = peerAt(51);
    // The remote terminal reports hold 8 as its active hold in doc mode 1; the remote-copy rows
    // select slot 8 at the till to share it.
    SyncDeviceModel remote;
    remote.deviceId = u"pos-2"_s;
    remote.connected = true;
    remote.holdCodeActive = u"8"_s;
    remote.docModeActive = 1;
    // Registered before any row runs, so process_result posts from this peer are taken as a known
    // device's.
    QVERIFY(registerDevice(*m_shop.remote, u"register_remote_device"_s, json::dumpText(remote.toJson())));
}

void TestTenderOwners::cleanup()
{
    // Destroying the peers here means no reply or timer from them runs during the next row's init.
    m_shop = Shop();
}

void TestTenderOwners::aTenderIsBilledOnceWithItsOwnOrder_data()
{
    // A Steps column works because of the Q_DECLARE_METATYPE above.
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("bills");
    QTest::addColumn<QStringList>("givenBack");
    QTest::addColumn<QStringList>("told");

    // Controls: what is taken for an order is billed with it.
    QTest::newRow("QR taken, then the same order paid") << Steps([](Shop &shop) {
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        add(sale, u"3333"_s);
        takeQr(sale, 200);
        payExact(shop, sale);
    }) << QStringList{u"sale 333.33: cash 133.33 qr 200.00"_s}
                                                        << QStringList() << QStringList();
    // Two portions at 150 each on table 5, closed in cash: one bill of 300.00 with no QR and no
    // notices.
    QTest::newRow("staff close with nothing taken") << Steps([](Shop &shop) {
        deviceOrders(shop, u"5"_s, u"1500"_s, 2);
        deviceCloses(shop, u"5"_s, 1);
    }) << QStringList{u"sale 300.00 table 5: cash 300.00"_s}
                                                    << QStringList() << QStringList();

    // Clear order.
    QTest::newRow("cleared after a QR: the next customer pays for their own")
        << Steps([](Shop &shop) {
               // After the clear gives the QR back, the next customer's water at 30 must cost
               // 30.00, so the 200.00 is not carried over to them.
               PosScreenState sale(PosScreenModeEnum::posSale);
               sale.open();
               add(sale, u"3333"_s);
               takeQr(sale, 200);
               clearOrder(shop, sale, PosScreenState::TakenMoney::giveBack);
               add(sale, u"3030"_s);
               if (dueOnPage(sale) != 30.0)
                   shop.problems << u"the next customer owes %1"_s.arg(dueOnPage(sale));
               payExact(shop, sale);
           })
        << QStringList{u"sale 30.00: cash 30.00"_s} << QStringList{u"qr 200.00"_s}
        << QStringList{
               u"This order holds money already taken:\n200.00 by PromptPay\nGive it back to the customer "
               u"(void or refund each payment) and clear the order, or keep the order?"_s,
               u"200.00 by PromptPay given back to the customer"_s};
    // Keeping the order leaves the QR on it: the cashier is asked, nothing is given back, and the
    // later payment bills 333.33 as 133.33 cash plus the QR.
    QTest::newRow("cleared after a QR, the order kept")
        << Steps([](Shop &shop) {
               PosScreenState sale(PosScreenModeEnum::posSale);
               sale.open();
               add(sale, u"3333"_s);
               takeQr(sale, 200);
               clearOrder(shop, sale, PosScreenState::TakenMoney::keep);
               payExact(shop, sale);
           })
        << QStringList{u"sale 333.33: cash 133.33 qr 200.00"_s} << QStringList()
        << QStringList{
               u"This order holds money already taken:\n200.00 by PromptPay\nGive it back to the customer "
               u"(void or refund each payment) and clear the order, or keep the order?"_s};
    // The first bill is all cash because the 50.00 QR came after the bill was saved; it stays on
    // slot 0 until the clear gives it back.
    QTest::newRow("a QR confirmed while the bill is saved, then cleared")
        << Steps([](Shop &shop) {
               PosScreenState sale(PosScreenModeEnum::posSale);
               sale.open();
               add(sale, u"3333"_s);
               paysAsAQrIsConfirmed(shop, sale, u"0"_s, QString());
               shop.told << cashierNotices().takeAll();
               clearOrder(shop, sale, PosScreenState::TakenMoney::giveBack);
               add(sale, u"3030"_s);
               payExact(shop, sale);
           })
        << QStringList{u"sale 333.33: cash 333.33"_s, u"sale 30.00: cash 30.00"_s}
        << QStringList{u"qr 50.00"_s}
        << QStringList{
               u"50.00 by PromptPay was taken after the bill of order 0 was saved: it stays with the order "
               u"until it is given back or billed"_s,
               u"This order holds money already taken:\n50.00 by PromptPay\nGive it back to the customer "
               u"(void or refund each payment) and clear the order, or keep the order?"_s,
               u"50.00 by PromptPay given back to the customer"_s};
    // With nothing taken, TakenMoney::ask raises no question, and only the 30.00 is billed.
    QTest::newRow("cleared with nothing taken") << Steps([](Shop &shop) {
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        add(sale, u"3333"_s);
        clearOrder(shop, sale, PosScreenState::TakenMoney::ask);
        add(sale, u"3030"_s);
        payExact(shop, sale);
    }) << QStringList{u"sale 30.00: cash 30.00"_s}
                                                << QStringList() << QStringList();

    // Sale and return on the same slot.
    QTest::newRow("a sale's QR, then a return on the same slot") << Steps([](Shop &shop) {
        {
            // Each screen lives in its own scope, so the sale's screen is gone before the return
            // opens on the same slot; the QR must still belong to the sale.
            PosScreenState sale(PosScreenModeEnum::posSale);
            sale.open();
            add(sale, u"3333"_s);
            takeQr(sale, 200);
        }
        {
            PosScreenState back(PosScreenModeEnum::posReturn);
            back.open();
            add(back, u"4563"_s);
            // The return is paid first, so it is listed before the sale in the expected bills.
            payExact(shop, back);
        }
        // A new sale screen on the slot finds its 333.33 and the 200.00 QR still there, so exact
        // cash adds 133.33.
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        payExact(shop, sale);
    }) << QStringList{u"return 45.63: cash 45.63"_s, u"sale 333.33: cash 133.33 qr 200.00"_s}
                                                                 << QStringList() << QStringList();
    // The return's card refund of 45.63 must stay with the return: the sale on the same slot must
    // ask its full 333.33.
    QTest::newRow("a return's card refund, then a sale on the same slot") << Steps([](Shop &shop) {
        {
            PosScreenState back(PosScreenModeEnum::posReturn);
            back.open();
            add(back, u"4563"_s);
            takeCard(back, 45.63);
        }
        {
            PosScreenState sale(PosScreenModeEnum::posSale);
            sale.open();
            add(sale, u"3333"_s);
            if (dueOnPage(sale) != 333.33)
                shop.problems << u"the sale asks %1"_s.arg(dueOnPage(sale));
            payExact(shop, sale);
        }
        // Reopening the return finds the card refund still on it, so its bill is all card and no
        // cash.
        PosScreenState back(PosScreenModeEnum::posReturn);
        back.open();
        payExact(shop, back);
    }) << QStringList{u"sale 333.33: cash 333.33"_s, u"return 45.63: card 45.63"_s}
                                                                          << QStringList() << QStringList();

    // Clearing a return that holds a card refund voids the refund, so the shift records card 45.63
    // and only the later 30.00 sale is billed.
    QTest::newRow("a return cleared after a card refund, then a sale")
        << Steps([](Shop &shop) {
               {
                   PosScreenState back(PosScreenModeEnum::posReturn);
                   back.open();
                   add(back, u"4563"_s);
                   takeCard(back, 45.63);
                   clearOrder(shop, back, PosScreenState::TakenMoney::giveBack);
               }
               PosScreenState sale(PosScreenModeEnum::posSale);
               sale.open();
               add(sale, u"3030"_s);
               payExact(shop, sale);
           })
        << QStringList{u"sale 30.00: cash 30.00"_s} << QStringList{u"card 45.63"_s}
        << QStringList{
               u"This order holds money already taken:\n45.63 by Credit card VISA\nGive it back to the "
               u"customer (void or refund each payment) and clear the order, or keep the order?"_s,
               u"The refund of 45.63 by Credit card VISA for the return is voided"_s};

    // A staff device's table commands.
    const auto tableWithQr = [](Shop &shop) {
        // The table owes 2 x 150 = 300.00 and the till takes a QR of 200.00 against hold T-5,
        // leaving 100.00 to pay.
        deviceOrders(shop, u"5"_s, u"1500"_s, 2);
        PosScreenState till(PosScreenModeEnum::posSale);
        till.open();
        cashierTakesTable(till, u"5"_s);
        takeQr(till, 200);
        till.restartClearData(); // back to the plain sale, the table's order left as it is
    };
    // A cash close bills the remainder: 300.00 as 100.00 cash plus the 200.00 QR.
    QTest::newRow("close in cash after a QR at the till") << Steps([tableWithQr](Shop &shop) {
        tableWithQr(shop);
        deviceCloses(shop, u"5"_s, 1);
    }) << QStringList{u"sale 300.00 table 5: cash 100.00 qr 200.00"_s}
                                                          << QStringList() << QStringList();
    // The second close is by QR (pay mode 2) and bills only 50.00 for the new guests, so the first
    // guests' QR is not used twice.
    QTest::newRow("close in cash after a QR at the till, then the table's next guests by QR")
        << Steps([tableWithQr](Shop &shop) {
               tableWithQr(shop);
               deviceCloses(shop, u"5"_s, 1);
               deviceOrders(shop, u"5"_s, u"5050"_s, 1);
               deviceCloses(shop, u"5"_s, 2);
           })
        << QStringList{u"sale 300.00 table 5: cash 100.00 qr 200.00"_s, u"sale 50.00 table 5: qr 50.00"_s}
        << QStringList() << QStringList();
    // A QR close bills the remainder as a second QR line after the one taken at the till: 200.00
    // then 100.00.
    QTest::newRow("close by QR after a QR at the till") << Steps([tableWithQr](Shop &shop) {
        tableWithQr(shop);
        deviceCloses(shop, u"5"_s, 2);
    }) << QStringList{u"sale 300.00 table 5: qr 200.00 qr 100.00"_s}
                                                        << QStringList() << QStringList();
    // A close in cash rounds the cash it takes, never the money already taken at the till.
    const auto tableWithQrOf = [](double amount, std::int64_t payMode = 1) {
        return [amount, payMode](Shop &shop) {
            deviceOrders(shop, u"5"_s, u"4563"_s, 1);
            PosScreenState till(PosScreenModeEnum::posSale);
            till.open();
            cashierTakesTable(till, u"5"_s);
            takeQr(till, amount);
            till.restartClearData();
            deviceCloses(shop, u"5"_s, payMode);
        };
    };
    // Rounding applies only to the 25.53 still owed in cash: the total becomes 45.60 and the cash
    // 25.50 (45.60 - 20.10), while the 20.10 QR stays as taken.
    QTest::newRow("close in cash after a QR of satang at the till")
        << Steps(tableWithQrOf(20.10)) << QStringList{u"sale 45.60 table 5: cash 25.50 qr 20.10"_s}
        << QStringList() << QStringList();
    // With the whole 45.63 already paid by QR, no cash is taken and so nothing is rounded: the
    // total stays 45.63.
    QTest::newRow("close in cash after a QR of the whole total at the till")
        << Steps(tableWithQrOf(45.63)) << QStringList{u"sale 45.63 table 5: qr 45.63"_s} << QStringList()
        << QStringList();
    // A QR close is not rounded: 45.63 - 20.10 leaves a second QR of 25.53.
    QTest::newRow("close by QR after a QR of satang at the till")
        << Steps(tableWithQrOf(20.10, 2)) << QStringList{u"sale 45.63 table 5: qr 20.10 qr 25.53"_s}
        << QStringList() << QStringList();
    QTest::newRow("close by QR after a QR of the whole total at the till")
        << Steps(tableWithQrOf(45.63, 2)) << QStringList{u"sale 45.63 table 5: qr 45.63"_s} << QStringList()
        << QStringList();
    // The same row runs for a move and for a merge; in both the QR goes with the order to table 7,
    // and the new guests at 5 pay only their 50.00.
    for (const QString &command : {u"staff.move_table"_s, u"staff.merge_table"_s}) {
        QTest::newRow(qPrintable(command + u" after a QR at the till, then new guests at the table"_s))
            << Steps([tableWithQr, command](Shop &shop) {
                   tableWithQr(shop);
                   deviceMoves(shop, command, u"5"_s, u"7"_s);
                   deviceCloses(shop, u"7"_s, 1);
                   deviceOrders(shop, u"5"_s, u"5050"_s, 1);
                   deviceCloses(shop, u"5"_s, 1);
               })
            << QStringList{u"sale 300.00 table 7: cash 100.00 qr 200.00"_s,
                           u"sale 50.00 table 5: cash 50.00"_s}
            << QStringList() << QStringList();
    }
    // What leaves a table free for its next guests never leaves them its money.
    QTest::newRow("a device frees a table that holds a QR") << Steps([tableWithQr](Shop &shop) {
        // Freeing table 5 while it holds a QR must be refused with 409 and the table left at
        // status 1, so the later close still bills the QR.
        tableWithQr(shop);
        deviceSetsTable(shop, u"5"_s, 0, 409);
        if (tableByNumber(u"5"_s).value()->table_status != 1)
            shop.problems << u"table 5 was set free"_s;
        deviceCloses(shop, u"5"_s, 1);
    }) << QStringList{u"sale 300.00 table 5: cash 100.00 qr 200.00"_s}
                                                            << QStringList() << QStringList();
    // With every line cancelled there is nothing to bill; the till clears the order and gives the
    // 200.00 back, after which freeing the table succeeds.
    QTest::newRow("every line cancelled from a device, the table freed, then given back at the till")
        << Steps([tableWithQr](Shop &shop) {
               tableWithQr(shop);
               for (const QString &guid : lineGuids(u"5"_s))
                   shop.staff->postAndWait(u"staff.order_temp_cancel_by_guid"_s,
                                           uR"({"guid":"%1","qty":2})"_s.arg(guid));
               {
                   PosScreenState till(PosScreenModeEnum::posSale);
                   till.open();
                   cashierTakesTable(till, u"5"_s);
                   clearOrder(shop, till, PosScreenState::TakenMoney::giveBack);
               }
               // The question and notice from the till's clear are dropped here, so this row's
               // told column is empty and only checks that nothing else is raised.
               shop.told.clear();
               // After the give-back the table holds no money, so freeing it is accepted with 200.
               deviceSetsTable(shop, u"5"_s, 0, 200);
               deviceOrders(shop, u"5"_s, u"5050"_s, 1);
               deviceCloses(shop, u"5"_s, 1);
           })
        << QStringList{u"sale 50.00 table 5: cash 50.00"_s} << QStringList{u"qr 200.00"_s} << QStringList();
    // Freed from the device with nothing left to bill, the table gives its money back the same way,
    // and the cashier hears what to hand to its guests.
    const QString freedGivesBack = u"Table 5 was freed from a device with nothing to bill: hand 200.00 by "
                                   u"PromptPay back to its customer (recorded as given back)"_s;
    // Here the device frees the emptied table itself; the QR is recorded as given back and the
    // cashier is told to hand it over.
    QTest::newRow("every line cancelled from a device, then the table freed: the QR given back")
        << Steps([tableWithQr](Shop &shop) {
               tableWithQr(shop);
               for (const QString &guid : lineGuids(u"5"_s))
                   shop.staff->postAndWait(u"staff.order_temp_cancel_by_guid"_s,
                                           uR"({"guid":"%1","qty":2})"_s.arg(guid));
               deviceSetsTable(shop, u"5"_s, 0, 200);
               shop.told << cashierNotices().takeAll();
               if (tableByNumber(u"5"_s).value()->table_status != 0)
                   shop.problems << u"table 5 was not freed"_s;
               deviceOrders(shop, u"5"_s, u"5050"_s, 1);
               deviceCloses(shop, u"5"_s, 2);
           })
        << QStringList{u"sale 50.00 table 5: qr 50.00"_s} << QStringList{u"qr 200.00"_s}
        << QStringList{freedGivesBack};
    // Splitting both units of the only line onto 7, and onto 9, takes the QR along with them;
    // table 5, now empty, is freed with 200.
    for (const QString &target : {u"7"_s, u"9"_s}) {
        QTest::newRow(qPrintable(u"every unit split onto table "_s + target +
                                 u" after a QR at the till, then new guests at table 5"_s))
            << Steps([tableWithQr, target](Shop &shop) {
                   tableWithQr(shop);
                   deviceSplits(shop, u"5"_s, target, 2);
                   deviceSetsTable(shop, u"5"_s, 0, 200);
                   deviceCloses(shop, target, 1);
                   deviceOrders(shop, u"5"_s, u"5050"_s, 1);
                   deviceCloses(shop, u"5"_s, 1);
               })
            << QStringList{u"sale 300.00 table %1: cash 100.00 qr 200.00"_s.arg(target),
                           u"sale 50.00 table 5: cash 50.00"_s}
            << QStringList() << QStringList();
    }
    // The move takes the QR with the order: the page for table 5 then asks 0, and table 7 pays
    // 300.00 as 100.00 cash plus the QR.
    QTest::newRow("moved while the till shows the table, then paid at the till") << Steps([](Shop &shop) {
        deviceOrders(shop, u"5"_s, u"1500"_s, 2);
        PosScreenState till(PosScreenModeEnum::posSale);
        till.open();
        cashierTakesTable(till, u"5"_s);
        takeQr(till, 200);
        deviceMoves(shop, u"staff.move_table"_s, u"5"_s, u"7"_s);
        if (dueOnPage(till) != 0.0)
            shop.problems << u"table 5 asks %1"_s.arg(dueOnPage(till));
        cashierTakesTable(till, u"7"_s);
        payExact(shop, till);
    }) << QStringList{u"sale 300.00 table 7: cash 100.00 qr 200.00"_s} << QStringList()
                                                                                 << QStringList();
    // Both tables hold till money: 5 has a QR of 200.00 on 300.00, and 7 a card of 50.00 on 80.00;
    // merged they make 380.00 = 130.00 cash + 50.00 card + 200.00 QR.
    QTest::newRow("merged twice (a retry) when both tables hold till payments, closed twice")
        << Steps([](Shop &shop) {
               deviceOrders(shop, u"5"_s, u"1500"_s, 2);
               deviceOrders(shop, u"7"_s, u"8000"_s, 1);
               {
                   PosScreenState till(PosScreenModeEnum::posSale);
                   till.open();
                   cashierTakesTable(till, u"5"_s);
                   takeQr(till, 200);
                   cashierTakesTable(till, u"7"_s);
                   takeCard(till, 50);
                   till.restartClearData();
               }
               deviceMoves(shop, u"staff.merge_table"_s, u"5"_s, u"7"_s);
               // The repeated merge and close stand for a device's retry: they must not add a
               // second bill or bill either tender twice.
               deviceMoves(shop, u"staff.merge_table"_s, u"5"_s, u"7"_s);
               deviceCloses(shop, u"7"_s, 1);
               deviceCloses(shop, u"7"_s, 1);
           })
        << QStringList{u"sale 380.00 table 7: cash 130.00 card 50.00 qr 200.00"_s} << QStringList()
        << QStringList();
    // Switching to slot 1 must leave the QR on slot 0: slot 1 asks only 30.00, and slot 0 is later
    // billed with its QR.
    QTest::newRow("held after a QR, another order paid, then resumed") << Steps([](Shop &shop) {
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        add(sale, u"3333"_s);
        takeQr(sale, 200);
        sale.selectHold(u"1"_s);
        add(sale, u"3030"_s);
        if (dueOnPage(sale) != 30.0)
            shop.problems << u"slot 1 asks %1"_s.arg(dueOnPage(sale));
        payExact(shop, sale);
        sale.selectHold(u"0"_s);
        payExact(shop, sale);
    }) << QStringList{u"sale 30.00: cash 30.00"_s, u"sale 333.33: cash 133.33 qr 200.00"_s}
                                                                       << QStringList() << QStringList();
    // The remote copy arrives with an empty QR list; the 200.00 taken here must still be billed on
    // the table's close.
    QTest::newRow("remote copy of a table order without the QR taken here") << Steps([](Shop &shop) {
        deviceOrders(shop, u"5"_s, u"1500"_s, 2);
        {
            PosScreenState till(PosScreenModeEnum::posSale);
            till.open();
            cashierTakesTable(till, u"5"_s);
            takeQr(till, 200);
            till.restartClearData();
        }
        const auto reply = remoteSends(shop, u"T-5"_s, [](Json &pay) { pay["qr"] = Json::array(); });
        if (reply.status != 200)
            shop.problems << u"process_result answered %1"_s.arg(reply.status);
        deviceCloses(shop, u"5"_s, 1);
    }) << QStringList{u"sale 300.00 table 5: cash 100.00 qr 200.00"_s} << QStringList()
                                                                            << QStringList();
    // Money taken after the order's bill was saved stays with the order, which bills nothing more:
    // the cashier clears it at the till, or a device frees the table, and it is given back once.
    const QString leftAfterBill =
        u"50.00 by PromptPay was taken after the bill of order 5 was saved: it stays "
        u"with the order until it is given back or billed"_s;
    const QString freedGivesBack50 = u"Table 5 was freed from a device with nothing to bill: hand 50.00 by "
                                     u"PromptPay back to its customer (recorded as given back)"_s;
    // Ends a row where a 50.00 QR was left on table 5 after its bill: the table must still be at
    // status 1, then either a device frees it (and the QR is given back) or the till clears it
    // with a give-back.
    const auto endsWithQrLeft = [](Shop &shop, PosScreenState &till, bool byDevice) {
        if (tableByNumber(u"5"_s).value()->table_status != 1)
            shop.problems << u"table 5 was set free with its money"_s;
        // After freeing, the table is set back to 1 so new guests can order, and their 50.00 is
        // billed in cash without the old QR.
        if (byDevice) {
            deviceSetsTable(shop, u"5"_s, 0, 200);
            shop.told << cashierNotices().takeAll();
            if (tableByNumber(u"5"_s).value()->table_status != 0)
                shop.problems << u"table 5 was not freed"_s;
            deviceSetsTable(shop, u"5"_s, 1, 200);
            deviceOrders(shop, u"5"_s, u"5050"_s, 1);
            deviceCloses(shop, u"5"_s, 1);
        } else {
            cashierTakesTable(till, u"5"_s);
            clearOrder(shop, till, PosScreenState::TakenMoney::giveBack);
        }
    };
    // Each of the two cases below runs once with a till clear and once with a device freeing the
    // table, so four rows in all.
    for (const bool byDevice : {false, true}) {
        const QString ending = byDevice ? u", the device frees the table"_s : u", cleared at the till"_s;
        // Only the device ending bills new guests; the till ending adds no second bill.
        const QStringList nextGuests =
            byDevice ? QStringList{u"sale 50.00 table 5: cash 50.00"_s} : QStringList();
        const QStringList givenAtTill{
            u"This order holds money already taken:\n50.00 by PromptPay\nGive it back to the customer "
            u"(void or refund each payment) and clear the order, or keep the order?"_s,
            u"50.00 by PromptPay given back to the customer of table 5"_s};
        // The QR is taken during the device's close, while its bill number is fetched, so the
        // close's bill of 300.00 is all cash.
        QTest::newRow(qPrintable(u"a QR taken at the till while a device's close is being billed"_s + ending))
            << Steps([endsWithQrLeft, byDevice](Shop &shop) {
                   deviceOrders(shop, u"5"_s, u"1500"_s, 2);
                   PosScreenState till(PosScreenModeEnum::posSale);
                   till.open();
                   const auto plain = lastDocNumberSource();
                   // The hook captures the till by reference and is put back right after the
                   // close, before the till goes out of scope.
                   lastDocNumberSource() = [&till, plain](const QString &code, QObject *context,
                                                          std::function<void(Result<QString>)> done) {
                       // The cashier confirms a QR on the table as the bill number is fetched.
                       cashierTakesTable(till, u"5"_s);
                       takeQr(till, 50);
                       till.restartClearData();
                       // The QR is taken before the number is answered, and the wrapped source
                       // then answers as usual.
                       plain(code, context, std::move(done));
                   };
                   deviceCloses(shop, u"5"_s, 1);
                   lastDocNumberSource() = plain;
                   shop.told << cashierNotices().takeAll();
                   endsWithQrLeft(shop, till, byDevice);
               })
            << QStringList{u"sale 300.00 table 5: cash 300.00"_s} + nextGuests << QStringList{u"qr 50.00"_s}
            << QStringList{leftAfterBill} + (byDevice ? QStringList{freedGivesBack50} : givenAtTill);
        // The same ending, but the QR of 50.00 comes while the till itself saves table 5's bill on
        // hold T-5.
        QTest::newRow(qPrintable(u"a QR confirmed while the till's bill of a table is saved"_s + ending))
            << Steps([endsWithQrLeft, byDevice](Shop &shop) {
                   deviceOrders(shop, u"5"_s, u"1500"_s, 2);
                   PosScreenState till(PosScreenModeEnum::posSale);
                   till.open();
                   cashierTakesTable(till, u"5"_s);
                   paysAsAQrIsConfirmed(shop, till, u"T-5"_s, u"5"_s);
                   shop.told << cashierNotices().takeAll();
                   endsWithQrLeft(shop, till, byDevice);
               })
            << QStringList{u"sale 300.00 table 5: cash 300.00"_s} + nextGuests << QStringList{u"qr 50.00"_s}
            << QStringList{leftAfterBill} + (byDevice ? QStringList{freedGivesBack50} : givenAtTill);
    }
    // Deleting the order of a table that holds a QR is refused with 409, and the close still bills
    // 100.00 cash plus the QR.
    QTest::newRow("a device deletes the order of a table that holds a QR")
        << Steps([tableWithQr](Shop &shop) {
               tableWithQr(shop);
               const auto reply = shop.staff->postAndWait(u"staff.order_temp_delete_by_orderid"_s, u"5"_s);
               if (reply.status != 409)
                   shop.problems << u"the delete answered %1"_s.arg(reply.status);
               deviceCloses(shop, u"5"_s, 1);
           })
        << QStringList{u"sale 300.00 table 5: cash 100.00 qr 200.00"_s} << QStringList() << QStringList();
    // The pipeline is held back until after the move, so the move meets an order still queued; 2 x
    // 80 = 160.00 must be billed on table 7.
    QTest::newRow("move right after a send") << Steps([](Shop &shop) {
        deviceOrders(shop, u"5"_s, u"8000"_s, 2, false);
        deviceMoves(shop, u"staff.move_table"_s, u"5"_s, u"7"_s);
        if (!runPipeline())
            shop.problems << u"the pipeline did not run"_s;
        deviceCloses(shop, u"7"_s, 1);
    }) << QStringList{u"sale 160.00 table 7: cash 160.00"_s}
                                             << QStringList() << QStringList();

    // A remote terminal's copy of the order.
    const auto heldBillWithTransfer = [](Shop &shop, const std::function<void(Json &)> &edit, int status) {
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        sale.selectHold(u"8"_s);
        add(sale, u"8000"_s, 2);
        takeTransfer(sale, 100);
        const auto reply = remoteSends(shop, u"8"_s, edit);
        if (reply.status != status)
            shop.problems << u"process_result answered %1"_s.arg(reply.status);
        if (dueOnPage(sale) != 60.0)
            shop.problems << u"held bill 8 asks %1"_s.arg(dueOnPage(sale));
        payExact(shop, sale);
    };
    const QStringList heldBillPaid{u"sale 160.00: cash 60.00 transfer 100.00"_s};
    // A remote terminal's delete of slot 0 while it holds a QR is refused with 409, and the till
    // then bills the QR with 133.33 cash.
    QTest::newRow("a remote terminal clears an order that holds a QR") << Steps([](Shop &shop) {
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        add(sale, u"3333"_s);
        takeQr(sale, 200);
        const auto reply = shop.remote->postAndWait(u"PosLogHelper.deleteByHoldCode"_s, u"0"_s);
        if (reply.status != 409)
            shop.problems << u"the delete answered %1"_s.arg(reply.status);
        payExact(shop, sale);
    }) << QStringList{u"sale 333.33: cash 133.33 qr 200.00"_s} << QStringList()
                                                                       << QStringList();
    // The copy drops the transfer but is accepted with 200; the transfer taken here is still
    // billed.
    QTest::newRow("remote copy without the transfer taken here") << Steps([heldBillWithTransfer](Shop &shop) {
        heldBillWithTransfer(
            shop, [](Json &pay) { pay["transfer"] = Json::array(); }, 200);
    }) << heldBillPaid << QStringList() << QStringList();
    // The amount on account is the copy's once taken: none is left kept for a later order.
    QTest::newRow("remote copy without the amount on account put here") << Steps([](Shop &shop) {
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        sale.selectHold(u"8"_s);
        add(sale, u"8000"_s, 2);
        // tillPutsOnAccount returns whether the account took the amount; false is recorded as a
        // problem.
        if (!tillPutsOnAccount(sale, u"M001"_s, 30))
            shop.problems << u"the account took nothing"_s;
        if (const auto reply = remoteSends(shop, u"8"_s, [](Json &pay) { pay["credit_amount"] = 0.0; });
            reply.status != 200)
            shop.problems << u"process_result answered %1"_s.arg(reply.status);
        // What a start would bring back before the bill.
        if (const QStringList kept = keptTenders(); !kept.isEmpty())
            shop.problems << u"kept after the copy: "_s + kept.join(u", "_s);
        payExact(shop, sale);
    }) << QStringList{u"sale 160.00: cash 160.00"_s} << QStringList() << QStringList();
    // An absurd transfer amount is refused with 400 and the held bill keeps its own 100.00
    // transfer.
    QTest::newRow("remote copy with a transfer of 1e12") << Steps([heldBillWithTransfer](Shop &shop) {
        heldBillWithTransfer(
            shop, [](Json &pay) { pay["transfer"][0]["amount"] = 1e12; }, 400);
    }) << heldBillPaid << QStringList() << QStringList();
    // A negative coupon with inflated cash is refused with 400, and nothing of it reaches the
    // bill.
    QTest::newRow("remote copy with a coupon of -500") << Steps([heldBillWithTransfer](Shop &shop) {
        heldBillWithTransfer(
            shop,
            [](Json &pay) {
                pay["coupon"].push_back(PayCouponModel{u"C1"_s, QString(), -500}.toJson());
                pay["cash_amount"] = 660.0;
            },
            400);
    }) << heldBillPaid << QStringList() << QStringList();
    // 160.00 less the 100.00 transfer leaves 60.00; a remote QR of 100.00 is past that and refused
    // with 400.
    QTest::newRow("remote copy with a QR past what is due") << Steps([heldBillWithTransfer](Shop &shop) {
        heldBillWithTransfer(
            shop, [](Json &pay) { pay["qr"].push_back(qrLine(100)); }, 400);
    }) << heldBillPaid << QStringList() << QStringList();
    // The same copy is sent twice and both sends answer 200, but its QR of 50.00 counts once:
    // 160.00 - 100.00 - 50.00 leaves 10.00 to pay in cash.
    QTest::newRow("remote copy with a QR taken there, sent twice (a retry)") << Steps([](Shop &shop) {
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        sale.selectHold(u"8"_s);
        add(sale, u"8000"_s, 2);
        takeTransfer(sale, 100);
        const int index = findPosHoldProcessResultIndex(u"8"_s);
        Json sent = posHoldProcessResult()[std::size_t(index)].toJson();
        sent["payScreenData"]["qr"].push_back(qrLine(50));
        for (int i = 0; i < 2; ++i)
            if (const auto reply = shop.remote->postAndWait(u"process_result"_s, json::dumpText(sent));
                reply.status != 200)
                shop.problems << u"process_result answered %1"_s.arg(reply.status);
        if (dueOnPage(sale) != 10.0)
            shop.problems << u"held bill 8 asks %1"_s.arg(dueOnPage(sale));
        payExact(shop, sale);
    }) << QStringList{u"sale 160.00: cash 10.00 transfer 100.00 qr 50.00"_s} << QStringList()
                                                                             << QStringList();
    // A QR of 0 is refused with 400, as no tender may be billed at 0.
    QTest::newRow("remote copy with a QR of 0") << Steps([heldBillWithTransfer](Shop &shop) {
        heldBillWithTransfer(
            shop, [](Json &pay) { pay["qr"].push_back(qrLine(0)); }, 400);
    }) << heldBillPaid << QStringList() << QStringList();
}

void TestTenderOwners::aTenderIsBilledOnceWithItsOwnOrder()
{
    // QFETCH pulls this row's values by the column names added in the data function.
    QFETCH(Steps, steps);
    QFETCH(QStringList, bills);
    QFETCH(QStringList, givenBack);
    QFETCH(QStringList, told);

    // Runs all the row's steps first, then checks in order: problems, notices, bills, their
    // figures, money given back and kept tenders.
    steps(m_shop);
    // Comparing the joined problems with an empty string makes a failure print every problem at
    // once.
    QCOMPARE(m_shop.problems.join(u" | "_s), QString());
    QCOMPARE(m_shop.told, told);
    QStringList bad;
    // billsSaved also fills `bad` with every figure that does not add up on any bill.
    QCOMPARE(billsSaved(bad), bills);
    QCOMPARE(bad, QStringList());
    QCOMPARE(moneyGivenBack(), givenBack);
    // Nothing is left waiting for a later order.
    QCOMPARE(keptTenders(), QStringList());
}

// Lines cancelled from a device after a QR was taken at the till leave the table owing less than
// was paid: a device's close cannot bill that (the change of a QR is no cash to give), so it is
// refused and nothing changes; the cashier settles it at the till.
void TestTenderOwners::aCloseRefusesTillPaymentsPastTheBill()
{
    // Table 5 owes 300.00 and the till takes a QR of 200.00 for it, then leaves the screen.
    deviceOrders(m_shop, u"5"_s, u"1500"_s, 2);
    {
        PosScreenState till(PosScreenModeEnum::posSale);
        till.open();
        cashierTakesTable(till, u"5"_s);
        takeQr(till, 200);
        till.restartClearData();
    }
    const auto lines = findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(u"5"_s)).value();
    // The device's one order is a single line of 2 units, so exactly one line is expected.
    QCOMPARE(lines.size(), std::size_t(1));
    // Cancelling one of the two units leaves 150.00 owed against a QR of 200.00, more than the
    // bill.
    m_shop.staff->postAndWait(u"staff.order_temp_cancel_by_guid"_s,
                              uR"({"guid":"%1","qty":1})"_s.arg(lines[0].orderGuid));
    CloseTableModel close;
    close.table = tableByNumber(u"5"_s).value().value();
    close.payMode = 1;
    const auto reply = m_shop.staff->postAndWait(u"staff.close_table"_s, json::dumpText(close.toJson()));
    // The close must be refused with 409 and the message for tenders past the total, naming table
    // 5.
    QCOMPARE(reply.status, 409);
    QCOMPARE(reply.text(), language(u"close_table_tenders_past_total"_s).arg(u"5"_s));
    // No bill is saved, the QR stays kept on T-5, the line remains and the table is still at
    // status 1.
    QCOMPARE(countOf<BillObjectBoxStruct>(), std::int64_t(0));
    QCOMPARE(keptTenders(), QStringList{u"T-5 qr 200.00"_s});
    QCOMPARE(findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(u"5"_s)).value().size(), std::size_t(1));
    QCOMPARE(tableByNumber(u"5"_s).value()->table_status, std::int64_t(1)); // not left "being billed"
}

// Runs the test class under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestTenderOwners)
#include "tst_tenderowners.moc"
