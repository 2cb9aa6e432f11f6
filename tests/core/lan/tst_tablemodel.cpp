// An evening at three tables worked by many hands at random: two paired tablets posting their
// commands over HTTP, the online ordering service's rows, the kitchen printer failing and coming
// back, and the cashier at one sale screen and its payment page ringing up the tables and the
// walk-ins between them. A ledger keeps what each hand did (the kitchen's tickets, what the till
// showed before and after each of its commands, each QR and amount on account and whose guests it
// was taken for); after each step every bill saved is checked whole, and once every table has
// ended the bills must hold exactly what was cooked or rung up, at the price it was sold at.
//
// A failing sequence is told with its seed and the fewest steps that still fail. By hand:
//   ZELU_MODEL_SEQUENCES=5000 runs more sequences, ZELU_MODEL_STEPS their length,
//   ZELU_MODEL_FIRST_SEED=n starts them at another seed, ZELU_MODEL_SEED=n replays one sequence
//   (and its shrinking), ZELU_MODEL_SHRINK=k shrinks up to k failing sequences of each rule
//   within ZELU_MODEL_SHRINK_RUNS re-runs in all (a replayed seed shrinks without a bound),
//   ZELU_MODEL_REPORT=file writes what failed there, ZELU_MODEL_TIMING tells the time each kind of step took.

#include "lanfixture.h"
#include "tablehands.h"
#include "tableorderchecks.h"

#include "common/cashiernotices.h"
#include "lan/orderpipeline.h"
#include "lan/tableorders.h"
#include "order/billnumber.h"
#include "order/poscompileprocess.h"
#include "payment/screen/paymenthooks.h"
#include "payment/screen/paymentsession.h"
#include "sale/posscreenstate.h"
#include "store/entities/billdetailextraobjectboxstruct.h"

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
    cookedBilledOnce, // every dish cooked or rung up is billed (once)
    billedNotOrdered, // no dish billed that was not cooked or rung up, or billed twice
    priceAsSold,      // billed at the price it was sold at
    tenderOwnBill,    // each QR once, on its own guests' bill
    onAccountOwnBill, // each amount on account once, on its own guests' bill
    linesMakeTotal,   // a bill's lines make its total, its tenders less change its total
    noLineBelowZero,  // no line of a bill below 0
    tableCanEnd,      // a table can always be closed or freed
    tillFollowsTable, // nothing rung up at the till lands on a table its guests left
    harness,          // a hand could not act at all (no answer, a pipeline that never ran)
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
};

// The guests at a table from their first order to their bill, and what the till took for them.
struct Guests {
    QString table;
    QString member;
    bool ended = false;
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
    std::map<QString, double> catalogue{{u"1001"_s, 50}, {u"1002"_s, 80}, {u"1003"_s, 20}, {u"1004"_s, 0.13}};
    bool kitchenDown = false;
    int lines = 0;
    int splits = 0;
    int serial = 0; // each amount taken at the till has satang of its own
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
            tonight->owedQty[l.barcode] += l.qty;
            tonight->owedValue[l.barcode] += toSatang(l.qty * l.price);
            tonight->cookedByGuid[l.orderguid] += l.qty;
        }
        QTimer::singleShot(0, context, [done, outcome] { done(outcome); });
    };
    lanHooks().sendOrderCancelToKitchen = [](const QString &, const std::vector<KitchenPrintLine> &lines) {
        if (!tonight)
            return;
        // A cancel ticket takes back what was cooked of the line, at the price the till showed
        // it; the part never cooked was never owed.
        for (const KitchenPrintLine &l : lines) {
            const double cooked = tonight->cookedByGuid[l.orderguid];
            double &cancelled = tonight->cancelledByGuid[l.orderguid];
            const double uncooked = std::max(0.0, tonight->orderedByGuid[l.orderguid] - cancelled - cooked);
            const double back = l.qty - std::min(l.qty, uncooked);
            cancelled += l.qty;
            if (back <= 0)
                continue;
            const auto shown = tonight->priceShownOf.find(l.orderguid);
            const double price = shown == tonight->priceShownOf.end() ? l.price : shown->second;
            tonight->owedQty[l.barcode] -= back;
            tonight->owedValue[l.barcode] -= toSatang(back * price);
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

int newGuests(Evening &e, const QString &table)
{
    e.guests.push_back({table, QString(), false});
    const int g = int(e.guests.size()) - 1;
    e.at[table] = g;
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

// The till's command changed its order from `before` to `after`: what the cashier did.
void tillDid(Evening &e, const Shown &before, const Shown &after)
{
    std::set<QString> keys;
    for (const auto &[b, q] : before.qty)
        keys.insert(b);
    for (const auto &[b, q] : after.qty)
        keys.insert(b);
    for (const QString &b : keys) {
        e.owedQty[b] += after.qty.count(b) ? after.qty.at(b) : 0.0;
        e.owedQty[b] -= before.qty.count(b) ? before.qty.at(b) : 0.0;
        e.owedValue[b] += after.value.count(b) ? after.value.at(b) : 0;
        e.owedValue[b] -= before.value.count(b) ? before.value.at(b) : 0;
        e.givenOff[b] += after.discount.count(b) ? after.discount.at(b) : 0;
        e.givenOff[b] -= before.discount.count(b) ? before.discount.at(b) : 0;
    }
}

// The cashier has the guests' table on screen: tapped in the table list unless it shows already.
void tillOpens(Evening &e, const QString &table)
{
    e.till->processEventRefresh(); // the screen as the cashier sees it
    if (e.till->activeTableNumber() != table || appState().activeHoldCode != u"T-"_s + table)
        e.till->selectTable(u"T-"_s + table, table, QString());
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

// A tablet closes the table; true when it was billed.
bool tabletCloses(Evening &e, int tablet, const QString &table, std::int64_t payMode)
{
    const int g = guestsAt(e, table);
    const int before = countOf<BillObjectBoxStruct>();
    const int status = posts(e, tablet, u"staff.close_table"_s, closeJson(table, payMode));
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
    return true;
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
        return u"%1 cancels %2 of %3's sent line #%4"_s.arg(tablet).arg(s.qty).arg(t).arg(s.pick);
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
        return u"%1 closes %2 in cash"_s.arg(tablet, t);
    case Act::tabletCloseQr:
        return u"%1 closes %2 by QR"_s.arg(tablet, t);
    case Act::tillAdd:
        return u"till adds %1 x %2 to %3"_s.arg(s.qty).arg(b, t);
    case Act::tillMinus:
        return u"till -1 on %1's line #%2"_s.arg(t).arg(s.pick);
    case Act::tillPlus:
        return u"till +1 on %1's line #%2"_s.arg(t).arg(s.pick);
    case Act::tillQty:
        return u"till sets %1's line #%2 to %3"_s.arg(t).arg(s.pick).arg(s.qty);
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
    }
    return QString();
}

// Whether the kitchen has had every unit a device ordered on the line (a line the till rang up
// has none). The ledger counts what was cooked from the tickets; a quantity or price the till
// changes on a dish the kitchen has not had yet would leave it guessing what the ticket then
// prints, so the cashier corrects only what the kitchen has.
bool kitchenHas(Evening &e, const QString &guid)
{
    return e.cookedByGuid[guid] + e.cancelledByGuid[guid] >= e.orderedByGuid[guid];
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
    if (!kitchenHas(e, line.guid))
        return;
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
        posts(e, tablet, u"staff.order_temp_insert"_s, json::dumpText(line.toJson()));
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
        if (posts(e, tablet, u"staff.update_table"_s, json::dumpText(row.toJson())) == 200 && g < 0)
            newGuests(e, table);
        return true;
    }
    case Act::tabletCancel: {
        const auto lines = sentLines(table);
        if (g < 0 || lines.empty())
            return false;
        const OrderTempObjectBoxStruct &line = lines[std::size_t(s.pick) % lines.size()];
        const double qty = 1 + (s.qty - 1) % int(std::max(1.0, line.qty));
        e.priceShownOf.clear();
        for (const PosProcessDetailModel &d : shownOn(e, u"T-"_s + table).lines)
            e.priceShownOf[d.guid] = d.price;
        posts(e, tablet, u"staff.order_temp_cancel_by_guid"_s,
              uR"({"guid":"%1","qty":%2})"_s.arg(line.orderGuid).arg(qty));
        return true;
    }
    case Act::tabletSplit: {
        const auto lines = sentLines(table);
        if (g < 0 || og < 0 || og == g || lines.empty())
            return false;
        const OrderTempObjectBoxStruct line = lines[std::size_t(s.pick) % lines.size()];
        std::set<QString> there;
        for (const OrderTempObjectBoxStruct &l : sentLines(other))
            there.insert(l.orderGuid);
        const Json arg = Json::object({{"sourceTable", json::str(table)},
                                       {"targetTable", json::str(other)},
                                       {"sourceGuid", json::str(line.orderGuid)}});
        if (posts(e, tablet, u"staff.order_temp_update_for_split"_s, json::dumpText(arg)) == 200) {
            ++e.splits;
            // The unit goes cooked or not as it was; a line it makes on the other table is
            // known by its guid from then on.
            const QString from = line.orderGuid;
            const bool cooked = kitchenHas(e, from);
            e.orderedByGuid[from] -= 1;
            if (cooked)
                e.cookedByGuid[from] -= 1;
            for (const OrderTempObjectBoxStruct &l : sentLines(other))
                if (!there.count(l.orderGuid)) {
                    e.orderedByGuid[l.orderGuid] += 1;
                    e.barcodeOf[l.orderGuid] = l.barcode; // a price change before it is taken
                    if (cooked)
                        e.cookedByGuid[l.orderGuid] += 1;
                }
            // The last unit gone, what the till took for the guests may follow it.
            if (shownOn(e, u"T-"_s + table).lines.empty())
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
        if (posts(e, tablet, u"staff.move_table"_s, fromTo(table, other)) == 200) {
            e.at.erase(table);
            e.at[other] = g;
            e.guests[std::size_t(g)].table = other;
        }
        return true;
    case Act::tabletMerge:
        if (g < 0 || og < 0 || og == g)
            return false;
        if (posts(e, tablet, u"staff.merge_table"_s, fromTo(table, other)) == 200) {
            // What went with a unit split off them goes on with it.
            for (Taken &t : e.taken) {
                if (t.guests == g)
                    t.guests = og;
                if (t.mayBeOn.count(g))
                    t.mayBeOn.insert(og);
            }
            if (e.guests[std::size_t(og)].member.isEmpty())
                e.guests[std::size_t(og)].member = e.guests[std::size_t(g)].member;
            // The merged guests went to the other table; the table they left stays open, empty.
            guestsLeave(e, g);
            newGuests(e, table);
        }
        return true;
    case Act::tabletDelete:
        if (g < 0)
            return false;
        {
            // What the order lost, as the till shows it, is thrown away where it was served or
            // rung up; what the kitchen never had was never owed.
            const Shown before = shownOn(e, u"T-"_s + table);
            if (posts(e, tablet, u"staff.order_temp_delete_by_orderid"_s, table) == 200) {
                const Shown after = shownOn(e, u"T-"_s + table);
                // Lines are weighed by dish and price, not by key: once a device's line between
                // them is gone, the replay joins the till's own lines of one dish into the first.
                struct Group {
                    double before = 0, after = 0, uncooked = 0, discountBefore = 0, discountAfter = 0;
                };
                std::map<std::pair<QString, qint64>, Group> groups;
                for (const PosProcessDetailModel &d : before.lines) {
                    Group &grp = groups[{d.barcode, toSatang(d.price)}];
                    grp.before += d.qty;
                    grp.discountBefore += d.discount;
                    // Of a device's line, the units the kitchen never had were never owed; what
                    // the till added to it was.
                    grp.uncooked += std::max(0.0, e.orderedByGuid[d.guid] - e.cancelledByGuid[d.guid] -
                                                      e.cookedByGuid[d.guid]);
                }
                for (const PosProcessDetailModel &a : after.lines) {
                    Group &grp = groups[{a.barcode, toSatang(a.price)}];
                    grp.after += a.qty;
                    grp.discountAfter += a.discount;
                }
                for (const auto &[key, grp] : groups) {
                    const double gone = grp.before - grp.after - grp.uncooked;
                    if (gone <= 0 || grp.before <= grp.after)
                        continue;
                    e.owedQty[key.first] -= gone;
                    e.owedValue[key.first] -= std::llround(double(key.second) * gone);
                    // What the lines that went had off goes with their units that were thrown away.
                    e.givenOff[key.first] -=
                        toSatang((grp.discountBefore - grp.discountAfter) * gone / (grp.before - grp.after));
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
        tabletCloses(e, tablet, table, s.act == Act::tabletCloseCash ? 1 : 2);
        return true;
    case Act::tillAdd: {
        if (g < 0)
            return false;
        tillOpens(e, table);
        const Shown before = shownOn(e, tillHold());
        if (e.till->logInsert(salecommand::addItem, QString(),
                              {.barcode = barcodes[s.barcode], .qty = QString::number(s.qty)}))
            tillDid(e, before, shownOn(e, tillHold()));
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
        tillCorrects(e, s, salecommand::setQty, {.qty = QString::number(s.qty)});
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
        if (!std::all_of(before.lines.cbegin(), before.lines.cend(),
                         [&e](const PosProcessDetailModel &l) { return kitchenHas(e, l.guid); }))
            return true;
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
        if (g < 0)
            return false;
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
        ProductBarcodeObjectBoxStruct p = product(b, e.catalogue[b], u"dish"_s);
        p.id = findFirst<ProductBarcodeObjectBoxStruct>(ProductBarcodeObjectBoxStruct_::barcode.equals(b))
                   .value()
                   ->id;
        if (!putOne(p))
            fault(e, Rule::harness, u"the new price was not stored"_s);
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
    for (int i = 0; i < tables.size(); ++i)
        (guestsAt(e, tables[i]) >= 0 ? open : free).push_back(i);
    struct Weighted {
        Act act;
        int weight;
    };
    std::vector<Weighted> acts{{Act::tabletGuests, free.empty() ? 1 : 8},
                               {Act::kitchenDown, e.kitchenDown ? 0 : 1},
                               {Act::kitchenUp, e.kitchenDown ? 3 : 0},
                               {Act::cataloguePrice, 1},
                               {Act::walkIn, 2}};
    if (!open.empty()) {
        acts.insert(acts.end(), {{Act::tabletInsert, 12}, {Act::tabletSend, 8}, {Act::tabletCancel, 5},
                                 {Act::tabletSplit, 5},   {Act::tabletMove, 2}, {Act::tabletMerge, 2},
                                 {Act::tabletDelete, 1},  {Act::tabletFree, 2}, {Act::tabletCloseCash, 3},
                                 {Act::tabletCloseQr, 2}, {Act::tillAdd, 3},    {Act::tillMinus, 3},
                                 {Act::tillPlus, 3},      {Act::tillQty, 3},    {Act::tillPrice, 3},
                                 {Act::tillDiscount, 3},  {Act::tillVoid, 3},   {Act::tillClear, 1},
                                 {Act::tillOnAccount, 2}, {Act::tillPay, 2},    {Act::tillQr, 2},
                                 {Act::online, 3}});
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
    s.table = s.act == Act::tabletGuests && !free.empty() ? any(free) : open.empty() ? 0 : any(open);
    if (s.act == Act::tabletMove && !free.empty())
        s.other = any(free);
    else
        s.other = (s.table + 1 + int(rng.bounded(tables.size() - 1))) % int(tables.size());
    s.barcode = int(rng.bounded(barcodes.size()));
    s.qty = 1 + int(rng.bounded(3));
    s.pick = int(rng.bounded(4));
    s.take = rng.bounded(4) != 0;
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
    for (const QString &t : tables)
        addTable(t, 0);
    for (PosHoldProcessModel &hold : posHoldProcessResult()) {
        hold.posProcess = PosProcessModel();
        hold.payScreenData = PosPayModel();
        hold.customerCode.clear();
    }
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
            f.write(report.toUtf8());
    }
    QVERIFY2(failed == 0, qPrintable(report.section(u"\n\n"_s, 0, 0)));
}

QTEST_GUILESS_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
