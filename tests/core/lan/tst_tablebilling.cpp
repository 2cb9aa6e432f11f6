// A table's bill holds exactly the order its total was computed from, and marks paid exactly the
// device lines on it: lines not yet in the order stay for the table's next bill, a line billed
// before its kitchen ticket went is still cooked, nothing changes a table while its bill is being
// made (a staff device's close waiting for its bill number, the cashier's payment page), the till
// pays the order as it is stored, a remote terminal's out-of-date copy never replaces it, and a
// bill discount goes only on the bill of the guests who asked for it. Every case runs through the
// paths the shop uses: a paired staff device posting commands over HTTP, the order pipeline, the
// sale screen's state and the payment page's session, a remote terminal's copy; and every bill
// saved is checked whole.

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
#include "order/tablebilling.h"
#include "payment/pospaymodel.h"
#include "payment/screen/paymenthooks.h"
#include "payment/screen/paymentsession.h"
#include "sale/posscreenstate.h"
#include "store/entities/billdetailextraobjectboxstruct.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/userlogin.h"

#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <map>

using namespace zelu;
using namespace zelu::lan;
using namespace zelu::lan::testing;
using namespace Qt::StringLiterals;

namespace
{

// The shop around a case: two paired tablets, a remote terminal, the till's sale screen, a
// kitchen that counts its tickets and a back office whose bill number may be held.
struct Shop {
    std::unique_ptr<standin::PeerStandIn> tablet;
    std::unique_ptr<standin::PeerStandIn> tablet2;
    std::unique_ptr<standin::PeerStandIn> remote;
    std::unique_ptr<PosScreenState> till;
    QStringList problems; // what a step found wrong on the way
    QStringList answers;  // what the commands of the case were answered, in order
    std::map<QString, double> cooked; // kitchen tickets: barcode -> quantity
    QSet<QString> tabletDishes;       // what the tablets ordered, by barcode
    bool kitchenFails = false;
    bool kitchenSlow = false;                 // the kitchen answers only when released
    std::vector<std::function<void()>> kitchenAnswers;
    bool holdNumber = false; // the back office answers only when released
    std::function<void(Result<QString>)> pendingNumber;
};

Shop *currentShop = nullptr;

using Steps = std::function<void(Shop &)>;

void addCatalogue()
{
    // Tea's options come as "[]" from the back office: the till's scans of it join into one line.
    ProductBarcodeObjectBoxStruct tea = product(u"2020"_s, 20, u"ชาเย็น"_s);
    tea.options_json = u"[]"_s;
    std::vector<ProductBarcodeObjectBoxStruct> items{product(u"5050"_s, 50, u"ข้าวผัด"_s),
                                                     product(u"8000"_s, 80, u"ต้มยำ"_s), tea};
    QVERIFY(putAll(items).ok());
}

void installNeighbours()
{
    lanHooks().sendOrderToKitchen = [](const QString &, const std::vector<KitchenPrintLine> &lines,
                                       QObject *context, KitchenDone done) {
        KitchenSendOutcome outcome;
        for (const KitchenPrintLine &l : lines) {
            if (currentShop->kitchenFails)
                outcome.unsent << l.orderguid;
            else
                currentShop->cooked[l.barcode] += l.qty;
        }
        if (currentShop->kitchenSlow) {
            currentShop->kitchenAnswers.push_back([context = QPointer<QObject>(context), done, outcome] {
                if (context)
                    done(outcome);
            });
            return;
        }
        QTimer::singleShot(0, context, [done, outcome] { done(outcome); });
    };
    lanHooks().sendOrderCancelToKitchen = [](const QString &, const std::vector<KitchenPrintLine> &lines) {
        for (const KitchenPrintLine &l : lines)
            currentShop->cooked[l.barcode] -= l.qty;
    };
    answerSummariesBillsAndServiceAtOnce();
    // The back office's last number: at once, or held until the case releases it. Bills are
    // numbered locally after the first, so the first bill of the case is the one that waits.
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        if (currentShop->holdNumber) {
            currentShop->pendingNumber = [context = QPointer<QObject>(context), done](Result<QString> r) {
                if (context)
                    QTimer::singleShot(0, context, [done, r] { done(r); });
            };
            return;
        }
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
}

int lineNumber = 0;

// The tablet orders `qty` of `barcode` for the table; with `send`, sends it; with `take`, the
// pipeline takes it into the table's order and cooks it.
void tabletOrders(Shop &shop, const QString &table, const QString &barcode, double qty, bool send = true,
                  bool take = true)
{
    OrderTempObjectBoxStruct line{.orderId = table,
                                  .orderGuid = u"line-%1"_s.arg(++lineNumber),
                                  .orderIdMain = mainTableOf(table),
                                  .machineId = u"tablet"_s,
                                  .orderDateTime = Timestamp::now(),
                                  .barcode = barcode,
                                  .orderQty = qty,
                                  .qty = qty,
                                  .isOrder = true,
                                  .isOrderReadySendKds = true};
    shop.tabletDishes.insert(barcode);
    shop.tablet->postAndWait(u"staff.order_temp_insert"_s, json::dumpText(line.toJson()));
    if (send)
        shop.tablet->postAndWait(u"staff.order_temp_send_order_by_orderid"_s, table);
    if (send && take && !pipelineRuns())
        shop.problems << u"the pipeline did not run"_s;
}

// The tablet closes the table in cash and the case notes the answer.
void tabletCloses(Shop &shop, const QString &table)
{
    const auto reply = shop.tablet->postAndWait(u"staff.close_table"_s, closeJson(table, 1));
    shop.answers << u"close %1: %2"_s.arg(table).arg(reply.status);
}

// The tablet closes the table while the back office holds the first bill number; `meanwhile`
// runs while the close waits, then the number comes and the close's answer is noted.
void closeWaitingForNumber(Shop &shop, const QString &table, const std::function<void(Shop &)> &meanwhile)
{
    shop.holdNumber = true;
    std::optional<standin::PeerReply> closed;
    shop.tablet->post(u"staff.close_table"_s, closeJson(table, 1),
                      [&closed](standin::PeerReply reply) { closed = std::move(reply); });
    if (!QTest::qWaitFor([&] { return shop.pendingNumber != nullptr || closed.has_value(); }, 5000)) {
        shop.problems << u"the close never asked for its number"_s;
        return;
    }
    meanwhile(shop);
    shop.holdNumber = false;
    if (shop.pendingNumber)
        std::exchange(shop.pendingNumber, nullptr)(QString());
    if (!QTest::qWaitFor([&] { return closed.has_value(); }, 5000)) {
        shop.problems << u"the close was never answered"_s;
        return;
    }
    shop.answers << u"close %1: %2"_s.arg(table).arg(closed->status);
}

// A command of the second tablet, its answer noted with its text when refused.
void tablet2Posts(Shop &shop, const QString &command, const QString &data)
{
    const auto reply = shop.tablet2->postAndWait(command, data);
    shop.answers << command + u": %1"_s.arg(reply.status) +
                        (reply.status == 200 ? QString() : u" "_s + reply.text());
}

QString firstGuidOf(const QString &table)
{
    const auto lines =
        findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(table) && OT::isPaySuccess.equals(false)).value();
    return lines.empty() ? QString() : lines.front().orderGuid;
}

void tillTakesTable(Shop &shop, const QString &table)
{
    shop.till->selectTable(u"T-"_s + table, table, QString());
}

// The cashier opens the table from the list of tables waiting for their bill, with the discount
// the list shows for it; what the list showed is noted.
void tillTakesTableFromList(Shop &shop, const QString &table)
{
    for (const PosHoldProcessModel &choice : shop.till->holdChoices(2))
        if (choice.tableNumber == table) {
            shop.answers << u"list %1: %2"_s.arg(table, choice.detailDiscountFormula.isEmpty()
                                                            ? u"no discount"_s
                                                            : choice.detailDiscountFormula);
            shop.till->selectTable(choice.code, table, choice.detailDiscountFormula);
            return;
        }
    shop.problems << u"table %1 is not in the list"_s.arg(table);
}

// The tablet asks for the bill with `formula` off (a close without payment), or closes the table
// in cash with it; the answer is noted.
void tabletClosesWith(Shop &shop, const QString &table, std::int64_t payMode, const QString &formula)
{
    CloseTableModel close;
    close.table = tableByNumber(table).value().value();
    close.payMode = payMode;
    close.discountFormula = formula;
    const auto reply = shop.tablet->postAndWait(u"staff.close_table"_s, json::dumpText(close.toJson()));
    shop.answers << u"%1 %2 with %3: %4"_s.arg(payMode == 0 ? u"bill please"_s : u"close"_s, table, formula)
                        .arg(reply.status);
}

// A tablet sends back its copy of a table's row, read earlier, with `status` (2 asks for the
// bill, 0 frees the table).
void tabletSendsBack(Shop &shop, TableProcessObjectBoxStruct copy, std::int64_t status)
{
    copy.table_status = status;
    const auto reply = shop.tablet->postAndWait(u"staff.update_table"_s, json::dumpText(copy.toJson()));
    shop.answers << u"update %1 to %2: %3"_s.arg(copy.number).arg(status).arg(reply.status);
}

void tillAdds(Shop &shop, const QString &barcode, int qty = 1)
{
    const VoidResult added =
        shop.till->logInsert(salecommand::addItem, QString(), {.barcode = barcode, .qty = QString::number(qty)});
    shop.answers << u"till adds %1: "_s.arg(barcode) + (added ? u"taken"_s : added.error().message);
}

// The cashier taps the line of `guid` on the order on screen and gives it a command.
void tillChangesLine(Shop &shop, const QString &guid, int command, const LogInsertArgs &args)
{
    const int index = findPosHoldProcessResultIndex(appState().activeHoldCode);
    if (index < 0) {
        shop.problems << u"no order on screen"_s;
        return;
    }
    posHoldProcessResult()[std::size_t(index)].activeLineGuid = guid;
    const VoidResult changed = shop.till->logInsert(command, guid, args);
    shop.answers << u"till changes a line: "_s + (changed ? u"taken"_s : changed.error().message);
}

// The table's open orders as an earlier version of the terminal stored them: each row keyed at
// random, none by the device line it came from.
void keyRowsAsAnEarlierVersion(Shop &shop)
{
    auto rows = boxOf<PosLogObjectBoxStruct>()->getAll().value();
    for (PosLogObjectBoxStruct &row : rows)
        if (row.command_code == 1)
            row.guid_auto_fixed = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!putAll(rows, store::PutMode::Update).ok())
        shop.problems << u"rows not rekeyed"_s;
}

QString lastLineOnScreen()
{
    const int index = findPosHoldProcessResultIndex(appState().activeHoldCode);
    if (index < 0 || posHoldProcessResult()[std::size_t(index)].posProcess.details.empty())
        return QString();
    return posHoldProcessResult()[std::size_t(index)].posProcess.details.back().guid;
}

// The cashier pays the order on screen in exact cash; the answer is noted.
void tillPays(Shop &shop)
{
    const QString hold = appState().activeHoldCode;
    const TillPayment paid = tillPaysCash(*shop.till);
    if (paid.outcome == TillPayment::Outcome::hung)
        shop.problems << u"pay of %1 never ended"_s.arg(hold);
    else
        shop.answers << u"pay %1: "_s.arg(hold) +
                            (paid.outcome == TillPayment::Outcome::saved ? u"saved"_s : paid.reason);
}

// Each bill as "total table: barcode xqty ..." in line order, checked whole on the way: its lines
// make its total, each tender above 0, the change within the cash, the tenders less the change
// its total. What does not hold goes to `bad`.
QStringList billsSaved(QStringList &bad, std::map<QString, double> &billed)
{
    QStringList out;
    const auto lines = boxOf<BillDetailObjectBoxStruct>()->getAll().value();
    for (const BillObjectBoxStruct &bill : boxOf<BillObjectBoxStruct>()->getAll().value()) {
        QString text = baht(bill.total_amount);
        if (!bill.table_number.isEmpty())
            text += u" table "_s + bill.table_number;
        text += u":"_s;
        // Each line as it was computed (a discount of "3.333%" has a third decimal); their sum
        // to the satang.
        double lineSum = 0;
        for (const BillDetailObjectBoxStruct &l : lines) {
            if (l.doc_number != bill.doc_number)
                continue;
            text += u" %1 x%2"_s.arg(l.barcode).arg(l.qty);
            billed[l.barcode] += l.qty;
            lineSum += l.total_amount - l.discount;
            for (const auto &e : BillDetailExtraObjectBoxStruct::listFromJsonText(l.extra_json).value())
                lineSum += e.total_amount;
        }
        const qint64 fromLines = toSatang(lineSum);
        if (fromLines - toSatang(bill.detail_total_discount) + toSatang(bill.round_amount) -
                toSatang(bill.total_discount) !=
            toSatang(bill.total_amount))
            bad << bill.doc_number + u" lines do not make the total"_s;
        qint64 tenders = toSatang(bill.pay_cash_amount) + toSatang(bill.sum_credit);
        for (const BillPayObjectBoxStruct &p : BillPayObjectBoxStruct::listFromJsonText(bill.pay_json).value()) {
            if (toSatang(p.amount) <= 0)
                bad << bill.doc_number + u" tender not above 0"_s;
            tenders += toSatang(p.amount);
        }
        if (bill.pay_cash_change < 0 || toSatang(bill.pay_cash_change) > toSatang(bill.pay_cash_amount))
            bad << bill.doc_number + u" change not within the cash"_s;
        if (tenders - toSatang(bill.pay_cash_change) != toSatang(bill.total_amount))
            bad << bill.doc_number + u" tenders less change are not the total"_s;
        out << text;
    }
    return out;
}

QString being(const QString &table)
{
    return language(u"table_being_billed"_s).arg(table);
}

} // namespace

Q_DECLARE_METATYPE(Steps)

class TestTableBilling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void aTableBillsExactlyItsOrder_data();
    void aTableBillsExactlyItsOrder();
    void theTillsBillClosesEveryLineItTook_data();
    void theTillsBillClosesEveryLineItTook();
    void aWholeLineDiscountLeavesNothingOfTheLine_data();
    void aWholeLineDiscountLeavesNothingOfTheLine();

private:
    Shop m_shop;
};

void TestTableBilling::initTestCase()
{
    QVERIFY(startTill(u"tablebilling"_s));
}

void TestTableBilling::init()
{
    resetLan();
    currentShop = &m_shop;
    installNeighbours();
    addCatalogue();
    addTable(u"5"_s);
    addTable(u"7"_s);
    for (PosHoldProcessModel &hold : posHoldProcessResult()) {
        hold.posProcess = PosProcessModel();
        hold.payScreenData = PosPayModel();
    }
    resetPayScreenData();
    (void)cashierNotices().takeAll();
    m_shop.tablet = peerAt(60);
    QVERIFY(pairStaff(*m_shop.tablet, u"staff-1"_s));
    m_shop.tablet2 = peerAt(61);
    QVERIFY(pairStaff(*m_shop.tablet2, u"staff-2"_s));
    m_shop.remote = peerAt(62);
    SyncDeviceModel remote;
    remote.deviceId = u"pos-2"_s;
    remote.connected = true;
    remote.holdCodeActive = u"8"_s;
    remote.docModeActive = 1;
    QVERIFY(registerDevice(*m_shop.remote, u"register_remote_device"_s, json::dumpText(remote.toJson())));
    m_shop.till = std::make_unique<PosScreenState>(PosScreenModeEnum::posSale);
    m_shop.till->open();
}

void TestTableBilling::cleanup()
{
    m_shop = Shop();
    currentShop = nullptr;
}

void TestTableBilling::aTableBillsExactlyItsOrder_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("bills");

    // Controls.
    QTest::newRow("a close with the number at once") << Steps([](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        tabletCloses(shop, u"5"_s);
    }) << QStringList{u"close 5: 200"_s} << QStringList{u"100.00 table 5: 5050 x2"_s};
    QTest::newRow("a close waiting for its number, no command") << Steps([](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        closeWaitingForNumber(shop, u"5"_s, [](Shop &) {});
    }) << QStringList{u"close 5: 200"_s} << QStringList{u"100.00 table 5: 5050 x2"_s};
    QTest::newRow("the till pays a table, no command") << Steps([](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        tillTakesTable(shop, u"5"_s);
        tillAdds(shop, u"8000"_s);
        tillPays(shop);
    }) << QStringList{u"till adds 8000: taken"_s, u"pay T-5: saved"_s}
       << QStringList{u"180.00 table 5: 5050 x2 8000 x1"_s};
    // A merged order's dishes follow those of the order it joined.
    QTest::newRow("merge, then the till pays the table it went to") << Steps([](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        tabletOrders(shop, u"7"_s, u"8000"_s, 1);
        tablet2Posts(shop, u"staff.merge_table"_s, fromTo(u"5"_s, u"7"_s));
        tillTakesTable(shop, u"7"_s);
        tillPays(shop);
    }) << QStringList{u"staff.merge_table: 200"_s, u"pay T-7: saved"_s}
       << QStringList{u"180.00 table 7: 8000 x1 5050 x2"_s};

    // The till's payment marks paid only the lines it billed.
    QTest::newRow("a line in a tablet's cart stays for the next bill") << Steps([](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        tabletOrders(shop, u"5"_s, u"8000"_s, 1, false);
        tillTakesTable(shop, u"5"_s);
        tillPays(shop);
        shop.tablet->postAndWait(u"staff.order_temp_send_order_by_orderid"_s, u"5"_s);
        if (!pipelineRuns())
            shop.problems << u"the pipeline did not run"_s;
        tillTakesTable(shop, u"5"_s);
        tillPays(shop);
    }) << QStringList{u"pay T-5: saved"_s, u"pay T-5: saved"_s}
       << QStringList{u"100.00 table 5: 5050 x2"_s, u"80.00 table 5: 8000 x1"_s};
    QTest::newRow("a line sent and not yet taken stays for the next bill") << Steps([](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        tabletOrders(shop, u"5"_s, u"8000"_s, 1, true, false);
        tillTakesTable(shop, u"5"_s);
        tillPays(shop);
        if (!pipelineRuns())
            shop.problems << u"the pipeline did not run"_s;
        tillTakesTable(shop, u"5"_s);
        tillPays(shop);
    }) << QStringList{u"pay T-5: saved"_s, u"pay T-5: saved"_s}
       << QStringList{u"100.00 table 5: 5050 x2"_s, u"80.00 table 5: 8000 x1"_s};
    QTest::newRow("a line billed before its ticket went is still cooked") << Steps([](Shop &shop) {
        shop.kitchenFails = true;
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        tillTakesTable(shop, u"5"_s);
        tillPays(shop);
        shop.kitchenFails = false;
        if (!pipelineRuns())
            shop.problems << u"the pipeline did not run"_s;
    }) << QStringList{u"pay T-5: saved"_s} << QStringList{u"100.00 table 5: 5050 x2"_s};

    QTest::newRow("a line a tablet's close billed before its ticket went is still cooked")
        << Steps([](Shop &shop) {
               shop.kitchenFails = true;
               tabletOrders(shop, u"5"_s, u"5050"_s, 2);
               tabletCloses(shop, u"5"_s);
               shop.kitchenFails = false;
               if (!pipelineRuns())
                   shop.problems << u"the pipeline did not run"_s;
           })
        << QStringList{u"close 5: 200"_s} << QStringList{u"100.00 table 5: 5050 x2"_s};

    QTest::newRow("the pipeline runs while a tablet's close still prints its tickets") << Steps([](Shop &shop) {
        shop.kitchenFails = true;
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        shop.kitchenFails = false;
        shop.kitchenSlow = true;
        tabletCloses(shop, u"5"_s);
        if (!pipelineRuns())
            shop.problems << u"the pipeline did not run"_s;
        shop.kitchenSlow = false;
        for (const auto &answer : std::exchange(shop.kitchenAnswers, {}))
            answer();
        if (!pipelineRuns())
            shop.problems << u"the pipeline did not run"_s;
    }) << QStringList{u"close 5: 200"_s} << QStringList{u"100.00 table 5: 5050 x2"_s};

    // A table left open by an earlier version of the terminal: its rows keyed at random.
    const auto upgraded = [](const std::function<void(Shop &)> &then) {
        return Steps([then](Shop &shop) {
            tabletOrders(shop, u"5"_s, u"5050"_s, 2);
            tabletOrders(shop, u"5"_s, u"8000"_s, 1);
            keyRowsAsAnEarlierVersion(shop);
            then(shop);
        });
    };
    QTest::newRow("upgraded, one cancelled") << upgraded([](Shop &shop) {
        tablet2Posts(shop, u"staff.order_temp_cancel_by_guid"_s,
                     uR"({"guid":"%1","qty":1})"_s.arg(firstGuidOf(u"5"_s)));
        tabletCloses(shop, u"5"_s);
    }) << QStringList{u"staff.order_temp_cancel_by_guid: 200"_s, u"close 5: 200"_s}
       << QStringList{u"130.00 table 5: 5050 x1 8000 x1"_s};
    QTest::newRow("upgraded, one split to 7") << upgraded([](Shop &shop) {
        tablet2Posts(shop, u"staff.order_temp_update_for_split"_s,
                     json::dumpText(Json::object({{"sourceTable", json::str(u"5"_s)},
                                                  {"targetTable", json::str(u"7"_s)},
                                                  {"sourceGuid", json::str(firstGuidOf(u"5"_s))}})));
        tabletCloses(shop, u"5"_s);
        tabletCloses(shop, u"7"_s);
    }) << QStringList{u"staff.order_temp_update_for_split: 200"_s, u"close 5: 200"_s, u"close 7: 200"_s}
       << QStringList{u"130.00 table 5: 5050 x1 8000 x1"_s, u"50.00 table 7: 5050 x1"_s};
    QTest::newRow("upgraded, guests changed") << upgraded([](Shop &shop) {
        TableProcessObjectBoxStruct row = tableByNumber(u"5"_s).value().value();
        row.man_count = 4;
        row.table_status = 1;
        tablet2Posts(shop, u"staff.update_table"_s, json::dumpText(row.toJson()));
        tabletCloses(shop, u"5"_s);
    }) << QStringList{u"staff.update_table: 200"_s, u"close 5: 200"_s}
       << QStringList{u"180.00 table 5: 5050 x2 8000 x1"_s};

    // Nothing changes a table while a tablet's close waits for its bill number.
    const auto duringClose = [](const QString &command, const std::function<QString()> &data) {
        return Steps([command, data](Shop &shop) {
            tabletOrders(shop, u"5"_s, u"5050"_s, 2);
            closeWaitingForNumber(shop, u"5"_s, [&](Shop &s) { tablet2Posts(s, command, data()); });
        });
    };
    const QStringList closedAlone{u"100.00 table 5: 5050 x2"_s};
    QTest::newRow("split during the close")
        << duringClose(u"staff.order_temp_update_for_split"_s,
                       [] {
                           return json::dumpText(Json::object({{"sourceTable", json::str(u"5"_s)},
                                                               {"targetTable", json::str(u"7"_s)},
                                                               {"sourceGuid", json::str(firstGuidOf(u"5"_s))}}));
                       })
        << QStringList{u"staff.order_temp_update_for_split: 409 "_s + being(u"5"_s), u"close 5: 200"_s}
        << closedAlone;
    QTest::newRow("a unit split onto it during the close")
        << Steps([](Shop &shop) {
               tabletOrders(shop, u"7"_s, u"5050"_s, 2);
               tabletOrders(shop, u"5"_s, u"5050"_s, 2);
               closeWaitingForNumber(shop, u"5"_s, [](Shop &s) {
                   tablet2Posts(
                       s, u"staff.order_temp_update_for_split"_s,
                       json::dumpText(Json::object({{"sourceTable", json::str(u"7"_s)},
                                                    {"targetTable", json::str(u"5"_s)},
                                                    {"sourceGuid", json::str(firstGuidOf(u"7"_s))}})));
               });
               tabletCloses(shop, u"7"_s);
           })
        << QStringList{u"staff.order_temp_update_for_split: 409 "_s + being(u"5"_s), u"close 5: 200"_s,
                       u"close 7: 200"_s}
        << QStringList{u"100.00 table 5: 5050 x2"_s, u"100.00 table 7: 5050 x2"_s};
    QTest::newRow("move during the close")
        << duringClose(u"staff.move_table"_s, [] { return fromTo(u"5"_s, u"7"_s); })
        << QStringList{u"staff.move_table: 409 "_s + being(u"5"_s), u"close 5: 200"_s} << closedAlone;
    QTest::newRow("merge into it during the close")
        << duringClose(u"staff.merge_table"_s, [] { return fromTo(u"7"_s, u"5"_s); })
        << QStringList{u"staff.merge_table: 409 "_s + being(u"5"_s), u"close 5: 200"_s} << closedAlone;
    QTest::newRow("cancel during the close")
        << duringClose(u"staff.order_temp_cancel_by_guid"_s,
                       [] { return uR"({"guid":"%1","qty":1})"_s.arg(firstGuidOf(u"5"_s)); })
        << QStringList{u"staff.order_temp_cancel_by_guid: 409 "_s + being(u"5"_s), u"close 5: 200"_s}
        << closedAlone;
    QTest::newRow("guests changed during the close")
        << duringClose(u"staff.update_table"_s,
                       [] {
                           TableProcessObjectBoxStruct row = tableByNumber(u"5"_s).value().value();
                           row.man_count = 4;
                           row.table_status = 1;
                           return json::dumpText(row.toJson());
                       })
        << QStringList{u"staff.update_table: 409 "_s + being(u"5"_s), u"close 5: 200"_s} << closedAlone;
    QTest::newRow("a line ordered during the close")
        << duringClose(u"staff.order_temp_insert"_s,
                       [] {
                           OrderTempObjectBoxStruct line{.orderId = u"5"_s,
                                                         .orderGuid = u"late"_s,
                                                         .orderIdMain = u"5"_s,
                                                         .orderDateTime = Timestamp::now(),
                                                         .barcode = u"8000"_s,
                                                         .orderQty = 1,
                                                         .qty = 1,
                                                         .isOrder = true};
                           return json::dumpText(line.toJson());
                       })
        << QStringList{u"staff.order_temp_insert: 409 "_s + being(u"5"_s), u"close 5: 200"_s} << closedAlone;
    QTest::newRow("the till scans onto the table during the close") << Steps([](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        closeWaitingForNumber(shop, u"5"_s, [](Shop &s) {
            tillTakesTable(s, u"5"_s);
            tillAdds(s, u"8000"_s);
            tillPays(s);
        });
    }) << QStringList{u"till adds 8000: "_s + being(u"5"_s), u"pay T-5: "_s + being(u"5"_s), u"close 5: 200"_s}
       << closedAlone;

    // The till pays the order as it is stored.
    QTest::newRow("merged away while the till has it open")
        << Steps([](Shop &shop) {
               tabletOrders(shop, u"5"_s, u"5050"_s, 2);
               tabletOrders(shop, u"7"_s, u"8000"_s, 1);
               tillTakesTable(shop, u"5"_s);
               tablet2Posts(shop, u"staff.merge_table"_s, fromTo(u"5"_s, u"7"_s));
               tillPays(shop);
               tabletCloses(shop, u"7"_s);
           })
        << QStringList{u"staff.merge_table: 200"_s,
                       u"pay T-5: The order of table 5 went to table 7 from a device: the sale screen shows table 7"_s,
                       u"close 7: 200"_s}
        << QStringList{u"180.00 table 7: 8000 x1 5050 x2"_s};
    QTest::newRow("merged in while the till has the target open") << Steps([](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        tabletOrders(shop, u"7"_s, u"8000"_s, 1);
        tillTakesTable(shop, u"7"_s);
        tablet2Posts(shop, u"staff.merge_table"_s, fromTo(u"5"_s, u"7"_s));
        tillPays(shop);
    }) << QStringList{u"staff.merge_table: 200"_s, u"pay T-7: saved"_s}
       << QStringList{u"180.00 table 7: 8000 x1 5050 x2"_s};
    // The cashier's two scans of one dish are one line, set to 3; a merge interleaves them with the
    // other table's rows by time, yet the line stays one line of 3.
    QTest::newRow("the till's joined scans, set to 3, merged into a table ordered between them")
        << Steps([](Shop &shop) {
               tillTakesTable(shop, u"5"_s);
               tillAdds(shop, u"2020"_s, 2);
               tabletOrders(shop, u"7"_s, u"5050"_s, 1);
               tillTakesTable(shop, u"5"_s);
               tillAdds(shop, u"2020"_s, 2);
               tillChangesLine(shop, lastLineOnScreen(), salecommand::setQty, {.qty = u"3"_s});
               tablet2Posts(shop, u"staff.merge_table"_s, fromTo(u"5"_s, u"7"_s));
               tillTakesTable(shop, u"7"_s);
               tillPays(shop);
           })
        << QStringList{u"till adds 2020: taken"_s, u"till adds 2020: taken"_s, u"till changes a line: taken"_s,
                       u"staff.merge_table: 200"_s, u"pay T-7: saved"_s}
        << QStringList{u"110.00 table 7: 5050 x1 2020 x3"_s};
    QTest::newRow("a move refused while the till's payment page is open") << Steps([](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        tillTakesTable(shop, u"5"_s);
        if (!shop.till->beginPayment())
            shop.problems << u"pay refused"_s;
        tablet2Posts(shop, u"staff.move_table"_s, fromTo(u"5"_s, u"7"_s));
        shop.till->endPayment();
        tillPays(shop);
    }) << QStringList{u"staff.move_table: 409 "_s + being(u"5"_s), u"pay T-5: saved"_s}
       << QStringList{u"100.00 table 5: 5050 x2"_s};

    // Line discounts whose amounts have a third decimal (3.333 % of 50 is 1.6665): the bill
    // holds the lines as computed, and they make its total.
    QTest::newRow("the till pays line discounts of a third decimal") << Steps([](Shop &shop) {
        shop.till->selectHold(u"8"_s);
        tillAdds(shop, u"5050"_s);
        tillChangesLine(shop, lastLineOnScreen(), salecommand::lineDiscount, {.discount = u"3.333%"_s});
        tillAdds(shop, u"8000"_s);
        tillChangesLine(shop, lastLineOnScreen(), salecommand::lineDiscount, {.discount = u"3.333%"_s});
        tillPays(shop);
    }) << QStringList{u"till adds 5050: taken"_s, u"till changes a line: taken"_s, u"till adds 8000: taken"_s,
                      u"till changes a line: taken"_s, u"pay 8: saved"_s}
       << QStringList{u"125.67: 5050 x1 8000 x1"_s};
    QTest::newRow("a tablet closes line discounts of a third decimal") << Steps([](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 1);
        tabletOrders(shop, u"5"_s, u"8000"_s, 1);
        tillTakesTable(shop, u"5"_s);
        const auto details = posHoldProcessResult()[std::size_t(findPosHoldProcessResultIndex(u"T-5"_s))]
                                 .posProcess.details;
        for (const PosProcessDetailModel &line : details)
            tillChangesLine(shop, line.guid, salecommand::lineDiscount, {.discount = u"3.333%"_s});
        tabletCloses(shop, u"5"_s);
    }) << QStringList{u"till changes a line: taken"_s, u"till changes a line: taken"_s, u"close 5: 200"_s}
       << QStringList{u"125.75 table 5: 5050 x1 8000 x1"_s};

    // A bill discount is given only to the guests who asked for it: after their bill, or once
    // they left, the table's row keeps none of it, and a tablet's copy of the row read before
    // that, sent back for the next guests, gives it to no one.
    const auto nextGuests = [](Shop &shop, const TableProcessObjectBoxStruct &copy) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 1);
        tabletSendsBack(shop, copy, 2);
        tillTakesTableFromList(shop, u"5"_s);
        tillPays(shop);
    };
    const QStringList nextGuestsPay{u"update 5 to 2: 200"_s, u"list 5: no discount"_s, u"pay T-5: saved"_s};
    const auto billPlease = [](Shop &shop) {
        tabletOrders(shop, u"5"_s, u"5050"_s, 2);
        tabletClosesWith(shop, u"5"_s, 0, u"10%"_s);
        return tableByNumber(u"5"_s).value().value();
    };
    for (const bool readAfter : {false, true})
        QTest::newRow(readAfter ? "10 % asked, paid at the till, the row read after it sent back"
                                : "10 % asked, paid at the till, the row read before it sent back")
            << Steps([billPlease, nextGuests, readAfter](Shop &shop) {
                   TableProcessObjectBoxStruct copy = billPlease(shop);
                   tillTakesTableFromList(shop, u"5"_s);
                   tillPays(shop);
                   if (readAfter)
                       copy = tableByNumber(u"5"_s).value().value();
                   nextGuests(shop, copy);
               })
            << (QStringList{u"bill please 5 with 10%: 200"_s, u"list 5: 10%"_s, u"pay T-5: saved"_s} +
                nextGuestsPay)
            << QStringList{u"90.00 table 5: 5050 x2"_s, u"50.00 table 5: 5050 x1"_s};
    QTest::newRow("10 % asked, the tablet's close bills it, the old row sent back")
        << Steps([billPlease, nextGuests](Shop &shop) {
               const TableProcessObjectBoxStruct copy = billPlease(shop);
               tabletClosesWith(shop, u"5"_s, 1, u"10%"_s);
               nextGuests(shop, copy);
           })
        << (QStringList{u"bill please 5 with 10%: 200"_s, u"close 5 with 10%: 200"_s} + nextGuestsPay)
        << QStringList{u"90.00 table 5: 5050 x2"_s, u"50.00 table 5: 5050 x1"_s};
    for (const QString &command : {u"staff.move_table"_s, u"staff.merge_table"_s})
        QTest::newRow(qPrintable(u"10 % asked, "_s + command + u" to 7, the old row sent back"_s))
            << Steps([billPlease, nextGuests, command](Shop &shop) {
                   const TableProcessObjectBoxStruct copy = billPlease(shop);
                   tablet2Posts(shop, command, fromTo(u"5"_s, u"7"_s));
                   tabletCloses(shop, u"7"_s);
                   nextGuests(shop, copy);
               })
            << (QStringList{u"bill please 5 with 10%: 200"_s, command + u": 200"_s, u"close 7: 200"_s} +
                nextGuestsPay)
            << QStringList{u"100.00 table 7: 5050 x2"_s, u"50.00 table 5: 5050 x1"_s};
    QTest::newRow("10 % asked, every dish cancelled, freed with the old row")
        << Steps([billPlease, nextGuests](Shop &shop) {
               const TableProcessObjectBoxStruct copy = billPlease(shop);
               tablet2Posts(shop, u"staff.order_temp_cancel_by_guid"_s,
                            uR"({"guid":"%1","qty":2})"_s.arg(firstGuidOf(u"5"_s)));
               tabletSendsBack(shop, copy, 0);
               nextGuests(shop, copy);
           })
        << (QStringList{u"bill please 5 with 10%: 200"_s, u"staff.order_temp_cancel_by_guid: 200"_s,
                        u"update 5 to 0: 200"_s} +
            nextGuestsPay)
        << QStringList{u"50.00 table 5: 5050 x1"_s};
    QTest::newRow("control: the next guests ask for 10 % themselves")
        << Steps([billPlease](Shop &shop) {
               billPlease(shop);
               tillTakesTableFromList(shop, u"5"_s);
               tillPays(shop);
               tabletOrders(shop, u"5"_s, u"5050"_s, 1);
               tabletClosesWith(shop, u"5"_s, 0, u"10%"_s);
               tillTakesTableFromList(shop, u"5"_s);
               tillPays(shop);
           })
        << QStringList{u"bill please 5 with 10%: 200"_s, u"list 5: 10%"_s, u"pay T-5: saved"_s,
                       u"bill please 5 with 10%: 200"_s, u"list 5: 10%"_s, u"pay T-5: saved"_s}
        << QStringList{u"90.00 table 5: 5050 x2"_s, u"45.00 table 5: 5050 x1"_s};

    // A remote terminal's copy of a held bill.
    const auto heldBill = [](bool stale) {
        return Steps([stale](Shop &shop) {
            shop.till->selectHold(u"8"_s);
            tillAdds(shop, u"8000"_s, 2);
            Json copy;
            if (stale)
                copy = posHoldProcessResult()[std::size_t(findPosHoldProcessResultIndex(u"8"_s))].toJson();
            tillAdds(shop, u"5050"_s);
            if (!stale)
                copy = posHoldProcessResult()[std::size_t(findPosHoldProcessResultIndex(u"8"_s))].toJson();
            const auto reply = shop.remote->postAndWait(u"process_result"_s, json::dumpText(copy));
            shop.answers << u"process_result: %1"_s.arg(reply.status);
            tillPays(shop);
        });
    };
    QTest::newRow("a remote copy with every line") << heldBill(false)
        << QStringList{u"till adds 8000: taken"_s, u"till adds 5050: taken"_s, u"process_result: 200"_s, u"pay 8: saved"_s}
        << QStringList{u"210.00: 8000 x2 5050 x1"_s};
    QTest::newRow("a remote copy made before a line added here") << heldBill(true)
        << QStringList{u"till adds 8000: taken"_s, u"till adds 5050: taken"_s, u"process_result: 409"_s, u"pay 8: saved"_s}
        << QStringList{u"210.00: 8000 x2 5050 x1"_s};
}

void TestTableBilling::aTableBillsExactlyItsOrder()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, bills);

    steps(m_shop);
    QCOMPARE(m_shop.problems.join(u" | "_s), QString());
    QCOMPARE(m_shop.answers, answers);
    QStringList bad;
    std::map<QString, double> billed;
    QCOMPARE(billsSaved(bad, billed), bills);
    QCOMPARE(bad, QStringList());
    // Every dish a tablet ordered is cooked once and billed once; the till's own rows are not
    // cooked.
    QStringList cooked, tabletBilled;
    for (const auto &[barcode, qty] : m_shop.cooked)
        cooked << u"%1 x%2"_s.arg(barcode).arg(qty);
    for (const auto &[barcode, qty] : billed)
        if (m_shop.tabletDishes.contains(barcode))
            tabletBilled << u"%1 x%2"_s.arg(barcode).arg(qty);
    QCOMPARE(cooked, tabletBilled);
    // Nothing is left being billed.
    QVERIFY(!billingOfTable(u"5"_s));
    QVERIFY(!billingOfTable(u"7"_s));
}

// Every device line the table's order took is closed by the till's bill, whatever the cashier
// did to its row (a quantity set to 0 drops it from the order) or however its row was keyed (a
// store an earlier version of the terminal wrote keys rows at random): none is billed again to
// the table's next guests, and the table is free.
void TestTableBilling::theTillsBillClosesEveryLineItTook_data()
{
    QTest::addColumn<Steps>("atTheTill");
    QTest::addColumn<QString>("bill");

    QTest::newRow("a line set to 0 at the till") << Steps([](Shop &shop) {
        tillChangesLine(shop, firstGuidOf(u"5"_s), salecommand::setQty, {.qty = u"0"_s});
    }) << u"80.00 table 5: 8000 x1"_s;
    QTest::newRow("rows keyed by an earlier version") << Steps([](Shop &shop) {
        keyRowsAsAnEarlierVersion(shop);
        tillTakesTable(shop, u"5"_s);
    }) << u"180.00 table 5: 5050 x2 8000 x1"_s;
}

void TestTableBilling::theTillsBillClosesEveryLineItTook()
{
    QFETCH(Steps, atTheTill);
    QFETCH(QString, bill);

    tabletOrders(m_shop, u"5"_s, u"5050"_s, 2);
    tabletOrders(m_shop, u"5"_s, u"8000"_s, 1);
    tillTakesTable(m_shop, u"5"_s);
    atTheTill(m_shop);
    tillPays(m_shop);
    QCOMPARE(m_shop.answers.last(), u"pay T-5: saved"_s);
    QCOMPARE(tableByNumber(u"5"_s).value().value().table_status, 0);
    // The next guests sit down and ask for their bill: nothing of the last guests' is on it.
    TableProcessObjectBoxStruct row = tableByNumber(u"5"_s).value().value();
    row.man_count = 2;
    row.table_status = 1;
    tablet2Posts(m_shop, u"staff.update_table"_s, json::dumpText(row.toJson()));
    tabletCloses(m_shop, u"5"_s);
    QCOMPARE(m_shop.answers.mid(m_shop.answers.size() - 2),
             (QStringList{u"staff.update_table: 200"_s, u"close 5: 409"_s}));
    QStringList bad;
    std::map<QString, double> billed;
    QCOMPARE(billsSaved(bad, billed), QStringList{bill});
    QCOMPARE(bad, QStringList());
}

// A discount of a whole line takes all of it, whether the till bills the table or a tablet closes
// it: 333 g at 0.125 a gram is 41.63, rounded once, and the line's discount is taken from that
// amount and limited to it, as a percentage or an amount, never leaving the part of a satang of
// 41.625.
void TestTableBilling::aWholeLineDiscountLeavesNothingOfTheLine_data()
{
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("anotherDish");
    QTest::addColumn<int>("payMode"); // 0 the cashier pays at the till, else a tablet's close
    QTest::addColumn<QString>("bill");

    const QString withRice = u"50.00 table 5: 1005 x333 5050 x1"_s;
    QTest::newRow("100 %, paid at the till") << u"100%"_s << true << 0 << withRice;
    QTest::newRow("100 %, closed in cash") << u"100%"_s << true << 1 << withRice;
    QTest::newRow("100 %, closed by QR") << u"100%"_s << true << 2 << withRice;
    QTest::newRow("100 % of the only line, paid at the till")
        << u"100%"_s << false << 0 << u"0.00 table 5: 1005 x333"_s;
    QTest::newRow("100 % of the only line, closed by QR")
        << u"100%"_s << false << 2 << u"0.00 table 5: 1005 x333"_s;
    QTest::newRow("the line's amount, paid at the till") << u"41.63"_s << true << 0 << withRice;
    QTest::newRow("the line's amount, closed by QR") << u"41.63"_s << true << 2 << withRice;
    QTest::newRow("more than the line, paid at the till") << u"50"_s << true << 0 << withRice;
    QTest::newRow("more than the line, closed in cash") << u"50"_s << true << 1 << withRice;
    QTest::newRow("60 %, then 100 % of the rest, paid at the till") << u"60%,100%"_s << true << 0 << withRice;
}

void TestTableBilling::aWholeLineDiscountLeavesNothingOfTheLine()
{
    QFETCH(QString, discount);
    QFETCH(bool, anotherDish);
    QFETCH(int, payMode);
    QFETCH(QString, bill);

    std::vector<ProductBarcodeObjectBoxStruct> byWeight{product(u"1005"_s, 0.125, u"กุ้ง"_s)};
    QVERIFY(putAll(byWeight).ok());
    tabletOrders(m_shop, u"5"_s, u"1005"_s, 333);
    if (anotherDish)
        tabletOrders(m_shop, u"5"_s, u"5050"_s, 1);
    tillTakesTable(m_shop, u"5"_s);
    tillChangesLine(m_shop, firstGuidOf(u"5"_s), salecommand::lineDiscount, {.discount = discount});
    if (payMode == 0) {
        tillPays(m_shop);
    } else {
        m_shop.till->selectHold(u"0"_s);
        const auto reply = m_shop.tablet->postAndWait(u"staff.close_table"_s, closeJson(u"5"_s, payMode));
        m_shop.answers << u"close 5: %1"_s.arg(reply.status);
    }
    QCOMPARE(m_shop.problems.join(u" | "_s), QString());
    QCOMPARE(m_shop.answers.last(), payMode == 0 ? u"pay T-5: saved"_s : u"close 5: 200"_s);
    QStringList bad;
    std::map<QString, double> billed;
    QCOMPARE(billsSaved(bad, billed), QStringList{bill});
    QCOMPARE(bad, QStringList());
    // The bill's line and its discount are one amount, to the thousandth of a baht.
    for (const BillDetailObjectBoxStruct &line : boxOf<BillDetailObjectBoxStruct>()->getAll().value())
        if (line.barcode == u"1005"_s)
            QCOMPARE(QString::number(line.total_amount - line.discount, 'f', 3), u"0.000"_s);
}

QTEST_GUILESS_MAIN(TestTableBilling)
#include "tst_tablebilling.moc"
