// A staff device's order lines and table states, checked where they enter: every dish a device
// orders and the kitchen cooks is billed once, whatever the device sends. Each path (insert,
// update, split, close, the table's guests) runs its cases beside a control through the real
// commands, then the shop's day goes on: the orders are sent, cooked and every table is closed.

#include "lanfixture.h"

#include "common/translation.h"
#include "lan/orderpipeline.h"
#include "lan/tableorders.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/closetablemodel.h"
#include "payment/pospaymodel.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/userlogin.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <limits>

using namespace zelu;
using namespace zelu::lan;
using namespace zelu::lan::testing;
using namespace Qt::StringLiterals;

namespace
{

// 9,999,990.00: a dish at the amount bound, priced by the catalogue.
constexpr double kDearPrice = 9999990;

// One option group with one selected choice; `priceValue` is the JSON of the choice's number.
QString optionWith(const QString &priceValue, const QString &priceText = u"10"_s)
{
    // Builds one option group holding one selected choice. `priceText` lands inside quotes as the
    // choice's "price" text, but `priceValue` is pasted raw after "priceValue":, so a caller can
    // put any JSON token there (a string, null, an array). Example: optionWith("-5", "-5") yields
    // "price":"-5" with "priceValue":-5, while optionWith("\"abc\"") yields "price":"10" with
    // "priceValue":"abc".
    return QStringLiteral(R"([{"guid":"o1","choicetype":0,"maxselect":1,"minselect":0,"names":[],"choices":[)"
                          R"({"guid":"c1","names":[{"code":"th","name":"ไข่ดาว"}],"price":"%1","qty":1,)"
                          R"("selected":true,"priceValue":%2}]}])")
        .arg(priceText, priceValue);
}

// Makes a fresh order line for `table` with orderQty equal to qty, so a line with nothing
// cancelled or split is what every test starts from; the main table comes from mainTableOf, and
// the line is flagged both as an order and as ready for the kitchen.
OrderTempObjectBoxStruct line(const QString &table, const QString &guid, const QString &barcode, double qty,
                              double price, const QString &options = QString())
{
    // Designated initialisers: every member not named here, such as cancelQty, keeps its default,
    // so a caller sets such fields afterwards when a test needs them.
    return OrderTempObjectBoxStruct{.orderId = table,
                                    .orderGuid = guid,
                                    .orderIdMain = mainTableOf(table),
                                    .machineId = QStringLiteral("tablet"),
                                    .orderDateTime = Timestamp::now(),
                                    .barcode = barcode,
                                    .orderQty = qty,
                                    .qty = qty,
                                    .price = price,
                                    .isOrder = true,
                                    .isOrderReadySendKds = true,
                                    .optionSelected = options};
}

// This text is the body of insert and update steps. The wrong-kind cases edit it with a regular
// expression before sending, so it has to stay valid JSON with the field names the device uses.
QString text(const OrderTempObjectBoxStruct &l)
{
    return json::dumpText(l.toJson());
}

// A step of a day: a command and its argument, or "accept" with a table (sent and taken by the
// order pipeline).
QString step(const QString &command, const QString &data)
{
    // runDay splits a step at its first newline only, so any newline inside `data` stays part of
    // the argument.
    return command + QLatin1Char('\n') + data;
}
// A step that posts the line to the staff insert command.
QString insert(const OrderTempObjectBoxStruct &l)
{
    return step(u"staff.order_temp_insert"_s, text(l));
}
// A step that posts the whole changed line to the staff update command.
QString update(const OrderTempObjectBoxStruct &l)
{
    return step(u"staff.order_temp_update"_s, text(l));
}
QString accept(const QString &table)
{
    // runDay treats "accept" itself: it asks the terminal to send the table's cart and runs the
    // order pipeline. No reply is recorded for it, so expected reply lists skip accept steps.
    return step(u"accept"_s, table);
}
// The default guid "base" names the line runDay seeds on table 5, so split(from, to) moves a unit
// of that 2 x 20 line.
QString split(const QString &from, const QString &to, const QString &guid = u"base"_s)
{
    // The argument names its source table, target table and source guid. A target table number is
    // put through json::str and dumped, so a newline in it reaches the terminal escaped inside the
    // JSON text.
    Json arg = Json::object(
        {{"sourceTable", json::str(from)}, {"targetTable", json::str(to)}, {"sourceGuid", json::str(guid)}});
    return step(u"staff.order_temp_update_for_split"_s, json::dumpText(arg));
}
QString tableState(const QString &command, const TableProcessObjectBoxStruct &t)
{
    // Sends a whole table row as JSON for a command that takes a table state, such as an update or
    // a delivery ticket.
    return step(command, json::dumpText(t.toJson()));
}
// Closes from the fixture's row for `number`. payMode 1 is what every other close here uses, and
// the rows titled "without payment" pass 0.
QString closeTable(const QString &number, std::int64_t payMode = 1)
{
    // The close carries the device's copy of the table row; several rows below put their own
    // figures into that copy.
    CloseTableModel close;
    close.table = tableRow(number);
    close.payMode = payMode;
    return step(u"staff.close_table"_s, json::dumpText(close.toJson()));
}

// Takes the line by value and changes only orderQty on the copy, so qty and orderQty disagree; the
// rows below use this for 0, 0.5 and 3 beside a qty of 2.
OrderTempObjectBoxStruct withOrderQty(OrderTempObjectBoxStruct l, double orderQty)
{
    l.orderQty = orderQty;
    return l;
}

// What the kitchen cooked and what the tables were billed.
struct Day {
    // Only command and GET steps add an entry; accept steps and the day's own closing sends and
    // closes add none.
    QStringList replies; // "status text" of each command step
    // The sum of every kitchen line's qty across the day, including the 2 base units, so it is
    // never below 2 once the base line is cooked.
    double cookedUnits = 0;
    // The sum of total_amount over all bills in the store, including bills from closes the device
    // sent during the steps.
    double billed = 0;
    // Counted, but runDayRow does not compare it.
    int bills = 0;
};

} // namespace

// A data-driven Qt test. Most rows run a whole day through runDay and compare the replies, the
// units cooked and the total billed. init rebuilds the terminal before every row.
class TestStaffLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once: it starts the LAN terminal and sets the configuration, the cashier and the
    // language that every row shares.
    void initTestCase();
    // QtTest calls this before each data row, so each row starts from a reset terminal, fresh
    // hooks, seeded products and tables, and a newly paired staff device.
    void init();

    void insertIsCheckedWhereItEnters_data();
    void insertIsCheckedWhereItEnters();
    void updateIsCheckedWhereItEnters_data();
    void updateIsCheckedWhereItEnters();
    void splitLosesNoDish_data();
    void splitLosesNoDish();
    void closeBillsWhatWasCooked_data();
    void closeBillsWhatWasCooked();
    void guestCountsAreBounded_data();
    void guestCountsAreBounded();
    void deliveryOrderIsATableOfItsOwn_data();
    void deliveryOrderIsATableOfItsOwn();
    void subTableStartsWithNothing();
    void splitUnitIsOrderedNotCancelled();

private:
    void addDayColumns();
    void runDayRow();
    Day runDay(const QStringList &steps);
    // Returns false if the pipeline has not finished within 5 s.
    bool runPipeline();

    // The paired staff device; every command in the tests goes through its postAndWait or
    // getAndWait.
    std::unique_ptr<standin::PeerStandIn> m_staff;
    // Written by the kitchen hook installed in init and zeroed there, so it counts only the
    // current row's cooking.
    double m_cookedUnits = 0;
};

void TestStaffLines::initTestCase()
{
    // Every later step needs the running terminal, so the whole run stops here if it cannot start.
    QVERIFY(startLan(QStringLiteral("stafflines")));
    posConfig().doccode = QStringLiteral("POS");
    // The document code and number format that closes use when they make a bill number. That
    // number is the text the "200 ?" replies stand for.
    posConfig().docformatinv = QStringLiteral("YYMM-####");
    // The last-number lookup answers through a zero-delay timer on `context`, so the caller gets
    // its answer asynchronously, as it would from a real lookup, and never within the call.
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
    // A logged-in employee with code E01 is set as the cashier before any close runs.
    EmployeeObjectBoxStruct cashier;
    cashier.code = QStringLiteral("E01");
    userLogin() = cashier;
    // The language table is read from the source tree; 165 sets the user's language to "en" and
    // 166 applies it.
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("en");
    languageSelect();
}

void TestStaffLines::init()
{
    // Clears what the previous row left in the terminal before this row seeds its own data.
    resetLan();
    m_cookedUnits = 0;
    // The kitchen hook adds up the qty of each line sent to it. It then reports an empty outcome
    // after a zero-delay timer, so the pipeline waits for the answer just as it would for a real
    // printer.
    lanHooks().sendOrderToKitchen = [this](const QString &, const std::vector<KitchenPrintLine> &lines,
                                           QObject *context, KitchenDone done) {
        for (const KitchenPrintLine &l : lines)
            m_cookedUnits += l.qty;
        QTimer::singleShot(0, context, [done] { done(KitchenSendOutcome{}); });
    };
    // Order summaries are accepted with an empty result on the next turn of the event loop and
    // print nothing.
    lanHooks().printOrderSummery = [](const QString &, const std::vector<KitchenPrintLine> &,
                                      QObject *context, DoneCallback done) {
        QTimer::singleShot(0, context, [done] { done({}); });
    };
    // The cloud query hook answers every select with an empty JSON object.
    lanHooks().clickHouseSelect = [](const cloud::SqlText &, QObject *context,
                                     std::function<void(Result<Json>)> done) {
        QTimer::singleShot(0, context, [done] { done(Json::object()); });
    };
    // The cloud execute hook completes every statement with an empty result.
    lanHooks().clickHouseExecute = [](const cloud::SqlText &, QObject *context, DoneCallback done) {
        QTimer::singleShot(0, context, [done] { done({}); });
    };
    addProducts(); // 1001 at 50, 1002 at 80, 1003 at 20
    // Barcode 1009 is priced at the amount bound; the rows that check the bound order it at a sent
    // price of 0 and rely on this catalogue price.
    std::vector<ProductBarcodeObjectBoxStruct> dear{product(u"1009"_s, kDearPrice, u"ทองคำ"_s)};
    QVERIFY(putAll(dear).ok());
    // Tables 5, 7 and B1 exist before every row. Rows that name 9, 5#1 or D1 make those tables
    // themselves, and the "b1" rows reach B1 by a lowercase name.
    addTable(QStringLiteral("5"));
    addTable(QStringLiteral("7"));
    addTable(QStringLiteral("B1"));
    // Peer 51 must pair as a staff device before any staff command is accepted.
    m_staff = peerAt(51);
    QVERIFY(pairStaff(*m_staff));
    // Clears the pay screen and each hold slot's process, so a payment set up by one row's closes
    // is not carried into the next.
    payScreenData() = PosPayModel();
    for (PosHoldProcessModel &hold : posHoldProcessResult())
        hold.posProcess = PosProcessModel();
}

bool TestStaffLines::runPipeline()
{
    // The spy is made before checkOrderOnline so that a finish emitted during the call is caught;
    // count() == 1 covers that case, and otherwise it waits up to 5000 ms.
    QSignalSpy finished(&orderPipeline(), &OrderPipeline::runFinished);
    orderPipeline().checkOrderOnline();
    return finished.count() == 1 || finished.wait(5000);
}

// Table 5 starts with 2 x 20.00 sent and cooked ("base"). The steps run; then every table the
// terminal holds sends what is in its cart and is closed with cash, as a shop ends its day.
Day TestStaffLines::runDay(const QStringList &steps)
{
    // If the base line cannot be seeded or cooked, the Day comes back empty. Its replies and its 0
    // units then differ from every row's expected values, so the row fails.
    Day day;
    // Both the seeding and the day's own closing go through this lambda; their replies are not
    // recorded.
    const auto post = [this](const QString &command, const QString &data) {
        return m_staff->postAndWait(command, data);
    };
    if (post(u"staff.order_temp_insert"_s, text(line(u"5"_s, u"base"_s, u"1003"_s, 2, 20))).text() != u"0"_s)
        return day;
    // Sending and cooking the base line makes every row start at 2 units cooked and 40.00 on table
    // 5. Example: the row "control: 2 x 80" expects 2 + 2 = 4 units and 40 + 160 = 200.00.
    post(u"staff.order_temp_send_order_by_orderid"_s, u"5"_s);
    if (!runPipeline())
        return day;
    for (const QString &s : steps) {
        // Field 0 is the command. `data` is everything after the first newline, since section(...,
        // 1) runs to the end.
        const QString command = s.section(QLatin1Char('\n'), 0, 0);
        const QString data = s.section(QLatin1Char('\n'), 1);
        // "GET get_table" becomes a GET of "get_table". Its reply is recorded the same way as a
        // post's.
        if (command.startsWith(u"GET ")) {
            const auto reply = m_staff->getAndWait(command.mid(4), data);
            // A reply is written as its status, plus a space and its text only when the status is
            // 200: "400" for a refusal, "200 " for a 200 with an empty text, and "200 0" or "200
            // true" for the texts the commands return.
            day.replies.append(QString::number(reply.status) +
                               (reply.status == 200 ? QLatin1Char(' ') + reply.text() : QString()));
            continue;
        }
        if (command == u"accept") {
            post(u"staff.order_temp_send_order_by_orderid"_s, data);
            if (!runPipeline())
                return day;
            continue;
        }
        const auto reply = post(command, data);
        day.replies.append(QString::number(reply.status) +
                           (reply.status == 200 ? QLatin1Char(' ') + reply.text() : QString()));
    }
    // The tables are read after the steps, so tables the steps made (9, 5#1, D1) are sent and
    // closed too.
    const auto tables = boxOf<TableProcessObjectBoxStruct>()->getAll().value();
    for (const TableProcessObjectBoxStruct &t : tables)
        post(u"staff.order_temp_send_order_by_orderid"_s, t.number);
    // Every table's send is queued first, and one pipeline run then cooks them all.
    if (!runPipeline())
        return day;
    for (const TableProcessObjectBoxStruct &t : tables) {
        CloseTableModel close;
        // Each close uses the table's current row, falling back to the row read at 242 if it is no
        // longer found. The replies are ignored, because a table the device already closed may be
        // refused here.
        close.table = tableByNumber(t.number).value().value_or(t);
        close.payMode = 1;
        post(u"staff.close_table"_s, json::dumpText(close.toJson()));
    }
    day.cookedUnits = m_cookedUnits;
    // Every bill in the store counts, so a row passes only if each dish was billed once, whether
    // it was billed by the device's close or the day's own.
    for (const BillObjectBoxStruct &bill : boxOf<BillObjectBoxStruct>()->getAll().value()) {
        day.billed += bill.total_amount;
        ++day.bills;
    }
    return day;
}

void TestStaffLines::addDayColumns()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("replies"); // "status" for a refusal, "200 text" when taken
    QTest::addColumn<double>("cookedUnits");
    QTest::addColumn<double>("billed");
}

void TestStaffLines::runDayRow()
{
    // Each row's data columns are those added by addDayColumns.
    QFETCH(QStringList, steps);
    QFETCH(QStringList, replies);
    QFETCH(double, cookedUnits);
    QFETCH(double, billed);
    Day day = runDay(steps);
    // "200 ?" stands for a reply with a text of its own, a bill number.
    for (qsizetype i = 0; i < qMin(day.replies.size(), replies.size()); ++i)
        if (replies[i] == u"200 ?" && day.replies[i].startsWith(u"200 ") && day.replies[i].size() > 4)
            day.replies[i] = replies[i];
    QCOMPARE(day.replies, replies);
    QCOMPARE(day.cookedUnits, cookedUnits);
    QCOMPARE(day.billed, billed);
}

// Insert rows: each refused case comes beside a control that differs in the one point checked, and
// the totals show whether a refused line was cooked or billed.
void TestStaffLines::insertIsCheckedWhereItEnters_data()
{
    addDayColumns();
    // The same as insert(line(...)), but shorter for the many rows that vary the table, the guid
    // or the options.
    const auto take = [](const QString &table, const QString &guid, const QString &barcode, double qty,
                         double price, const QString &options = QString()) {
        return insert(line(table, guid, barcode, qty, price, options));
    };
    const QString a = take(u"5"_s, u"a"_s, u"1002"_s, 2, 80);
    QTest::newRow("control: 2 x 80") << QStringList{a} << QStringList{u"200 0"_s} << 4.0 << 200.0;
    // orderQty below qty: the line would go at the split of another line.
    for (const double orderQty : {0.0, 0.5, 3.0}) {
        // A 2 x 80 line whose orderQty is 0, 0.5 or 3 is refused. The accept and the split of a
        // base unit to table 7 still work, and the bills hold only the base 40.00.
        const QString bad = insert(withOrderQty(line(u"5"_s, u"a"_s, u"1002"_s, 2, 80), orderQty));
        QTest::addRow("orderQty %g beside qty 2", orderQty)
            << QStringList{bad, accept(u"5"_s), split(u"5"_s, u"7"_s)} << QStringList{u"400"_s, u"200 true"_s}
            << 2.0 << 40.0;
    }
    // The same steps with a good line: the split still answers true and the 2 x 80 is cooked and
    // billed once.
    QTest::newRow("control: split beside 2 x 80") << QStringList{a, accept(u"5"_s), split(u"5"_s, u"7"_s)}
                                                  << QStringList{u"200 0"_s, u"200 true"_s} << 4.0 << 200.0;
    // A line names its table as the terminal holds it.
    for (const QString &table : {u"Z9"_s, u"5 "_s, u"๕"_s, QString(300, u'5'), QString(20000, u'5')})
        QTest::addRow("table %s", qPrintable(table.left(12)))
            << QStringList{take(table, u"z"_s, u"1002"_s, 1, 80)} << QStringList{u"400"_s} << 2.0 << 40.0;
    // A lowercase "b1" is taken for B1: 2 base units plus 1 makes 3 cooked, and 40 + 80 = 120.00
    // billed.
    QTest::newRow("control: b1 is table B1")
        << QStringList{take(u"b1"_s, u"b"_s, u"1002"_s, 1, 80)} << QStringList{u"200 0"_s} << 3.0 << 120.0;
    // The same line sent again after a lost reply.
    QTest::newRow("resent in the cart")
        << QStringList{a, a} << QStringList{u"200 0"_s, u"200 0"_s} << 4.0 << 200.0;
    QTest::newRow("resent after sending")
        << QStringList{a, accept(u"5"_s), a} << QStringList{u"200 0"_s, u"200 0"_s} << 4.0 << 200.0;
    // guid "m" is a second 1 x 80 line of the same dish. In the row below it is sent three times,
    // once after the accept; it still counts once: 5 units, and 40 + 160 + 80 = 280.00.
    const QString more = take(u"5"_s, u"m"_s, u"1002"_s, 1, 80);
    QTest::newRow("resent after it joined an equal line")
        << QStringList{a, more, more, accept(u"5"_s), more}
        << QStringList{u"200 0"_s, u"200 0"_s, u"200 0"_s, u"200 0"_s} << 5.0 << 280.0;
    QTest::newRow("control: an equal line of its own guid joins")
        << QStringList{a, more} << QStringList{u"200 0"_s, u"200 0"_s} << 5.0 << 280.0;
    // Reusing guid "a" for another barcode conflicts with the line already held and is answered
    // 409.
    QTest::newRow("a guid of another dish") << QStringList{a, take(u"5"_s, u"a"_s, u"1001"_s, 1, 50)}
                                            << QStringList{u"200 0"_s, u"409"_s} << 4.0 << 200.0;
    // An empty guid or a guid of blanks is refused every time it is sent, both the 2-unit and the
    // 1-unit line.
    for (const QString &guid : {u""_s, u"  "_s})
        QTest::addRow("guid \"%s\"", qPrintable(guid))
            << QStringList{take(u"5"_s, guid, u"1002"_s, 2, 80), take(u"5"_s, guid, u"1002"_s, 1, 80)}
            << QStringList{u"400"_s, u"400"_s} << 2.0 << 40.0;
    // qty 1 with cancelQty 1 and orderQty 2 is refused on insert, and the 2 x 80 already held is
    // not changed.
    OrderTempObjectBoxStruct cancelled = line(u"5"_s, u"c"_s, u"1002"_s, 1, 80);
    cancelled.cancelQty = 1;
    cancelled.orderQty = 2;
    QTest::newRow("a line with a cancelled unit joining an equal line")
        << QStringList{a, insert(cancelled)} << QStringList{u"200 0"_s, u"400"_s} << 4.0 << 200.0;
    // The line's own numbers of the wrong kind are refused, never read as 0 or as 1.
    for (const char *field : {"qty", "orderQty", "price"})
        for (const QString &value : {u"\"abc\""_s, u"null"_s, u"true"_s, u"[2]"_s, u"{}"_s, u"\"\""_s,
                                     u"1e308"_s, u"-0"_s, u"1e-9"_s}) {
            QString sent = text(line(u"5"_s, u"a"_s, u"1002"_s, 2, 80));
            // The pattern takes the field's value up to the next comma or closing brace. The
            // leading quote keeps "qty" from matching inside "orderQty".
            sent.replace(QRegularExpression(QStringLiteral("\"%1\":[^,}]*").arg(QLatin1String(field))),
                         QStringLiteral("\"%1\":%2").arg(QLatin1String(field), value));
            // Only price -0 and 1e-9 are taken, and the line is still billed at the catalogue's
            // 80.00: 4 units and 200.00, the same totals as the control.
            const bool free = qstrcmp(field, "price") == 0 && (value == u"-0" || value == u"1e-9");
            QTest::addRow("%s %s", field, qPrintable(value))
                << QStringList{step(u"staff.order_temp_insert"_s, sent)}
                << QStringList{free ? u"200 0"_s : u"400"_s} << (free ? 4.0 : 2.0) << (free ? 200.0 : 40.0);
        }
    // Option prices of the wrong kind.
    for (const QString &value : {u"\"abc\""_s, u"null"_s, u"[10]"_s, u"{}"_s, u"true"_s, u"\"\""_s})
        QTest::addRow("option price %s", qPrintable(value))
            << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80, optionWith(value))} << QStringList{u"400"_s}
            << 2.0 << 40.0;
    // "selected" must be a boolean: the number 1 is refused.
    QTest::newRow("option selected 1")
        << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80,
                            optionWith(u"10"_s).replace(u"\"selected\":true"_s, u"\"selected\":1"_s))}
        << QStringList{u"400"_s} << 2.0 << 40.0;
    QTest::newRow("option quantity abc")
        << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80,
                            optionWith(u"10"_s).replace(u"\"qty\":1"_s, u"\"qty\":\"abc\""_s))}
        << QStringList{u"400"_s} << 2.0 << 40.0;
    // A price given as text, even with blanks around it, is read as 10: 40 + 2 x (80 + 10) =
    // 220.00.
    QTest::newRow("control: option price as the text \" 10 \"")
        << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80, optionWith(u"\" 10 \""_s))}
        << QStringList{u"200 0"_s} << 4.0 << 220.0;
    QTest::newRow("control: option price as the text 10")
        << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80, optionWith(u"\"10\""_s))}
        << QStringList{u"200 0"_s} << 4.0 << 220.0;
    // The number 10 is kept, but the choice's price text "abc" is refused.
    QTest::newRow("option price text abc")
        << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80, optionWith(u"10"_s, u"abc"_s))}
        << QStringList{u"400"_s} << 2.0 << 40.0;
    // Both price entries are removed, so the choice adds nothing: 40 + 2 x 80 = 200.00.
    QTest::newRow("control: a choice that names no price is free")
        << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80,
                            optionWith(u"10"_s)
                                .replace(u"\"price\":\"10\","_s, QString())
                                .replace(u",\"priceValue\":10"_s, QString()))}
        << QStringList{u"200 0"_s} << 4.0 << 200.0;
    QTest::newRow("control: option price 10")
        << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80, optionWith(u"10"_s))} << QStringList{u"200 0"_s}
        << 4.0 << 220.0;
    // A negative option is the shop's own ("no egg -5"); the line stays at 0.00 or more.
    QTest::newRow("no egg -5") << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80,
                                                   optionWith(u"-5"_s, u"-5"_s))}
                               << QStringList{u"200 0"_s} << 4.0 << 190.0;
    // -80 brings each unit to 0.00, so only the base 40.00 is billed, although 4 units are cooked.
    QTest::newRow("no egg -80 makes the line 0.00")
        << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80, optionWith(u"-80"_s, u"-80"_s))}
        << QStringList{u"200 0"_s} << 4.0 << 40.0;
    // -81 would take a unit below 0.00, so the line is refused.
    QTest::newRow("an option below the line's own price")
        << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80, optionWith(u"-81"_s, u"-81"_s))}
        << QStringList{u"400"_s} << 2.0 << 40.0;
    // The line is billed at the catalogue's price: there, too, its options never take it below 0.
    QTest::newRow("no egg -150 on a 50.00 dish sent at 200.00")
        << QStringList{a, take(u"5"_s, u"n"_s, u"1001"_s, 1, 200, optionWith(u"-150"_s, u"-150"_s))}
        << QStringList{u"200 0"_s, u"400"_s} << 4.0 << 200.0;
    // 50 - 50 = 0.00 a unit: 5 units are cooked, and 40 + 160 + 0 = 200.00 is billed.
    QTest::newRow("control: no egg -50 on a 50.00 dish sent at 50.00")
        << QStringList{a, take(u"5"_s, u"n"_s, u"1001"_s, 1, 50, optionWith(u"-50"_s, u"-50"_s))}
        << QStringList{u"200 0"_s, u"200 0"_s} << 5.0 << 200.0;
    // A price text of -500 and a number of 10 do not agree, and the line is refused.
    QTest::newRow("price text and number disagree")
        << QStringList{take(u"5"_s, u"a"_s, u"1002"_s, 2, 80, optionWith(u"10"_s, u"-500"_s))}
        << QStringList{u"400"_s} << 2.0 << 40.0;
    // The bound of a table is on the prices its bill uses: the catalogue's.
    QTest::newRow("9,999 dear dishes at price 0")
        << QStringList{take(u"5"_s, u"a"_s, u"1009"_s, 9999, 0)} << QStringList{u"400"_s} << 2.0 << 40.0;
    // On table 5, 40.00 + 9,999,990.00 passes the bound, so even a single dish is refused.
    QTest::newRow("one dear dish beside 40.00 at price 0")
        << QStringList{take(u"5"_s, u"a"_s, u"1009"_s, 1, 0)} << QStringList{u"400"_s} << 2.0 << 40.0;
    // Alone on table 7 the dish stays within the bound; the day bills 40.00 on table 5 plus the
    // dish on table 7.
    QTest::newRow("control: one dear dish alone at price 0")
        << QStringList{take(u"7"_s, u"a"_s, u"1009"_s, 1, 0)} << QStringList{u"200 0"_s} << 3.0
        << 40.0 + kDearPrice;
}

// Runs one row built by insertIsCheckedWhereItEnters_data.
void TestStaffLines::insertIsCheckedWhereItEnters()
{
    runDayRow();
}

// Update rows: each row first inserts "u" (2 x 80) on table 5 and then sends an update of the same
// guid.
void TestStaffLines::updateIsCheckedWhereItEnters_data()
{
    addDayColumns();
    // Table 5's cart holds 2 x 80 ("u") when the device changes it.
    const OrderTempObjectBoxStruct u = line(u"5"_s, u"u"_s, u"1002"_s, 2, 80);
    const QString first = insert(u);
    // Returns a copy of u with qty and orderQty both set to `qty` and its options replaced; the
    // default of an empty string leaves it with no options.
    const auto changed = [&u](double qty, const QString &options = QString()) {
        OrderTempObjectBoxStruct l = u;
        l.qty = l.orderQty = qty;
        l.optionSelected = options;
        return l;
    };
    // Raising to 3 gives 2 + 3 = 5 units and 40 + 240 = 280.00.
    QTest::newRow("control: to 3") << QStringList{first, update(changed(3))}
                                   << QStringList{u"200 0"_s, u"200 0"_s} << 5.0 << 280.0;
    // An update whose orderQty is below qty 3 is refused; the line stays 2 x 80, and the base
    // split that follows still answers true.
    for (const double orderQty : {0.0, 0.5})
        QTest::addRow("orderQty %g beside qty 3", orderQty)
            << QStringList{first, update(withOrderQty(changed(3), orderQty)), accept(u"5"_s),
                           split(u"5"_s, u"7"_s)}
            << QStringList{u"200 0"_s, u"400"_s, u"200 true"_s} << 4.0 << 200.0;
    // The same guid sent with table number "5 " is refused, and the line stays where it is.
    OrderTempObjectBoxStruct blank = changed(3);
    blank.orderId = u"5 "_s;
    QTest::newRow("table 5 with a blank")
        << QStringList{first, update(blank)} << QStringList{u"200 0"_s, u"400"_s} << 4.0 << 200.0;
    // The same update twice is taken twice but counted once: 5 units, 280.00.
    QTest::newRow("sent again") << QStringList{first, update(changed(3)), update(changed(3))}
                                << QStringList{u"200 0"_s, u"200 0"_s, u"200 0"_s} << 5.0 << 280.0;
    for (const QString &value : {u"\"abc\""_s, u"null"_s, u"[10]"_s})
        QTest::addRow("option price %s", qPrintable(value))
            << QStringList{first, update(changed(2, optionWith(value)))} << QStringList{u"200 0"_s, u"400"_s}
            << 4.0 << 200.0;
    QTest::newRow("no egg -5") << QStringList{first, update(changed(2, optionWith(u"-5"_s, u"-5"_s)))}
                               << QStringList{u"200 0"_s, u"200 0"_s} << 4.0 << 190.0;
    // Turning the line into 2 dear dishes at price 0 is refused, because the catalogue's price
    // puts table 5 past the bound.
    OrderTempObjectBoxStruct dear = changed(2);
    dear.barcode = u"1009"_s;
    dear.price = 0;
    QTest::newRow("to 2 dear dishes at price 0")
        << QStringList{first, update(dear)} << QStringList{u"200 0"_s, u"400"_s} << 4.0 << 200.0;
    // Even 1 dear dish is refused on table 5, where the base 40.00 already sits; the line keeps
    // its 2 x 80.
    dear.qty = dear.orderQty = 1;
    QTest::newRow("to 1 dear dish beside 40.00 at price 0")
        << QStringList{first, update(dear)} << QStringList{u"200 0"_s, u"400"_s} << 4.0 << 200.0;
}

// Runs one row built by updateIsCheckedWhereItEnters_data.
void TestStaffLines::updateIsCheckedWhereItEnters()
{
    runDayRow();
}

// Split rows. Moving units between tables must never change the total cooked or billed; only what
// each bill holds changes.
void TestStaffLines::splitLosesNoDish_data()
{
    addDayColumns();
    const QString moveOne = split(u"5"_s, u"7"_s);
    // One base unit moves to table 7: two bills of 20.00 each, still 40.00 in all.
    QTest::newRow("control: one unit to table 7")
        << QStringList{moveOne} << QStringList{u"200 true"_s} << 2.0 << 40.0;
    QTest::newRow("control: one unit to a new table 9")
        << QStringList{split(u"5"_s, u"9"_s)} << QStringList{u"200 true"_s} << 2.0 << 40.0;
    QTest::newRow("control: one unit to sub-table 5#1")
        << QStringList{split(u"5"_s, u"5#1"_s)} << QStringList{u"200 true"_s} << 2.0 << 40.0;
    // A line whose orderQty is below its qty, sent beside the one split.
    for (const double orderQty : {0.0, 0.5}) {
        const QString bad = insert(withOrderQty(line(u"5"_s, u"a"_s, u"1002"_s, 2, 80), orderQty));
        QTest::addRow("beside a line of orderQty %g", orderQty)
            << QStringList{bad, accept(u"5"_s), moveOne} << QStringList{u"400"_s, u"200 true"_s} << 2.0
            << 40.0;
    }
    // A new table's name must read as one.
    for (const QString &table : {u"5 "_s, u" 9"_s, u"9\n"_s, QString(300, u'5'), QString(20000, u'5')})
        QTest::addRow("to table %s", qPrintable(table.left(12).toHtmlEscaped()))
            << QStringList{split(u"5"_s, table)} << QStringList{u"400"_s} << 2.0 << 40.0;
    QTest::newRow("from a table not held")
        << QStringList{split(u"Z9"_s, u"7"_s)} << QStringList{u"400"_s} << 2.0 << 40.0;
    // The target's bill at the catalogue's prices stays within the bound.
    const QString dear = insert(line(u"7"_s, u"d"_s, u"1009"_s, 1, 0));
    QTest::newRow("onto a table at the bound")
        << QStringList{dear, accept(u"7"_s), moveOne} << QStringList{u"200 0"_s, u"400"_s} << 3.0
        << 40.0 + kDearPrice;
    // The same unit: a line that was resent, then split, is billed once.
    const QString a = insert(line(u"5"_s, u"a"_s, u"1002"_s, 2, 80));
    // guid "a" sent twice, then one unit split to 7: still 4 units and 200.00.
    QTest::newRow("a resent line split")
        << QStringList{a, a, accept(u"5"_s), split(u"5"_s, u"7"_s, u"a"_s)}
        << QStringList{u"200 0"_s, u"200 0"_s, u"200 true"_s} << 4.0 << 200.0;
    // A line resent once its last unit went to another table is still the one line.
    const QString one = insert(line(u"5"_s, u"s"_s, u"1002"_s, 1, 80));
    // Sending "s" again once its only unit is on table 7 is answered 200 0, but it is not added
    // again: 3 units, 120.00.
    QTest::newRow("resent after its last unit was split to table 7")
        << QStringList{one, accept(u"5"_s), split(u"5"_s, u"7"_s, u"s"_s), one}
        << QStringList{u"200 0"_s, u"200 true"_s, u"200 0"_s} << 3.0 << 120.0;
    QTest::newRow("resent after its last unit was split to a new table 9")
        << QStringList{one, accept(u"5"_s), split(u"5"_s, u"9"_s, u"s"_s), one}
        << QStringList{u"200 0"_s, u"200 true"_s, u"200 0"_s} << 3.0 << 120.0;
    // The device's own close answers with a bill number; resending "a" after it is answered 200 0
    // and not billed a second time.
    QTest::newRow("resent after its table was closed")
        << QStringList{a, accept(u"5"_s), closeTable(u"5"_s), a}
        << QStringList{u"200 0"_s, u"200 ?"_s, u"200 0"_s} << 4.0 << 200.0;
    // A move is answered with an empty 200 text; "a" resent for table 5 afterwards still counts
    // once.
    QTest::newRow("resent after its table moved")
        << QStringList{a, accept(u"5"_s),
                       step(u"staff.move_table"_s, uR"({"from_table":"5","to_table":"7"})"_s), a}
        << QStringList{u"200 0"_s, u"200 "_s, u"200 0"_s} << 4.0 << 200.0;
    // Once the table has moved, the same guid sent for table 7 is taken as the line it already is.
    QTest::newRow("resent to the table it moved to")
        << QStringList{a, accept(u"5"_s),
                       step(u"staff.move_table"_s, uR"({"from_table":"5","to_table":"7"})"_s),
                       insert(line(u"7"_s, u"a"_s, u"1002"_s, 2, 80))}
        << QStringList{u"200 0"_s, u"200 "_s, u"200 0"_s} << 4.0 << 200.0;
    QTest::newRow("resent after its table merged")
        << QStringList{a, accept(u"5"_s),
                       step(u"staff.merge_table"_s, uR"({"from_table":"5","to_table":"7"})"_s), a}
        << QStringList{u"200 0"_s, u"200 "_s, u"200 0"_s} << 4.0 << 200.0;
    // While "a" is on table 5, the same guid sent for table 7 is answered 409.
    QTest::newRow("control: the guid to another table is another order")
        << QStringList{a, accept(u"5"_s), insert(line(u"7"_s, u"a"_s, u"1002"_s, 2, 80))}
        << QStringList{u"200 0"_s, u"409"_s} << 4.0 << 200.0;
    QTest::newRow("control: resent after one of two units was split")
        << QStringList{a, accept(u"5"_s), split(u"5"_s, u"7"_s, u"a"_s), a}
        << QStringList{u"200 0"_s, u"200 true"_s, u"200 0"_s} << 4.0 << 200.0;
    // A line with an option that takes off ("no egg -5": 75.00 a unit) keeps it wherever it goes.
    const QString noEgg = insert(line(u"5"_s, u"n"_s, u"1002"_s, 2, 80, optionWith(u"-5"_s, u"-5"_s)));
    // Cancels one unit of "n".
    const QString cancelNoEgg = step(u"staff.order_temp_cancel_by_guid"_s, uR"({"guid":"n","qty":1})"_s);
    // 40 + 2 x 75 = 190.00 whichever table each unit lands on.
    QTest::newRow("no egg -5: one unit split to table 7")
        << QStringList{noEgg, accept(u"5"_s), split(u"5"_s, u"7"_s, u"n"_s)}
        << QStringList{u"200 0"_s, u"200 true"_s} << 4.0 << 190.0;
    QTest::newRow("no egg -5: both units split to table 7")
        << QStringList{noEgg, accept(u"5"_s), split(u"5"_s, u"7"_s, u"n"_s), split(u"5"_s, u"7"_s, u"n"_s),
                       noEgg}
        << QStringList{u"200 0"_s, u"200 true"_s, u"200 true"_s, u"200 0"_s} << 4.0 << 190.0;
    // One unit of 75.00 is left: 40 + 75 = 115.00, although 4 units were cooked.
    QTest::newRow("no egg -5: one unit cancelled") << QStringList{noEgg, accept(u"5"_s), cancelNoEgg}
                                                   << QStringList{u"200 0"_s, u"200 "_s} << 4.0 << 115.0;
    // One unit went to table 7 and the other was cancelled on table 5, so 40 + 75 = 115.00;
    // resending "n" adds nothing.
    QTest::newRow("no egg -5: split, then the rest cancelled")
        << QStringList{noEgg, accept(u"5"_s), split(u"5"_s, u"7"_s, u"n"_s), cancelNoEgg, noEgg}
        << QStringList{u"200 0"_s, u"200 true"_s, u"200 "_s, u"200 0"_s} << 4.0 << 115.0;
    QTest::newRow("no egg -5: table moved")
        << QStringList{noEgg, accept(u"5"_s),
                       step(u"staff.move_table"_s, uR"({"from_table":"5","to_table":"7"})"_s)}
        << QStringList{u"200 0"_s, u"200 "_s} << 4.0 << 190.0;
    QTest::newRow("no egg -5: table merged")
        << QStringList{noEgg, accept(u"5"_s),
                       step(u"staff.merge_table"_s, uR"({"from_table":"5","to_table":"7"})"_s)}
        << QStringList{u"200 0"_s, u"200 "_s} << 4.0 << 190.0;
    // A sub-table a device asks for is named as a table reads.
    const auto subTable = [](const QString &number) {
        return step(u"GET get_table"_s,
                    json::dumpText(Json::object({{"mainNumber", "5"}, {"number", json::str(number)}})));
    };
    // The lookup answers with a record text, and a line can then be ordered on 5#1: 3 units,
    // 120.00.
    QTest::newRow("control: sub-table 5#1 asked for, then ordered at")
        << QStringList{subTable(u"5#1"_s), insert(line(u"5#1"_s, u"t"_s, u"1002"_s, 1, 80))}
        << QStringList{u"200 ?"_s, u"200 0"_s} << 3.0 << 120.0;
    // Empty names, names with blanks, newlines or control characters, and an 8,192-character name
    // are refused both when asked for and when ordered at.
    for (const QString &number : {u""_s, u"5 "_s, u" 5#1"_s, u"5#1\n"_s, u"5#\u00011"_s, QString(8192, u'5')})
        QTest::addRow("sub-table \"%s\" asked for, then ordered at",
                      qPrintable(number.left(12).toHtmlEscaped()))
            << QStringList{subTable(number), insert(line(number, u"t"_s, u"1002"_s, 1, 80))}
            << QStringList{u"400"_s, u"400"_s} << 2.0 << 40.0;
}

void TestStaffLines::splitLosesNoDish()
{
    runDayRow();
}

// Close rows. A close the device sends is one bill, and the day's own close must not bill the same
// dishes again.
void TestStaffLines::closeBillsWhatWasCooked_data()
{
    addDayColumns();
    // The day's own closes follow the steps; a close in the steps is the device's.
    QTest::newRow("control: table 5")
        << QStringList{closeTable(u"5"_s)} << QStringList{u"200 ?"_s} << 2.0 << 40.0;
    // Each name is refused with payMode 1 and with payMode 0, eight rows in all.
    for (const QString &table : {u"Z9"_s, u"5 "_s, u"๕"_s, QString(300, u'5')}) {
        QTest::addRow("table %s", qPrintable(table.left(12)))
            << QStringList{closeTable(table)} << QStringList{u"400"_s} << 2.0 << 40.0;
        QTest::addRow("table %s without payment", qPrintable(table.left(12)))
            << QStringList{closeTable(table, 0)} << QStringList{u"400"_s} << 2.0 << 40.0;
    }
    // A cancel of one dish leaves the others at the prices the bill takes, whatever the device
    // showed.
    const QString cancelOne = step(u"staff.order_temp_cancel_by_guid"_s, uR"({"guid":"base","qty":1})"_s);
    // Whether the device showed 0 or 80, the bill uses the catalogue's 80: 20 + 2 x 80 = 180.00,
    // while all 4 cooked units still count.
    for (const double shownPrice : {0.0, 80.0})
        QTest::addRow("2 x 80 shown at %g, one base dish cancelled", shownPrice)
            << QStringList{insert(line(u"5"_s, u"a"_s, u"1002"_s, 2, shownPrice)), accept(u"5"_s), cancelOne}
            << QStringList{u"200 0"_s, u"200 "_s} << 4.0 << 180.0;
    // Guests moved or merged onto a table bring their dishes: the bill of both at the catalogue's
    // prices stays within the bound.
    const QString dear = insert(line(u"7"_s, u"d"_s, u"1009"_s, 1, 0));
    // The move and the merge are both refused, so tables 5 and 7 keep their own bills.
    for (const QString &command : {u"staff.move_table"_s, u"staff.merge_table"_s})
        QTest::addRow("%s onto a table at the bound", qPrintable(command))
            << QStringList{dear, accept(u"7"_s), step(command, uR"({"from_table":"5","to_table":"7"})"_s)}
            << QStringList{u"200 0"_s, u"400"_s} << 3.0 << 40.0 + kDearPrice;
    // The lowercase target "b1" reaches B1, whose line was sent at price 0 but is billed at the
    // catalogue's 80: 40 + 80 = 120.00.
    QTest::newRow("control: merged onto table b1")
        << QStringList{insert(line(u"B1"_s, u"d"_s, u"1002"_s, 1, 0)), accept(u"B1"_s),
                       step(u"staff.merge_table"_s, uR"({"from_table":"5","to_table":"b1"})"_s)}
        << QStringList{u"200 0"_s, u"200 "_s} << 3.0 << 120.0;
    CloseTableModel stale;
    stale.table = tableRow(u"5"_s);
    stale.table.detail_discount_formula = u"-100"_s; // the device's copy; the close names its own
    stale.payMode = 1;
    QTest::newRow("control: a stale discount in the device's copy")
        << QStringList{step(u"staff.close_table"_s, json::dumpText(stale.toJson()))}
        << QStringList{u"200 ?"_s} << 2.0 << 40.0;
    // Both the line and the close for the unknown table Z9 are refused.
    QTest::newRow("lines for a table not held, then its close")
        << QStringList{insert(line(u"Z9"_s, u"z"_s, u"1002"_s, 1, 80)), accept(u"Z9"_s), closeTable(u"Z9"_s)}
        << QStringList{u"400"_s, u"400"_s} << 2.0 << 40.0;
    // The oversized line is refused, and the close of table 5 still bills only the base 40.00.
    QTest::newRow("9,999 dear dishes at price 0, then the close")
        << QStringList{insert(line(u"5"_s, u"a"_s, u"1009"_s, 9999, 0)), accept(u"5"_s), closeTable(u"5"_s)}
        << QStringList{u"400"_s, u"200 ?"_s} << 2.0 << 40.0;
    const QString a = insert(line(u"5"_s, u"a"_s, u"1002"_s, 1, 80));
    // The line sent twice and then closed is billed once: 40 + 80 = 120.00.
    QTest::newRow("a line resent, then the close")
        << QStringList{a, a, accept(u"5"_s), closeTable(u"5"_s)}
        << QStringList{u"200 0"_s, u"200 0"_s, u"200 ?"_s} << 3.0 << 120.0;
    QTest::newRow("option price abc, then the close")
        << QStringList{insert(line(u"5"_s, u"a"_s, u"1002"_s, 2, 80, optionWith(u"\"abc\""_s))),
                       accept(u"5"_s), closeTable(u"5"_s)}
        << QStringList{u"400"_s, u"200 ?"_s} << 2.0 << 40.0;
    QTest::newRow("no egg -5, then the close")
        << QStringList{insert(line(u"5"_s, u"a"_s, u"1002"_s, 2, 80, optionWith(u"-5"_s, u"-5"_s))),
                       accept(u"5"_s), closeTable(u"5"_s)}
        << QStringList{u"200 0"_s, u"200 ?"_s} << 4.0 << 190.0;
}

void TestStaffLines::closeBillsWhatWasCooked()
{
    runDayRow();
}

// Guest rows use their own columns, since they compare table 7's men instead of totals, and they
// post straight to the terminal without runDay's base line.
void TestStaffLines::guestCountsAreBounded_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<std::int64_t>("guests"); // men at table 7 after the steps
    // The largest std::int64_t, used to probe overflow on its own and in a merge.
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    // A fixture row for `number` with the given men, women and children; the women and children
    // default to 0.
    const auto seated = [](const QString &number, std::int64_t men, std::int64_t women = 0,
                           std::int64_t children = 0) {
        TableProcessObjectBoxStruct t = tableRow(number);
        t.man_count = men;
        t.woman_count = women;
        t.child_count = children;
        return t;
    };
    const QString update = u"staff.update_table"_s;
    QTest::newRow("control: 4 guests")
        << QStringList{tableState(update, seated(u"7"_s, 4))} << QStringList{u"200 "_s} << std::int64_t(4);
    // Each refusal leaves table 7's men at 0, which is what the rows expect of its untouched row.
    QTest::newRow("-5 men") << QStringList{tableState(update, seated(u"7"_s, -5))} << QStringList{u"400"_s}
                            << std::int64_t(0);
    QTest::newRow("-5 children") << QStringList{tableState(update, seated(u"7"_s, 4, 0, -5))}
                                 << QStringList{u"400"_s} << std::int64_t(0);
    QTest::newRow("2^63-1 women") << QStringList{tableState(update, seated(u"7"_s, 4, huge))}
                                  << QStringList{u"400"_s} << std::int64_t(0);
    // The upper bound is 9,999: 10,000 is refused, while the control with 9,999 is taken.
    QTest::newRow("10,000 men") << QStringList{tableState(update, seated(u"7"_s, 10000))}
                                << QStringList{u"400"_s} << std::int64_t(0);
    QTest::newRow("control: 9,999 men") << QStringList{tableState(update, seated(u"7"_s, 9999))}
                                        << QStringList{u"200 "_s} << std::int64_t(9999);
    // A count of another kind is refused, never cut to a count.
    for (const QString &value : {u"\"5\""_s, u"true"_s, u"null"_s, u"[5]"_s, u"{}"_s, u"2.5"_s, u"1e308"_s,
                                 u"9223372036854775808"_s, u"-1e-9"_s}) {
        QString sent = json::dumpText(seated(u"7"_s, 4).toJson());
        // Replaces only man_count's value, up to the next comma or closing brace, and leaves the
        // rest of the row valid.
        sent.replace(QRegularExpression(QStringLiteral("\"man_count\":[^,}]*")),
                     QStringLiteral("\"man_count\":") + value);
        QTest::addRow("men %s", qPrintable(value))
            << QStringList{step(update, sent)} << QStringList{u"400"_s} << std::int64_t(0);
    }
    const QString merge = step(u"staff.merge_table"_s, uR"({"from_table":"5","to_table":"7"})"_s);
    // 3 + 4 men merge to 7 on table 7.
    QTest::newRow("control: merged 3 and 4")
        << QStringList{tableState(update, seated(u"5"_s, 3)), tableState(update, seated(u"7"_s, 4)), merge}
        << QStringList{u"200 "_s, u"200 "_s, u"200 "_s} << std::int64_t(7);
    // 9,999 + 4 would pass 9,999, so the merge is refused and table 7 keeps 4.
    QTest::newRow("merged past 9,999")
        << QStringList{tableState(update, seated(u"5"_s, 9999)), tableState(update, seated(u"7"_s, 4)), merge}
        << QStringList{u"200 "_s, u"200 "_s, u"400"_s} << std::int64_t(4);
    // The huge count is refused when it is set, so table 5 still holds 0 men and the merge gives 0
    // + 1 = 1.
    QTest::newRow("2^63-1 merged with 1")
        << QStringList{tableState(update, seated(u"5"_s, huge)), tableState(update, seated(u"7"_s, 1)), merge}
        << QStringList{u"400"_s, u"200 "_s, u"200 "_s} << std::int64_t(1);
    // payMode 0 here, and the two rows after this one reuse the same close.
    CloseTableModel close;
    close.table = seated(u"7"_s, -5);
    close.payMode = 0;
    QTest::newRow("closed with -5 men")
        << QStringList{step(u"staff.close_table"_s, json::dumpText(close.toJson()))} << QStringList{u"400"_s}
        << std::int64_t(0);
    // amount and order_count are the device's copy and are ignored; the close is taken, and table
    // 7's men become 2.
    close.table = seated(u"7"_s, 2);
    close.table.amount = 1e308; // the device's copy of the figures: the terminal keeps its own
    close.table.order_count = -5;
    QTest::newRow("closed with figures of its own")
        << QStringList{step(u"staff.close_table"_s, json::dumpText(close.toJson()))} << QStringList{u"200 "_s}
        << std::int64_t(2);
    close.table = seated(u"7"_s, 6);
    QTest::newRow("control: closed with 6 men")
        << QStringList{step(u"staff.close_table"_s, json::dumpText(close.toJson()))} << QStringList{u"200 "_s}
        << std::int64_t(6);
    // A delivery ticket is bounded like any table: -5 men is refused.
    QTest::newRow("delivery order of -5 men")
        << QStringList{tableState(u"staff.insert_delivery_ticket"_s, seated(u"D1"_s, -5))}
        << QStringList{u"400"_s} << std::int64_t(0);
}

// Guest counts a device sends are counts of people: never below 0, never past 9,999, and a
// merge adds them without overflowing. A table's figures are the terminal's own.
void TestStaffLines::guestCountsAreBounded()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, replies);
    QFETCH(std::int64_t, guests);
    QStringList got;
    for (const QString &s : steps) {
        // Each step is posted directly, split at its first newline as in runDay.
        const auto reply =
            m_staff->postAndWait(s.section(QLatin1Char('\n'), 0, 0), s.section(QLatin1Char('\n'), 1));
        got.append(QString::number(reply.status) +
                   (reply.status == 200 ? QLatin1Char(' ') + reply.text() : QString()));
        // A refusal must carry a reason in its text.
        if (reply.status != 200)
            QVERIFY(!reply.text().isEmpty()); // the reason
    }
    QCOMPARE(got, replies);
    // Table 7 must still exist; value() is taken on both the result and the optional.
    const auto seven = tableByNumber(u"7"_s).value().value();
    QCOMPARE(seven.man_count, guests);
    // Beyond table 7, every table held must keep each count within 0 to 9,999 and keep amount and
    // order_count at 0.
    for (const TableProcessObjectBoxStruct &t : boxOf<TableProcessObjectBoxStruct>()->getAll().value()) {
        for (const std::int64_t count : {t.man_count, t.woman_count, t.child_count}) {
            QVERIFY2(count >= 0 && count <= 9999, qPrintable(t.number));
        }
        QCOMPARE(t.amount, 0.0); // no table here has a line
        QCOMPARE(t.order_count, 0.0);
    }
}

// Delivery rows: a delivery ticket makes a table of its own for the number given, and it must not
// take the number of a table the terminal holds.
void TestStaffLines::deliveryOrderIsATableOfItsOwn_data()
{
    addDayColumns();
    // guidfixed takes at most the first 20 characters of the number, so even the 8,192-character
    // name gets a short guid.
    const auto delivery = [](const QString &number) {
        TableProcessObjectBoxStruct t = tableRow(number, 2);
        t.guidfixed = u"delivery-"_s + number.left(20);
        t.is_delivery = true;
        return tableState(u"staff.insert_delivery_ticket"_s, t);
    };
    // The ticket answers with a record text, and a 1 x 80 line on D1 makes 3 units and 120.00.
    QTest::newRow("control: delivery D1, ordered at")
        << QStringList{delivery(u"D1"_s), insert(line(u"D1"_s, u"d"_s, u"1002"_s, 1, 80))}
        << QStringList{u"200 ?"_s, u"200 0"_s} << 3.0 << 120.0;
    const QString d1 = insert(line(u"D1"_s, u"d"_s, u"1002"_s, 1, 80));
    // The device's close of the delivery, with payMode 1.
    CloseTableModel close;
    close.table = tableRow(u"D1"_s, 2);
    close.table.is_delivery = true;
    close.payMode = 1;
    const QString closeDelivery = step(u"staff.close_table"_s, json::dumpText(close.toJson()));
    // A second ticket for D1 while its line is still unbilled is refused.
    QTest::newRow("delivery D1 again while its dishes are not billed")
        << QStringList{delivery(u"D1"_s), d1, delivery(u"D1"_s)}
        << QStringList{u"200 ?"_s, u"200 0"_s, u"400"_s} << 3.0 << 120.0;
    // After D1's line is sent and closed, a new D1 ticket is taken: 2 + 1 + 1 = 4 units, and 40 +
    // 80 + 80 = 200.00.
    QTest::newRow("control: delivery D1 again once it was billed")
        << QStringList{delivery(u"D1"_s), d1,
                       accept(u"D1"_s),   closeDelivery,
                       delivery(u"D1"_s), insert(line(u"D1"_s, u"e"_s, u"1002"_s, 1, 80))}
        << QStringList{u"200 ?"_s, u"200 0"_s, u"200 ?"_s, u"200 ?"_s, u"200 0"_s} << 4.0 << 200.0;
    // A delivery named as a table the terminal holds would bring its dishes onto that table's bill.
    for (const QString &number : {u"5"_s, u"b1"_s, u""_s, u"D1 "_s, u"D\n1"_s, QString(8192, u'D')})
        QTest::addRow("delivery \"%s\"", qPrintable(number.left(12).toHtmlEscaped()))
            << QStringList{delivery(number)} << QStringList{u"400"_s} << 2.0 << 40.0;
}

// Runs one row built by deliveryOrderIsATableOfItsOwn_data.
void TestStaffLines::deliveryOrderIsATableOfItsOwn()
{
    runDayRow();
}

// A sub-table a device asks for is made from its main table's sitting, never with its main
// table's figures: it holds no line, so it shows and bills nothing.
void TestStaffLines::subTableStartsWithNothing()
{
    // Seeds and cooks the base line itself, as runDay does, because this test does not run a day.
    QCOMPARE(
        m_staff->postAndWait(u"staff.order_temp_insert"_s, text(line(u"5"_s, u"base"_s, u"1003"_s, 2, 20)))
            .text(),
        u"0"_s);
    m_staff->postAndWait(u"staff.order_temp_send_order_by_orderid"_s, u"5"_s);
    QVERIFY(runPipeline());
    // Table 5 holds 40.00 first, so a sub-table carrying its main table's figures would show up as
    // a non-zero amount below.
    QCOMPARE(tableByNumber(u"5"_s).value().value().amount, 40.0);
    // Asking for 5#1 creates it.
    const auto reply = m_staff->getAndWait(u"get_table"_s, uR"({"mainNumber":"5","number":"5#1"})"_s);
    QCOMPARE(reply.status, 200);
    auto sent = readRecord<TableProcessObjectBoxStruct>(reply.text());
    QVERIFY(sent.ok());
    const TableProcessObjectBoxStruct held = tableByNumber(u"5#1"_s).value().value();
    // The reply the device got and the row the terminal stored are both checked the same way.
    for (const TableProcessObjectBoxStruct &t : {*sent, held}) {
        QCOMPARE(t.number_main, u"5"_s);
        QCOMPARE(t.amount, 0.0);
        QCOMPARE(t.order_count, 0.0);
    }
}

// A unit split from a line of which some were cancelled is one unit ordered on its new table:
// what was cancelled stays with the line it was cancelled from, as a device reads both tables.
void TestStaffLines::splitUnitIsOrderedNotCancelled()
{
    // Three units of 80 on table 5 under guid "a", then cooked.
    QCOMPARE(m_staff->postAndWait(u"staff.order_temp_insert"_s, text(line(u"5"_s, u"a"_s, u"1002"_s, 3, 80)))
                 .text(),
             u"0"_s);
    m_staff->postAndWait(u"staff.order_temp_send_order_by_orderid"_s, u"5"_s);
    QVERIFY(runPipeline());
    // One of the three units is cancelled before the split.
    QCOMPARE(m_staff->postAndWait(u"staff.order_temp_cancel_by_guid"_s, uR"({"guid":"a","qty":1})"_s).status,
             200);
    // One unit of "a" moves to table 7; the reply text is "true".
    const auto split = m_staff->postAndWait(u"staff.order_temp_update_for_split"_s,
                                            uR"({"sourceTable":"5","targetTable":"7","sourceGuid":"a"})"_s);
    QCOMPARE(split.text(), u"true"_s);
    // Lists a table's lines as the device asks for them, with an empty barcode and isOrder false.
    // A body that is not a JSON array yields no lines, so the size checks below fail.
    const auto linesSeen = [this](const QString &table) {
        const auto reply =
            m_staff->getAndWait(u"staff.order_temp_get_data_from_orderid_and_barcode"_s,
                                json::dumpText(Json::object(
                                    {{"orderId", json::str(table)}, {"barcode", ""}, {"isOrder", false}})));
        std::vector<OrderTempObjectBoxStruct> out;
        if (auto list = json::parse(reply.body); list && list->is_array())
            for (const Json &l : *list)
                out.push_back(readRecord<OrderTempObjectBoxStruct>(json::dumpText(l)).value());
        return out;
    };
    const auto five = linesSeen(u"5"_s);
    const auto seven = linesSeen(u"7"_s);
    // Each table holds exactly one line.
    QCOMPARE(five.size(), std::size_t(1));
    QCOMPARE(seven.size(), std::size_t(1));
    // Table 5 keeps the cancelled unit: 1 left, 1 cancelled, orderQty 3 - 1 = 2 after the split.
    QCOMPARE(five[0].qty, 1.0);
    QCOMPARE(five[0].cancelQty, 1.0);
    QCOMPARE(five[0].orderQty, 2.0);
    // Table 7's unit is ordered as 1 with nothing cancelled.
    QCOMPARE(seven[0].qty, 1.0);
    QCOMPARE(seven[0].cancelQty, 0.0);
    QCOMPARE(seven[0].orderQty, 1.0);
}

// Generates main() with a QCoreApplication, which gives the event loop the zero-delay timers and
// signal waits need.
QTEST_GUILESS_MAIN(TestStaffLines)
#include "tst_stafflines.moc"
