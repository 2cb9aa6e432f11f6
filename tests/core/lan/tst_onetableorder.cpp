// A table has one order, which tablets and the till change row by row: a tablet's command changes
// only the lines it names, the cashier's rows and corrections stay, a dish keeps the price it was
// sold at, the order's money, on-account amount and member go where the order goes, and a tablet
// moves nothing of a table whose order is no longer there. Each case is an evening at tables 5 and
// 7 worked as the shop works it: a paired tablet posting its commands over HTTP, the order
// pipeline taking and cooking its lines, the cashier at the sale screen and the payment page.
// Every bill saved is then checked whole (tableorderchecks.h).

#include "lanfixture.h"
#include "tableorderchecks.h"

#include "common/backgroundwork.h"
#include "common/cashiernotices.h"
#include "common/translation.h"
#include "lan/orderpipeline.h"
#include "lan/tableorders.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/closetablemodel.h"
#include "order/poscompileprocess.h"
#include "payment/screen/paymenthooks.h"
#include "payment/screen/paymentsession.h"
#include "sale/posscreenstate.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"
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

// The evening of one case: the tablet, what the shop did (the ledger), the rows the online
// ordering service offers, and what went wrong on the way.
struct Evening {
    // The first paired tablet, made at peer 60 in init(); posts() sends every command through it,
    // so a failed status lands in problems rather than stopping the case.
    std::unique_ptr<standin::PeerStandIn> tablet;
    // What the shop did in the case: tillAdded, voided, thrownAway, tenders and onAccount, filled
    // in by the helpers and the case bodies. checkBills() compares every saved bill against it
    // once the steps are done, so a step that changes money or dishes must also note it here.
    Ledger ledger;
    // Rows queued for the online service. The clickHouseSelect hook hands them out at the next
    // pipeline run and empties the array, so each queued row is offered to exactly one run.
    Json online = Json::array();
    // Problems are gathered rather than failing at once, so one case reports everything that went
    // wrong. The test slot compares their joined text with an empty string.
    QStringList problems;
    // Counter behind the "line-N" and "stale-N" guids. It is incremented before use, so the first
    // guid of a case is line-1, and tablet lines in one case never share a guid.
    int guids = 0;
    // Read by the kitchen hook through tonight. While true, the hook answers with an error and
    // counts no ticket, so the pipeline sees a failed print.
    bool kitchenDown = false; // the kitchen printer answers nothing
    // The sale screen the cashier keeps on one table while the tablets work.
    std::unique_ptr<PosScreenState> till;
    // Another waiter's tablet, which has not seen what the first one did.
    std::unique_ptr<standin::PeerStandIn> tablet2;
    // Cleared at each summary print, so it holds only the slip printed last, in the order the hook
    // received the lines.
    QStringList summary; // the lines of the last table order summary slip, "barcode xqty"
};

using Steps = std::function<void(Evening &)>;

// The hooks are plain lambdas with no capture, so they reach the running case only through this
// pointer. init() sets it last and cleanup() nulls it, so a hook that fires outside a case changes
// no ledger.
Evening *tonight = nullptr;

// The kitchen cooks what its tickets name, the online service offers the rows queued for it, the
// prints and uploads answer at once.
void installNeighbours()
{
    // The kitchen answers on the next event-loop turn on the caller's context, as a printer would,
    // rather than inside the call that sent the ticket.
    lanHooks().sendOrderToKitchen = [](const QString &, const std::vector<KitchenPrintLine> &lines,
                                       QObject *context, KitchenDone done) {
        // lines and done are captured by value because the callback runs after the hook has
        // returned.
        QTimer::singleShot(0, context, [lines, done] {
            // With the printer down, the error is reported and nothing is counted, so the ledger
            // shows no cooked dish for that send.
            if (tonight && tonight->kitchenDown)
                return done(makeError(u"kitchen"_s, u"the kitchen printer does not answer"_s));
            // Tickets are counted only when a case is running and the print succeeds.
            if (tonight)
                tonight->ledger.countTickets(lines);
            done(KitchenSendOutcome{});
        });
    };
    // A cancel ticket is counted with a factor of -1.0, so the ledger's count of cooked dishes
    // falls by the cancelled quantity. It is counted synchronously and has no callback.
    lanHooks().sendOrderCancelToKitchen = [](const QString &, const std::vector<KitchenPrintLine> &lines) {
        if (tonight)
            tonight->ledger.countTickets(lines, -1.0);
    };
    // Each line is recorded as "barcode xqty": a line of 1002 with qty 2 gives "1002 x2", which
    // theSummarySlipHoldsWhatTheTableBills compares in order.
    lanHooks().printOrderSummery = [](const QString &, const std::vector<KitchenPrintLine> &lines,
                                      QObject *context, DoneCallback done) {
        if (tonight) {
            tonight->summary.clear();
            for (const KitchenPrintLine &l : lines)
                tonight->summary << u"%1 x%2"_s.arg(l.barcode).arg(l.qty);
        }
        // The print itself always succeeds, one event-loop turn later.
        QTimer::singleShot(0, context, [done] { done({}); });
    };
    // Whatever the query text, the reply is a JSON object. It carries the queued rows under "data"
    // only when some are waiting.
    lanHooks().clickHouseSelect = [](const cloud::SqlText &, QObject *context,
                                     std::function<void(Result<Json>)> done) {
        Json reply = Json::object();
        // With an empty queue the reply has no "data" key at all, so a pipeline run with nothing
        // queued finds no online rows.
        if (tonight && !tonight->online.empty()) {
            reply["data"] = tonight->online;
            // Emptied at once, so a second run before onlineOrders queues again gets nothing.
            tonight->online = Json::array();
        }
        QTimer::singleShot(0, context, [done, reply] { done(reply); });
    };
    // Uploads succeed on the next turn and record nothing.
    lanHooks().clickHouseExecute = [](const cloud::SqlText &, QObject *context, DoneCallback done) {
        QTimer::singleShot(0, context, [done] { done({}); });
    };
    // The LAN bill print does nothing: bills are checked from the store through billTexts(), not
    // from prints.
    lanHooks().printBill = [](const QString &, const Timestamp &, bool) {};
    // The payment page's bill print succeeds one turn later, so a payment waits on it as it would
    // on a printer.
    paymentHooks().printBill = [](const BillPrintRequest &, QObject *context,
                                  std::function<void(VoidResult)> done) {
        QTimer::singleShot(0, context, [done] { done({}); });
    };
    // Bill sync is a no-op; no case depends on it.
    paymentHooks().syncBillProcess = [] {};
}

// Triggers one pipeline run and waits for it to finish.
void runPipeline(Evening &e)
{
    // The spy is made before the trigger, so a runFinished emitted synchronously inside
    // checkOrderOnline() is still caught.
    QSignalSpy finished(&orderPipeline(), &OrderPipeline::runFinished);
    backgroundHooks().checkOrderOnline();
    // A count of 1 means the run already finished; otherwise it waits up to 5 s. A run that never
    // finishes is recorded as a problem, and the case goes on.
    if (finished.count() != 1 && !finished.wait(5000))
        e.problems << u"the pipeline did not run"_s;
}

// Builds the row a tablet posts. orderQty and qty are equal, machineId is "tablet", orderIdMain
// comes from mainTableOf(), and both isOrder and isOrderReadySendKds are set.
OrderTempObjectBoxStruct tabletLine(const QString &table, const QString &guid, const QString &barcode,
                                    double qty)
{
    // The price follows the barcode: 1001 is 50.00, 1002 is 80.00 and any other is 20.00. That is
    // why a tablet reads a leftover 1004 line at 20 even where the catalogue sells 1004 at 50.
    return OrderTempObjectBoxStruct{.orderId = table,
                                    .orderGuid = guid,
                                    .orderIdMain = mainTableOf(table),
                                    .machineId = u"tablet"_s,
                                    .orderDateTime = Timestamp::now(),
                                    .barcode = barcode,
                                    .orderQty = qty,
                                    .qty = qty,
                                    // at the price the tablet shows, the catalogue's
                                    .price = barcode == u"1001"_s   ? 50.0
                                             : barcode == u"1002"_s ? 80.0
                                                                    : 20.0,
                                    .isOrder = true,
                                    .isOrderReadySendKds = true};
}

// The till's order of each table is what a replay of its whole log makes of it, line by line and
// in its sums, however a tablet's command computed it again (its own lines replayed alone); and
// each tablet line is judged (deviceLineNow) as that replay has it.
void tillOrdersAreTheirLogs(Evening &e, const QString &after)
{
    // Only tables 5 and 7 are checked; table 9, added in a few cases, is not.
    for (const QString &table : {u"5"_s, u"7"_s}) {
        const QString hold = u"T-"_s + table;
        // A fresh PosProcess replays the hold's whole log, independent of the result the till
        // keeps in posHoldProcessResult().
        PosProcess replay;
        const Result<PosProcessModel> log = replay.process(ProcessArgs{.holdCode = hold});
        // With no replay there is nothing to compare against, so the error is recorded and the
        // table's line checks are skipped.
        if (!log) {
            e.problems << log.error().message;
            continue;
        }
        // When the till holds no result for the table, the index is negative and only the per-line
        // check below runs.
        const int index = findPosHoldProcessResultIndex(hold);
        if (index >= 0) {
            const PosProcessModel &till = posHoldProcessResult()[std::size_t(index)].posProcess;
            // Details, total, the total before discount and the piece count must all match. Any
            // difference is reported once, naming the command that was just posted.
            if (log->details != till.details || log->total_amount != till.total_amount ||
                log->detail_total_amount_before_discount != till.detail_total_amount_before_discount ||
                log->total_piece != till.total_piece)
                e.problems << u"after %1 the till's order of %2 is not its log's"_s.arg(after, hold);
        }
        // Each unpaid tablet line of the table is judged as deviceLineNow() sees it.
        for (const OrderTempObjectBoxStruct &l : unpaidLines(table).value()) {
            const Result<DeviceLineNow> now = deviceLineNow(l);
            // Lines with no judgement, joined lines and lines not yet taken have nothing to
            // compare, so they are skipped.
            if (!now || now->joined || !now->taken())
                continue;
            // Finds the replay's detail carrying the tablet line's guid.
            const auto whole =
                std::find_if(log->details.cbegin(), log->details.cend(),
                             [&](const PosProcessDetailModel &d) { return d.guid == l.orderGuid; });
            // The judgement is copied and given the replay's index. The index is a position within
            // the whole log, which the line's own replay cannot know, so only the line's content
            // is compared.
            std::optional<PosProcessDetailModel> judged = now->line;
            if (judged && whole != log->details.cend())
                judged->index = whole->index;
            // A problem arises when exactly one side has the line, or when both have it and they
            // differ. For example, if the replay holds the guid but the judgement is empty, then
            // (false) != (true) and the mismatch is reported.
            if ((whole == log->details.cend()) != !judged || (judged && *judged != *whole))
                e.problems << u"after %1 line %2 is judged unlike the replay of %3"_s.arg(after, l.orderGuid,
                                                                                          hold);
        }
    }
}

// The tablet posts `command` with `data`; an answer other than `status` is a problem.
standin::PeerReply posts(Evening &e, const QString &command, const QString &data, int status = 200)
{
    // The reply text is cut to 80 characters in the problem, so a long error page stays readable.
    const auto reply = e.tablet->postAndWait(command, data);
    if (reply.status != status)
        e.problems << u"%1 answered %2 %3"_s.arg(command).arg(reply.status).arg(reply.text().left(80));
    // Runs after every command, refused ones included, so a 409 or 400 must also leave each
    // table's order equal to its log.
    tillOrdersAreTheirLogs(e, command);
    return reply;
}

// The tablet puts `qty` of `barcode` in the table's cart under a guid of its own.
QString inCart(Evening &e, const QString &table, const QString &barcode, double qty)
{
    // The counter is bumped first: the first call of a case gives "line-1".
    const QString guid = u"line-%1"_s.arg(++e.guids);
    // An insert only puts the line in the cart; nothing reaches the kitchen until sends().
    posts(e, u"staff.order_temp_insert"_s, json::dumpText(tabletLine(table, guid, barcode, qty).toJson()));
    return guid;
}

void sends(Evening &e, const QString &table)
{
    // The body is the bare table number, not JSON.
    posts(e, u"staff.order_temp_send_order_by_orderid"_s, table);
}

// The tablet orders and sends; the pipeline takes the line into the table's order and cooks it.
QString orders(Evening &e, const QString &table, const QString &barcode, double qty, bool taken = true)
{
    // With taken false the line is sent but the pipeline does not run. Cases use this to split
    // onto, or from, a line the kitchen has not yet taken.
    const QString guid = inCart(e, table, barcode, qty);
    sends(e, table);
    if (taken)
        runPipeline(e);
    return guid;
}

// The tablet closes the table, in cash (pay mode 1) or by QR (2).
void closes(Evening &e, const QString &table, int status = 200, int payMode = 1)
{
    // The whole table row is read from the store; the table must exist, as addTable() makes it.
    CloseTableModel close;
    close.table = tableByNumber(table).value().value();
    close.payMode = payMode;
    // The expected status is 200 unless the case says otherwise: 409 for a table with nothing to
    // bill, or whose order went elsewhere.
    posts(e, u"staff.close_table"_s, json::dumpText(close.toJson()), status);
}

// The tablet sets the table's state: its guests, its status (2 asks for the bill, 0 frees it).
void setsTable(Evening &e, const QString &table, std::int64_t status, std::int64_t guests, int answer = 200)
{
    // Starts from the stored row, so only the status and man_count change, and woman_count and
    // child_count stay as they were.
    TableProcessObjectBoxStruct row = tableByNumber(table).value().value();
    row.table_status = status;
    row.man_count = guests;
    // The whole row is posted back; a refusal such as 409 for freeing a table with cooked dishes
    // is passed in as answer.
    posts(e, u"staff.update_table"_s, json::dumpText(row.toJson()), answer);
}

// What a tablet reads of the table: its amount.
void tabletReads(Evening &e, const QString &table, double amount)
{
    // mainNumber and number are both the table number.
    const auto reply =
        e.tablet->getAndWait(u"get_table"_s, uR"({"mainNumber":"%1","number":"%1"})"_s.arg(table));
    auto read = readRecord<TableProcessObjectBoxStruct>(reply.text());
    // Both amounts go through toSatang before comparing, so they are compared as converted rather
    // than as raw doubles; e.g. 67.035 of dishes is expected to read as 67.04.
    if (!read || toSatang(read->amount) != toSatang(amount))
        e.problems << u"the tablet reads table %1 at %2"_s.arg(table,
                                                               read ? bahtText(read->amount) : reply.text());
}

// The cashier was told `text` (a part of it) since the last look.
void cashierTold(Evening &e, const QString &text)
{
    // takeAll() empties the notices, so each check sees only what came since the last take;
    // callers that want only one step's notices take them first.
    const QStringList notices = cashierNotices().takeAll();
    // It is enough that any one notice contains the text, so callers pass a telling fragment such
    // as "49.00".
    if (std::none_of(notices.cbegin(), notices.cend(), [&](const QString &n) { return n.contains(text); }))
        e.problems << u"the cashier was not told \"%1\": [%2]"_s.arg(text, notices.join(u" | "_s));
}

// The shift's records of money given back, "kind amount by cashier: remark", exactly `expected`.
void givenBack(Evening &e, const QStringList &expected)
{
    QStringList out;
    // Each shift record gives one line per non-zero kind among card, qr, transfer, cheque and
    // coupon. Cash is not among them, so cash handed back is never listed.
    for (const ShiftObjectBoxStruct &s : boxOf<ShiftObjectBoxStruct>()->getAll().value()) {
        const std::pair<const char *, double> kinds[] = {{"card", s.creditcard},
                                                         {"qr", s.promptpay},
                                                         {"transfer", s.transfer},
                                                         {"cheque", s.cheque},
                                                         {"coupon", s.coupon}};
        for (const auto &[kind, amount] : kinds)
            if (amount != 0.0)
                out << u"%1 %2 by %3 (%4): %5"_s.arg(QLatin1String(kind), bahtText(amount), s.usercode)
                           .arg(s.doctype)
                           .arg(s.remark);
    }
    // The lists must match exactly and in order, so givenBack(e, {}) asserts that no record gives
    // anything back, and one expected line asserts that the money went back exactly once.
    if (out != expected)
        e.problems << u"given back [%1], not [%2]"_s.arg(out.join(u" | "_s), expected.join(u" | "_s));
}

// command is staff.move_table or staff.merge_table; the body names the two tables as strings.
void moves(Evening &e, const QString &command, const QString &from, const QString &to, int status = 200)
{
    posts(e, command, uR"({"from_table":"%1","to_table":"%2"})"_s.arg(from, to), status);
}

// Another waiter's tablet, paired when first used, which has not seen what the first one did.
standin::PeerStandIn &secondTablet(Evening &e)
{
    // Paired on first use at peer 61 as "staff-2". Later calls return the same tablet, which has
    // never read what the first tablet changed.
    if (!e.tablet2) {
        e.tablet2 = peerAt(61);
        // A failed pairing is recorded, but the tablet is still returned, so the case runs on and
        // reports its other problems too.
        if (!pairStaff(*e.tablet2, u"staff-2"_s))
            e.problems << u"the second tablet did not pair"_s;
    }
    return *e.tablet2;
}

// Another waiter's tablet, not refreshed since, moves or merges `from` onto `to`; a refusal
// says why, translated.
void staleMoves(Evening &e, const QString &command, const QString &from, const QString &to, int status = 409)
{
    const auto reply =
        secondTablet(e).postAndWait(command, uR"({"from_table":"%1","to_table":"%2"})"_s.arg(from, to));
    // A 409 is expected by default: the stale tablet is to move nothing.
    if (reply.status != status)
        e.problems << u"%1 of the second tablet answered %2 %3"_s.arg(command)
                          .arg(reply.status)
                          .arg(reply.text().left(80));
    else if (status == 409 && reply.text() != language(u"table_nothing_to_move"_s).arg(from))
        e.problems << u"%1 was refused with \"%2\""_s.arg(command, reply.text());
}

// The second tablet, not refreshed since, orders one `barcode` at `table` and sends it; the
// pipeline then runs. Where the table's guests were moved or merged onto `sitting`, the order is
// refused, saying so translated, and nothing is cooked.
void staleOrders(Evening &e, const QString &table, const QString &barcode, const QString &sitting = QString())
{
    // Shares the guid counter with inCart, under its own "stale-" prefix, so its guids never clash
    // with the first tablet's.
    const QString guid = u"stale-%1"_s.arg(++e.guids);
    const auto reply = secondTablet(e).postAndWait(
        u"staff.order_temp_insert"_s, json::dumpText(tabletLine(table, guid, barcode, 1).toJson()));
    // With no sitting table the order is expected to go through (200); otherwise it is refused
    // (409).
    const int status = sitting.isEmpty() ? 200 : 409;
    if (reply.status != status)
        e.problems << u"the second tablet's order at %1 answered %2 %3"_s.arg(table)
                          .arg(reply.status)
                          .arg(reply.text().left(80));
    else if (status == 409 && reply.text() != language(u"table_order_went"_s).arg(table, sitting))
        e.problems << u"the second tablet's order was refused with \"%1\""_s.arg(reply.text());
    // The send is made whatever the insert answered and must itself be taken, so a send for a
    // refused line must be harmless.
    if (secondTablet(e).postAndWait(u"staff.order_temp_send_order_by_orderid"_s, table).status != 200)
        e.problems << u"the second tablet's send was not taken"_s;
    // The pipeline runs, so any dish wrongly kept for the stale table would be cooked and counted.
    runPipeline(e);
}

// Every tablet reads the table in use at `amount`; asked for its bill, it is in the cashier's
// list of tables waiting for theirs.
void openAndListed(Evening &e, const QString &table, double amount)
{
    // The first check is the amount a tablet reads.
    tabletReads(e, table, amount);
    const auto reply =
        e.tablet->getAndWait(u"get_table"_s, uR"({"mainNumber":"%1","number":"%1"})"_s.arg(table));
    // The table must read status 1, the table in use; -1 is reported when the reply does not
    // parse.
    if (auto read = readRecord<TableProcessObjectBoxStruct>(reply.text()); !read || read->table_status != 1)
        e.problems << u"the tablet reads table %1 at status %2"_s.arg(table).arg(read ? read->table_status
                                                                                      : -1);
    // The tablet asks for the bill with status 2 and 2 guests; the cashier's list below is then
    // asked with the same 2.
    setsTable(e, table, 2, 2);
    // A fresh sale screen that is never opened; only its list of held tables is read.
    const PosScreenState till(PosScreenModeEnum::posSale);
    const auto list = till.holdChoices(2);
    if (std::none_of(list.cbegin(), list.cend(),
                     [&](const PosHoldProcessModel &h) { return h.tableNumber == table; }))
        e.problems << u"table %1 is not in the cashier's list"_s.arg(table);
}

// The guests the table's row counts.
void guestsAt(Evening &e, const QString &table, std::int64_t guests)
{
    const TableProcessObjectBoxStruct row = tableByNumber(table).value().value();
    // Guests are counted across all three counts, so a merge that adds 3 to 2 must read 5.
    if (row.man_count + row.woman_count + row.child_count != guests)
        e.problems << u"table %1 counts %2 guests"_s.arg(table).arg(row.man_count + row.woman_count +
                                                                    row.child_count);
}

void cancels(Evening &e, const QString &guid, double qty, int status = 200)
{
    // qty is sent as a JSON number, e.g. {"guid":"line-1","qty":1}.
    posts(e, u"staff.order_temp_cancel_by_guid"_s, uR"({"guid":"%1","qty":%2})"_s.arg(guid).arg(qty), status);
}

// The catalogue sells `barcode` at `price` from now on; `options` is its options text ("null": a
// line of its own at each order, "[]" or "": rows of it may be joined).
void sells(Evening &e, const QString &barcode, double price, const QString &options = u"null"_s)
{
    // The product is built with the given price. options_json then decides whether rows of the
    // dish may be joined.
    ProductBarcodeObjectBoxStruct p = product(barcode, price, u"ข้าวผัด"_s);
    p.options_json = options;
    // When the barcode is already in the catalogue, its id is reused, so the put re-prices that
    // product rather than adding a second one. This is how sells(e, "1001", 70) raises the price
    // mid-case.
    if (auto known =
            findFirst<ProductBarcodeObjectBoxStruct>(ProductBarcodeObjectBoxStruct_::barcode.equals(barcode));
        known && *known)
        p.id = (*known)->id;
    // A failed store is recorded; the case goes on at the old price.
    if (!putOne(p))
        e.problems << u"the price of %1 was not stored"_s.arg(barcode);
}

void splits(Evening &e, const QString &from, const QString &to, const QString &guid, int status = 200)
{
    // Each call names one source line. As the cases' bills show, each call moves one unit: two
    // calls on a line of 2 empty it.
    const Json arg = Json::object(
        {{"sourceTable", json::str(from)}, {"targetTable", json::str(to)}, {"sourceGuid", json::str(guid)}});
    // The status is 409 where nothing of the line can go, e.g. a line the till voided or one
    // already split away.
    posts(e, u"staff.order_temp_update_for_split"_s, json::dumpText(arg), status);
}

// The guid of the first line of `barcode` the till shows for the table (the `nth` of them).
QString tillLine(const QString &table, const QString &barcode, int nth = 0)
{
    const QString hold = u"T-"_s + table;
    (void)posCompileProcess(ProcessArgs{.holdCode = hold});
    const int index = findPosHoldProcessResultIndex(hold);
    if (index < 0)
        return QString();
    // nth counts down across the lines of that barcode: with nth 1 the first match is skipped (1--
    // == 0 is false) and the second is returned. An empty guid means no hold, or fewer lines than
    // asked.
    for (const PosProcessDetailModel &d : posHoldProcessResult()[std::size_t(index)].posProcess.details)
        if (d.barcode == barcode && nth-- == 0)
            return d.guid;
    return QString();
}

// The quantity of that line as the till shows it.
double tillQty(const QString &table, const QString &barcode, int nth = 0)
{
    // tillLine compiles the hold, so the quantity read here is current.
    const QString guid = tillLine(table, barcode, nth);
    const int index = findPosHoldProcessResultIndex(u"T-"_s + table);
    if (index < 0)
        return 0.0;
    // 0.0 is returned when the hold or the line is missing, e.g. after a void.
    for (const PosProcessDetailModel &d : posHoldProcessResult()[std::size_t(index)].posProcess.details)
        if (d.guid == guid)
            return d.qty;
    return 0.0;
}

// The cashier opens the table at the till, does `work` there and leaves it.
void atTill(Evening &e, const QString &table, const std::function<void(PosScreenState &)> &work)
{
    // A fresh screen opened and set on the table's hold "T-<table>" for one piece of work.
    PosScreenState till(PosScreenModeEnum::posSale);
    till.open();
    till.selectTable(u"T-"_s + table, table, QString());
    work(till);
    // Leaving for hold "0" drops nothing: the work was already written to the log.
    till.selectHold(u"0"_s); // on to the next customer; the table's order stays as it is
    (void)e;
}

void tillAdds(Evening &e, const QString &table, const QString &barcode, double qty)
{
    atTill(e, table, [&](PosScreenState &till) {
        // addItem takes no guid. The quantity goes as text, e.g. "1" for 1.
        if (VoidResult added = till.logInsert(salecommand::addItem, QString(),
                                              {.barcode = barcode, .qty = QString::number(qty)});
            !added)
            e.problems << u"the till did not add %1"_s.arg(barcode);
    });
    // The ledger counts the dish even if the add failed; the problem recorded above then fails the
    // case on its own.
    e.ledger.tillAdded[barcode] += qty;
}

// The cashier gives the table's line of `barcode` a command: a void, a quantity, a discount.
void tillCorrects(Evening &e, const QString &table, const QString &barcode, int command,
                  const LogInsertArgs &args = {}, int nth = 0)
{
    atTill(e, table, [&](PosScreenState &till) {
        // The guid is looked up inside the opened screen, so it names the line as this screen
        // compiled it.
        const QString guid = tillLine(table, barcode, nth);
        // The cashier taps the line in the order list first: the command is for the active line.
        if (PosHoldProcessModel *hold = till.activeHold())
            hold->activeLineGuid = guid;
        // An empty guid means the barcode is not on the table's order; that is reported instead of
        // sending a command with no line.
        if (guid.isEmpty() || !till.logInsert(command, guid, args))
            e.problems << u"the till did not correct %1"_s.arg(barcode);
    });
}

// The cashier takes a QR payment for the table's order; `billedOn` is the table whose bill must
// hold it, none when it is to be given back.
void takesQr(Evening &e, const QString &table, double amount, const QString &billedOn)
{
    atTill(e, table, [&](PosScreenState &till) {
        // The payment page is built for the screen's active hold, the table just selected, and
        // goes away when the lambda returns.
        PaymentSession page(appState().activeHoldCode, till.docMode(), till.mode());
        page.open();
        // One QR tender of the amount is added; refresh() recomputes the page with it.
        page.pay().qr.emplace_back(amount, u"0812345678"_s, u"PromptPay"_s);
        page.refresh();
    });
    // Only money meant to be on a bill enters the ledger. With billedOn empty, the case expects
    // the money to be given back, so checkBills must not find it on any bill.
    if (!billedOn.isEmpty())
        e.ledger.tenders.push_back({u"qr"_s, amount, billedOn});
}

// The cashier opens the table at the sale screen and stays there while the tablets work.
void staysAtTill(Evening &e, const QString &table)
{
    // Unlike atTill, the screen is kept in the evening, so it stays on the table while tablets
    // move, bill or free it.
    e.till = std::make_unique<PosScreenState>(PosScreenModeEnum::posSale);
    e.till->open();
    e.till->selectTable(u"T-"_s + table, table, QString());
}

// The cashier's next scan at the screen kept open: a walk-in's item. Where it lands is `lands`
// ("0" for the plain sale, else a table), and the cashier is told `told` first.
void scansAtTill(Evening &e, const QString &barcode, const QString &lands, const QString &told)
{
    (void)cashierNotices().takeAll();
    // Scans on the kept screen, which is expected to follow the table's order or to leave it
    // first.
    e.till->onScan(barcode);
    // "0" is the plain sale; any other value is a table, as "T-<table>".
    const QString hold = lands == u"0"_s ? lands : u"T-"_s + lands;
    if (appState().activeHoldCode != hold)
        e.problems << u"the screen is on %1, not %2"_s.arg(appState().activeHoldCode, hold);
    const int index = findPosHoldProcessResultIndex(hold);
    const auto &details = posHoldProcessResult()[std::size_t(index)].posProcess.details;
    if (std::none_of(details.cbegin(), details.cend(),
                     [&](const PosProcessDetailModel &d) { return d.barcode == barcode; }))
        e.problems << u"%1 is not on %2"_s.arg(barcode, hold);
    // Only a scan landing on a table is billed with it; a plain sale is no table's bill, so the
    // ledger leaves it out.
    if (lands != u"0"_s)
        e.ledger.tillAdded[barcode] += 1;
    // The notice is checked after the scan; the take above made sure no older notice counts.
    cashierTold(e, told);
    // Back to the plain sale, so the next step starts from no table.
    e.till->selectHold(u"0"_s); // the next customer
}

// The cashier picks the member on the table's order and puts `amount` on their account.
void putsOnAccount(Evening &e, const QString &table, const QString &member, double amount,
                   const QString &billedOn)
{
    atTill(e, table, [&](PosScreenState &till) {
        // The member is set directly on the held result of the selected table; the payment page
        // then reads it.
        const int index = findPosHoldProcessResultIndex(appState().activeHoldCode);
        posHoldProcessResult()[std::size_t(index)].customerCode = member;
        PaymentSession page(appState().activeHoldCode, till.docMode(), till.mode());
        page.open();
        // setCreditAmount() is expected to take the amount onto the member's account; a refusal is
        // a problem.
        if (!page.setCreditAmount(amount))
            e.problems << u"the account took nothing"_s;
    });
    // billedOn is the table whose bill must carry the amount, e.g. table 7 after the order moved
    // there from 5.
    e.ledger.onAccount.push_back({member, amount, billedOn});
}

// The terminal starts again after a kill: what the last run held only in memory (the open orders'
// payment records and members) is gone, and the start reads the open orders back from the store.
void terminalRestarts(Evening &e)
{
    // The kept screen goes first; it belongs to the run being ended.
    e.till.reset();
    // Everything only held in memory is cleared, as a killed process loses it: results, pay data
    // and member fields.
    for (PosHoldProcessModel &hold : posHoldProcessResult()) {
        hold.posProcess = PosProcessModel();
        hold.payScreenData = PosPayModel();
        hold.customerCode.clear();
        hold.customerName.clear();
        hold.customerPhone.clear();
    }
    resetPayScreenData();
    (void)cashierNotices().takeAll();
    // The store is closed and opened again, so the next command reads the open orders back from
    // it.
    objectBoxCloseForTests();
    if (!objectBoxInit(terminalModel()))
        e.problems << u"the store did not open again"_s;
}

void onlineOrders(Evening &e, const QString &table, const QString &guid, const QString &barcode, double qty)
{
    // A row as the online service would list it, priced 50 for 1001 and 80 for any other barcode.
    e.online.push_back(Json::object({{"orderid", json::str(table)},
                                     {"orderguid", json::str(guid)},
                                     {"barcode", json::str(barcode)},
                                     {"qty", qty},
                                     {"optionselected", ""},
                                     {"remark", ""},
                                     {"orderdatetime", "2026-12-14 19:00:00"},
                                     {"istakeaway", 0},
                                     {"price", barcode == u"1001"_s ? 50 : 80},
                                     {"amount", 0}}));
    // The run picks the row up through the clickHouseSelect hook and empties the queue.
    runPipeline(e);
}

// One option group with one choice of 10.00 picked, as the tablet sends it.
const QString kEgg = uR"([{"guid":"o1","choicetype":0,"maxselect":1,"minselect":0,"names":[],"choices":[)"
                     uR"({"guid":"c1","names":[{"code":"th","name":"ไข่ดาว"}],"price":"10","qty":1,)"
                     uR"("selected":true,"priceValue":10}]}])"_s;

// The tablet orders `qty` of `barcode` with `options` picked and sends; the pipeline takes it.
QString ordersWith(Evening &e, const QString &table, const QString &barcode, double qty,
                   const QString &options)
{
    const QString guid = u"line-%1"_s.arg(++e.guids);
    OrderTempObjectBoxStruct line = tabletLine(table, guid, barcode, qty);
    // The only change from orders(): the picked options ride on the line.
    line.optionSelected = options;
    posts(e, u"staff.order_temp_insert"_s, json::dumpText(line.toJson()));
    sends(e, table);
    runPipeline(e);
    return guid;
}

// The table's open order as the version before this one left it: its lines' rows carry no mark
// of a tablet's line, so two lines of one dish the replay may join are one line at the till.
void leftByTheVersionBefore(Evening &e)
{
    // Every row of every table is rewritten without extra_code, so no row is tied to a tablet's
    // line and the replay may join two lines of one dish.
    std::vector<PosLogObjectBoxStruct> rows = boxOf<PosLogObjectBoxStruct>()->getAll().value();
    for (PosLogObjectBoxStruct &r : rows)
        r.extra_code.clear();
    // Written back as updates of the same rows, not as new ones.
    if (!putAll(rows, store::PutMode::Update))
        e.problems << u"the rows were not stored as before"_s;
}

// Table 5's order: 2 x 50.00 from the tablet, cooked, and 80.00 the cashier added at the till.
QString fiveWithTillRow(Evening &e)
{
    // 2 × 50 from the tablet plus 80 rung at the till: a bill of 180. The tablet line's guid is
    // returned for the commands that follow.
    const QString guid = orders(e, u"5"_s, u"1001"_s, 2);
    tillAdds(e, u"5"_s, u"1002"_s, 1);
    return guid;
}

} // namespace

// Lets a Steps function be a column of QTest data.
Q_DECLARE_METATYPE(Steps)

class TestOneTableOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starts the till once for the whole test.
    void initTestCase();
    // Gives each case clean LAN state, hooks, products and tables 5 and 7.
    void init();
    // Drops what the case left so the next one starts from init().
    void cleanup();

    // The table of evenings, each with the bills it must leave.
    void everyDishIsBilledOnceWithItsOwnOrder_data();
    void everyDishIsBilledOnceWithItsOwnOrder();
    // A price below one satang, followed through the tablet, the till and the bill.
    void aPriceFinerThanASatangIsOneAmountEverywhere();
    // Cases for the summary slip and the lines it must list.
    void theSummarySlipHoldsWhatTheTableBills_data();
    void theSummarySlipHoldsWhatTheTableBills();

private:
    // Its address is what tonight points at while a case runs.
    Evening m_evening;
};

void TestOneTableOrder::initTestCase()
{
    // QVERIFY stops the whole test if the till does not start.
    QVERIFY(startTill(u"onetableorder"_s));
    // The last document number is answered one turn later from no outside source, so bill
    // numbering waits on nothing outside the process.
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
}

void TestOneTableOrder::init()
{
    resetLan();
    // The hooks are installed again in each case, after resetLan().
    installNeighbours();
    addProducts();
    addTable(u"5"_s);
    addTable(u"7"_s);
    // Held orders are cleared in memory; the store was reset by resetLan().
    for (PosHoldProcessModel &hold : posHoldProcessResult()) {
        hold.posProcess = PosProcessModel();
        hold.payScreenData = PosPayModel();
        hold.customerCode.clear();
    }
    resetPayScreenData();
    (void)cashierNotices().takeAll();
    m_evening = Evening();
    // A fresh tablet at peer 60 for every case. The second tablet, peer 61, is made only when a
    // case asks for it.
    m_evening.tablet = peerAt(60);
    QVERIFY(pairStaff(*m_evening.tablet));
    // Set last, so the hooks see a case only once it is fully set up.
    tonight = &m_evening;
}

void TestOneTableOrder::cleanup()
{
    // The kept screen is dropped and tonight is cleared before the evening is replaced, so no hook
    // firing later writes into it.
    m_evening.till.reset();
    tonight = nullptr;
    m_evening = Evening();
}

void TestOneTableOrder::everyDishIsBilledOnceWithItsOwnOrder_data()
{
    // steps is the evening; bills are the saved bills in order, each as "<total> table <n>:
    // <tenders>".
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("bills");

    const QString five = u"5"_s;
    const QString seven = u"7"_s;

    // Controls: the order as it was made.
    QTest::newRow("control: no command") << Steps([five](Evening &e) {
        // 2 × 50 + 80 = 180, closed in cash.
        fiveWithTillRow(e);
        closes(e, five);
    }) << QStringList{u"180.00 table 5: cash 180.00"_s};
    QTest::newRow("control: insert and send") << Steps([five](Evening &e) {
        fiveWithTillRow(e);
        // One more 1001 through the tablet and pipeline: 180 + 50 = 230.
        orders(e, five, u"1001"_s, 1);
        closes(e, five);
    }) << QStringList{u"230.00 table 5: cash 230.00"_s};
    QTest::newRow("control: served") << Steps([five](Evening &e) {
        const QString guid = fiveWithTillRow(e);
        // Marking a line served changes no money: still 180.
        posts(e, u"staff.order_temp_served_status_by_guid"_s, uR"({"guid":"%1","status":true})"_s.arg(guid));
        closes(e, five);
    }) << QStringList{u"180.00 table 5: cash 180.00"_s};
    QTest::newRow("control: merge") << Steps([five, seven](Evening &e) {
        fiveWithTillRow(e);
        // Merging 5 onto 7 takes the whole 180, the till's row included, to table 7's bill.
        moves(e, u"staff.merge_table"_s, five, seven);
        closes(e, seven);
    }) << QStringList{u"180.00 table 7: cash 180.00"_s};

    // A tablet's command leaves the till's rows.
    QTest::newRow("guests changed") << Steps([five](Evening &e) {
        fiveWithTillRow(e);
        // Status 1 with 4 guests leaves the till's 80 on the order: 180.
        setsTable(e, five, 1, 4);
        closes(e, five);
    }) << QStringList{u"180.00 table 5: cash 180.00"_s};
    QTest::newRow("bill please") << Steps([five](Evening &e) {
        fiveWithTillRow(e);
        // Asking for the bill (status 2) with 0 guests drops nothing either.
        setsTable(e, five, 2, 0);
        closes(e, five);
    }) << QStringList{u"180.00 table 5: cash 180.00"_s};
    QTest::newRow("moved") << Steps([five, seven](Evening &e) {
        fiveWithTillRow(e);
        // A move, like a merge, takes the till's row along: 180 on 7.
        moves(e, u"staff.move_table"_s, five, seven);
        closes(e, seven);
    }) << QStringList{u"180.00 table 7: cash 180.00"_s};
    QTest::newRow("one cancelled") << Steps([five](Evening &e) {
        // One of the tablet's two 1001 is cancelled: 180 − 50 = 130.
        cancels(e, fiveWithTillRow(e), 1);
        closes(e, five);
    }) << QStringList{u"130.00 table 5: cash 130.00"_s};
    QTest::newRow("one split to 7") << Steps([five, seven](Evening &e) {
        // One unit goes to 7: 5 bills 130 and 7 bills 50.
        splits(e, five, seven, fiveWithTillRow(e));
        closes(e, five);
        closes(e, seven);
    }) << QStringList{u"130.00 table 5: cash 130.00"_s, u"50.00 table 7: cash 50.00"_s};
    QTest::newRow("QR at the till, guests changed") << Steps([five](Evening &e) {
        fiveWithTillRow(e);
        // 100 taken by QR on 5 stays through the tablet's update: 180 − 100 = 80 in cash.
        takesQr(e, five, 100, five);
        setsTable(e, five, 1, 4);
        closes(e, five);
    }) << QStringList{u"180.00 table 5: cash 80.00 qr 100.00"_s};
    QTest::newRow("QR at the till, one cancelled") << Steps([five](Evening &e) {
        const QString guid = fiveWithTillRow(e);
        takesQr(e, five, 100, five);
        // After the cancel 130 is left; the 100 QR stays, so cash is 30.
        cancels(e, guid, 1);
        closes(e, five);
    }) << QStringList{u"130.00 table 5: cash 30.00 qr 100.00"_s};
    QTest::newRow("the last tablet units split away from the till's dish and QR")
        << Steps([five, seven](Evening &e) {
               // Both tablet units leave 5, one per split, so 7 bills 100. 5 keeps the till's 80,
               // paid exactly by the 80 QR with no cash.
               const QString guid = fiveWithTillRow(e);
               takesQr(e, five, 80, five);
               splits(e, five, seven, guid);
               splits(e, five, seven, guid);
               closes(e, seven);
               closes(e, five);
           })
        << QStringList{u"100.00 table 7: cash 100.00"_s, u"80.00 table 5: qr 80.00"_s};

    // The till's corrections on a tablet's line stay.
    const auto ordered = [five](Evening &e) {
        // Two 1001 and one 1002 from the tablet, 180 in all; the 1001 line's guid is returned.
        const QString guid = orders(e, five, u"1001"_s, 2);
        orders(e, five, u"1002"_s, 1);
        return guid;
    };
    QTest::newRow("voided at the till, guests changed") << Steps([five, ordered](Evening &e) {
        ordered(e);
        // Voiding 1002 at the till leaves 100, and the tablet's update must not bring it back.
        tillCorrects(e, five, u"1002"_s, salecommand::voidLine);
        e.ledger.voided[u"1002"_s] += 1;
        setsTable(e, five, 1, 4);
        closes(e, five);
    }) << QStringList{u"100.00 table 5: cash 100.00"_s};
    QTest::newRow("voided at the till, another cancelled") << Steps([five, ordered](Evening &e) {
        const QString guid = ordered(e);
        tillCorrects(e, five, u"1002"_s, salecommand::voidLine);
        e.ledger.voided[u"1002"_s] += 1;
        // 1002 voided, then one of two 1001 cancelled: 50.
        cancels(e, guid, 1);
        closes(e, five);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("one more at the till, guests changed") << Steps([five, ordered](Evening &e) {
        ordered(e);
        // The till sets 1001 to 3, one more than the tablet sent: 150 + 80 = 230.
        tillCorrects(e, five, u"1001"_s, salecommand::setQty, {.qty = u"3"_s});
        e.ledger.tillAdded[u"1001"_s] += 1;
        setsTable(e, five, 1, 4);
        closes(e, five);
    }) << QStringList{u"230.00 table 5: cash 230.00"_s};
    QTest::newRow("one more at the till, one cancelled") << Steps([five, ordered](Evening &e) {
        const QString guid = ordered(e);
        tillCorrects(e, five, u"1001"_s, salecommand::setQty, {.qty = u"3"_s});
        e.ledger.tillAdded[u"1001"_s] += 1;
        // From 3, the tablet cancels one: 2 × 50 + 80 = 180.
        cancels(e, guid, 1);
        closes(e, five);
    }) << QStringList{u"180.00 table 5: cash 180.00"_s};
    QTest::newRow("a discount at the till, guests changed") << Steps([five, ordered](Evening &e) {
        ordered(e);
        // 20 off the 80 line: 100 + 60 = 160.
        tillCorrects(e, five, u"1002"_s, salecommand::lineDiscount, {.discount = u"20"_s});
        setsTable(e, five, 1, 4);
        closes(e, five);
    }) << QStringList{u"160.00 table 5: cash 160.00"_s};
    QTest::newRow("a discount at the till, another cancelled") << Steps([five, ordered](Evening &e) {
        const QString guid = ordered(e);
        tillCorrects(e, five, u"1002"_s, salecommand::lineDiscount, {.discount = u"20"_s});
        // The cancel takes one 1001 and leaves the 1002 discount: 50 + 60 = 110.
        cancels(e, guid, 1);
        closes(e, five);
    }) << QStringList{u"110.00 table 5: cash 110.00"_s};

    // The tablet's cancel of a line the till cleared finds nothing left of it.
    QTest::newRow("cleared at the till, the dish added again, the tablet's cancel refused")
        << Steps([five](Evening &e) {
               // The tablet's line is cleared with the whole table, and the same dish is rung
               // again at the till. The tablet's cancel is refused (409) because its own line is
               // no longer on the order, so the till's 50 stays.
               const QString guid = orders(e, five, u"1001"_s, 1);
               orders(e, five, u"1002"_s, 1);
               atTill(e, five, [&](PosScreenState &till) {
                   if (VoidResult cleared = till.restart(PosScreenState::TakenMoney::ask); !cleared)
                       e.problems << cleared.error().message;
               });
               e.ledger.voided[u"1001"_s] += 1;
               e.ledger.voided[u"1002"_s] += 1;
               tillAdds(e, five, u"1001"_s, 1);
               cancels(e, guid, 1, 409);
               closes(e, five);
           })
        << QStringList{u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("cleared at the till, moved, then cancelled") << Steps([five, seven](Evening &e) {
        // Three 1001 and a 1002 are cleared; the emptied order is moved to 7. The cancel of 2 is
        // refused, and 7 bills only the till's 20 for 1003.
        const QString guid = orders(e, five, u"1001"_s, 3);
        orders(e, five, u"1002"_s, 1);
        atTill(e, five, [&](PosScreenState &till) {
            if (VoidResult cleared = till.restart(PosScreenState::TakenMoney::ask); !cleared)
                e.problems << cleared.error().message;
        });
        e.ledger.voided[u"1001"_s] += 3;
        e.ledger.voided[u"1002"_s] += 1;
        moves(e, u"staff.move_table"_s, five, seven);
        cancels(e, guid, 2, 409);
        tillAdds(e, seven, u"1003"_s, 1);
        closes(e, seven);
    }) << QStringList{u"20.00 table 7: cash 20.00"_s};
    // What the till cleared stays cleared on the table the order went to.
    for (const QString &command : {u"staff.move_table"_s, u"staff.merge_table"_s})
        QTest::newRow(qPrintable(u"cleared at the till, the dish rung again, then "_s + command))
            << Steps([five, seven, command](Evening &e) {
                   // After the move or merge, 7 reads 0 to a tablet. The cancel is refused and the
                   // tablet's delete of 7's order leaves the till's 50 in place.
                   const QString guid = orders(e, five, u"1001"_s, 1);
                   atTill(e, five, [&](PosScreenState &till) {
                       if (VoidResult cleared = till.restart(PosScreenState::TakenMoney::ask); !cleared)
                           e.problems << cleared.error().message;
                   });
                   e.ledger.voided[u"1001"_s] += 1;
                   tillAdds(e, five, u"1001"_s, 1);
                   moves(e, command, five, seven);
                   tabletReads(e, seven, 0); // the cleared line; the till's own dish is not the tablets'
                   cancels(e, guid, 1, 409);
                   posts(e, u"staff.order_temp_delete_by_orderid"_s, seven);
                   closes(e, seven);
               })
            << QStringList{u"50.00 table 7: cash 50.00"_s};
    // The cashier clears the table and rings the same dish again (at the catalogue's price, or
    // re-priced): the tablet still shows its old line, and whatever it does to it, the cashier's
    // dish stays on 5's bill.
    for (const double price : {50.0, 40.0}) {
        // The same story at the catalogue's 50 or re-priced at 40 through setPrice; whatever the
        // tablet tries, the bill is the till's price.
        const auto rungAgain = [five, price](Evening &e) {
            const QString guid = orders(e, five, u"1001"_s, 1);
            atTill(e, five, [&](PosScreenState &till) {
                if (VoidResult cleared = till.restart(PosScreenState::TakenMoney::ask); !cleared)
                    e.problems << cleared.error().message;
            });
            e.ledger.voided[u"1001"_s] += 1;
            tillAdds(e, five, u"1001"_s, 1);
            if (price != 50.0)
                tillCorrects(e, five, u"1001"_s, salecommand::setPrice, {.price = price});
            return guid;
        };
        const QString rung = price == 50.0 ? u"cleared and the dish rung again"_s
                                           : u"cleared and the dish rung again at 40.00"_s;
        // One bill of the till's price, e.g. "40.00 table 5: cash 40.00".
        const QStringList billed{u"%1 table 5: cash %1"_s.arg(bahtText(price))};
        QTest::newRow(qPrintable(rung + u", the tablet cancels its line"_s))
            << Steps([five, rungAgain](Evening &e) {
                   // The cancel names the cleared line, so it is refused.
                   cancels(e, rungAgain(e), 1, 409);
                   closes(e, five);
               })
            << billed;
        QTest::newRow(qPrintable(rung + u", the tablet splits its line"_s))
            << Steps([five, seven, rungAgain](Evening &e) {
                   // The split is refused, so 7 has nothing to close (409) and 5 keeps the till's
                   // dish.
                   splits(e, five, seven, rungAgain(e), 409);
                   closes(e, seven, 409);
                   closes(e, five);
               })
            << billed;
        QTest::newRow(qPrintable(rung + u", the tablet deletes the order"_s))
            << Steps([five, rungAgain](Evening &e) {
                   // Deleting the order by table number must not reach the cashier's own dish.
                   rungAgain(e);
                   posts(e, u"staff.order_temp_delete_by_orderid"_s, five);
                   closes(e, five);
               })
            << billed;
    }
    QTest::newRow("cleared and the dish rung again at a remote terminal, the tablet cancels its line")
        << Steps([five](Evening &e) {
               // A second terminal at peer 61 is registered as a device, then clears T-5 and rings
               // 1001 at 50 through the log commands.
               const QString guid = orders(e, five, u"1001"_s, 1);
               const auto remote = peerAt(61);
               const SyncDeviceModel device{.deviceId = u"pos-2"_s, .ip = u"127.0.0.61"_s, .connected = true};
               if (!registerDevice(*remote, u"register_remote_device"_s, json::dumpText(device.toJson())))
                   e.problems << u"the remote terminal was not registered"_s;
               remote->postAndWait(u"PosLogHelper.deleteByHoldCode"_s, u"T-5"_s);
               e.ledger.voided[u"1001"_s] += 1;
               // The row is built with the table's hold code and a price, qty and barcode; its two
               // leading arguments are passed as they stand.
               const PosLogObjectBoxStruct row(1, 1, u"T-5"_s, Timestamp::now(),
                                               {.price = 50, .qty = 1, .barcode = u"1001"_s});
               if (remote->postAndWait(u"PosLogHelper.insert"_s, json::dumpText(row.toJson())).status != 200)
                   e.problems << u"the remote terminal's dish was not taken"_s;
               e.ledger.tillAdded[u"1001"_s] += 1;
               // The tablet's line went with the remote clear: the cancel is refused and 50 stays.
               cancels(e, guid, 1, 409);
               closes(e, five);
           })
        << QStringList{u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("an online row cleared at the till, then cancelled") << Steps([five](Evening &e) {
        // An online row o1 and a tablet line, both cleared at the till. Neither the cancel nor the
        // split of o1 may touch the order, so only the till's 1003 at 20 is billed.
        onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
        orders(e, five, u"1001"_s, 1);
        atTill(e, five, [&](PosScreenState &till) {
            if (VoidResult cleared = till.restart(PosScreenState::TakenMoney::ask); !cleared)
                e.problems << cleared.error().message;
        });
        e.ledger.voided[u"1001"_s] += 1;
        e.ledger.voided[u"1002"_s] += 1;
        cancels(e, u"o1"_s, 1, 409);
        splits(e, five, u"7"_s, u"o1"_s, 409);
        tillAdds(e, five, u"1003"_s, 1);
        closes(e, five);
    }) << QStringList{u"20.00 table 5: cash 20.00"_s};

    // A dish keeps the price it was sold at.
    QTest::newRow("the catalogue's price changed, guests changed") << Steps([five](Evening &e) {
        // After two 1001 are sold at 50, the catalogue price goes to 70; the tablet's later update
        // must not re-price them: 2 × 50 = 100.
        orders(e, five, u"1001"_s, 2);
        ProductBarcodeObjectBoxStruct dearer = product(u"1001"_s, 70, u"ข้าวผัด"_s);
        dearer.id = findFirst<ProductBarcodeObjectBoxStruct>(
                        ProductBarcodeObjectBoxStruct_::barcode.equals(u"1001"_s))
                        .value()
                        ->id;
        if (!putOne(dearer))
            e.problems << u"the new price was not stored"_s;
        setsTable(e, five, 1, 4);
        closes(e, five);
    }) << QStringList{u"100.00 table 5: cash 100.00"_s};

    // The amount on account and the member go with their order.
    const auto onAccount = [five](Evening &e, const QString &billedOn) {
        // One 1001 at 50 on 5, all of it put on M001's account; billedOn names the table meant to
        // bill it.
        orders(e, five, u"1001"_s, 1);
        putsOnAccount(e, five, u"M001"_s, 50, billedOn);
    };
    const auto nextGuests = [five](Evening &e) {
        // New guests at 5 order one 1001 and pay 50 in cash, with no member or account carried
        // over.
        setsTable(e, five, 1, 2);
        orders(e, five, u"1001"_s, 1);
        closes(e, five);
    };
    QTest::newRow("on account, moved") << Steps([five, seven, onAccount, nextGuests](Evening &e) {
        // The account of 50 goes with the order to 7, and 5's next guests pay their own 50 in
        // cash.
        onAccount(e, seven);
        moves(e, u"staff.move_table"_s, five, seven);
        nextGuests(e);
        closes(e, seven);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s, u"50.00 table 7: on account 50.00 member M001"_s};
    QTest::newRow("on account, merged") << Steps([five, seven, onAccount, nextGuests](Evening &e) {
        onAccount(e, seven);
        moves(e, u"staff.merge_table"_s, five, seven);
        nextGuests(e);
        closes(e, seven);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s, u"50.00 table 7: on account 50.00 member M001"_s};
    QTest::newRow("on account, split away") << Steps([five, seven, onAccount, nextGuests](Evening &e) {
        // The only tablet line of 5, found by its order id, is split to 7, so the account follows
        // it; 5 is then freed for the next guests.
        onAccount(e, seven);
        splits(e, five, seven,
               findFirst<OrderTempObjectBoxStruct>(OT::orderId.equals(five)).value()->orderGuid);
        setsTable(e, five, 0, 0);
        nextGuests(e);
        closes(e, seven);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s, u"50.00 table 7: on account 50.00 member M001"_s};

    QTest::newRow("on account, the sale screen opened again on the table") << Steps([five](Evening &e) {
        orders(e, five, u"1001"_s, 1);
        // The screen is opened on the table here rather than through atTill, so the payment page's
        // result stays while a second screen opens below.
        PosScreenState till(PosScreenModeEnum::posSale);
        till.open();
        till.selectTable(u"T-"_s + five, five, QString());
        const int index = findPosHoldProcessResultIndex(appState().activeHoldCode);
        posHoldProcessResult()[std::size_t(index)].customerCode = u"M001"_s;
        {
            PaymentSession page(appState().activeHoldCode, till.docMode(), till.mode());
            page.open();
            if (!page.setCreditAmount(50))
                e.problems << u"the account took nothing"_s;
        }
        e.ledger.onAccount.push_back({u"M001"_s, 50, five});
        // The cashier leaves for another screen and comes back to the sale screen.
        PosScreenState again(PosScreenModeEnum::posSale);
        again.open();
        closes(e, five);
    }) << QStringList{u"50.00 table 5: on account 50.00 member M001"_s};
    // One bill is put on one member's account: two orders billed to two members stay apart.
    const auto twoMembers = [five, seven](Evening &e) {
        // 5 owes 50 on M001's account and 7 owes 80 on M002's.
        orders(e, five, u"1001"_s, 1);
        putsOnAccount(e, five, u"M001"_s, 50, five);
        orders(e, seven, u"1002"_s, 1);
        putsOnAccount(e, seven, u"M002"_s, 80, seven);
    };
    for (const QString &command : {u"staff.merge_table"_s, u"staff.move_table"_s})
        QTest::newRow(qPrintable(u"on account of two members, "_s + command))
            << Steps([five, seven, twoMembers, command](Evening &e) {
                   twoMembers(e);
                   // Joining two orders of two members is refused (409), so each bill keeps its
                   // own member.
                   moves(e, command, five, seven, 409);
                   closes(e, five);
                   closes(e, seven);
               })
            << QStringList{u"50.00 table 5: on account 50.00 member M001"_s,
                           u"80.00 table 7: on account 80.00 member M002"_s};

    QTest::newRow("on account of two members, the last unit split") << Steps([five, seven, twoMembers](Evening &e) {
        twoMembers(e);
        // Splitting 5's only unit onto 7 would also mix the two members, so it is refused.
        splits(e, five, seven, findFirst<OrderTempObjectBoxStruct>(OT::orderId.equals(five)).value()->orderGuid,
               409);
        closes(e, five);
        closes(e, seven);
    }) << QStringList{u"50.00 table 5: on account 50.00 member M001"_s,
                      u"80.00 table 7: on account 80.00 member M002"_s};

    // A tablet frees a table only once its order is billed or empty.
    QTest::newRow("freed with cooked dishes") << Steps([five](Evening &e) {
        orders(e, five, u"1001"_s, 1);
        // Freeing a table with a cooked dish is refused; the guests then order two 1002: 50 + 160
        // = 210.
        setsTable(e, five, 0, 0, 409);
        orders(e, five, u"1002"_s, 2);
        closes(e, five);
    }) << QStringList{u"210.00 table 5: cash 210.00"_s};
    QTest::newRow("control: freed after its bill") << Steps([five](Evening &e) {
        orders(e, five, u"1001"_s, 1);
        closes(e, five);
        // Freed after its bill, then opened again: two separate bills on table 5.
        setsTable(e, five, 0, 0);
        setsTable(e, five, 1, 2);
        orders(e, five, u"1002"_s, 1);
        closes(e, five);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s, u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("control: freed when all was cancelled") << Steps([five](Evening &e) {
        // Everything cancelled, the table frees and no bill is made.
        cancels(e, orders(e, five, u"1001"_s, 1), 1);
        setsTable(e, five, 0, 0);
    }) << QStringList();

    // A split unit joins a line only at its own step in the kitchen.
    QTest::newRow("a cooked unit split onto a line not yet taken") << Steps([five, seven](Evening &e) {
        // 5's cooked unit is split onto 7's line that the pipeline has not taken yet; after the
        // run 7 bills 2 × 50 = 100.
        const QString guid = orders(e, five, u"1001"_s, 1);
        orders(e, seven, u"1001"_s, 1, false);
        splits(e, five, seven, guid);
        runPipeline(e);
        closes(e, seven);
    }) << QStringList{u"100.00 table 7: cash 100.00"_s};
    QTest::newRow("a cooked unit split onto a line in the cart") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 1);
        // The target line is still in 7's cart when the cooked unit arrives; both are billed after
        // the send: 100.
        inCart(e, seven, u"1001"_s, 1);
        splits(e, five, seven, guid);
        sends(e, seven);
        runPipeline(e);
        closes(e, seven);
    }) << QStringList{u"100.00 table 7: cash 100.00"_s};
    QTest::newRow("a unit not yet taken split onto a cooked line") << Steps([five, seven](Evening &e) {
        // The reverse: 5's unit is sent but not taken when it is split onto 7's cooked line.
        orders(e, seven, u"1001"_s, 1);
        const QString guid = orders(e, five, u"1001"_s, 1, false);
        splits(e, five, seven, guid);
        runPipeline(e);
        closes(e, seven);
    }) << QStringList{u"100.00 table 7: cash 100.00"_s};

    // Two tablets' lines of one dish keep their own shares.
    const auto twoDiners = [five](Evening &e) {
        // Two cart lines of 1001 at 5, of 2 and 1 units, both unsent.
        const QString first = inCart(e, five, u"1001"_s, 2);
        const QString second = inCart(e, five, u"1001"_s, 1);
        return std::pair{first, second};
    };
    QTest::newRow("the first diner's line lowered") << Steps([five, twoDiners](Evening &e) {
        const auto [first, second] = twoDiners(e);
        // The first line is lowered from 2 to 1: 1 + 1 = 2 units = 100.
        posts(e, u"staff.order_temp_update"_s, json::dumpText(tabletLine(five, first, u"1001"_s, 1).toJson()),
              200);
        sends(e, five);
        runPipeline(e);
        closes(e, five);
    }) << QStringList{u"100.00 table 5: cash 100.00"_s};
    QTest::newRow("the first diner's line deleted") << Steps([five, twoDiners](Evening &e) {
        const auto [first, second] = twoDiners(e);
        // The first line deleted leaves the second's one unit: 50.
        posts(e, u"staff.order_temp_delete_by_guid"_s, uR"({"orderId":"5","guid":"%1"})"_s.arg(first));
        sends(e, five);
        runPipeline(e);
        closes(e, five);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("the second diner's dish cancelled") << Steps([five, twoDiners](Evening &e) {
        const auto [first, second] = twoDiners(e);
        sends(e, five);
        runPipeline(e);
        // Both sent, then the second diner's one unit is cancelled: 2 × 50 = 100.
        cancels(e, second, 1);
        closes(e, five);
    }) << QStringList{u"100.00 table 5: cash 100.00"_s};
    QTest::newRow("a cart line lowered, its ordered quantity as it was") << Steps([five](Evening &e) {
        // qty 1 under an orderQty of 2 is accepted: 50.
        const QString guid = inCart(e, five, u"1001"_s, 2);
        OrderTempObjectBoxStruct lowered = tabletLine(five, guid, u"1001"_s, 1);
        lowered.orderQty = 2;
        posts(e, u"staff.order_temp_update"_s, json::dumpText(lowered.toJson()), 200);
        sends(e, five);
        runPipeline(e);
        closes(e, five);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("control: a cart line's ordered quantity below its quantity") << Steps([five](Evening &e) {
        // qty 2 over an orderQty of 1 is refused (400); the line stays at 1: 50.
        const QString guid = inCart(e, five, u"1001"_s, 1);
        OrderTempObjectBoxStruct raised = tabletLine(five, guid, u"1001"_s, 2);
        raised.orderQty = 1;
        posts(e, u"staff.order_temp_update"_s, json::dumpText(raised.toJson()), 400);
        sends(e, five);
        runPipeline(e);
        closes(e, five);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s};

    // A tablet's cancel or split is judged on the line as the order holds it now, the till's
    // corrections included, and adds rows; a split unit is a line of its own on the target.
    QTest::newRow("a unit split onto a target line the till voided") << Steps([five, seven](Evening &e) {
        // 7's own 1001 is voided; the unit split from 5 becomes a line of its own on 7, so each
        // table bills 50.
        const QString guid = orders(e, five, u"1001"_s, 2);
        orders(e, seven, u"1001"_s, 1);
        tillCorrects(e, seven, u"1001"_s, salecommand::voidLine);
        e.ledger.voided[u"1001"_s] += 1;
        splits(e, five, seven, guid);
        closes(e, seven);
        closes(e, five);
    }) << QStringList{u"50.00 table 7: cash 50.00"_s, u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("a unit split onto a target line the till re-priced") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        orders(e, seven, u"1001"_s, 1);
        // 7's line is re-priced to 45; the split unit keeps 50: 45 + 50 = 95.
        tillCorrects(e, seven, u"1001"_s, salecommand::setPrice, {.price = 45});
        splits(e, five, seven, guid);
        closes(e, seven);
        closes(e, five);
    }) << QStringList{u"95.00 table 7: cash 95.00"_s, u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("a unit split from a line the till re-priced") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        orders(e, seven, u"1001"_s, 1);
        // The re-price is on 5's line, so the unit split away carries 45: 7 bills 50 + 45 = 95 and
        // 5 keeps 45.
        tillCorrects(e, five, u"1001"_s, salecommand::setPrice, {.price = 45});
        splits(e, five, seven, guid);
        closes(e, seven);
        closes(e, five);
    }) << QStringList{u"95.00 table 7: cash 95.00"_s, u"45.00 table 5: cash 45.00"_s};
    QTest::newRow("a unit split after the catalogue's price changed") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        // 5's two were sold at 50 before the catalogue went to 70; 7's new line is at 70, and the
        // split unit keeps 50: 120.
        sells(e, u"1001"_s, 70);
        orders(e, seven, u"1001"_s, 1);
        splits(e, five, seven, guid);
        closes(e, seven);
        closes(e, five);
    }) << QStringList{u"120.00 table 7: cash 120.00"_s, u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("the last unit split away with the till's discount") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 1);
        // The single unit goes with its 10 off: 7 bills 40, and 5 is left empty and freed.
        tillCorrects(e, five, u"1001"_s, salecommand::lineDiscount, {.discount = u"10"_s});
        splits(e, five, seven, guid);
        closes(e, seven);
        setsTable(e, five, 0, 0);
    }) << QStringList{u"40.00 table 7: cash 40.00"_s};
    QTest::newRow("a unit split with its share of an amount off") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        // 20 off two units, each carrying half: 50 − 10 = 40 on each table.
        tillCorrects(e, five, u"1001"_s, salecommand::lineDiscount, {.discount = u"20"_s});
        splits(e, five, seven, guid);
        closes(e, seven);
        closes(e, five);
    }) << QStringList{u"40.00 table 7: cash 40.00"_s, u"40.00 table 5: cash 40.00"_s};
    QTest::newRow("a unit split with its share of a percentage off") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        // 10 % off 100 is 90, so 45 a unit on each table.
        tillCorrects(e, five, u"1001"_s, salecommand::lineDiscount, {.discount = u"10%"_s});
        splits(e, five, seven, guid);
        closes(e, seven);
        closes(e, five);
    }) << QStringList{u"45.00 table 7: cash 45.00"_s, u"45.00 table 5: cash 45.00"_s};
    QTest::newRow("a line the till voided has no unit to split") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        orders(e, five, u"1002"_s, 1);
        // A voided line has no unit left to split: 409, and 5 bills only 80.
        tillCorrects(e, five, u"1001"_s, salecommand::voidLine);
        e.ledger.voided[u"1001"_s] += 2;
        splits(e, five, seven, guid, 409);
        closes(e, five);
    }) << QStringList{u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("2 cut to 1 at the till, split unit by unit") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        // The till cuts the line from 2 to 1. The first split takes that one unit and the second
        // is refused.
        tillCorrects(e, five, u"1001"_s, salecommand::setQty, {.qty = u"1"_s});
        e.ledger.voided[u"1001"_s] += 1;
        splits(e, five, seven, guid);
        splits(e, five, seven, guid, 409);
        closes(e, seven);
        setsTable(e, five, 0, 0);
    }) << QStringList{u"50.00 table 7: cash 50.00"_s};
    QTest::newRow("2 cut to 1 at the till, split once") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        tillCorrects(e, five, u"1001"_s, salecommand::setQty, {.qty = u"1"_s});
        e.ledger.voided[u"1001"_s] += 1;
        splits(e, five, seven, guid);
        closes(e, seven);
        setsTable(e, five, 0, 0);
    }) << QStringList{u"50.00 table 7: cash 50.00"_s};
    QTest::newRow("-1 at the till, the tablet cancels 2") << Steps([five](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        orders(e, five, u"1002"_s, 1);
        // After −1 only one unit is left, so the cancel of 2 is refused: 50 + 80 = 130.
        tillCorrects(e, five, u"1001"_s, salecommand::qtyMinusOne);
        e.ledger.voided[u"1001"_s] += 1;
        cancels(e, guid, 2, 409);
        closes(e, five);
    }) << QStringList{u"130.00 table 5: cash 130.00"_s};
    QTest::newRow("-1 at the till, the tablet cancels 1") << Steps([five](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        orders(e, five, u"1002"_s, 1);
        tillCorrects(e, five, u"1001"_s, salecommand::qtyMinusOne);
        e.ledger.voided[u"1001"_s] += 1;
        // The remaining unit is cancelled: only 80 is left.
        cancels(e, guid, 1);
        closes(e, five);
    }) << QStringList{u"80.00 table 5: cash 80.00"_s};
    // A tablet takes back no more than its own line ordered: the unit the till added stays.
    QTest::newRow("+1 at the till, the tablet cancels 3 of its 2") << Steps([five](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        // The line holds 3, but the tablet ordered only 2, so a cancel of 3 is refused: 150.
        tillCorrects(e, five, u"1001"_s, salecommand::qtyPlusOne);
        e.ledger.tillAdded[u"1001"_s] += 1;
        cancels(e, guid, 3, 409);
        closes(e, five);
    }) << QStringList{u"150.00 table 5: cash 150.00"_s};
    QTest::newRow("+1 at the till, the tablet cancels its 2, then 1 more") << Steps([five](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        tillCorrects(e, five, u"1001"_s, salecommand::qtyPlusOne);
        e.ledger.tillAdded[u"1001"_s] += 1;
        // The tablet's 2 are cancelled, leaving the till's 50; one more is refused.
        cancels(e, guid, 2);
        cancels(e, guid, 1, 409);
        closes(e, five);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("+1 at the till, the tablet cancels 1, then 2") << Steps([five](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        tillCorrects(e, five, u"1001"_s, salecommand::qtyPlusOne);
        e.ledger.tillAdded[u"1001"_s] += 1;
        // After one is cancelled the tablet has 1 of its own left, so 2 is refused: 100.
        cancels(e, guid, 1);
        cancels(e, guid, 2, 409);
        closes(e, five);
    }) << QStringList{u"100.00 table 5: cash 100.00"_s};
    QTest::newRow("+1 at the till, the tablet splits its line unit by unit")
        << Steps([five, seven](Evening &e) {
               const QString guid = orders(e, five, u"1001"_s, 2);
               tillCorrects(e, five, u"1001"_s, salecommand::qtyPlusOne);
               e.ledger.tillAdded[u"1001"_s] += 1;
               // Two splits move the tablet's two units; the till's unit stays on 5 at 50, and 7
               // bills 100.
               splits(e, five, seven, guid);
               splits(e, five, seven, guid);
               splits(e, five, seven, guid); // its line is gone: nothing goes
               closes(e, seven);
               closes(e, five);
           })
        << QStringList{u"100.00 table 7: cash 100.00"_s, u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("+1 at the till, one unit split away, the tablet cancels 2")
        << Steps([five, seven](Evening &e) {
               const QString guid = orders(e, five, u"1001"_s, 2);
               tillCorrects(e, five, u"1001"_s, salecommand::qtyPlusOne);
               e.ledger.tillAdded[u"1001"_s] += 1;
               // With one tablet unit gone to 7, only one of its own is left, so 2 is refused: 5
               // bills 100 and 7 bills 50.
               splits(e, five, seven, guid);
               cancels(e, guid, 2, 409);
               closes(e, five);
               closes(e, seven);
           })
        << QStringList{u"100.00 table 5: cash 100.00"_s, u"50.00 table 7: cash 50.00"_s};
    QTest::newRow("set to 0 at the till, the tablet splits its line") << Steps([five, seven](Evening &e) {
        const QString guid = orders(e, five, u"1001"_s, 2);
        orders(e, five, u"1002"_s, 1);
        // Set to 0, the line has nothing to split or cancel; only 80 is billed.
        tillCorrects(e, five, u"1001"_s, salecommand::setQty, {.qty = u"0"_s});
        e.ledger.voided[u"1001"_s] += 2;
        splits(e, five, seven, guid, 409);
        cancels(e, guid, 1, 409);
        closes(e, five);
    }) << QStringList{u"80.00 table 5: cash 80.00"_s};
    for (const QString &command : {u"staff.move_table"_s, u"staff.merge_table"_s})
        QTest::newRow(qPrintable(u"set to 0 at the till, then "_s + command))
            << Steps([five, seven, command](Evening &e) {
                   // The zeroed line moves without its dishes: 7 reads 80 and bills 80.
                   orders(e, five, u"1001"_s, 2);
                   orders(e, five, u"1002"_s, 1);
                   tillCorrects(e, five, u"1001"_s, salecommand::setQty, {.qty = u"0"_s});
                   e.ledger.voided[u"1001"_s] += 2;
                   moves(e, command, five, seven);
                   tabletReads(e, seven, 80);
                   closes(e, seven);
               })
            << QStringList{u"80.00 table 7: cash 80.00"_s};
    QTest::newRow("options [], cleared, the dish rung twice, the tablet cancels its line")
        << Steps([five](Evening &e) {
               // 1004 with options "[]": the old line is cleared, then the dish comes back once
               // from the till and once from the tablet. The old line's cancel is refused: 100.
               sells(e, u"1004"_s, 50, u"[]"_s);
               const QString guid = orders(e, five, u"1004"_s, 1);
               atTill(e, five, [&](PosScreenState &till) {
                   if (VoidResult cleared = till.restart(PosScreenState::TakenMoney::ask); !cleared)
                       e.problems << cleared.error().message;
               });
               e.ledger.voided[u"1004"_s] += 1;
               tillAdds(e, five, u"1004"_s, 1);
               orders(e, five, u"1004"_s, 1);
               cancels(e, guid, 1, 409);
               closes(e, five);
           })
        << QStringList{u"100.00 table 5: cash 100.00"_s};
    // A second tablet that has not seen the move names the line at the table it left.
    QTest::newRow("a second tablet's stale split of a line moved away") << Steps([five, seven](Evening &e) {
        // Table 9 is added with 0 as its second argument, and the check below expects it free
        // (status 0). The split's answer is not checked; the check is that neither 9 nor 5 opens.
        addTable(u"9"_s, 0);
        const QString guid = orders(e, five, u"1001"_s, 2);
        moves(e, u"staff.move_table"_s, five, seven);
        const Json arg = Json::object({{"sourceTable", json::str(five)},
                                       {"targetTable", json::str(u"9"_s)},
                                       {"sourceGuid", json::str(guid)}});
        (void)secondTablet(e).postAndWait(u"staff.order_temp_update_for_split"_s, json::dumpText(arg));
        if (tableByNumber(u"9"_s).value()->table_status != 0 ||
            tableByNumber(five).value()->table_status != 0)
            e.problems << u"a table was opened"_s;
        closes(e, seven);
    }) << QStringList{u"100.00 table 7: cash 100.00"_s};
    QTest::newRow("a billed line cancelled") << Steps([five](Evening &e) {
        // A line already on a bill cannot be cancelled: 409.
        const QString guid = orders(e, five, u"1001"_s, 1);
        closes(e, five);
        cancels(e, guid, 1, 409);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s};

    QTest::newRow("an order left below 0 by an earlier version is not billed") << Steps([five](Evening &e) {
        // The rows as an earlier version left them: a tablet's line lowered to 0 under the till's -1.
        setsTable(e, five, 1, 2);
        // Rows are written straight into the log: 1002 at 80, then 1001 at qty 0.
        std::vector<PosLogObjectBoxStruct> rows{
            PosLogObjectBoxStruct(1, 1, u"T-5"_s, Timestamp::now(),
                                  {.price = 80, .qty = 1, .barcode = u"1002"_s}),
            PosLogObjectBoxStruct(1, 1, u"T-5"_s, Timestamp::now(),
                                  {.price = 50, .qty = 0, .barcode = u"1001"_s})};
        // A third row refers by guid_ref to the zeroed 1001 row; its two leading arguments are
        // passed as they stand.
        rows.emplace_back(3, 1, u"T-5"_s, Timestamp::now(),
                          PosLogOptions{.guid_ref = rows[1].guid_auto_fixed});
        if (!putAll(rows, store::PutMode::Insert))
            e.problems << u"the rows were not stored"_s;
        const auto reply = e.tablet->postAndWait(
            u"staff.close_table"_s,
            json::dumpText(
                CloseTableModel{.table = tableByNumber(five).value().value(), .payMode = 1}.toJson()));
        // Only a refused close counts; no bill may be saved, as the empty bill list below
        // requires.
        if (reply.status == 200)
            e.problems << u"a bill of a line below 0 was made"_s;
    }) << QStringList();

    // Two tablet lines of one dish whose rows the replay may join (options "[]" or none) stay two
    // lines: each correction of the till names one of them.
    for (const QString &options : {u"[]"_s, QString()}) {
        // "[]" gives 1004 and no options text gives 1006; both are sold at 50 below.
        const QString joins = options.isEmpty() ? u"no options text"_s : u"options []"_s;
        const QString dish = options.isEmpty() ? u"1006"_s : u"1004"_s;
        QTest::newRow(qPrintable(joins + u", one cart, one more on the first, the second split"_s))
            << Steps([five, seven, options, dish](Evening &e) {
                   sells(e, dish, 50, options);
                   // Two cart lines, of 2 and 1, sent together; the till may show them joined.
                   inCart(e, five, dish, 2);
                   const QString second = inCart(e, five, dish, 1);
                   sends(e, five);
                   runPipeline(e);
                   // The cashier gives the first line he sees one more.
                   tillCorrects(e, five, dish, salecommand::setQty,
                                {.qty = QString::number(tillQty(five, dish) + 1)});
                   e.ledger.tillAdded[dish] += 1;
                   splits(e, five, seven, second);
                   closes(e, seven);
                   closes(e, five);
               })
            << QStringList{u"50.00 table 7: cash 50.00"_s, u"150.00 table 5: cash 150.00"_s};
        QTest::newRow(qPrintable(joins + u", one cart, one off the first, the second cancelled"_s))
            << Steps([five, options, dish](Evening &e) {
                   sells(e, dish, 50, options);
                   inCart(e, five, dish, 2);
                   const QString second = inCart(e, five, dish, 1);
                   sends(e, five);
                   runPipeline(e);
                   // The cashier takes one off the first line he sees.
                   tillCorrects(e, five, dish, salecommand::setQty,
                                {.qty = QString::number(tillQty(five, dish) - 1)});
                   e.ledger.voided[dish] += 1;
                   cancels(e, second, 1);
                   closes(e, five);
               })
            << QStringList{u"50.00 table 5: cash 50.00"_s};
        QTest::newRow(qPrintable(joins + u", two sends, one more on the first, the second split"_s))
            << Steps([five, seven, options, dish](Evening &e) {
                   sells(e, dish, 50, options);
                   orders(e, five, dish, 1);
                   const QString second = orders(e, five, dish, 1);
                   // Two separate sends, one more on the first line, the second split: 7 bills 50
                   // and 5 bills 100.
                   tillCorrects(e, five, dish, salecommand::setQty,
                                {.qty = QString::number(tillQty(five, dish) + 1)});
                   e.ledger.tillAdded[dish] += 1;
                   splits(e, five, seven, second);
                   closes(e, seven);
                   closes(e, five);
               })
            << QStringList{u"50.00 table 7: cash 50.00"_s, u"100.00 table 5: cash 100.00"_s};
        QTest::newRow(qPrintable(joins + u", two sends, the first voided, the second cancelled"_s))
            << Steps([five, options, dish](Evening &e) {
                   sells(e, dish, 50, options);
                   orders(e, five, dish, 1);
                   const QString second = orders(e, five, dish, 1);
                   // The voided quantity is read from the till before the void, because it depends
                   // on whether the two lines show joined; after the second is cancelled only 80
                   // is left.
                   orders(e, five, u"1002"_s, 1);
                   // The cashier voids the first line he sees, whatever it holds.
                   e.ledger.voided[dish] += tillQty(five, dish);
                   tillCorrects(e, five, dish, salecommand::voidLine);
                   cancels(e, second, 1);
                   closes(e, five);
               })
            << QStringList{u"80.00 table 5: cash 80.00"_s};
        QTest::newRow(qPrintable(joins + u", two sends, the first voided, the second split"_s))
            << Steps([five, seven, options, dish](Evening &e) {
                   sells(e, dish, 50, options);
                   orders(e, five, dish, 1);
                   const QString second = orders(e, five, dish, 1);
                   // The same void, then the second split away: 7 bills 50 and 5 keeps 80.
                   orders(e, five, u"1002"_s, 1);
                   // The cashier voids the first line he sees, whatever it holds.
                   e.ledger.voided[dish] += tillQty(five, dish);
                   tillCorrects(e, five, dish, salecommand::voidLine);
                   splits(e, five, seven, second);
                   closes(e, seven);
                   closes(e, five);
               })
            << QStringList{u"50.00 table 7: cash 50.00"_s, u"80.00 table 5: cash 80.00"_s};
    }
    QTest::newRow("control: the till's own scans of one dish are one line") << Steps([five](Evening &e) {
        sells(e, u"1004"_s, 50, u"[]"_s);
        // Two till scans of the joinable 1004 make one line, so asking for the second must give an
        // empty guid: 100.
        tillAdds(e, five, u"1004"_s, 1);
        tillAdds(e, five, u"1004"_s, 1);
        if (const QString second = tillLine(five, u"1004"_s, 1); !second.isEmpty())
            e.problems << u"the till's second scan is a line of its own"_s;
        closes(e, five);
    }) << QStringList{u"100.00 table 5: cash 100.00"_s};

    // Online rows follow the guests' order.
    QTest::newRow("ordered online after a move") << Steps([five, seven](Evening &e) {
        // After the move, the online row for 5 lands on 7: 50 + 80 = 130. 5's new guests bill 50
        // on their own.
        orders(e, five, u"1001"_s, 1);
        moves(e, u"staff.move_table"_s, five, seven);
        onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
        closes(e, seven);
        setsTable(e, five, 1, 2);
        orders(e, five, u"1001"_s, 1);
        closes(e, five);
    }) << QStringList{u"130.00 table 7: cash 130.00"_s, u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("ordered online after a merge") << Steps([five, seven](Evening &e) {
        // The same after a merge: 130 on 7.
        orders(e, five, u"1001"_s, 1);
        moves(e, u"staff.merge_table"_s, five, seven);
        onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
        closes(e, seven);
    }) << QStringList{u"130.00 table 7: cash 130.00"_s};
    QTest::newRow("ordered online after the moved guests' bill") << Steps([five, seven](Evening &e) {
        // The moved guests are billed before the online row comes; the expected bills hold no 80
        // for it.
        orders(e, five, u"1001"_s, 1);
        moves(e, u"staff.move_table"_s, five, seven);
        closes(e, seven);
        onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
        setsTable(e, five, 1, 2);
        orders(e, five, u"1001"_s, 1);
        closes(e, five);
    }) << QStringList{u"50.00 table 7: cash 50.00"_s, u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("an online row offered again after the order was deleted") << Steps([five](Evening &e) {
        // The order holding o1 is deleted and noted as thrown away. The same row, offered again,
        // must not come back on the bill: only 50.
        onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
        posts(e, u"staff.order_temp_delete_by_orderid"_s, five);
        e.ledger.thrownAway[u"1002"_s] += 1;
        onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
        orders(e, five, u"1001"_s, 1);
        closes(e, five);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("control: ordered online") << Steps([five](Evening &e) {
        // A plain online order on an open table: 50 + 80 = 130.
        orders(e, five, u"1001"_s, 1);
        onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
        closes(e, five);
    }) << QStringList{u"130.00 table 5: cash 130.00"_s};
    QTest::newRow("a merged-away table's new guests set their count and order online")
        << Steps([five, seven](Evening &e) {
               // Once 5's new guests set their count, the online row is theirs: 80 on 5, while 7
               // keeps the merged 50.
               orders(e, five, u"1001"_s, 1);
               moves(e, u"staff.merge_table"_s, five, seven);
               setsTable(e, five, 1, 3);
               onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
               closes(e, five);
               closes(e, seven);
           })
        << QStringList{u"80.00 table 5: cash 80.00"_s, u"50.00 table 7: cash 50.00"_s};
    QTest::newRow("a merged-away table's new guests order online, the merged order billed")
        << Steps([five, seven](Evening &e) {
               // With the merged order billed first, the online row goes to 5's new bill of 80.
               orders(e, five, u"1001"_s, 1);
               moves(e, u"staff.merge_table"_s, five, seven);
               closes(e, seven);
               onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
               closes(e, five);
           })
        << QStringList{u"50.00 table 7: cash 50.00"_s, u"80.00 table 5: cash 80.00"_s};

    // A tablet that has not seen a move, a merge or a bill moves nothing: the guests' next online
    // order goes to the table they sit at, and no free table opens.
    const QString nine = u"9"_s;
    for (const QString &first : {u"staff.move_table"_s, u"staff.merge_table"_s})
        for (const QString &second : {u"staff.move_table"_s, u"staff.merge_table"_s})
            QTest::newRow(qPrintable(u"a second tablet's stale "_s + second + u" after "_s + first))
                << Steps([five, seven, nine, first, second](Evening &e) {
                       // 9 starts free. The stale command is refused, the online row follows the
                       // guests to 7 (130), and 9 has nothing to close and stays free.
                       addTable(nine, 0);
                       orders(e, five, u"1001"_s, 1);
                       moves(e, first, five, seven);
                       staleMoves(e, second, five, nine);
                       onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
                       closes(e, seven);
                       closes(e, nine, 409);
                       if (tableByNumber(nine).value()->table_status != 0)
                           e.problems << u"table 9 was opened"_s;
                   })
                << QStringList{u"130.00 table 7: cash 130.00"_s};
    for (const QString &command : {u"staff.move_table"_s, u"staff.merge_table"_s})
        QTest::newRow(qPrintable(u"a second tablet's stale "_s + command + u" after the table's close"_s))
            << Steps([five, seven, command](Evening &e) {
                   // After 5's bill, the stale move is refused. The online row opens 5 again for
                   // 80, and 7 has nothing to close.
                   orders(e, five, u"1001"_s, 1);
                   closes(e, five);
                   staleMoves(e, command, five, seven);
                   onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
                   closes(e, five);
                   closes(e, seven, 409);
               })
            << QStringList{u"50.00 table 5: cash 50.00"_s, u"80.00 table 5: cash 80.00"_s};
    // Nor does it order at a table whose guests it has not seen moved or merged away: told where
    // they sit, it orders there; no dish is cooked for a table that bills nobody.
    for (const QString &command : {u"staff.move_table"_s, u"staff.merge_table"_s})
        QTest::newRow(qPrintable(u"a second tablet orders at a table after its "_s + command))
            << Steps([five, seven, command](Evening &e) {
                   // The stale order at 5 is refused, naming 7. 5 then reads 0, and the dish
                   // ordered again at 7 makes 130.
                   orders(e, five, u"1001"_s, 1);
                   moves(e, command, five, seven);
                   staleOrders(e, five, u"1002"_s, seven);
                   tabletReads(e, five, 0);
                   orders(e, seven, u"1002"_s, 1);
                   closes(e, seven);
               })
            << QStringList{u"130.00 table 7: cash 130.00"_s};
    // A dish a tablet sends for a free table opens it, to be billed as any open table.
    QTest::newRow("a second tablet orders at a table it has not seen billed") << Steps([five](Evening &e) {
        // Ordering at the billed table opens it again; it reads 80, is listed and bills 80.
        orders(e, five, u"1001"_s, 1);
        closes(e, five);
        staleOrders(e, five, u"1002"_s);
        openAndListed(e, five, 80);
        closes(e, five);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s, u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("a second tablet orders at a table whose moved guests were billed")
        << Steps([five, seven](Evening &e) {
               // The stale order goes to 5, whose moved guests were billed at 7, and opens it for
               // 80.
               orders(e, five, u"1001"_s, 1);
               moves(e, u"staff.move_table"_s, five, seven);
               closes(e, seven);
               staleOrders(e, five, u"1002"_s);
               openAndListed(e, five, 80);
               closes(e, five);
           })
        << QStringList{u"50.00 table 7: cash 50.00"_s, u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("a tablet orders at a free table before it seats the guests") << Steps([nine](Evening &e) {
        // A free table opened by a tablet's first dish is billed like any other: 80.
        addTable(nine, 0);
        orders(e, nine, u"1002"_s, 1);
        openAndListed(e, nine, 80);
        closes(e, nine);
    }) << QStringList{u"80.00 table 9: cash 80.00"_s};
    // Another order that went where this one went makes no resend of this one's move.
    QTest::newRow("a second tablet's stale move onto a table whose order went where this one went")
        << Steps([five, seven, nine](Evening &e) {
               // 5 moves to 7 and 9 merges into 7. The stale 5→9 move is refused, and the online
               // 1001 joins 7: 50 + 80 + 50 = 180.
               addTable(nine, 0);
               orders(e, five, u"1001"_s, 1);
               orders(e, nine, u"1002"_s, 1);
               moves(e, u"staff.move_table"_s, five, seven);
               moves(e, u"staff.merge_table"_s, nine, seven);
               staleMoves(e, u"staff.move_table"_s, five, nine);
               onlineOrders(e, five, u"o1"_s, u"1001"_s, 1);
               closes(e, seven);
           })
        << QStringList{u"180.00 table 7: cash 180.00"_s};
    // Guests moved on twice are followed past a table that new guests opened since.
    QTest::newRow("guests moved on twice order from their first table's page")
        << Steps([five, seven, nine](Evening &e) {
               // 9 moves to 5 and then to 7, and 5 opens for new guests. The online row from 9
               // goes to 7 (130), and 5 has nothing to close.
               addTable(nine, 0);
               orders(e, nine, u"1001"_s, 1);
               moves(e, u"staff.move_table"_s, nine, five);
               moves(e, u"staff.move_table"_s, five, seven);
               setsTable(e, five, 1, 2);
               onlineOrders(e, nine, u"o1"_s, u"1002"_s, 1);
               closes(e, seven);
               closes(e, five, 409);
           })
        << QStringList{u"130.00 table 7: cash 130.00"_s};
    // New guests the cashier seats at the table the others left, ringing their first dish at the
    // till, order from their own table's page: their dish is theirs, not the moved guests'.
    for (const QString &command : {u"staff.move_table"_s, u"staff.merge_table"_s})
        QTest::newRow(qPrintable(u"after a "_s + command + u", new guests rung at the till order online"_s))
            << Steps([five, seven, command](Evening &e) {
                   // 5's new guests are rung at the till, then order online and from the stale
                   // tablet: 80 + 50 + 20 = 150 on 5, while 7 bills the moved 50.
                   orders(e, five, u"1001"_s, 1);
                   moves(e, command, five, seven);
                   tillAdds(e, five, u"1002"_s, 1);
                   onlineOrders(e, five, u"o1"_s, u"1001"_s, 1);
                   staleOrders(e, five, u"1003"_s);
                   closes(e, seven);
                   closes(e, five);
               })
            << QStringList{u"50.00 table 7: cash 50.00"_s, u"150.00 table 5: cash 150.00"_s};
    QTest::newRow("a second tablet's stale move of guests followed past a table opened again")
        << Steps([five, seven, nine](Evening &e) {
               // 9 merges into 7, which moves to 5; 7 is then opened again. The stale 9→5 move
               // must be refused, leaving 5 at 50.
               addTable(nine, 0);
               orders(e, nine, u"1001"_s, 1);
               moves(e, u"staff.merge_table"_s, nine, seven);
               moves(e, u"staff.move_table"_s, seven, five);
               setsTable(e, seven, 1, 2);
               staleMoves(e, u"staff.move_table"_s, nine, five);
               closes(e, five);
           })
        << QStringList{u"50.00 table 5: cash 50.00"_s};
    // A command sent again after a lost reply is answered as the first and changes nothing.
    for (const QString &command : {u"staff.move_table"_s, u"staff.merge_table"_s})
        QTest::newRow(qPrintable(u"the same "_s + command + u" sent twice by one tablet"_s))
            << Steps([five, seven, command](Evening &e) {
                   // For a merge, 7 gets 3 guests of its own first, so the expected count is 2 + 3
                   // = 5; a move keeps 2.
                   const bool merge = command == u"staff.merge_table"_s;
                   setsTable(e, five, 1, 2);
                   orders(e, five, u"1001"_s, 1);
                   if (merge)
                       setsTable(e, seven, 1, 3);
                   moves(e, command, five, seven);
                   // The repeat is answered 200 like the first and changes nothing: the guests and
                   // the 130 are counted once.
                   moves(e, command, five, seven);
                   guestsAt(e, seven, merge ? 5 : 2);
                   onlineOrders(e, five, u"o1"_s, u"1002"_s, 1);
                   closes(e, seven);
               })
            << QStringList{u"130.00 table 7: cash 130.00"_s};

    // Tablets read a table as its bill would be: a line the till set to 0 counts nothing.
    QTest::newRow("a tablet line set to 0 at the till, another left") << Steps([five](Evening &e) {
        orders(e, five, u"1001"_s, 2);
        orders(e, five, u"1002"_s, 1);
        // Two 1001 and one 1002 read 180; after the till zeroes 1001 the table reads 80.
        tabletReads(e, five, 180);
        tillCorrects(e, five, u"1001"_s, salecommand::setQty, {.qty = u"0"_s});
        e.ledger.voided[u"1001"_s] += 2;
        tabletReads(e, five, 80);
        closes(e, five);
    }) << QStringList{u"80.00 table 5: cash 80.00"_s};
    // A table a tablet billed is read free, at nothing, by every tablet.
    QTest::newRow("a table a tablet closed reads nothing") << Steps([five](Evening &e) {
        // 80 while open; 0 once the tablet has billed it.
        orders(e, five, u"1002"_s, 1);
        tabletReads(e, five, 80);
        closes(e, five);
        tabletReads(e, five, 0);
    }) << QStringList{u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("the only tablet line set to 0 at the till") << Steps([five](Evening &e) {
        // The only line is zeroed: the table reads 0, the close finds nothing to bill, and the
        // table can be freed.
        orders(e, five, u"1001"_s, 1);
        tillCorrects(e, five, u"1001"_s, salecommand::setQty, {.qty = u"0"_s});
        e.ledger.voided[u"1001"_s] += 1;
        tabletReads(e, five, 0);
        closes(e, five, 409); // nothing to bill
        setsTable(e, five, 0, 0);
    }) << QStringList();

    // A table whose order bills nothing can end, and nothing of it passes to the next guests.
    const auto nextGuestsOrder = [five](Evening &e) {
        // The next guests' order: one 1002, a bill of 80.
        setsTable(e, five, 1, 2);
        orders(e, five, u"1002"_s, 1);
        closes(e, five);
    };
    QTest::newRow("all voided at the till, freed by the tablet")
        << Steps([five, nextGuestsOrder](Evening &e) {
               // Voided at the till, the table reads 0, has nothing to bill, is freed, and passes
               // nothing on to the 80 of the next guests.
               orders(e, five, u"1001"_s, 1);
               tabletReads(e, five, 50);
               tillCorrects(e, five, u"1001"_s, salecommand::voidLine);
               e.ledger.voided[u"1001"_s] += 1;
               tabletReads(e, five, 0);
               closes(e, five, 409); // nothing to bill
               setsTable(e, five, 0, 0);
               tabletReads(e, five, 0);
               nextGuestsOrder(e);
           })
        << QStringList{u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("cleared at the till, freed by the tablet") << Steps([five, nextGuestsOrder](Evening &e) {
        // The till clears both dishes, so the table reads 0 and the tablet can free it.
        orders(e, five, u"1001"_s, 1);
        orders(e, five, u"1003"_s, 1);
        atTill(e, five, [&](PosScreenState &till) {
            if (VoidResult cleared = till.restart(PosScreenState::TakenMoney::ask); !cleared)
                e.problems << cleared.error().message;
        });
        e.ledger.voided[u"1001"_s] += 1;
        e.ledger.voided[u"1003"_s] += 1;
        tabletReads(e, five, 0);
        setsTable(e, five, 0, 0);
        nextGuestsOrder(e);
    }) << QStringList{u"80.00 table 5: cash 80.00"_s};
    // Money taken for an order that bills nothing is given back, once, as the till's clear order
    // gives it back, whoever ends the order; the cashier is told what to hand to which table.
    const QString qrGivenBack =
        u"qr 49.00 by %1 (4): 49.00 by PromptPay given back to the customer of table 5"_s;
    // The logged-in user's code, or an empty string when nobody is logged in.
    const auto cashier = [] { return userLogin() ? userLogin()->code : QString(); };
    QTest::newRow("QR taken, then every dish cancelled, given back at the till, freed by the tablet")
        << Steps([five, nextGuestsOrder, qrGivenBack, cashier](Evening &e) {
               const QString guid = orders(e, five, u"1001"_s, 1);
               // 49 is taken by QR, then every dish is cancelled; the till's clear gives the money
               // back, and the cashier is told 49.00.
               takesQr(e, five, 49, QString()); // given back
               cancels(e, guid, 1);
               (void)cashierNotices().takeAll();
               atTill(e, five, [&](PosScreenState &till) {
                   if (VoidResult cleared = till.restart(PosScreenState::TakenMoney::giveBack); !cleared)
                       e.problems << cleared.error().message;
               });
               cashierTold(e, u"49.00"_s);
               setsTable(e, five, 0, 0);
               nextGuestsOrder(e);
               // Exactly one record gives the 49 back, although the table was then freed and
               // billed again.
               givenBack(e, {qrGivenBack.arg(cashier())});
           })
        << QStringList{u"80.00 table 5: cash 80.00"_s};
    const auto freedWithQr = [five, nextGuestsOrder, qrGivenBack, cashier](Evening &e) {
        (void)cashierNotices().takeAll();
        // The tablet frees the table with 49 taken and nothing to bill: the cashier is told to
        // hand it back, and the table must be free.
        setsTable(e, five, 0, 0);
        cashierTold(e,
                    u"Table 5 was freed from a device with nothing to bill: hand 49.00 by PromptPay back"_s);
        if (tableByNumber(five).value()->table_status != 0)
            e.problems << u"table 5 was not freed"_s;
        tabletReads(e, five, 0);
        // A second free must give nothing more back: givenBack below still expects one record.
        setsTable(e, five, 0, 0); // asked again: nothing more is given back
        nextGuestsOrder(e);
        givenBack(e, {qrGivenBack.arg(cashier())});
    };
    QTest::newRow("QR taken, then every dish cancelled, freed by the tablet")
        << Steps([five, freedWithQr](Evening &e) {
               const QString guid = orders(e, five, u"1001"_s, 1);
               takesQr(e, five, 49, QString()); // given back
               cancels(e, guid, 1);
               freedWithQr(e);
           })
        << QStringList{u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("QR taken, then every dish voided at the till, freed by the tablet")
        << Steps([five, freedWithQr](Evening &e) {
               // Both dishes are voided at the till, so the 49 has nothing to pay for.
               orders(e, five, u"1001"_s, 1);
               orders(e, five, u"1003"_s, 1);
               takesQr(e, five, 49, QString()); // given back
               tillCorrects(e, five, u"1001"_s, salecommand::voidLine);
               tillCorrects(e, five, u"1003"_s, salecommand::voidLine);
               e.ledger.voided[u"1001"_s] += 1;
               e.ledger.voided[u"1003"_s] += 1;
               freedWithQr(e);
           })
        << QStringList{u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("QR taken, one dish of two cancelled: not freed, billed with the rest")
        << Steps([five](Evening &e) {
               // One dish of two is cancelled; 80 is still to bill, so the free is refused and the
               // QR goes on the bill: 80 − 49 = 31 in cash.
               const QString guid = orders(e, five, u"1001"_s, 1);
               orders(e, five, u"1002"_s, 1);
               takesQr(e, five, 49, five);
               cancels(e, guid, 1);
               (void)cashierNotices().takeAll();
               setsTable(e, five, 0, 0, 409);
               cashierTold(e, u"A device asks to free table 5, but 49.00"_s);
               closes(e, five);
               givenBack(e, {});
           })
        << QStringList{u"80.00 table 5: cash 31.00 qr 49.00"_s};

    // The amount on account and the member go with the bill, whoever closes it.
    const auto onAccountClosed = [five](Evening &e, int payMode) {
        // 2 × 50 = 100 with 30 on M002's account: 70 is left to pay by the chosen mode, and the
        // next guests' 50 carries no account.
        orders(e, five, u"1001"_s, 2);
        putsOnAccount(e, five, u"M002"_s, 30, five);
        closes(e, five, 200, payMode);
        setsTable(e, five, 1, 2);
        orders(e, five, u"1001"_s, 1);
        closes(e, five, 200, payMode);
    };
    QTest::newRow("on account, the tablet closes in cash, next guests")
        << Steps([onAccountClosed](Evening &e) { onAccountClosed(e, 1); })
        << QStringList{u"100.00 table 5: cash 70.00 on account 30.00 member M002"_s,
                       u"50.00 table 5: cash 50.00"_s};
    QTest::newRow("on account, the tablet closes by QR, next guests")
        << Steps([onAccountClosed](Evening &e) { onAccountClosed(e, 2); })
        << QStringList{u"100.00 table 5: qr 70.00 on account 30.00 member M002"_s,
                       u"50.00 table 5: qr 50.00"_s};
    // The amount on account and the member are kept with the order across a restart, and go with
    // it when it ends without a bill.
    QTest::newRow("on account, a restart, the tablet closes by QR, next guests")
        << Steps([five](Evening &e) {
               // 2 × 80 = 160 with 30 on M001's account is kept across the restart: 130 by QR, and
               // the cashier is told of the 30.
               orders(e, five, u"1002"_s, 2);
               putsOnAccount(e, five, u"M001"_s, 30, five);
               terminalRestarts(e);
               cashierTold(e, u"30.00 was put on the account of M001 before the restart (order 5)"_s);
               closes(e, five, 200, 2);
               setsTable(e, five, 1, 2);
               orders(e, five, u"1001"_s, 1);
               // A second restart with the next guests' order must bring back no account: 50 by
               // QR.
               terminalRestarts(e);
               closes(e, five, 200, 2);
           })
        << QStringList{u"160.00 table 5: qr 130.00 on account 30.00 member M001"_s,
                       u"50.00 table 5: qr 50.00"_s};
    QTest::newRow("on account at two tables of one member, merged, a restart")
        << Steps([five, seven](Evening &e) {
               // 20 from 5 and 30 from 7, both for M001, merged onto 7; after the restart 7 bills
               // 50 + 80 = 130 with 50 on the account and 80 by QR.
               orders(e, five, u"1001"_s, 1);
               putsOnAccount(e, five, u"M001"_s, 20, seven);
               orders(e, seven, u"1002"_s, 1);
               putsOnAccount(e, seven, u"M001"_s, 30, seven);
               moves(e, u"staff.merge_table"_s, five, seven);
               terminalRestarts(e);
               closes(e, seven, 200, 2);
               // The two amounts end on one bill, so the ledger now expects a single 50 entry.
               e.ledger.onAccount = {{u"M001"_s, 50, seven}}; // one bill, one amount
           })
        << QStringList{u"130.00 table 7: qr 80.00 on account 50.00 member M001"_s};
    QTest::newRow("on account, cleared at the till, a restart, next guests") << Steps([five](Evening &e) {
        // The clear ends the order with its account, and its dish is thrown away; after the
        // restart the new guests pay their own 80.
        orders(e, five, u"1001"_s, 1);
        putsOnAccount(e, five, u"M001"_s, 30, five);
        e.ledger.onAccount.clear(); // cleared with its order
        atTill(e, five, [&](PosScreenState &till) {
            if (VoidResult cleared = till.restart(PosScreenState::TakenMoney::ask); !cleared)
                e.problems << u"the clear was refused: "_s + cleared.error().message;
        });
        e.ledger.thrownAway[u"1001"_s] += 1;
        terminalRestarts(e);
        orders(e, five, u"1002"_s, 1);
        closes(e, five, 200, 2);
    }) << QStringList{u"80.00 table 5: qr 80.00"_s};
    QTest::newRow("on account, every dish cancelled, freed, a restart, next guests")
        << Steps([five](Evening &e) {
               // The account ends with the cancelled order; after the free and the restart, the
               // next order of 80 bills no account.
               const QString guid = orders(e, five, u"1001"_s, 1);
               putsOnAccount(e, five, u"M001"_s, 30, five);
               e.ledger.onAccount.clear(); // ended with its order
               cancels(e, guid, 1);
               setsTable(e, five, 0, 0);
               terminalRestarts(e);
               setsTable(e, five, 1, 2);
               orders(e, five, u"1002"_s, 1);
               closes(e, five, 200, 2);
           })
        << QStringList{u"80.00 table 5: qr 80.00"_s};

    // The till follows its table: a walk-in's item never lands on a table its guests left.
    QTest::newRow("a walk-in scanned after the tablet's close") << Steps([five, nextGuestsOrder](Evening &e) {
        // The screen stays on 5 while the tablet bills it; the next scan goes to the plain sale
        // and the cashier is told the table was billed.
        orders(e, five, u"1001"_s, 1);
        staysAtTill(e, five);
        closes(e, five);
        scansAtTill(e, u"1003"_s, u"0"_s, u"Table 5 was billed"_s);
        nextGuestsOrder(e);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s, u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("a walk-in scanned after the next guests sat down") << Steps([five](Evening &e) {
        // The new guests' open order at 5 is theirs, not the screen's old one: the scan still goes
        // to the plain sale.
        orders(e, five, u"1001"_s, 1);
        staysAtTill(e, five);
        closes(e, five);
        setsTable(e, five, 1, 2);
        orders(e, five, u"1002"_s, 1);
        scansAtTill(e, u"1003"_s, u"0"_s, u"Table 5 was billed"_s);
        closes(e, five);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s, u"80.00 table 5: cash 80.00"_s};
    for (const QString &command : {u"staff.move_table"_s, u"staff.merge_table"_s})
        QTest::newRow(qPrintable(u"scanned after "_s + command))
            << Steps([five, seven, command, nextGuestsOrder](Evening &e) {
                   // The scan follows the order to 7: 50 + 20 = 70.
                   orders(e, five, u"1001"_s, 1);
                   staysAtTill(e, five);
                   moves(e, command, five, seven);
                   scansAtTill(e, u"1003"_s, seven, u"went to table 7"_s);
                   closes(e, seven);
                   nextGuestsOrder(e);
               })
            << QStringList{u"70.00 table 7: cash 70.00"_s, u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("a walk-in scanned after the tablet freed the table") << Steps([five](Evening &e) {
        // With the table freed by the tablet, the scan lands on the plain sale.
        cancels(e, orders(e, five, u"1001"_s, 1), 1);
        staysAtTill(e, five);
        setsTable(e, five, 0, 0);
        scansAtTill(e, u"1003"_s, u"0"_s, u"Table 5 was freed"_s);
    }) << QStringList();
    QTest::newRow("QR taken, every dish cancelled, the tablet frees the table the till shows")
        << Steps([five, nextGuestsOrder, qrGivenBack, cashier](Evening &e) {
               // After the free, the kept screen must hold no taken tenders, so the 49 is not
               // counted again on the next sale.
               const QString guid = orders(e, five, u"1001"_s, 1);
               takesQr(e, five, 49, QString()); // given back
               cancels(e, guid, 1);
               staysAtTill(e, five);
               (void)cashierNotices().takeAll();
               setsTable(e, five, 0, 0);
               cashierTold(e, u"hand 49.00 by PromptPay back"_s);
               if (!e.till->takenTenders().isEmpty())
                   e.problems << u"the till still holds "_s + e.till->takenTenders().join(u", "_s);
               scansAtTill(e, u"1003"_s, u"0"_s, u"Table 5 was freed"_s);
               nextGuestsOrder(e);
               givenBack(e, {qrGivenBack.arg(cashier())});
           })
        << QStringList{u"80.00 table 5: cash 80.00"_s};

    // Tried again from the outside: a line's money followed through splits and cancels.
    QTest::newRow("an amount off a line with an option, split unit by unit")
        << Steps([five, seven](Evening &e) {
               // 3 × (50 + 10) = 180, minus 10 off, and all three units split away one by one: 7
               // bills 170 and 5 is freed.
               const QString guid = ordersWith(e, five, u"1001"_s, 3, kEgg);
               tillCorrects(e, five, u"1001"_s, salecommand::lineDiscount, {.discount = u"10"_s});
               splits(e, five, seven, guid);
               splits(e, five, seven, guid);
               splits(e, five, seven, guid);
               closes(e, seven);
               setsTable(e, five, 0, 0);
           })
        << QStringList{u"170.00 table 7: cash 170.00"_s};
    QTest::newRow("a line re-priced at the till, one cancelled") << Steps([five](Evening &e) {
        // Two at 45, one cancelled: 45.
        const QString guid = orders(e, five, u"1001"_s, 2);
        tillCorrects(e, five, u"1001"_s, salecommand::setPrice, {.price = 45});
        cancels(e, guid, 1);
        closes(e, five);
    }) << QStringList{u"45.00 table 5: cash 45.00"_s};
    QTest::newRow("an amount off at the till, one cancelled") << Steps([five](Evening &e) {
        // 100 − 20 = 80; after the cancel, the whole 20 stays with the unit left: 50 − 20 = 30.
        const QString guid = orders(e, five, u"1001"_s, 2);
        tillCorrects(e, five, u"1001"_s, salecommand::lineDiscount, {.discount = u"20"_s});
        cancels(e, guid, 1);
        closes(e, five);
    }) << QStringList{u"30.00 table 5: cash 30.00"_s};
    QTest::newRow("a unit split onto a table on a member's account")
        << Steps([five, seven](Evening &e) {
               // The unit joins 7's order on M002's account: 80 + 50 = 130, with 30 on the account
               // and 100 in cash.
               const QString guid = orders(e, five, u"1001"_s, 2);
               orders(e, seven, u"1002"_s, 1);
               putsOnAccount(e, seven, u"M002"_s, 30, seven);
               splits(e, five, seven, guid);
               closes(e, seven);
               closes(e, five);
           })
        << QStringList{u"130.00 table 7: cash 100.00 on account 30.00 member M002"_s,
                       u"50.00 table 5: cash 50.00"_s};
    for (const bool split : {false, true})
        QTest::newRow(split ? "an order of the version before, two lines joined, the second split"
                            : "an order of the version before, two lines joined, the second cancelled")
            << Steps([five, seven, split](Evening &e) {
                   // Two 1004 lines whose rows are then stripped of extra_code, so the till may
                   // show them joined.
                   sells(e, u"1004"_s, 50, u"[]"_s);
                   inCart(e, five, u"1004"_s, 1);
                   const QString second = inCart(e, five, u"1004"_s, 1);
                   sends(e, five);
                   runPipeline(e);
                   leftByTheVersionBefore(e);
                   if (split) {
                       splits(e, five, seven, second);
                       closes(e, seven);
                   } else {
                       cancels(e, second, 1);
                   }
                   // Whichever way the second went, 5 reads the first line at the tablet's 20 for
                   // 1004; with 1002 added, 5 bills 50 + 80 = 130.
                   tabletReads(e, five, 20); // the tablet's own price of the dish left
                   orders(e, five, u"1002"_s, 1);
                   closes(e, five);
               })
            << (split ? QStringList{u"50.00 table 7: cash 50.00"_s, u"130.00 table 5: cash 130.00"_s}
                      : QStringList{u"130.00 table 5: cash 130.00"_s});
    // A price finer than a satang on a line with an option and a discount: the tablets read the
    // line as the till does before its discount (the table's figure is its tablets' lines), and
    // the bill is the till's, rounded for cash.
    QTest::newRow("a 3-decimal price with an option and 12.5 % off") << Steps([five](Evening &e) {
        // 3 × 12.345 = 37.035 plus 3 × 10 of the option = 67.035, read by a tablet as 67.04.
        sells(e, u"1005"_s, 12.345);
        const QString guid = u"line-%1"_s.arg(++e.guids);
        OrderTempObjectBoxStruct line = tabletLine(five, guid, u"1005"_s, 3);
        line.price = 12.345;
        line.optionSelected = kEgg;
        posts(e, u"staff.order_temp_insert"_s, json::dumpText(line.toJson()));
        sends(e, five);
        runPipeline(e);
        tabletReads(e, five, 67.04);
        // 12.5 % off: 67.035 × 0.875 = 58.655625, which the till must show as 58.66; the bill,
        // rounded for cash, is 58.75.
        tillCorrects(e, five, u"1005"_s, salecommand::lineDiscount, {.discount = u"12.5%"_s});
        const int index = findPosHoldProcessResultIndex(u"T-5"_s);
        const double shown = posHoldProcessResult()[std::size_t(index)].posProcess.total_amount;
        if (bahtText(shown) != u"58.66"_s)
            e.problems << u"the till shows %1"_s.arg(bahtText(shown));
        closes(e, five);
    }) << QStringList{u"58.75 table 5: cash 58.75"_s};
    // The terminal starts again mid-evening: the store reopened, the open orders replayed from it.
    QTest::newRow("a restart between two tablet lines of one dish and their commands")
        << Steps([five, seven](Evening &e) {
               // The till sets the first line it shows to 2 before the restart.
               sells(e, u"1004"_s, 50, u"[]"_s);
               inCart(e, five, u"1004"_s, 1);
               const QString second = inCart(e, five, u"1004"_s, 1);
               sends(e, five);
               runPipeline(e);
               tillCorrects(e, five, u"1004"_s, salecommand::setQty, {.qty = u"2"_s});
               e.ledger.tillAdded[u"1004"_s] += 1;
               // The store is reopened mid-case and the held results are emptied, so the next
               // commands work on orders replayed from the store.
               objectBoxCloseForTests();
               if (!objectBoxInit(terminalModel()))
                   e.problems << u"the store did not open again"_s;
               for (PosHoldProcessModel &hold : posHoldProcessResult())
                   hold.posProcess = PosProcessModel();
               // After the split and one more at the till, 7 bills 50 and 5 bills 3 × 50 = 150.
               splits(e, five, seven, second);
               tillAdds(e, five, u"1004"_s, 1);
               closes(e, seven);
               closes(e, five);
           })
        << QStringList{u"50.00 table 7: cash 50.00"_s, u"150.00 table 5: cash 150.00"_s};
    // Two tablets cancel one line at once: each is judged on what the other left.
    for (const double each : {1.0, 2.0})
        QTest::newRow(each == 1.0 ? "two tablets cancel one of a line's two at once"
                                  : "two tablets cancel both of a line's two at once")
            << Steps([five, each](Evening &e) {
                   const QString guid = orders(e, five, u"1001"_s, 2);
                   orders(e, five, u"1002"_s, 1);
                   // A second tablet paired here, not through secondTablet(), so both cancels go
                   // out before either answer comes back.
                   auto other = peerAt(61);
                   if (!pairStaff(*other, u"staff-2"_s))
                       e.problems << u"the second tablet did not pair"_s;
                   // The same cancel body is posted by both tablets.
                   const QString cancel = uR"({"guid":"%1","qty":%2})"_s.arg(guid).arg(each);
                   QList<int> answers;
                   // Both posts are sent without waiting. answers is captured by reference and
                   // filled by the callbacks while qWaitFor spins the event loop for up to 5 s.
                   for (standin::PeerStandIn *tablet : {e.tablet.get(), other.get()})
                       tablet->post(u"staff.order_temp_cancel_by_guid"_s, cancel,
                                    [&answers](standin::PeerReply reply) { answers << reply.status; });
                   if (!QTest::qWaitFor([&] { return answers.size() == 2; }, 5000))
                       e.problems << u"the cancels were not answered"_s;
                   std::sort(answers.begin(), answers.end());
                   // The answers are sorted, so their order does not matter: two cancels of 1 both
                   // pass, while of two cancels of 2 exactly one passes and the other gets 409.
                   // Either way 80 is left.
                   if (answers != (each == 1.0 ? QList<int>{200, 200} : QList<int>{200, 409}))
                       e.problems
                           << u"the cancels answered %1, %2"_s.arg(answers.value(0)).arg(answers.value(1));
                   closes(e, five);
               })
            << QStringList{u"80.00 table 5: cash 80.00"_s};
    QTest::newRow("an order of the version before, two lines joined, the first split, then the second")
        << Steps([five, seven](Evening &e) {
               // Two 1004 lines stripped of extra_code. Once the first leaves, 5 reads the second
               // at the tablet's 20; once both leave, 7 reads 100.
               sells(e, u"1004"_s, 50, u"[]"_s);
               const QString first = inCart(e, five, u"1004"_s, 1);
               const QString second = inCart(e, five, u"1004"_s, 1);
               sends(e, five);
               runPipeline(e);
               leftByTheVersionBefore(e);
               splits(e, five, seven, first);
               tabletReads(e, five, 20); // the tablet's own price of the dish left
               splits(e, five, seven, second);
               tabletReads(e, seven, 100);
               closes(e, seven);
               setsTable(e, five, 0, 0);
           })
        << QStringList{u"100.00 table 7: cash 100.00"_s};
    QTest::newRow("the screen follows an order moved twice") << Steps([five, seven](Evening &e) {
        // Table 9 is added with no status given. The kept screen follows 5 to 7 and then to 9,
        // where the scan lands: 50 + 20 = 70.
        addTable(u"9"_s);
        orders(e, five, u"1001"_s, 1);
        staysAtTill(e, five);
        moves(e, u"staff.move_table"_s, five, seven);
        moves(e, u"staff.move_table"_s, seven, u"9"_s);
        scansAtTill(e, u"1003"_s, u"9"_s, u"went to table 9"_s);
        closes(e, u"9"_s);
    }) << QStringList{u"70.00 table 9: cash 70.00"_s};
    QTest::newRow("the screen stays on the table another is merged into") << Steps([five, seven](Evening &e) {
        // The screen is on 7 when 5 is merged into it; it must stay on 7, where the scan adds 20:
        // 50 + 80 + 20 = 150.
        orders(e, five, u"1001"_s, 1);
        orders(e, seven, u"1002"_s, 1);
        staysAtTill(e, seven);
        moves(e, u"staff.merge_table"_s, five, seven);
        (void)cashierNotices().takeAll();
        e.till->onScan(u"1003"_s);
        if (appState().activeHoldCode != u"T-7"_s)
            e.problems << u"the screen left table 7 for %1"_s.arg(appState().activeHoldCode);
        else
            e.ledger.tillAdded[u"1003"_s] += 1;
        e.till->selectHold(u"0"_s);
        closes(e, seven);
    }) << QStringList{u"150.00 table 7: cash 150.00"_s};

    // A billed dish is cooked, whatever deletes its table's order before the kitchen is back.
    QTest::newRow("billed, the order deleted while the kitchen printer is down") << Steps([five](Evening &e) {
        // The ticket fails while the order is billed and deleted; once the kitchen answers again,
        // the run must still cook the billed dish, which checkBills compares with the ledger.
        e.kitchenDown = true;
        orders(e, five, u"1001"_s, 1);
        closes(e, five);
        posts(e, u"staff.order_temp_delete_by_orderid"_s, five);
        e.kitchenDown = false;
        runPipeline(e);
    }) << QStringList{u"50.00 table 5: cash 50.00"_s};
}

void TestOneTableOrder::everyDishIsBilledOnceWithItsOwnOrder()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, bills);

    // The case runs to its end, then three checks follow: no problems, exactly the expected bills,
    // and the bills agreeing with the ledger.
    steps(m_evening);
    QCOMPARE(m_evening.problems.join(u" | "_s), QString());
    QCOMPARE(billTexts(), bills);
    QCOMPARE(checkBills(m_evening.ledger).join(u" | "_s), QString());
}

// 333 g at 0.125 a gram is one amount wherever it is read: by the tablets (the line and the
// table), at the till and on the bill, whose cash rounding then takes its total to 41.75.
void TestOneTableOrder::aPriceFinerThanASatangIsOneAmountEverywhere()
{
    Evening &e = m_evening;
    // 333 units at 0.125 is 41.625, which must read 41.63 everywhere and be taken to 41.75 by the
    // bill's cash rounding.
    sells(e, u"1005"_s, 0.125);
    OrderTempObjectBoxStruct line = tabletLine(u"5"_s, u"by-weight"_s, u"1005"_s, 333);
    line.price = 0.125;
    posts(e, u"staff.order_temp_insert"_s, json::dumpText(line.toJson()));
    sends(e, u"5"_s);
    runPipeline(e);
    QCOMPARE(e.problems.join(u" | "_s), QString());

    const Result<Json> lines =
        json::parse(e.tablet
                        ->getAndWait(u"staff.order_temp_get_data_from_orderid_and_barcode"_s,
                                     uR"({"orderId":"5","barcode":"","isOrder":false})"_s)
                        .text());
    // Exactly one line is expected back for table 5.
    QVERIFY(lines && lines->is_array() && lines->size() == 1);
    QCOMPARE(bahtText((*lines)[0]["amount"].get<double>()), u"41.63"_s);
    const Result<Json> tables = json::parse(e.tablet->getAndWait(u"get_all_table"_s, QString()).text());
    QVERIFY(tables && tables->is_array());
    QString tableAmount;
    // The table list is searched by its "number" field; a missing table 5 leaves the amount empty
    // and fails the compare.
    for (const Json &t : *tables)
        if (t.value("number", std::string()) == "5")
            tableAmount = bahtText(t["amount"].get<double>());
    QCOMPARE(tableAmount, u"41.63"_s);

    // tillLine compiles the hold, so the total read next is current.
    QVERIFY(!tillLine(u"5"_s, u"1005"_s).isEmpty());
    const PosProcessModel &till =
        posHoldProcessResult()[std::size_t(findPosHoldProcessResultIndex(u"T-5"_s))].posProcess;
    QCOMPARE(bahtText(till.total_amount), u"41.63"_s);

    closes(e, u"5"_s);
    QCOMPARE(e.problems.join(u" | "_s), QString());
    QCOMPARE(billTexts(), QStringList{u"41.75 table 5: cash 41.75"_s});
    const auto details = boxOf<BillDetailObjectBoxStruct>()->getAll().value();
    // One bill detail, whose amount is the unrounded 41.63; only the bill's total carries the cash
    // rounding.
    QCOMPARE(details.size(), std::size_t(1));
    QCOMPARE(bahtText(details[0].total_amount), u"41.63"_s);
    QCOMPARE(checkBills(e.ledger).join(u" | "_s), QString());
}

// The table order summary a tablet prints lists what the table's bill holds: a dish the till
// voided or set to 0 is on no bill and on no summary.
void TestOneTableOrder::theSummarySlipHoldsWhatTheTableBills_data()
{
    QTest::addColumn<Steps>("steps");
    // summary holds the slip's lines, as "barcode xqty", in order.
    QTest::addColumn<QStringList>("summary");
    const QString five = u"5"_s;
    QTest::newRow("a dish the till voided") << Steps([five](Evening &e) {
        // 1001 × 1 and 1002 × 2, with 1002 then voided: the slip lists only 1001.
        orders(e, five, u"1001"_s, 1);
        orders(e, five, u"1002"_s, 2);
        tillCorrects(e, five, u"1002"_s, salecommand::voidLine);
    }) << QStringList{u"1001 x1"_s};
    QTest::newRow("a dish the till set to 0") << Steps([five](Evening &e) {
        orders(e, five, u"1001"_s, 1);
        orders(e, five, u"1002"_s, 2);
        // Zeroing 1002 is treated like a void: only 1001 is on the slip.
        tillCorrects(e, five, u"1002"_s, salecommand::setQty, {.qty = u"0"_s});
    }) << QStringList{u"1001 x1"_s};
    QTest::newRow("nothing changed at the till") << Steps([five](Evening &e) {
        // Nothing changed at the till, so both lines appear with the tablet's quantities.
        orders(e, five, u"1001"_s, 1);
        orders(e, five, u"1002"_s, 2);
    }) << QStringList{u"1001 x1"_s, u"1002 x2"_s};
}

void TestOneTableOrder::theSummarySlipHoldsWhatTheTableBills()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, summary);

    steps(m_evening);
    // Posted through posts(), so the print's answer and the table's log are checked too; the hook
    // leaves the slip in summary.
    posts(m_evening, u"staff.print_order_summery"_s, uR"({"orderid":"5"})"_s);
    QCOMPARE(m_evening.problems.join(u" | "_s), QString());
    QCOMPARE(m_evening.summary, summary);
}

// Runs the test without a GUI application.
QTEST_GUILESS_MAIN(TestOneTableOrder)
#include "tst_onetableorder.moc"
