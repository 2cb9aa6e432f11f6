// An evening at three tables worked by many hands at random: two paired tablets posting their
// commands over HTTP (one of them may not have seen what the other did: it moves a table whose
// guests left, or sends a move again), the guests ordering from their table's page through the
// online ordering service, the kitchen printer failing and coming back, the terminal starting
// again from its store, and the cashier at one sale screen and its payment page ringing up the
// tables and the walk-ins between them, opening a table that waits for its bill from the table
// list, clearing an order and ringing its dish again. A ledger keeps what each hand did (the
// kitchen's tickets, what the till showed before and after each of its commands, each QR, amount
// on account and bill discount and whose guests it was for); after each step every bill saved is
// checked whole, every table's open order and what the tablets read of it, and what a tablet's
// cancel, split or delete did to the order; once every table has ended the bills must hold
// exactly what was cooked or rung up, at the price it was sold at.
//
// A failing sequence is told with its seed and the fewest steps that still fail. By hand:
//   ZELU_MODEL_SEQUENCES=5000 runs more sequences, ZELU_MODEL_STEPS their length,
//   ZELU_MODEL_FIRST_SEED=n starts them at another seed, ZELU_MODEL_SEED=n replays one sequence
//   (and its shrinking), ZELU_MODEL_SHRINK=k shrinks up to k failing sequences of each rule
//   within ZELU_MODEL_SHRINK_RUNS re-runs in all (a replayed seed shrinks without a bound),
//   ZELU_MODEL_REPORT=file writes what failed there (and each failing sequence's first fault of each
//   rule), ZELU_MODEL_TIMING tells the time each kind of step took.

#include "lanfixture.h"
#include "tablehands.h"
#include "tableorderchecks.h"

#include "cloud/masterdataapply.h"
#include "common/cashiernotices.h"
#include "lan/orderpipeline.h"
#include "lan/tableorders.h"
#include "order/billnumber.h"
#include "order/poscompileprocess.h"
#include "order/posprocess.h"
#include "payment/screen/paymenthooks.h"
#include "payment/screen/paymentsession.h"
#include "sale/posscreenstate.h"
#include "store/entities/billdetailextraobjectboxstruct.h"
#include "store/helpers/posloghelper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <map>
#include <set>

using namespace zelu;
using namespace zelu::lan;
using namespace zelu::lan::testing;
using namespace Qt::StringLiterals;

namespace
{

const QStringList tables{u"5"_s, u"7"_s, u"9"_s};
// Rice at 50.00, soup at 80.00, tea at 20.00 (a dish whose options the back office sends as an
// empty list), and pork sold by the gram at 0.13.
const QStringList barcodes{u"1001"_s, u"1002"_s, u"1003"_s, u"1004"_s};

bool byWeight(const QString &barcode)
{
    return barcode == u"1004"_s;
}

// The units a hand orders: grams of what is sold by weight.
double unitsOf(const QString &barcode, int qty)
{
    return byWeight(barcode) ? 100 * qty + 33 : qty;
}

// The rules every evening keeps; a fault names the one it breaks.
enum class Rule {
    cookedBilledOnce,   // every dish cooked or rung up is billed (once)
    billedNotOrdered,   // no dish billed that was not cooked or rung up, or billed twice
    priceAsSold,        // billed at the price it was sold at
    tenderOwnBill,      // each QR once, on its own guests' bill
    onAccountOwnBill,   // each amount on account once, on its own guests' bill
    linesMakeTotal,     // a bill's lines make its total, its tenders less change its total
    noLineBelowZero,    // no line of a bill or of an open order below 0
    tableCanEnd,        // a table can always be closed or freed
    tillFollowsTable,   // nothing rung up at the till lands on a table its guests left
    ordersFollowGuests, // a dish the guests order lands on their order; a stale move changes nothing
    tabletOwnLine,      // a tablet's cancel, split or delete acts on its own line, within what is left
    discountOwnGuests,  // a discount is billed only to the guests who asked for it
    tabletsReadBill,    // tablets read a table at what its bill would be
    harness,            // a hand could not act at all (no answer, a pipeline that never ran)
};

QString ruleName(Rule r)
{
    switch (r) {
    case Rule::cookedBilledOnce:
        return u"every dish cooked is billed"_s;
    case Rule::billedNotOrdered:
        return u"no dish billed that was not ordered"_s;
    case Rule::priceAsSold:
        return u"billed at the price it was sold at"_s;
    case Rule::tenderOwnBill:
        return u"each tender once, on its own guests' bill"_s;
    case Rule::onAccountOwnBill:
        return u"each amount on account once, on its own guests' bill"_s;
    case Rule::linesMakeTotal:
        return u"a bill's lines and tenders make its total"_s;
    case Rule::noLineBelowZero:
        return u"no line below 0"_s;
    case Rule::tableCanEnd:
        return u"every table can be closed or freed"_s;
    case Rule::tillFollowsTable:
        return u"nothing rung up lands on a table its guests left"_s;
    case Rule::ordersFollowGuests:
        return u"what the guests order lands on their table"_s;
    case Rule::tabletOwnLine:
        return u"a tablet's command acts only on its own line"_s;
    case Rule::discountOwnGuests:
        return u"a discount is billed only to the guests who asked for it"_s;
    case Rule::tabletsReadBill:
        return u"tablets read a table as its bill would be"_s;
    case Rule::harness:
        return u"every hand gets an answer"_s;
    }
    return QString();
}

struct Fault {
    Rule rule;
    QString text;
    int step = -1; // the step after which it showed; the number of steps for the evening's end
};

enum class Act {
    tabletInsert,
    tabletSend,
    tabletGuests,
    tabletCancel,
    tabletSplit,
    tabletMove,
    tabletMerge,
    tabletDelete,
    tabletFree,
    tabletCloseCash,
    tabletCloseQr,
    tillAdd,
    tillMinus,
    tillPlus,
    tillQty,
    tillPrice,
    tillDiscount,
    tillVoid,
    tillClear,
    tillOnAccount,
    tillPay,
    tillQr,
    walkIn,
    online,
    kitchenDown,
    kitchenUp,
    cataloguePrice,
    tabletStaleMove,
    tabletResendMove,
    tabletBillPlease,
    tabletAsksBill,
    tillClearRing,
    restart,
};

// One step as drawn: its hand and its numbers. Where a number picks a line, it picks among the
// lines there are when the step runs, so a step still means something once earlier ones are
// dropped; a step that finds nothing to act on does nothing.
struct Step {
    Act act = Act::tabletInsert;
    int tablet = 0; // 0 or 1
    int table = 0;  // index into `tables`
    int other = 0;  // a second table
    int barcode = 0;
    int qty = 1;
    int pick = 0;
    bool take = true; // the pipeline runs right after a send
    int how = 0;      // 0 to 3: which way of a hand's (a cancel's quantity, a discount asked)
};

// The guests at a table from their first order to their bill, and what the till took for them.
struct Guests {
    QString table;
    QString member;
    bool ended = false;
    // False for a table a merge left open with nobody at it, until a tablet seats guests there
    // or orders for it.
    bool seated = true;
    // The bill discounts they asked for (with a "bill please" or a close).
    std::set<QString> discounts;
};

struct Taken {
    bool onAccount = false; // else a QR
    double amount = 0.0;
    QString member;
    int guests = -1;          // whose bill must hold it
    std::set<int> mayBeOn;    // bills of guests it may still go with (merged into, split to)
    bool mustBeBilled = true; // false once given back or left with an order that went elsewhere
    int billedOn = -1;        // the bill that holds it
};

struct Evening {
    standin::PeerStandIn *tablets[2] = {nullptr, nullptr};
    std::unique_ptr<PosScreenState> till;
    int tillGuests = -1; // whose table the till shows, -1 none
    QString tillTable;
    std::vector<Guests> guests;
    std::map<QString, int> at; // table -> guests, absent when free
    // Whose ordering page each table's QR code is: the guests sitting there, or the guests who
    // were moved or merged away from it while nobody sat down there since.
    std::map<QString, int> pageOwner;
    // The last move or merge that took a table's order away, until the table opens again, and
    // the last one each tablet sent: a resend of it changes nothing.
    struct Move {
        QString from, to;
        bool merge = false;
    };
    std::map<QString, Move> movedFrom;
    std::optional<Move> sentMove[2];
    std::vector<Taken> taken;
    // Units and satang owed per barcode: cooked (tickets less cancel tickets), rung up at the
    // till, less what the till voided and what a deleted order threw away.
    std::map<QString, double> owedQty;
    std::map<QString, qint64> owedValue;
    std::map<QString, qint64> givenOff;        // line discounts the till gave, less those it took back
    std::map<QString, double> orderedByGuid;   // units each device line was ordered with
    std::map<QString, QString> barcodeOf;      // and its dish
    std::map<QString, qint64> eitherPrice;     // satang a price change leaves open, by dish
    std::map<QString, double> cookedByGuid;    // units of each device line the kitchen cooked
    std::map<QString, double> cancelledByGuid; // units of each device line a cancel ticket named
    std::map<QString, double> priceShownOf;    // what the till showed each line at, before a cancel
    // The tablets' lines whose kitchen ticket was printed; of each other line in the order, what
    // the till shows of it beyond what its ticket will print (the till's corrections), owed once
    // the ticket is printed.
    std::set<QString> printed;
    std::map<QString, double> pendingQty;
    std::map<QString, qint64> pendingValue;
    std::map<QString, double> catalogue{{u"1001"_s, 50}, {u"1002"_s, 80}, {u"1003"_s, 20}, {u"1004"_s, 0.13}};
    bool kitchenDown = false;
    int lines = 0;
    int splits = 0;
    int serial = 0;        // each amount taken at the till has satang of its own
    int cancelTickets = 0; // the kitchen's cancel tickets so far
    int billsSeen = 0;
    int step = 0;
    std::vector<Fault> faults;
};

Evening *tonight = nullptr;

void fault(Evening &e, Rule rule, const QString &text)
{
    e.faults.push_back({rule, text, e.step});
}

void installNeighbours()
{
    lanHooks().sendOrderToKitchen = [](const QString &, const std::vector<KitchenPrintLine> &lines,
                                       QObject *context, KitchenDone done) {
        KitchenSendOutcome outcome;
        for (const KitchenPrintLine &l : lines) {
            if (!tonight)
                continue;
            if (tonight->kitchenDown) {
                outcome.unsent << l.orderguid;
                continue;
            }
            // The ticket prints the line as the tablet holds it; what the till did to the line
            // before is owed with it.
            tonight->owedQty[l.barcode] += l.qty + tonight->pendingQty[l.orderguid];
            tonight->owedValue[l.barcode] += toSatang(l.qty * l.price) + tonight->pendingValue[l.orderguid];
            tonight->pendingQty.erase(l.orderguid);
            tonight->pendingValue.erase(l.orderguid);
            tonight->cookedByGuid[l.orderguid] += l.qty;
            tonight->printed.insert(l.orderguid);
        }
        QTimer::singleShot(0, context, [done, outcome] { done(outcome); });
    };
    lanHooks().sendOrderCancelToKitchen = [](const QString &, const std::vector<KitchenPrintLine> &lines) {
        if (!tonight)
            return;
        ++tonight->cancelTickets;
        // A cancel ticket takes back what was cooked of the line, at the price the till showed
        // it; of a line whose ticket was not printed yet nothing was cooked, nor owed (its ticket
        // will print what the cancel left of it).
        for (const KitchenPrintLine &l : lines) {
            tonight->cancelledByGuid[l.orderguid] += l.qty;
            if (!tonight->printed.count(l.orderguid))
                continue;
            const auto shown = tonight->priceShownOf.find(l.orderguid);
            const double price = shown == tonight->priceShownOf.end() ? l.price : shown->second;
            tonight->owedQty[l.barcode] -= l.qty;
            tonight->owedValue[l.barcode] -= toSatang(l.qty * price);
        }
    };
    answerSummariesBillsAndServiceAtOnce();
}

// The online ordering service offers `rows` at its next read, once.
Json &onlineRows()
{
    static Json rows = Json::array();
    return rows;
}

void installOnlineService()
{
    lanHooks().clickHouseSelect = [](const cloud::SqlText &, QObject *context,
                                     std::function<void(Result<Json>)> done) {
        Json reply = Json::object();
        if (!onlineRows().empty()) {
            reply["data"] = onlineRows();
            onlineRows() = Json::array();
        }
        QTimer::singleShot(0, context, [done, reply] { done(reply); });
    };
}

void pipeline(Evening &e)
{
    if (!pipelineRuns())
        fault(e, Rule::harness, u"the pipeline did not run"_s);
}

// A tablet's command; an answer other than 200 or a refusal (409) is a fault of its own.
int posts(Evening &e, int tablet, const QString &command, const QString &data)
{
    const auto reply = e.tablets[tablet]->postAndWait(command, data);
    if (reply.status != 200 && reply.status != 409)
        fault(e, Rule::harness,
              u"%1 answered %2 %3"_s.arg(command).arg(reply.status).arg(reply.text().left(80)));
    return reply.status;
}

std::vector<OrderTempObjectBoxStruct> sentLines(const QString &table)
{
    std::vector<OrderTempObjectBoxStruct> out;
    for (const OrderTempObjectBoxStruct &l :
         findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(table) && OT::isPaySuccess.equals(false))
             .value())
        if (!l.isOrder && l.qty > 0)
            out.push_back(l);
    return out;
}

bool hasUnpaidLines(const QString &table)
{
    return !findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(table) && OT::isPaySuccess.equals(false))
                .value()
                .empty();
}

// Guests sit down at the table: its ordering page is theirs, and an order that went from it
// before is no longer its order.
void seat(Evening &e, int g)
{
    Guests &guests = e.guests[std::size_t(g)];
    guests.seated = true;
    e.pageOwner[guests.table] = g;
    e.movedFrom.erase(guests.table);
}

int newGuests(Evening &e, const QString &table, bool seated = true)
{
    e.guests.push_back({table, QString(), false, true, {}});
    const int g = int(e.guests.size()) - 1;
    e.at[table] = g;
    if (seated)
        seat(e, g);
    else
        e.guests.back().seated = false;
    return g;
}

int guestsAt(const Evening &e, const QString &table)
{
    const auto it = e.at.find(table);
    return it == e.at.end() ? -1 : it->second;
}

// The guests leave with their bill or without one; their table is free.
void guestsLeave(Evening &e, int g)
{
    e.guests[std::size_t(g)].ended = true;
    for (auto it = e.at.begin(); it != e.at.end();)
        it = it->second == g ? e.at.erase(it) : std::next(it);
    for (auto it = e.pageOwner.begin(); it != e.pageOwner.end();)
        it = it->second == g ? e.pageOwner.erase(it) : std::next(it);
}

// What the till shows of an order, by barcode: units and satang of its lines that stand.
struct Shown {
    std::map<QString, double> qty;
    std::map<QString, qint64> value;    // qty x price, with options
    std::map<QString, qint64> discount; // the lines' discounts
    std::vector<PosProcessDetailModel> lines;
};

Shown shownOn(Evening &e, const QString &hold)
{
    Shown s;
    (void)posCompileProcess(e.till->processArgs(hold));
    const int index = findPosHoldProcessResultIndex(hold);
    if (index < 0)
        return s;
    for (const PosProcessDetailModel &d : posHoldProcessResult()[std::size_t(index)].posProcess.details) {
        if (d.is_void)
            continue;
        s.lines.push_back(d);
        s.qty[d.barcode] += d.qty;
        qint64 v = toSatang(d.total_amount);
        for (const PosProcessDetailExtraModel &x : d.extra)
            v += toSatang(x.total_amount);
        s.value[d.barcode] += v;
        s.discount[d.barcode] += toSatang(d.discount);
    }
    return s;
}

// What a line of the order holds in satang: its quantity at its price, with its options.
qint64 valueOf(const PosProcessDetailModel &d)
{
    qint64 v = toSatang(d.total_amount);
    for (const PosProcessDetailExtraModel &x : d.extra)
        v += toSatang(x.total_amount);
    return v;
}

// The till's command changed its order from `before` to `after`: what the cashier did, line by
// line. A change to a tablet's line the kitchen has not had yet is owed with its ticket.
void tillDid(Evening &e, const Shown &before, const Shown &after)
{
    struct Change {
        QString barcode;
        double qty = 0;
        qint64 value = 0;
        qint64 off = 0;
    };
    std::map<QString, Change> changes;
    for (const auto &[shown, sign] : {std::pair{&before, -1}, std::pair{&after, 1}})
        for (const PosProcessDetailModel &d : shown->lines) {
            Change &c = changes[d.guid];
            c.barcode = d.barcode;
            c.qty += sign * d.qty;
            c.value += sign * valueOf(d);
            c.off += sign * toSatang(d.discount);
        }
    for (const auto &[guid, c] : changes) {
        e.givenOff[c.barcode] += c.off;
        if (e.orderedByGuid.count(guid) && !e.printed.count(guid)) {
            e.pendingQty[guid] += c.qty;
            e.pendingValue[guid] += c.value;
        } else {
            e.owedQty[c.barcode] += c.qty;
            e.owedValue[c.barcode] += c.value;
        }
    }
}

// A tablet's command wrote the line `guid` anew as the tablet holds it (a cancel or split sets
// it to what is left of it in the order): its ticket, not printed yet, will print that, and the
// order bills what the till shows. A line the command took away whole prints nothing: what the
// order still shows of it is the cashier's, rung up at the till.
void ticketWillPrint(Evening &e, const QString &guid, const Shown &shown)
{
    if (e.printed.count(guid))
        return;
    e.pendingQty.erase(guid);
    e.pendingValue.erase(guid);
    const auto line = findFirst<OrderTempObjectBoxStruct>(OT::orderGuid.equals(guid)).value();
    if (line && !line->isOrderSuccess)
        return;
    double qty = line ? -line->qty : 0.0;
    qint64 value = line ? -toSatang(line->qty * line->price) : 0;
    for (const PosProcessDetailModel &d : shown.lines)
        if (d.guid == guid) {
            qty += d.qty;
            value += valueOf(d);
        }
    if (line) {
        e.pendingQty[guid] = qty;
        e.pendingValue[guid] = value;
        return;
    }
    e.printed.insert(guid);
    e.owedQty[e.barcodeOf[guid]] += qty;
    e.owedValue[e.barcodeOf[guid]] += value;
}

// The cashier has the guests' table on screen unless it shows already: a table whose guests
// asked for the bill is tapped in the till's table list, with the discount the list shows for it.
void tillOpens(Evening &e, const QString &table)
{
    e.till->processEventRefresh(); // the screen as the cashier sees it
    if (e.till->activeTableNumber() != table || appState().activeHoldCode != u"T-"_s + table) {
        const std::vector<PosHoldProcessModel> waiting = e.till->holdChoices(2);
        const auto listed = std::find_if(waiting.cbegin(), waiting.cend(), [&](const PosHoldProcessModel &h) {
            return h.code == u"T-"_s + table;
        });
        e.till->selectTable(u"T-"_s + table, table,
                            listed == waiting.cend() ? QString() : listed->detailDiscountFormula);
    }
    e.tillGuests = guestsAt(e, table);
    e.tillTable = table;
}

QString tillHold()
{
    return appState().activeHoldCode;
}

// Each bill saved since the last look, checked whole and given to the guests it was made for.
void billsMadeFor(Evening &e, int g)
{
    const std::vector<BillObjectBoxStruct> bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    const std::vector<BillDetailObjectBoxStruct> details =
        boxOf<BillDetailObjectBoxStruct>()->getAll().value();
    for (std::size_t i = std::size_t(e.billsSeen); i < bills.size(); ++i) {
        const BillObjectBoxStruct &bill = bills[i];
        const QString name =
            u"bill %1 (%2, table %3)"_s.arg(bill.doc_number, bahtText(bill.total_amount),
                                            bill.table_number.isEmpty() ? u"-"_s : bill.table_number);
        qint64 lines = 0;
        for (const BillDetailObjectBoxStruct &d : details) {
            if (d.doc_number != bill.doc_number)
                continue;
            qint64 line = toSatang(d.total_amount) - toSatang(d.discount);
            for (const auto &x : BillDetailExtraObjectBoxStruct::listFromJsonText(d.extra_json).value())
                line += toSatang(x.total_amount);
            if (d.qty < 0 || line < 0)
                fault(e, Rule::noLineBelowZero,
                      u"%1 has a line of %2 x %3 at %4"_s.arg(name, QString::number(d.qty), d.barcode,
                                                              bahtText(fromSatang(line))));
            lines += line;
        }
        const qint64 total = lines - toSatang(bill.detail_total_discount) - toSatang(bill.total_discount) +
                             toSatang(bill.round_amount);
        if (total != toSatang(bill.total_amount))
            fault(e, Rule::linesMakeTotal,
                  u"%1: its lines come to %2"_s.arg(name, bahtText(fromSatang(total))));
        const QList<BillPayObjectBoxStruct> pays =
            BillPayObjectBoxStruct::listFromJsonText(bill.pay_json).value();
        qint64 tenders = toSatang(bill.pay_cash_amount) + toSatang(bill.sum_credit);
        for (const BillPayObjectBoxStruct &p : pays) {
            if (toSatang(p.amount) <= 0)
                fault(e, Rule::linesMakeTotal, u"%1 holds a tender of %2"_s.arg(name, bahtText(p.amount)));
            tenders += toSatang(p.amount);
        }
        if (tenders - toSatang(bill.pay_cash_change) != toSatang(bill.total_amount))
            fault(e, Rule::linesMakeTotal,
                  u"%1: tenders less change come to %2"_s.arg(
                      name, bahtText(fromSatang(tenders - toSatang(bill.pay_cash_change)))));

        // A bill discount only for guests who asked for it: never one asked by the table's guests
        // before them.
        if (toSatang(bill.detail_total_discount) != 0 &&
            (g < 0 || !e.guests[std::size_t(g)].discounts.count(bill.detail_discount_formula)))
            fault(e, Rule::discountOwnGuests,
                  u"%1 takes %2 off (\"%3\"), which its guests never asked for"_s.arg(
                      name, bahtText(bill.detail_total_discount), bill.detail_discount_formula));

        // The QR and amounts on account the till took, each on its own guests' bill.
        const int billIndex = int(i);
        auto placed = [&](Taken &t, bool onAccount) {
            const Rule rule = onAccount ? Rule::onAccountOwnBill : Rule::tenderOwnBill;
            const QString what = (onAccount ? u"%1 on the account of %2"_s.arg(bahtText(t.amount), t.member)
                                            : u"QR %1"_s.arg(bahtText(t.amount)));
            if (t.billedOn >= 0)
                fault(e, rule, u"%1 is on %2 again"_s.arg(what, name));
            else if (t.guests != g && !t.mayBeOn.count(g))
                fault(e, rule,
                      u"%1 taken for the guests of table %2 is on %3, another guests' bill"_s.arg(
                          what, e.guests[std::size_t(t.guests)].table, name));
            t.billedOn = billIndex;
        };
        // The tender taken of this amount, one not yet on a bill first.
        const auto takenAs = [&e](bool onAccount, double amount, const QString &member) -> Taken * {
            Taken *billed = nullptr;
            for (Taken &t : e.taken)
                if (t.onAccount == onAccount && toSatang(t.amount) == toSatang(amount) &&
                    (!onAccount || t.member == member)) {
                    if (t.billedOn < 0)
                        return &t;
                    billed = &t;
                }
            return billed;
        };
        for (const BillPayObjectBoxStruct &p : pays)
            if (billKinds().value(int(p.trans_flag)) == u"qr"_s)
                if (Taken *t = takenAs(false, p.amount, QString()))
                    placed(*t, false);
        if (toSatang(bill.sum_credit) != 0) {
            Taken *t = takenAs(true, bill.sum_credit, bill.customer_code);
            // Orders merged for one member bill their amounts on account as one.
            std::vector<Taken *> joined;
            qint64 joinedSatang = 0;
            for (Taken &each : e.taken)
                if (each.onAccount && each.member == bill.customer_code && each.billedOn < 0 &&
                    (each.guests == g || each.mayBeOn.count(g))) {
                    joined.push_back(&each);
                    joinedSatang += toSatang(each.amount);
                }
            if (t)
                placed(*t, true);
            else if (joined.size() > 1 && joinedSatang == toSatang(bill.sum_credit))
                for (Taken *each : joined)
                    placed(*each, true);
            else
                fault(e, Rule::onAccountOwnBill,
                      u"%1 puts %2 on the account of %3, which the till never did"_s.arg(
                          name, bahtText(bill.sum_credit),
                          bill.customer_code.isEmpty() ? u"nobody"_s : bill.customer_code));
        }
        if (g >= 0)
            for (const Taken &t : e.taken)
                if (t.guests == g && t.mustBeBilled && t.billedOn != billIndex)
                    fault(e, t.onAccount ? Rule::onAccountOwnBill : Rule::tenderOwnBill,
                          u"%1 %2 taken for these guests is not on their %3"_s.arg(
                              t.onAccount ? u"on account"_s : u"QR"_s, bahtText(t.amount), name));
    }
    e.billsSeen = int(bills.size());
}

// The guests went without a bill: what the till took for them was given back, on no bill.
void leftWithoutBill(Evening &e, int g)
{
    for (Taken &t : e.taken)
        if (t.guests == g)
            t.mustBeBilled = false;
    guestsLeave(e, g);
}

// A tablet closes the table, with the bill discount its guests ask for; true when it was billed.
bool tabletCloses(Evening &e, int tablet, const QString &table, std::int64_t payMode,
                  const QString &discount = QString())
{
    const int g = guestsAt(e, table);
    if (g >= 0 && !discount.isEmpty())
        e.guests[std::size_t(g)].discounts.insert(discount);
    const int before = countOf<BillObjectBoxStruct>();
    const int status = posts(e, tablet, u"staff.close_table"_s, closeJson(table, payMode, discount));
    if (status == 200 && countOf<BillObjectBoxStruct>() > before) {
        billsMadeFor(e, g);
        guestsLeave(e, g);
        return true;
    }
    billsMadeFor(e, -3);
    return false;
}

bool tabletFrees(Evening &e, int tablet, const QString &table)
{
    TableProcessObjectBoxStruct row = tableByNumber(table).value().value_or(tableRow(table));
    row.table_status = 0;
    row.man_count = 0;
    if (posts(e, tablet, u"staff.update_table"_s, json::dumpText(row.toJson())) != 200)
        return false;
    if (const int g = guestsAt(e, table); g >= 0)
        leftWithoutBill(e, g);
    e.pageOwner.erase(table); // free for its next guests
    return true;
}

// The bill discount guests ask for: 10 %, 5.00 or none.
QString discountAsked(int how)
{
    return how == 0 ? u"10%"_s : how == 1 ? u"5"_s : QString();
}

// The quantity the till sets a line to: 0 now and then.
int tillQtyOf(const Step &s)
{
    return s.how == 0 ? 0 : s.qty;
}

QString describe(const Step &s)
{
    const QString t = tables[s.table];
    const QString o = tables[s.other];
    const QString b = barcodes[s.barcode];
    const QString tablet = u"tablet %1"_s.arg(s.tablet + 1);
    switch (s.act) {
    case Act::tabletInsert:
        return u"%1 puts %2 x %3 in the cart of %4"_s.arg(tablet).arg(unitsOf(b, s.qty)).arg(b, t);
    case Act::tabletSend:
        return u"%1 sends %2's cart%3"_s.arg(tablet, t, s.take ? u", the pipeline takes it"_s : QString());
    case Act::tabletGuests:
        return u"%1 sets %2 guests at %3"_s.arg(tablet).arg(s.qty).arg(t);
    case Act::tabletCancel:
        return u"%1 cancels %2 of %3's sent line #%4"_s.arg(tablet)
            .arg(s.how == 0   ? u"what the till shows"_s
                 : s.how == 1 ? u"one more than the tablet's line"_s
                              : QString::number(s.qty))
            .arg(t)
            .arg(s.pick);
    case Act::tabletSplit:
        return u"%1 splits a unit of %2's line #%3 to %4"_s.arg(tablet, t).arg(s.pick).arg(o);
    case Act::tabletMove:
        return u"%1 moves %2 to %3"_s.arg(tablet, t, o);
    case Act::tabletMerge:
        return u"%1 merges %2 into %3"_s.arg(tablet, t, o);
    case Act::tabletDelete:
        return u"%1 deletes %2's order"_s.arg(tablet, t);
    case Act::tabletFree:
        return u"%1 frees %2"_s.arg(tablet, t);
    case Act::tabletCloseCash:
        return u"%1 closes %2 in cash%3"_s.arg(tablet, t,
                                               s.take || discountAsked(s.how).isEmpty()
                                                   ? QString()
                                                   : u" with "_s + discountAsked(s.how) + u" off"_s);
    case Act::tabletCloseQr:
        return u"%1 closes %2 by QR"_s.arg(tablet, t);
    case Act::tillAdd:
        return u"till adds %1 x %2 to %3"_s.arg(s.qty).arg(b, t);
    case Act::tillMinus:
        return u"till -1 on %1's line #%2"_s.arg(t).arg(s.pick);
    case Act::tillPlus:
        return u"till +1 on %1's line #%2"_s.arg(t).arg(s.pick);
    case Act::tillQty:
        return u"till sets %1's line #%2 to %3"_s.arg(t).arg(s.pick).arg(tillQtyOf(s));
    case Act::tillPrice:
        return u"till prices %1's line #%2 at %3.00"_s.arg(t).arg(s.pick).arg(30 + 5 * s.qty);
    case Act::tillDiscount:
        return u"till takes %3.00 off %1's line #%2"_s.arg(t).arg(s.pick).arg(5 * s.qty);
    case Act::tillVoid:
        return u"till voids %1's line #%2"_s.arg(t).arg(s.pick);
    case Act::tillClear:
        return u"till clears %1's order (money given back)"_s.arg(t);
    case Act::tillOnAccount:
        return u"till puts an amount of %1 on a member's account"_s.arg(t);
    case Act::tillPay:
        return u"till pays %1 in cash"_s.arg(t);
    case Act::tillQr:
        return u"till takes a QR for %1"_s.arg(t);
    case Act::walkIn:
        return u"till rings up a walk-in's %1 and is paid"_s.arg(b);
    case Act::online:
        return u"online row %1 x %2 for %3"_s.arg(unitsOf(b, s.qty)).arg(b, t);
    case Act::kitchenDown:
        return u"kitchen printer fails"_s;
    case Act::kitchenUp:
        return u"kitchen printer back"_s;
    case Act::cataloguePrice:
        return u"back office prices %1 at %2"_s.arg(
            b, bahtText(byWeight(b) ? 0.11 + 0.01 * s.qty : 40 + 10 * s.qty));
    case Act::tabletStaleMove:
        return u"%1, not refreshed, %2 %3 %4 %5"_s.arg(tablet, s.take ? u"moves"_s : u"merges"_s, t,
                                                       s.take ? u"to"_s : u"into"_s, o);
    case Act::tabletResendMove:
        return u"%1 sends its last move or merge again"_s.arg(tablet);
    case Act::tabletBillPlease:
        return u"%1 asks for %2's bill%3"_s.arg(
            tablet, t,
            discountAsked(s.how).isEmpty() ? QString() : u" with "_s + discountAsked(s.how) + u" off"_s);
    case Act::tabletAsksBill:
        return u"%1 sets %2 to wait for its bill, with the table as it read it"_s.arg(tablet, t);
    case Act::tillClearRing:
        return u"till clears %1's order (money given back) and rings line #%2's dish again%3"_s.arg(t)
            .arg(s.pick)
            .arg(s.take ? QString() : u" at 40.00"_s);
    case Act::restart:
        return u"the terminal restarts"_s;
    }
    return QString();
}

// The till's command `code` on line #pick of the table's order as the till shows it.
void tillCorrects(Evening &e, const Step &s, int code, const LogInsertArgs &args)
{
    const QString table = tables[s.table];
    tillOpens(e, table);
    const QString hold = tillHold();
    const Shown before = shownOn(e, hold);
    if (before.lines.empty())
        return;
    const PosProcessDetailModel &line = before.lines[std::size_t(s.pick) % before.lines.size()];
    if (PosHoldProcessModel *h = e.till->activeHold())
        h->activeLineGuid = line.guid;
    if (!e.till->logInsert(code, line.guid, args))
        return; // refused, and told: nothing changed
    tillDid(e, before, shownOn(e, hold));
}

int memberOf(Evening &e, int g)
{
    Guests &guests = e.guests[std::size_t(g)];
    if (guests.member.isEmpty())
        guests.member = g % 2 ? u"M001"_s : u"M002"_s;
    return g;
}

qint64 thousandths(double qty)
{
    return std::llround(qty * 1000);
}

// The units of the line `guid` the order holds, as the till shows it.
double qtyOfLine(const Shown &s, const QString &guid)
{
    double qty = 0;
    for (const PosProcessDetailModel &d : s.lines)
        if (d.guid == guid)
            qty += d.qty;
    return qty;
}

// What the order holds by dish, the line `except` left out: units, satang and discounts.
std::map<QString, std::tuple<qint64, qint64, qint64>> dishesOf(const Shown &s,
                                                               const QString &except = QString())
{
    std::map<QString, std::tuple<qint64, qint64, qint64>> out;
    for (const PosProcessDetailModel &d : s.lines) {
        if (!except.isEmpty() && d.guid == except)
            continue;
        auto &[qty, value, off] = out[d.barcode];
        qty += thousandths(d.qty);
        value += valueOf(d);
        off += toSatang(d.discount);
    }
    std::erase_if(out, [](const auto &dish) { return dish.second == std::tuple<qint64, qint64, qint64>{}; });
    return out;
}

bool sameDishes(const Shown &a, const Shown &b, const QString &except = QString())
{
    return dishesOf(a, except) == dishesOf(b, except);
}

// The same units of each dish (their prices aside).
bool sameQty(const Shown &a, const Shown &b)
{
    std::map<QString, qint64> qa, qb;
    for (const auto &[dish, q] : a.qty)
        if (thousandths(q) != 0)
            qa[dish] = thousandths(q);
    for (const auto &[dish, q] : b.qty)
        if (thousandths(q) != 0)
            qb[dish] = thousandths(q);
    return qa == qb;
}

QString dishesText(const Shown &s)
{
    QStringList out;
    for (const auto &[dish, q] : s.qty)
        if (thousandths(q) != 0)
            out << u"%1 x %2 = %3"_s.arg(QString::number(q), dish,
                                         bahtText(fromSatang(s.value.count(dish) ? s.value.at(dish) : 0)));
    return out.join(u", "_s);
}

// The lines of the order none of the tablets' `lines` wrote: the cashier's.
Shown tillsOwn(const std::vector<OrderTempObjectBoxStruct> &lines, const Shown &s)
{
    std::set<QString> devices;
    for (const OrderTempObjectBoxStruct &l : lines)
        devices.insert(l.orderGuid);
    Shown own;
    for (const PosProcessDetailModel &d : s.lines) {
        if (devices.count(d.guid))
            continue;
        own.lines.push_back(d);
        own.qty[d.barcode] += d.qty;
        own.value[d.barcode] += valueOf(d);
        own.discount[d.barcode] += toSatang(d.discount);
    }
    return own;
}

// A table's open order as the terminal replays it, no screen's state touched.
std::vector<PosProcessDetailModel> replayOf(const QString &table)
{
    PosProcess replay;
    Result<PosProcessModel> order = replay.process(ProcessArgs{.holdCode = u"T-"_s + table});
    return order ? order->details : std::vector<PosProcessDetailModel>{};
}

// The tables as a step may not change them: each one's state and its order, by dish.
struct TablesNow {
    std::map<QString, std::int64_t> status;
    std::map<QString, std::map<QString, qint64>> units;
    bool operator==(const TablesNow &) const = default;
};

TablesNow tablesNow()
{
    TablesNow now;
    for (const QString &table : tables) {
        const auto row = tableByNumber(table).value();
        now.status[table] = row ? row->table_status : -1;
        for (const PosProcessDetailModel &d : replayOf(table))
            if (!d.is_void && thousandths(d.qty) != 0)
                now.units[table][d.barcode] += thousandths(d.qty);
    }
    return now;
}

QString tablesText(const TablesNow &now)
{
    QStringList out;
    for (const auto &[table, status] : now.status) {
        QStringList dishes;
        if (now.units.count(table))
            for (const auto &[dish, units] : now.units.at(table))
                dishes << u"%1 x %2"_s.arg(QString::number(double(units) / 1000), dish);
        out << u"%1 (state %2%3)"_s.arg(table).arg(status).arg(
            dishes.isEmpty() ? QString() : u": "_s + dishes.join(u", "_s));
    }
    return out.join(u"; "_s);
}

// After each step: no open order of a table holds a line below 0, and the tablets read each
// table at what its bill would be: their lines in its order that it still bills (none voided,
// set to 0 or cleared at the till), at the lines' amounts.
void checkTables(Evening &e)
{
    for (const QString &table : tables) {
        std::set<QString> standing;
        for (const PosProcessDetailModel &d : replayOf(table)) {
            if (d.is_void)
                continue;
            const qint64 value = valueOf(d) - toSatang(d.discount);
            if (d.qty < 0 || value < 0)
                fault(e, Rule::noLineBelowZero,
                      u"table %1's order holds a line of %2 x %3 at %4"_s.arg(
                          table, QString::number(d.qty), d.barcode, bahtText(fromSatang(value))));
            if (thousandths(d.qty) != 0)
                standing.insert(d.guid);
        }
        const auto row = tableByNumber(table).value();
        if (!row)
            continue;
        qint64 amount = 0;
        for (const OrderTempObjectBoxStruct &l :
             findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(table) && OT::isPaySuccess.equals(false) &&
                                               OT::isOrderSuccess.equals(true))
                 .value())
            if (standing.count(l.orderGuid))
                if (Result<qint64> a = orderLineSatang(l); a)
                    amount += *a;
        if (toSatang(row->amount) != amount)
            fault(e, Rule::tabletsReadBill,
                  u"tablets read table %1%2 at %3, its order bills %4 of their lines"_s.arg(
                      table, row->table_status == 0 ? u" (free)"_s : QString(), bahtText(row->amount),
                      bahtText(fromSatang(amount))));
    }
}

// Whether nobody sat down at the table (since a merge left it open) and it holds no order: no
// line of a tablet's and no row of the till's.
bool holdsNoOrder(const Evening &e, const QString &table)
{
    const int g = guestsAt(e, table);
    if (g >= 0 && e.guests[std::size_t(g)].seated)
        return false;
    return !hasUnpaidLines(table) && posLogHelper().holdCount(u"T-"_s + table).value() == 0;
}

// A tablet moves or merges the order of `from` onto `to`; the guests follow it when it is done. A
// table whose guests left holds no order: moving it changes nothing, and only the same move sent
// again is answered as done.
void tabletMoves(Evening &e, int tablet, const QString &from, const QString &to, bool merge)
{
    const int g = guestsAt(e, from);
    const int og = guestsAt(e, to);
    const bool stale = holdsNoOrder(e, from);
    const TablesNow before = tablesNow();
    const Evening::Move move{from, to, merge};
    const int status =
        posts(e, tablet, merge ? u"staff.merge_table"_s : u"staff.move_table"_s, fromTo(from, to));
    const QString what =
        u"%1 of %2 %3 %4"_s.arg(merge ? u"a merge"_s : u"a move"_s, from, merge ? u"into"_s : u"to"_s, to);
    if (stale) {
        // A move and a merge of one table onto another are the same command sent again.
        const auto last = e.movedFrom.find(from);
        if (status == 200 && (last == e.movedFrom.end() || last->second.to != to))
            fault(e, Rule::ordersFollowGuests, what + u", whose guests left, was answered 200"_s);
        if (const TablesNow after = tablesNow(); !(after == before))
            fault(e, Rule::ordersFollowGuests,
                  u"%1, whose guests left, changed the tables from [%2] to [%3]"_s.arg(
                      what, tablesText(before), tablesText(after)));
        return;
    }
    if (status != 200 || g < 0)
        return;
    e.sentMove[tablet] = move;
    e.movedFrom[from] = move;
    if (!merge) {
        // The guests moved take the page of the table they left along (a table a merge left open
        // that the cashier rang dishes at has guests of its own).
        e.at.erase(from);
        e.at[to] = g;
        e.guests[std::size_t(g)].table = to;
        e.pageOwner[from] = g;
        e.pageOwner[to] = g;
        return;
    }
    if (og < 0)
        return; // the model never merges onto a free table
    // What went with a unit split off them goes on with it.
    for (Taken &t : e.taken) {
        if (t.guests == g)
            t.guests = og;
        if (t.mayBeOn.count(g))
            t.mayBeOn.insert(og);
    }
    Guests &onto = e.guests[std::size_t(og)];
    onto.discounts.insert(e.guests[std::size_t(g)].discounts.cbegin(),
                          e.guests[std::size_t(g)].discounts.cend());
    if (onto.member.isEmpty())
        onto.member = e.guests[std::size_t(g)].member;
    std::vector<QString> pages;
    for (const auto &[page, owner] : e.pageOwner)
        if (owner == g)
            pages.push_back(page);
    // The merged guests went to the other table; the table they left stays open, empty, and its
    // page orders for them until someone sits down there.
    guestsLeave(e, g);
    newGuests(e, from, false);
    if (!e.guests[std::size_t(og)].seated)
        seat(e, og); // the merged guests sit down at a table a merge had left open
    for (const QString &page : pages)
        e.pageOwner[page] = og;
    e.pageOwner[from] = og;
}

// Runs one step; false when it found nothing to act on.
bool run(Evening &e, const Step &s)
{
    const QString table = tables[s.table];
    const QString other = tables[s.other];
    const int g = guestsAt(e, table);
    const int og = guestsAt(e, other);
    const int tablet = s.tablet;
    switch (s.act) {
    case Act::tabletInsert: {
        if (g < 0)
            return false;
        // The tablet sells the dish at the price its menu shows now.
        const QString guid = u"line-%1"_s.arg(++e.lines);
        const QString b = barcodes[s.barcode];
        OrderTempObjectBoxStruct line = tabletLine(table, guid, b, unitsOf(b, s.qty));
        line.price = e.catalogue[b];
        if (b == u"1003"_s)
            line.optionSelected = u"[]"_s;
        line.amount = line.price * line.qty;
        e.orderedByGuid[guid] = line.qty;
        e.barcodeOf[guid] = b;
        // The first dish ordered at a table a merge left open is its new guests'.
        if (posts(e, tablet, u"staff.order_temp_insert"_s, json::dumpText(line.toJson())) == 200 &&
            !e.guests[std::size_t(g)].seated)
            seat(e, g);
        return true;
    }
    case Act::tabletSend:
        if (g < 0)
            return false;
        posts(e, tablet, u"staff.order_temp_send_order_by_orderid"_s, table);
        if (s.take)
            pipeline(e);
        return true;
    case Act::tabletGuests: {
        TableProcessObjectBoxStruct row = tableByNumber(table).value().value_or(tableRow(table));
        row.table_status = 1;
        row.man_count = s.qty;
        if (posts(e, tablet, u"staff.update_table"_s, json::dumpText(row.toJson())) == 200) {
            if (g < 0)
                newGuests(e, table);
            else if (!e.guests[std::size_t(g)].seated)
                seat(e, g);
        }
        return true;
    }
    case Act::tabletCancel: {
        const auto lines = sentLines(table);
        if (g < 0 || lines.empty())
            return false;
        const OrderTempObjectBoxStruct line = lines[std::size_t(s.pick) % lines.size()];
        const QString hold = u"T-"_s + table;
        const Shown before = shownOn(e, hold);
        const double shown = qtyOfLine(before, line.orderGuid);
        // The tablet may ask for more than is left: what it shows may be out of date, or count
        // what the till added to its line.
        const double qty = s.how == 0 && shown > 0 ? shown
                           : s.how == 1            ? line.qty + 1
                                                   : 1 + (s.qty - 1) % int(std::max(1.0, line.qty));
        // A cancel takes no more than the tablet's line ordered and has not cancelled yet, nor
        // more than is left of the line in the order once it took it.
        const double own = e.orderedByGuid[line.orderGuid] - e.cancelledByGuid[line.orderGuid];
        const double left = line.isOrderSuccess ? std::min(shown, own) : own;
        e.priceShownOf.clear();
        for (const PosProcessDetailModel &d : before.lines)
            e.priceShownOf[d.guid] = d.price;
        const int tickets = e.cancelTickets;
        const int status = posts(e, tablet, u"staff.order_temp_cancel_by_guid"_s,
                                 uR"({"guid":"%1","qty":%2})"_s.arg(line.orderGuid).arg(qty));
        const Shown after = shownOn(e, hold);
        const QString what =
            u"cancelling %1 of %2's line %3 (%4 left of the %5 it ordered, the till shows %6)"_s.arg(qty)
                .arg(table, line.orderGuid)
                .arg(left)
                .arg(e.orderedByGuid[line.orderGuid])
                .arg(shown);
        if (status == 200 && thousandths(qty) > thousandths(left))
            fault(e, Rule::tabletOwnLine, what + u" was answered 200"_s);
        if (status != 200 && (e.cancelTickets != tickets || !sameDishes(before, after)))
            fault(e, Rule::tabletOwnLine, what + u" was refused, yet printed or changed the order"_s);
        if (status == 200 && line.isOrderSuccess &&
            (thousandths(qtyOfLine(after, line.orderGuid)) != thousandths(shown - qty) ||
             !sameDishes(before, after, line.orderGuid)))
            fault(e, Rule::tabletOwnLine,
                  u"%1 took the order from [%2] to [%3]"_s.arg(what, dishesText(before), dishesText(after)));
        if (status == 200)
            ticketWillPrint(e, line.orderGuid, after);
        return true;
    }
    case Act::tabletSplit: {
        // A unit goes to guests who sit at the other table.
        const auto lines = sentLines(table);
        if (g < 0 || og < 0 || og == g || !e.guests[std::size_t(og)].seated || lines.empty())
            return false;
        const OrderTempObjectBoxStruct line = lines[std::size_t(s.pick) % lines.size()];
        std::set<QString> there;
        for (const OrderTempObjectBoxStruct &l : sentLines(other))
            there.insert(l.orderGuid);
        const Shown fromBefore = shownOn(e, u"T-"_s + table);
        const Shown toBefore = shownOn(e, u"T-"_s + other);
        const double shown = qtyOfLine(fromBefore, line.orderGuid);
        const double left = line.isOrderSuccess ? shown : line.qty;
        const Json arg = Json::object({{"sourceTable", json::str(table)},
                                       {"targetTable", json::str(other)},
                                       {"sourceGuid", json::str(line.orderGuid)}});
        const int status = posts(e, tablet, u"staff.order_temp_update_for_split"_s, json::dumpText(arg));
        const Shown fromAfter = shownOn(e, u"T-"_s + table);
        const Shown toAfter = shownOn(e, u"T-"_s + other);
        const QString what = u"splitting a unit of %1's line %2 (the till shows %3 of it) to %4"_s.arg(
            table, line.orderGuid, QString::number(shown), other);
        if (status != 200 && (!sameDishes(fromBefore, fromAfter) || !sameDishes(toBefore, toAfter)))
            fault(e, Rule::tabletOwnLine, what + u" was refused, yet changed an order"_s);
        if (status == 200 && left < 1)
            fault(e, Rule::tabletOwnLine, what + u" was answered 200"_s);
        if (status == 200 && line.isOrderSuccess) {
            Shown unit = toBefore;
            unit.qty[line.barcode] += 1;
            if (thousandths(qtyOfLine(fromAfter, line.orderGuid)) != thousandths(shown - 1) ||
                !sameDishes(fromBefore, fromAfter, line.orderGuid) || !sameQty(unit, toAfter))
                fault(e, Rule::tabletOwnLine,
                      u"%1 took %2 from [%3] to [%4] and %5 from [%6] to [%7]"_s.arg(
                          what, table, dishesText(fromBefore), dishesText(fromAfter), other,
                          dishesText(toBefore), dishesText(toAfter)));
        }
        if (status == 200) {
            ++e.splits;
            // The unit goes cooked or not as it was; a line it makes on the other table is
            // known by its guid from then on.
            const QString from = line.orderGuid;
            const bool cooked = e.printed.count(from) > 0;
            e.orderedByGuid[from] -= 1;
            if (cooked)
                e.cookedByGuid[from] -= 1;
            ticketWillPrint(e, from, fromAfter);
            for (const OrderTempObjectBoxStruct &l : sentLines(other))
                if (!there.count(l.orderGuid)) {
                    e.orderedByGuid[l.orderGuid] += 1;
                    e.barcodeOf[l.orderGuid] = l.barcode; // a price change before it is taken
                    if (cooked) {
                        e.cookedByGuid[l.orderGuid] += 1;
                        e.printed.insert(l.orderGuid);
                    }
                    ticketWillPrint(e, l.orderGuid, toAfter);
                }
            // The last unit gone, what the till took for the guests may follow it.
            if (fromAfter.lines.empty())
                for (Taken &t : e.taken)
                    if (t.guests == g || t.mayBeOn.count(g)) {
                        t.mayBeOn.insert(og);
                        t.mustBeBilled = false;
                    }
        }
        return true;
    }
    case Act::tabletMove:
        if (g < 0 || og >= 0)
            return false;
        tabletMoves(e, tablet, table, other, false);
        return true;
    case Act::tabletMerge:
        if (g < 0 || og < 0 || og == g)
            return false;
        tabletMoves(e, tablet, table, other, true);
        return true;
    case Act::tabletStaleMove:
        // A tablet that did not see the guests go moves or merges their table still.
        if (table == other || !holdsNoOrder(e, table))
            return false;
        tabletMoves(e, tablet, table, other, !s.take);
        return true;
    case Act::tabletResendMove: {
        // A move or merge sent again after a lost reply.
        if (!e.sentMove[tablet])
            return false;
        const Evening::Move m = *e.sentMove[tablet];
        if (!holdsNoOrder(e, m.from))
            return false; // new guests sat there since: the same command moves them
        tabletMoves(e, tablet, m.from, m.to, m.merge);
        return true;
    }
    case Act::tabletDelete:
        if (g < 0)
            return false;
        {
            // What the order lost, as the till shows it, is thrown away where it was served or
            // rung up; what the kitchen never had was never owed. The cashier's own lines stay.
            const Shown before = shownOn(e, u"T-"_s + table);
            const std::vector<OrderTempObjectBoxStruct> lines =
                findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(table) && OT::isPaySuccess.equals(false))
                    .value();
            const int status = posts(e, tablet, u"staff.order_temp_delete_by_orderid"_s, table);
            const Shown after = shownOn(e, u"T-"_s + table);
            if (status != 200 && !sameDishes(before, after))
                fault(e, Rule::tabletOwnLine,
                      u"a refused delete of %1's order took it from [%2] to [%3]"_s.arg(
                          table, dishesText(before), dishesText(after)));
            if (status == 200) {
                if (!sameQty(tillsOwn(lines, before), tillsOwn(lines, after)))
                    fault(
                        e, Rule::tabletOwnLine,
                        u"a tablet's delete of %1's order took the cashier's lines from [%2] to [%3]"_s.arg(
                            table, dishesText(tillsOwn(lines, before)), dishesText(tillsOwn(lines, after))));
                // The tablets' lines go: what the kitchen had of them is thrown away, what it never
                // had was never owed (nor what the till did to it).
                const Shown own = tillsOwn(lines, before);
                for (const PosProcessDetailModel &d : before.lines)
                    if (std::none_of(own.lines.cbegin(), own.lines.cend(),
                                     [&d](const PosProcessDetailModel &o) { return o.guid == d.guid; })) {
                        e.givenOff[d.barcode] -= toSatang(d.discount);
                        if (e.printed.count(d.guid)) {
                            e.owedQty[d.barcode] -= d.qty;
                            e.owedValue[d.barcode] -= valueOf(d);
                        }
                    }
                for (const OrderTempObjectBoxStruct &l : lines) {
                    e.pendingQty.erase(l.orderGuid);
                    e.pendingValue.erase(l.orderGuid);
                }
                for (Taken &t : e.taken)
                    if (t.guests == g)
                        t.mustBeBilled = false;
            }
        }
        return true;
    case Act::tabletFree:
        if (g < 0)
            return false;
        tabletFrees(e, tablet, table);
        return true;
    case Act::tabletCloseCash:
    case Act::tabletCloseQr:
        if (g < 0)
            return false;
        tabletCloses(e, tablet, table, s.act == Act::tabletCloseCash ? 1 : 2,
                     s.act == Act::tabletCloseCash && !s.take ? discountAsked(s.how) : QString());
        return true;
    case Act::tabletBillPlease:
        // The guests ask for their bill, with a discount or without: the cashier bills it.
        if (g < 0)
            return false;
        if (!discountAsked(s.how).isEmpty())
            e.guests[std::size_t(g)].discounts.insert(discountAsked(s.how));
        posts(e, tablet, u"staff.close_table"_s, closeJson(table, 0, discountAsked(s.how)));
        return true;
    case Act::tabletAsksBill: {
        // A tablet's version that asks for the bill by sending back the table as its list
        // showed it, waiting for the bill.
        if (g < 0)
            return false;
        TableProcessObjectBoxStruct row = tableByNumber(table).value().value_or(tableRow(table));
        row.table_status = 2;
        // At a table a merge left open, that is guests sitting down there.
        if (posts(e, tablet, u"staff.update_table"_s, json::dumpText(row.toJson())) == 200 &&
            !e.guests[std::size_t(g)].seated)
            seat(e, g);
        return true;
    }
    case Act::tillAdd: {
        if (g < 0)
            return false;
        tillOpens(e, table);
        const Shown before = shownOn(e, tillHold());
        if (e.till->logInsert(salecommand::addItem, QString(),
                              {.barcode = barcodes[s.barcode], .qty = QString::number(s.qty)})) {
            tillDid(e, before, shownOn(e, tillHold()));
            // A dish rung up at the table a merge left open is for guests who sat down there:
            // its page is theirs from now on.
            if (!e.guests[std::size_t(g)].seated)
                seat(e, g);
        }
        return true;
    }
    case Act::tillMinus:
        if (g < 0)
            return false;
        tillCorrects(e, s, salecommand::qtyMinusOne, {});
        return true;
    case Act::tillPlus:
        if (g < 0)
            return false;
        tillCorrects(e, s, salecommand::qtyPlusOne, {});
        return true;
    case Act::tillQty:
        if (g < 0)
            return false;
        tillCorrects(e, s, salecommand::setQty, {.qty = QString::number(tillQtyOf(s))});
        return true;
    case Act::tillPrice:
        if (g < 0)
            return false;
        tillCorrects(e, s, salecommand::setPrice, {.price = double(30 + 5 * s.qty)});
        return true;
    case Act::tillDiscount:
        if (g < 0)
            return false;
        tillCorrects(e, s, salecommand::lineDiscount, {.discount = QString::number(5 * s.qty)});
        return true;
    case Act::tillVoid:
        if (g < 0)
            return false;
        tillCorrects(e, s, salecommand::voidLine, {});
        return true;
    case Act::tillClear: {
        if (g < 0)
            return false;
        tillOpens(e, table);
        const QString hold = tillHold();
        const Shown before = shownOn(e, hold);
        if (e.till->restart(PosScreenState::TakenMoney::giveBack)) {
            tillDid(e, before, shownOn(e, hold));
            for (Taken &t : e.taken)
                if (t.guests == g)
                    t.mustBeBilled = false;
        }
        return true;
    }
    case Act::tillOnAccount: {
        if (g < 0)
            return false;
        tillOpens(e, table);
        memberOf(e, g);
        // An amount no dish costs: its satang tell it apart on the bills.
        const double amount = 2.0 + 0.01 * double(2 * e.serial++ + 1);
        if (tillPutsOnAccount(*e.till, e.guests[std::size_t(g)].member, amount)) {
            // The amount on account replaces the one the order held.
            std::erase_if(e.taken,
                          [g](const Taken &t) { return t.onAccount && t.guests == g && t.billedOn < 0; });
            e.taken.push_back({true, amount, e.guests[std::size_t(g)].member, g, {}, true, -1});
        }
        return true;
    }
    case Act::tillQr: {
        if (g < 0)
            return false;
        tillOpens(e, table);
        const double amount = 1.0 + 0.01 * double(2 * e.serial++ + 1);
        if (tillTakesQr(*e.till, amount))
            e.taken.push_back({false, amount, QString(), g, {}, true, -1});
        return true;
    }
    case Act::tillPay: {
        if (g < 0)
            return false;
        tillOpens(e, table);
        const TillPayment paid = tillPaysCash(*e.till);
        if (paid.outcome == TillPayment::Outcome::hung)
            fault(e, Rule::harness, u"the till's payment never ended"_s);
        if (paid.outcome == TillPayment::Outcome::saved) {
            billsMadeFor(e, g);
            guestsLeave(e, g);
            e.tillGuests = -1;
        }
        return true;
    }
    case Act::walkIn: {
        // The cashier looks at the screen: a table there with guests is ended with a tap on a
        // new sale; a screen whose guests left shows a fresh order to them, and they scan.
        e.till->processEventRefresh();
        const QString shows = e.till->activeTableNumber();
        const bool stillThere = (e.tillGuests >= 0 && !e.guests[std::size_t(e.tillGuests)].ended &&
                                 guestsAt(e, e.tillTable) == e.tillGuests) ||
                                (!shows.isEmpty() && guestsAt(e, shows) >= 0);
        if (stillThere || shows.isEmpty())
            e.till->selectHold(u"0"_s);
        e.tillGuests = -1;
        // Where the scan lands is read after it: the screen may follow an order as it takes it.
        std::map<QString, Shown> before;
        for (const QString &h : QStringList{tillHold(), u"0"_s, u"T-5"_s, u"T-7"_s, u"T-9"_s})
            before[h] = shownOn(e, h);
        if (!e.till->logInsert(salecommand::addItem, QString(),
                               {.barcode = barcodes[s.barcode], .qty = u"1"_s}))
            return true;
        const QString hold = tillHold();
        tillDid(e, before[hold], shownOn(e, hold));
        if (hold.startsWith(u"T-"_s))
            fault(
                e, Rule::tillFollowsTable,
                u"the walk-in's %1 went on %2, a table whose guests left (the screen showed table %3)"_s.arg(
                    barcodes[s.barcode], hold, e.till->activeTableNumber()));
        const int walkIn = hold.startsWith(u"T-"_s) ? guestsAt(e, hold.mid(2)) : -2;
        const TillPayment paid = tillPaysCash(*e.till);
        if (paid.outcome == TillPayment::Outcome::saved) {
            billsMadeFor(e, walkIn);
            if (walkIn >= 0)
                guestsLeave(e, walkIn);
        } else if (paid.outcome == TillPayment::Outcome::hung) {
            fault(e, Rule::harness, u"the walk-in's payment never ended"_s);
        }
        return true;
    }
    case Act::online: {
        // The guests order from the page of the table's QR code: theirs, or the one of a table
        // they were moved or merged away from.
        const auto owner = e.pageOwner.find(table);
        if (owner == e.pageOwner.end())
            return false;
        const QString theirs = e.guests[std::size_t(owner->second)].table;
        const QString b = barcodes[s.barcode];
        const QString guid = u"o-%1"_s.arg(++e.lines);
        e.orderedByGuid[guid] = unitsOf(b, s.qty);
        e.barcodeOf[guid] = b;
        onlineRows().push_back(Json::object({{"orderid", json::str(table)},
                                             {"orderguid", json::str(guid)},
                                             {"barcode", json::str(b)},
                                             {"qty", unitsOf(b, s.qty)},
                                             {"optionselected", ""},
                                             {"remark", ""},
                                             {"orderdatetime", "2026-12-14 19:00:00"},
                                             {"istakeaway", 0},
                                             {"price", e.catalogue[b]},
                                             {"amount", 0}}));
        pipeline(e);
        if (const auto landed = findFirst<OrderTempObjectBoxStruct>(OT::orderGuid.equals(guid)).value();
            landed && landed->orderId != theirs)
            fault(e, Rule::ordersFollowGuests,
                  u"the guests at %1 ordered %2 from the page of table %3: it went to %4"_s.arg(
                      theirs, b, table, landed->orderId));
        return true;
    }
    case Act::tillClearRing: {
        // The cashier starts the table's order again and rings one of its dishes as it was.
        if (g < 0)
            return false;
        tillOpens(e, table);
        const QString hold = tillHold();
        const Shown before = shownOn(e, hold);
        if (before.lines.empty())
            return false;
        const PosProcessDetailModel line = before.lines[std::size_t(s.pick) % before.lines.size()];
        if (!e.till->restart(PosScreenState::TakenMoney::giveBack))
            return true;
        const Shown cleared = shownOn(e, hold);
        tillDid(e, before, cleared);
        for (Taken &t : e.taken)
            if (t.guests == g)
                t.mustBeBilled = false;
        tillOpens(e, table);
        if (!e.till->logInsert(salecommand::addItem, QString(),
                               {.barcode = line.barcode, .qty = QString::number(line.qty)}))
            return true;
        Shown rung = shownOn(e, hold);
        tillDid(e, cleared, rung);
        if (!s.take && !rung.lines.empty()) {
            if (PosHoldProcessModel *h = e.till->activeHold())
                h->activeLineGuid = rung.lines.back().guid;
            if (e.till->logInsert(salecommand::setPrice, rung.lines.back().guid, {.price = 40.0}))
                tillDid(e, rung, shownOn(e, hold));
        }
        return true;
    }
    case Act::restart: {
        // The terminal starts again from its store: nothing it held only in memory is left.
        e.till.reset();
        // A store that never held a bill is a new one, not one that lost its bills.
        if (countOf<BillObjectBoxStruct>() == 0)
            QFile::remove(objectBoxDirectory(appState().shopId).value() + u".bills.json"_s);
        objectBoxCloseForTests();
        posHoldProcessResult().clear();
        if (!objectBoxInit(terminalModel()).ok())
            fault(e, Rule::harness, u"the store did not open again"_s);
        e.till = std::make_unique<PosScreenState>(PosScreenModeEnum::posSale);
        e.till->open();
        e.tillGuests = -1;
        e.tillTable.clear();
        return true;
    }
    case Act::kitchenDown:
        e.kitchenDown = true;
        return true;
    case Act::kitchenUp:
        e.kitchenDown = false;
        pipeline(e);
        return true;
    case Act::cataloguePrice: {
        const QString b = barcodes[s.barcode];
        const double was = e.catalogue[b];
        e.catalogue[b] = byWeight(b) ? 0.11 + 0.01 * s.qty : 40 + 10 * s.qty;
        // A dish ordered but not yet in the table's order (in a cart, sent and not yet taken) was
        // shown at the old price and is taken at the new one: either is a price it was sold at.
        for (const auto &[guid, ordered] : e.orderedByGuid)
            if (e.barcodeOf[guid] == b)
                if (const double waiting = ordered - e.cancelledByGuid[guid] - e.cookedByGuid[guid];
                    waiting > 0)
                    e.eitherPrice[b] += toSatang(waiting * std::abs(e.catalogue[b] - was));
        // The dish as the back office sends it again: its new price, the rest as it was; the order
        // engine is told, as by the back office's product page.
        ProductBarcodeObjectBoxStruct p =
            findFirst<ProductBarcodeObjectBoxStruct>(ProductBarcodeObjectBoxStruct_::barcode.equals(b))
                .value()
                .value();
        p.prices = uR"([{"keynumber":1,"price":%1}])"_s.arg(e.catalogue[b]);
        if (!putOne(p))
            fault(e, Rule::harness, u"the new price was not stored"_s);
        if (cloud::applyHooks().productsChanged)
            cloud::applyHooks().productsChanged({}, {p});
        return true;
    }
    }
    return false;
}

// Draws the next step among those that have something to act on tonight.
Step draw(QRandomGenerator &rng, const Evening &e)
{
    std::vector<int> open;
    std::vector<int> free;
    std::vector<int> left;  // nobody sits there: free, or left open by a merge
    std::vector<int> pages; // a table whose ordering page some guests hold
    for (int i = 0; i < tables.size(); ++i) {
        const int g = guestsAt(e, tables[i]);
        (g >= 0 ? open : free).push_back(i);
        if (g < 0 || !e.guests[std::size_t(g)].seated)
            left.push_back(i);
        if (e.pageOwner.count(tables[i]))
            pages.push_back(i);
    }
    struct Weighted {
        Act act;
        int weight;
    };
    std::vector<Weighted> acts{{Act::tabletGuests, free.empty() ? 1 : 8},
                               {Act::kitchenDown, e.kitchenDown ? 0 : 1},
                               {Act::kitchenUp, e.kitchenDown ? 3 : 0},
                               {Act::cataloguePrice, 1},
                               {Act::walkIn, 2},
                               {Act::online, pages.empty() ? 0 : 3},
                               {Act::tabletStaleMove, left.empty() ? 0 : 2},
                               {Act::tabletResendMove, e.sentMove[0] || e.sentMove[1] ? 1 : 0},
                               {Act::restart, 1}};
    if (!open.empty()) {
        acts.insert(acts.end(),
                    {{Act::tabletInsert, 12}, {Act::tabletSend, 8},       {Act::tabletCancel, 5},
                     {Act::tabletSplit, 5},   {Act::tabletMove, 2},       {Act::tabletMerge, 2},
                     {Act::tabletDelete, 1},  {Act::tabletFree, 2},       {Act::tabletCloseCash, 3},
                     {Act::tabletCloseQr, 2}, {Act::tabletBillPlease, 2}, {Act::tabletAsksBill, 1},
                     {Act::tillAdd, 3},       {Act::tillMinus, 3},        {Act::tillPlus, 3},
                     {Act::tillQty, 3},       {Act::tillPrice, 3},        {Act::tillDiscount, 3},
                     {Act::tillVoid, 3},      {Act::tillClear, 1},        {Act::tillClearRing, 1},
                     {Act::tillOnAccount, 2}, {Act::tillPay, 2},          {Act::tillQr, 2}});
    }
    int sum = 0;
    for (const Weighted &w : acts)
        sum += w.weight;
    int roll = int(rng.bounded(sum));
    Step s;
    for (const Weighted &w : acts) {
        if (roll < w.weight) {
            s.act = w.act;
            break;
        }
        roll -= w.weight;
    }
    const auto any = [&](const std::vector<int> &from) { return from[rng.bounded(int(from.size()))]; };
    s.tablet = int(rng.bounded(2));
    s.table = s.act == Act::tabletGuests && !free.empty() ? any(free)
              : s.act == Act::online                      ? any(pages)
              : s.act == Act::tabletStaleMove             ? any(left)
              : open.empty()                              ? 0
                                                          : any(open);
    if (s.act == Act::tabletMove && !free.empty())
        s.other = any(free);
    else
        s.other = (s.table + 1 + int(rng.bounded(tables.size() - 1))) % int(tables.size());
    s.barcode = int(rng.bounded(barcodes.size()));
    s.qty = 1 + int(rng.bounded(3));
    s.pick = int(rng.bounded(4));
    s.take = rng.bounded(4) != 0;
    s.how = int(rng.bounded(4));
    return s;
}

// A table the tablets could neither close nor free, ended by the cashier: paid at the till, or
// cleared with the money taken given back and then freed.
bool tillEnds(Evening &e, const QString &table)
{
    const int g = guestsAt(e, table);
    tillOpens(e, table);
    if (tillPaysCash(*e.till).outcome == TillPayment::Outcome::saved) {
        billsMadeFor(e, g);
        guestsLeave(e, g);
        return true;
    }
    tillOpens(e, table);
    const QString hold = tillHold();
    const Shown before = shownOn(e, hold);
    if (!e.till->restart(PosScreenState::TakenMoney::giveBack))
        return false;
    tillDid(e, before, shownOn(e, hold));
    for (Taken &t : e.taken)
        if (t.guests == g)
            t.mustBeBilled = false;
    return tabletCloses(e, 0, table, 1) || tabletFrees(e, 0, table);
}

// The evening's end: the kitchen back and every order cooked, each table closed by a tablet or
// freed, and the bills then hold exactly what the ledger owes.
void endsEvening(Evening &e)
{
    // What is still in a tablet's cart is sent; the kitchen cooks everything.
    e.kitchenDown = false;
    for (const QString &table : tables)
        if (guestsAt(e, table) >= 0 || hasUnpaidLines(table))
            posts(e, 0, u"staff.order_temp_send_order_by_orderid"_s, table);
    pipeline(e);
    pipeline(e);
    checkTables(e); // before the cashier's clears below could hide what the orders hold
    if (!e.till->activeTableNumber().isEmpty())
        e.till->selectHold(u"0"_s);
    e.tillGuests = -1;
    if (!shownOn(e, tillHold()).lines.empty() && tillPaysCash(*e.till).outcome == TillPayment::Outcome::saved)
        billsMadeFor(e, -2);
    for (const QString &table : tables) {
        const auto row = tableByNumber(table).value();
        const bool open = guestsAt(e, table) >= 0 || hasUnpaidLines(table) || (row && row->table_status != 0);
        if (!open)
            continue;
        if (guestsAt(e, table) < 0)
            newGuests(e, table); // lines the guests never ordered there: billed to nobody's guests
        if (tabletCloses(e, 0, table, 1) || tabletFrees(e, 0, table) || tillEnds(e, table))
            continue;
        fault(
            e, Rule::tableCanEnd,
            u"table %1 can be neither closed nor freed, by a tablet or at the till (the till shows %2 on it)"_s
                .arg(table, bahtText(fromSatang([&] {
                         qint64 v = 0;
                         for (const auto &[b, x] : shownOn(e, u"T-"_s + table).value)
                             v += x;
                         return v;
                     }()))));
    }
    pipeline(e);

    // Every dish cooked or rung up billed once, at the price it was sold at.
    std::map<QString, double> billedQty;
    std::map<QString, qint64> billedValue;
    std::map<QString, qint64> billedOff;
    for (const BillDetailObjectBoxStruct &d : boxOf<BillDetailObjectBoxStruct>()->getAll().value()) {
        billedQty[d.barcode] += d.qty;
        qint64 v = toSatang(d.total_amount);
        for (const auto &x : BillDetailExtraObjectBoxStruct::listFromJsonText(d.extra_json).value())
            v += toSatang(x.total_amount);
        billedValue[d.barcode] += v;
        billedOff[d.barcode] += toSatang(d.discount);
    }
    for (const QString &b : barcodes) {
        const double owed = e.owedQty[b];
        const double billed = billedQty[b];
        if (std::llround(owed * 1000) > std::llround(billed * 1000))
            fault(e, Rule::cookedBilledOnce,
                  u"%1: %2 cooked or rung up, %3 billed"_s.arg(b, QString::number(owed),
                                                               QString::number(billed)));
        else if (std::llround(owed * 1000) < std::llround(billed * 1000))
            fault(e, Rule::billedNotOrdered,
                  u"%1: %2 cooked or rung up, %3 billed"_s.arg(b, QString::number(owed),
                                                               QString::number(billed)));
        else if (std::abs(e.owedValue[b] - billedValue[b]) > e.splits + e.eitherPrice[b])
            fault(e, Rule::priceAsSold,
                  u"%1: %2 sold for %3, billed %4"_s.arg(b, QString::number(owed),
                                                         bahtText(fromSatang(e.owedValue[b])),
                                                         bahtText(fromSatang(billedValue[b]))));
        // A discount the till gave may go with the units cancelled, never grow.
        if (billedOff[b] > std::max<qint64>(0, e.givenOff[b]) + e.splits)
            fault(e, Rule::priceAsSold,
                  u"%1: %2 off billed, the till gave %3"_s.arg(b, bahtText(fromSatang(billedOff[b])),
                                                               bahtText(fromSatang(e.givenOff[b]))));
    }
    for (const Taken &t : e.taken)
        if (t.mustBeBilled && t.billedOn < 0 && e.guests[std::size_t(t.guests)].ended)
            fault(e, t.onAccount ? Rule::onAccountOwnBill : Rule::tenderOwnBill,
                  u"%1 %2 taken for the guests of table %3 is on no bill"_s.arg(
                      t.onAccount ? u"on account"_s : u"QR"_s, bahtText(t.amount),
                      e.guests[std::size_t(t.guests)].table));
}

// A fresh shop: its catalogue, tables 5, 7 and 9 free, two paired tablets, a till on its sale
// screen with nothing open.
bool opens(Evening &e)
{
    resetLan();
    installNeighbours();
    installOnlineService();
    onlineRows() = Json::array();
    addProducts();
    ProductBarcodeObjectBoxStruct tea = product(u"1003"_s, 20, u"ชาเย็น"_s);
    tea.id =
        findFirst<ProductBarcodeObjectBoxStruct>(ProductBarcodeObjectBoxStruct_::barcode.equals(tea.barcode))
            .value()
            ->id;
    tea.options_json = u"[]"_s;
    ProductBarcodeObjectBoxStruct pork = product(u"1004"_s, 0.13, u"หมูย่าง"_s);
    pork.unit_code = u"G"_s;
    if (!putOne(tea) || !putOne(pork))
        return false;
    // As the back office's product pages do, the order engine is told of the products written.
    if (cloud::applyHooks().productsChanged)
        cloud::applyHooks().productsChanged({}, boxOf<ProductBarcodeObjectBoxStruct>()->getAll().value());
    for (const QString &t : tables)
        addTable(t, 0);
    // Nothing an earlier evening left in the terminal's open orders (a table's bill discount, a
    // member) is left for this one.
    posHoldProcessResult().clear();
    loadPosHoldProcess();
    resetPayScreenData();
    (void)cashierNotices().takeAll();
    // The same two tablets every evening, paired afresh with the shop.
    static std::unique_ptr<standin::PeerStandIn> peers[2] = {peerAt(61), peerAt(62)};
    for (int i = 0; i < 2; ++i) {
        e.tablets[i] = peers[i].get();
        if (!pairStaff(*e.tablets[i], u"staff-%1"_s.arg(i + 1)))
            return false;
    }
    e.till = std::make_unique<PosScreenState>(PosScreenModeEnum::posSale);
    e.till->open();
    tonight = &e;
    return true;
}

void closes(Evening &e)
{
    tonight = nullptr;
    e.till.reset();
}

std::map<int, qint64> &timing()
{
    static std::map<int, qint64> ms;
    return ms;
}

struct Outcome {
    std::vector<Fault> faults;
    bool breaks(Rule rule) const
    {
        return std::any_of(faults.cbegin(), faults.cend(), [rule](const Fault &f) { return f.rule == rule; });
    }
    const Fault &first(Rule rule) const
    {
        return *std::find_if(faults.cbegin(), faults.cend(),
                             [rule](const Fault &f) { return f.rule == rule; });
    }
};

// Runs `steps` (drawing `length` of them from `seed` when one is given) on a fresh shop, each
// step checked as it ends and the whole evening at its end. A fault does not stop the evening:
// every rule it breaks is told.
Outcome play(std::vector<Step> &steps, std::optional<quint64> seed, int length)
{
    Evening e;
    Outcome out;
    if (!opens(e)) {
        out.faults.push_back({Rule::harness, u"the tablets did not pair"_s});
        return out;
    }
    QRandomGenerator rng(seed.value_or(0));
    const int n = seed ? length : int(steps.size());
    for (int i = 0; i < n; ++i) {
        if (seed)
            steps.push_back(draw(rng, e));
        e.step = i;
        QElapsedTimer clock;
        clock.start();
        run(e, steps[std::size_t(i)]);
        timing()[int(steps[std::size_t(i)].act)] += clock.elapsed();
        if (clock.elapsed() > 500 && qEnvironmentVariableIsSet("ZELU_MODEL_TIMING"))
            qInfo().noquote() << "slow step" << i << describe(steps[std::size_t(i)]) << clock.elapsed()
                              << "ms";
        billsMadeFor(e, -3); // a bill no step asked for belongs to no guests
        checkTables(e);
    }
    e.step = n;
    endsEvening(e);
    out.faults = e.faults;
    closes(e);
    return out;
}

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

} // namespace

class TestTableModel : public QObject
{
    Q_OBJECT

public:
    TestTableModel()
    {
        // The evenings write the store tens of thousands of times: a data folder in memory keeps
        // them within CI's time on a disk other builds keep busy.
        if (!qEnvironmentVariableIsSet("TMPDIR") && QFileInfo(u"/dev/shm"_s).isWritable())
            qputenv("TMPDIR", "/dev/shm");
        // Thousands of evenings by hand take longer than a test function is given by default.
        if (qEnvironmentVariableIsSet("ZELU_MODEL_SEQUENCES") &&
            !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    }

private Q_SLOTS:
    void initTestCase();
    void randomEveningsKeepEveryBillWhole();
};

void TestTableModel::initTestCase()
{
    // Thousands of evenings: the terminal's own notes on each refusal would bury what failed.
    QLoggingCategory::setFilterRules(u"zelu.*.info=false\nzelu.*.debug=false"_s);
    QVERIFY(startTill(u"tablemodel"_s));
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
}

void TestTableModel::randomEveningsKeepEveryBillWhole()
{
    const int sequences = envInt("ZELU_MODEL_SEQUENCES", 300);
    const int length = envInt("ZELU_MODEL_STEPS", 30);
    const int shrinkEach = envInt("ZELU_MODEL_SHRINK", 1);
    int shrinkRuns = envInt("ZELU_MODEL_SHRINK_RUNS", 150);
    const bool one = qEnvironmentVariableIsSet("ZELU_MODEL_SEED");
    const quint64 firstSeed = one ? qEnvironmentVariable("ZELU_MODEL_SEED").toULongLong()
                              : qEnvironmentVariableIsSet("ZELU_MODEL_FIRST_SEED")
                                  ? qEnvironmentVariable("ZELU_MODEL_FIRST_SEED").toULongLong()
                                  : 20261216;

    std::map<Rule, std::vector<quint64>> failedSeeds;
    std::map<Rule, QStringList> examples;
    QStringList everyFailure; // each failing sequence's first fault of each rule, unshrunk
    QString report;
    int failed = 0;
    for (int n = 0; n < (one ? 1 : sequences); ++n) {
        const quint64 seed = firstSeed + quint64(n);
        std::vector<Step> steps;
        const Outcome out = play(steps, seed, length);
        if (out.faults.empty())
            continue;
        ++failed;
        std::set<Rule> broken;
        for (const Fault &f : out.faults)
            broken.insert(f.rule);
        for (const Rule rule : broken) {
            failedSeeds[rule].push_back(seed);
            everyFailure << u"%1 \"%2\": %3"_s.arg(seed).arg(ruleName(rule), out.first(rule).text);
            if (int(examples[rule].size()) >= shrinkEach && !one)
                continue;
            // The shortest failing prefix, then each step dropped that the fault does without.
            const int upTo = std::min<int>(int(steps.size()), out.first(rule).step + 1);
            std::vector<Step> shortest(steps.begin(), steps.begin() + upTo);
            Outcome last = out;
            for (bool dropped = true; dropped;) {
                dropped = false;
                for (std::size_t i = shortest.size(); i-- > 0;) {
                    if (shrinkRuns-- <= 0 && !one)
                        break;
                    std::vector<Step> fewer = shortest;
                    fewer.erase(fewer.begin() + std::ptrdiff_t(i));
                    Outcome tried = play(fewer, std::nullopt, 0);
                    if (tried.breaks(rule)) {
                        shortest = std::move(fewer);
                        last = std::move(tried);
                        dropped = true;
                    }
                }
            }
            QString text =
                u"seed %1 breaks \"%2\": %3\n"_s.arg(seed).arg(ruleName(rule), last.first(rule).text);
            for (std::size_t i = 0; i < shortest.size(); ++i)
                text += u"  %1. %2\n"_s.arg(i + 1).arg(describe(shortest[i]));
            text += u"  (then every table is closed or freed)\n"_s;
            for (const Fault &f : last.faults)
                if (f.rule != rule || f.text != last.first(rule).text)
                    text += u"  also: %1: %2\n"_s.arg(ruleName(f.rule), f.text);
            examples[rule] << text;
            qWarning().noquote() << text;
        }
    }

    report += u"%1 sequences of %2 steps from seed %3: %4 failed\n"_s.arg(one ? 1 : sequences)
                  .arg(length)
                  .arg(firstSeed)
                  .arg(failed);
    for (const auto &[rule, seeds] : failedSeeds) {
        QStringList some;
        for (std::size_t i = 0; i < std::min<std::size_t>(seeds.size(), 8); ++i)
            some << QString::number(seeds[i]);
        report += u"- %1: %2 (seeds %3)\n"_s.arg(ruleName(rule)).arg(seeds.size()).arg(some.join(u", "_s));
    }
    for (const auto &[rule, texts] : examples)
        for (const QString &t : texts)
            report += u"\n"_s + t;
    qInfo().noquote() << report;
    if (qEnvironmentVariableIsSet("ZELU_MODEL_TIMING"))
        for (const auto &[act, ms] : timing())
            qInfo().noquote() << describe(Step{.act = Act(act)}) << ms << "ms";
    if (const QString path = qEnvironmentVariable("ZELU_MODEL_REPORT"); !path.isEmpty()) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write((report + u"\nEvery failing sequence:\n"_s + everyFailure.join(u'\n') + u'\n').toUtf8());
    }
    QVERIFY2(failed == 0, qPrintable(report.section(u"\n\n"_s, 0, 0)));
}

QTEST_GUILESS_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
