// Lines customers order online, as the running terminal takes them: the pipeline's own timer asks
// the stand-in online-ordering service over HTTP. Each case puts one row of its own beside a good
// row of another table: the good row is stored and cooked whatever the other holds, and a row the
// terminal does not take is set aside (marked taken, never stored or cooked, the cashier told).

#include "lanfixture.h"
#include "onlineorder/onlineorderstandin.h"

#include "cloud/onlineorderapi.h"
#include "common/backgroundwork.h"
#include "common/cashiernotices.h"
#include "common/kitchennote.h"
#include "common/translation.h"
#include "lan/orderpipeline.h"
#include "lan/tableorders.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/closetablemodel.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/userlogin.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace zelu;
using namespace zelu::lan;
using namespace zelu::lan::testing;
using namespace Qt::StringLiterals;

namespace
{

const char *const kShop = "onlineshop";

// One option group with one picked choice; `choice` holds the choice's members beside its names.
std::string optionsWith(const std::string &choice)
{
    return R"([{"guid":"g1","choicetype":0,"maxselect":1,"minselect":0,"names":[],"choices":[{"names":[{"code":"th","name":"ไข่"}],)" +
           choice + "}]}]";
}

Json row(Json orderid, const char *guid, const char *barcode, Json qty, Json price, Json options = "")
{
    return Json::object({{"shopid", kShop},
                         {"orderid", orderid},
                         {"orderguid", guid},
                         {"barcode", barcode},
                         {"qty", qty},
                         {"optionselected", options},
                         {"remark", ""},
                         {"orderdatetime", "2026-12-14 11:00:00"},
                         {"istakeaway", 0},
                         {"price", price},
                         {"amount", 0},
                         {"isclose", 1}});
}

Json with(Json r, const char *key, Json value)
{
    r[key] = std::move(value);
    return r;
}

// `r` as the service sends it with the remark's JSON text replaced by `bytes`, whatever they are.
Json sentAs(Json r, const std::string &bytes)
{
    r["remark"] = "@remark@";
    std::string text = r.dump();
    text.replace(text.find("\"@remark@\""), 10, bytes);
    r[standin::kRawRow] = text;
    return r;
}

// A Thai note of `letters` UTF-16 units without a blank, as a guest pastes one.
QString thaiNote(qsizetype letters)
{
    const QString words = u"ไม่ใส่ผักชีเผ็ดน้อยหวานน้อยแยกน้ำซุปใส่ถุงกลับบ้านด้วย"_s;
    QString note;
    while (note.size() < letters)
        note += words;
    note.truncate(letters);
    return note;
}

std::vector<OrderTempObjectBoxStruct> linesOf(const QString &table)
{
    return findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(table)).value();
}

} // namespace

class TestOnlineImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void eachRowOnItsOwn_data();
    void eachRowOnItsOwn();
    void aRowNobodyCanMarkIsToldOnce();
    void aReplyPastTheLimitIsTakenInParts_data();
    void aReplyPastTheLimitIsTakenInParts();
    void longNotesAreCutWhereTheyEnter_data();
    void longNotesAreCutWhereTheyEnter();
    void aRowOfferedAgainAfterItWentIsTakenOnce_data();
    void aRowOfferedAgainAfterItWentIsTakenOnce();

private:
    // Runs the terminal's timers until the pipeline has finished `runs` runs.
    bool runTimer(int runs = 1);

    standin::OnlineOrderStandIn m_service;
    QStringList m_cookedGuids;
    QHash<QString, QString> m_cookedRemarks; // by order guid, as the kitchen was given them
};

void TestOnlineImport::initTestCase()
{
    QVERIFY(startLan(QString::fromLatin1(kShop)));
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("en");
    languageSelect();
    QVERIFY(m_service.listen().ok());
    qputenv(cloud::onlineorder::kUrlOverrideEnv, m_service.baseUrl().toUtf8());
}

void TestOnlineImport::init()
{
    resetLan();
    appState().shopId = QString::fromLatin1(kShop);
    // The service and the kitchen as the program wires them, the kitchen a recorder.
    lanHooks().clickHouseSelect = [](const cloud::SqlText &sql, QObject *context,
                                     std::function<void(Result<Json>)> done) {
        cloud::clickHouseSelect(sql, context, std::move(done));
    };
    lanHooks().clickHouseSelectRows = [](const cloud::SqlText &sql, QObject *context,
                                         std::function<void(Result<cloud::ReplyRows>)> done) {
        cloud::clickHouseSelectRows(sql, context, std::move(done));
    };
    lanHooks().clickHouseExecute = [](const cloud::SqlText &sql, QObject *context, DoneCallback done) {
        cloud::clickHouseExecute(sql, context, [done](const QString &reply) {
            done(reply.isEmpty() ? VoidResult(makeError(u"onlineorder"_s, u"not run"_s)) : VoidResult());
        });
    };
    m_cookedGuids.clear();
    m_cookedRemarks.clear();
    lanHooks().sendOrderToKitchen = [this](const QString &, const std::vector<KitchenPrintLine> &lines,
                                           QObject *context, KitchenDone done) {
        for (const KitchenPrintLine &l : lines) {
            m_cookedGuids.append(l.orderguid);
            m_cookedRemarks.insert(l.orderguid, l.remark);
        }
        QTimer::singleShot(0, context, [done] { done(KitchenSendOutcome{}); });
    };
    lanHooks().printOrderSummery = [](const QString &, const std::vector<KitchenPrintLine> &,
                                      QObject *context, DoneCallback done) {
        QTimer::singleShot(0, context, [done] { done({}); });
    };
    addProducts();
    addTable(u"5"_s);
    addTable(u"7"_s);
    addTable(u"A9"_s);
    m_service.ordertemp().clear();
    m_service.clearRecords();
    (void)cashierNotices().takeAll();
}

bool TestOnlineImport::runTimer(int runs)
{
    QSignalSpy finished(&orderPipeline(), &OrderPipeline::runFinished);
    bool ran = false;
    {
        BackgroundTimers timers;
        timers.start(
            {.masterSyncMs = 3600000, .heartbeatMs = 3600000, .printQueueMs = 3600000, .onlineOrderMs = 20});
        ran = QTest::qWaitFor([&] { return finished.count() >= runs; }, 10000);
    }
    // A run that started meanwhile ends before the case looks.
    return ran && QTest::qWaitFor([] { return !appState().orderOnlineRunning; }, 10000);
}

void TestOnlineImport::eachRowOnItsOwn_data()
{
    QTest::addColumn<Json>("other");     // the row beside table 7's good row
    QTest::addColumn<QString>("table");  // where it is stored when taken
    QTest::addColumn<double>("amount");  // its amount when taken; < 0: set aside
    QTest::addColumn<QString>("reason"); // a text of the notice when set aside

    const Json good = row("5", "x", "1001", 2, "50");
    const QString unreadable = u"does not read"_s;
    QTest::newRow("control: a good row") << good << u"5"_s << 100.0 << QString();
    QTest::newRow("control: numbers as texts")
        << row("5", "x", "1001", "2", " 50 ") << u"5"_s << 100.0 << QString();
    QTest::newRow("control: option picked")
        << row("5", "x", "1001", 2, 50,
               optionsWith(R"("guid":"c1","price":"10","qty":1,"selected":true,"priceValue":10)"))
        << u"5"_s << 120.0 << QString();
    QTest::newRow("picked as 1")
        << row("5", "x", "1001", 2, 50,
               optionsWith(R"("guid":"c1","price":"10","qty":1,"selected":1,"priceValue":10)"))
        << QString() << -1.0 << unreadable;
    QTest::newRow("choice guid a number")
        << row("5", "x", "1001", 2, 50,
               optionsWith(R"("guid":7,"price":"10","qty":1,"selected":true,"priceValue":10)"))
        << QString() << -1.0 << unreadable;
    QTest::newRow("option price not a number")
        << row("5", "x", "1001", 2, 50,
               optionsWith(R"("guid":"c1","price":"abc","qty":1,"selected":true,"priceValue":"abc")"))
        << QString() << -1.0 << u"not a number"_s;
    QTest::newRow("option price null")
        << row("5", "x", "1001", 2, 50,
               optionsWith(R"("guid":"c1","qty":1,"selected":true,"priceValue":null)"))
        << QString() << -1.0 << u"not a number"_s;
    QTest::newRow("table a number") << row(5, "x", "1001", 2, 50) << QString() << -1.0 << unreadable;
    // Rows the service sends broken: the reply as a whole does not read, the rows beside do.
    QTest::newRow("remark cut inside a Thai letter")
        << sentAs(good, "\"\xe0\xb9\x84\xe0\xb8\xa1\xe0\xb9\x88\xe0\xb8\"") << QString() << -1.0 << unreadable;
    QTest::newRow("remark holding FF FE") << sentAs(good, "\"\xff\xfe\"") << QString() << -1.0 << unreadable;
    QTest::newRow("remark nested 300 deep")
        << sentAs(good, std::string(300, '[') + std::string(300, ']')) << QString() << -1.0 << unreadable;
    // What a scan for the rows' ends must step over, and bytes no strict reader takes.
    QTest::newRow("remark of brackets and escaped quotes, then FF")
        << sentAs(good, "\"]}],[{\\\"\\\\\xff\"") << QString() << -1.0 << unreadable;
    QTest::newRow("remark escaping its own closing quote") << sentAs(good, "\"abc\\\"") << QString() << -1.0 << unreadable;
    QTest::newRow("remark with a raw control byte") << sentAs(good, "\"ctl\x01" "b\"") << QString() << -1.0 << unreadable;
    QTest::newRow("remark with a NUL byte") << sentAs(good, std::string("\"a\0b\"", 5)) << QString() << -1.0 << unreadable;
    QTest::newRow("remark overlong C0 AF") << sentAs(good, "\"c0\xc0\xaf\"") << QString() << -1.0 << unreadable;
    QTest::newRow("remark a lone C1 byte") << sentAs(good, "\"\x85\"") << QString() << -1.0 << unreadable;
    QTest::newRow("remark F5 80 80 80") << sentAs(good, "\"\xf5\x80\x80\x80\"") << QString() << -1.0 << unreadable;
    QTest::newRow("remark a lone surrogate") << sentAs(good, "\"\\ud800\"") << QString() << -1.0 << unreadable;
    QTest::newRow("control: remark of brackets and escaped quotes")
        << sentAs(good, "\"]}],[{\\\"\\\\\"") << u"5"_s << 100.0 << QString();
    QTest::newRow("control: remark an emoji as escapes")
        << sentAs(good, "\"\\ud83d\\ude00\"") << u"5"_s << 100.0 << QString();
    QTest::newRow("control: remark sent as its bytes")
        << sentAs(good, "\"\xe0\xb9\x84\xe0\xb8\xa1\xe0\xb9\x88\"") << u"5"_s << 100.0 << QString();
    QTest::newRow("remark a number") << with(good, "remark", 12) << QString() << -1.0 << unreadable;
    QTest::newRow("options a list") << with(good, "optionselected", Json::array()) << QString() << -1.0
                                    << unreadable;
    QTest::newRow("date that does not parse")
        << with(good, "orderdatetime", "yesterday") << QString() << -1.0 << unreadable;
    QTest::newRow("take-away a flag") << with(good, "istakeaway", true) << QString() << -1.0 << unreadable;
    QTest::newRow("quantity a list") << row("5", "x", "1001", Json::array({2}), 50) << QString() << -1.0
                                     << unreadable;
    QTest::newRow("price not a number") << row("5", "x", "1001", 2, "abc") << QString() << -1.0 << unreadable;
    QTest::newRow("quantity true") << row("5", "x", "1001", true, 50) << QString() << -1.0 << unreadable;
    QTest::newRow("quantity null") << row("5", "x", "1001", nullptr, 50) << QString() << -1.0 << u"above 0"_s;
    QTest::newRow("quantity 1e308") << row("5", "x", "1001", 1e308, 50) << QString() << -1.0
                                    << u"above 9,999"_s;
    QTest::newRow("quantity with blanks") << row("5", "x", "1001", " 2 ", 50) << u"5"_s << 100.0 << QString();
    QTest::newRow("price -0") << row("5", "x", "1001", 2, -0.0) << u"5"_s << 0.0 << QString();
    QTest::newRow("price 0.125 a gram") << row("5", "x", "1001", 4, 0.125) << u"5"_s << 0.5 << QString();
    QTest::newRow("price -0.125") << row("5", "x", "1001", 4, -0.125) << QString() << -1.0 << u"cannot be negative"_s;
    QTest::newRow("price 2^63") << row("5", "x", "1001", 2, 9223372036854775807ll) << QString() << -1.0
                                << u"above 9,999,999.99"_s;
    QTest::newRow("option price 1e308")
        << row("5", "x", "1001", 2, 50,
               optionsWith(R"("guid":"c1","price":"1e308","qty":1,"selected":true,"priceValue":1e308)"))
        << QString() << -1.0 << u"must lie within"_s;
    QTest::newRow("option -0 and its text blank")
        << row("5", "x", "1001", 2, 50,
               optionsWith(R"("guid":"c1","price":"","qty":1,"selected":true,"priceValue":-0.0)"))
        << u"5"_s << 100.0 << QString();
    QTest::newRow("table with a blank")
        << row("5 ", "x", "1001", 2, 50) << QString() << -1.0 << u"no table"_s;
    QTest::newRow("table unknown") << row("Z9", "x", "1001", 2, 50) << QString() << -1.0 << u"no table"_s;
    QTest::newRow("table in Thai digits")
        << row("๕", "x", "1001", 2, 50) << QString() << -1.0 << u"no table"_s;
    QTest::newRow("table of 20,000 characters")
        << row(std::string(20000, '5'), "x", "1001", 2, 50) << QString() << -1.0 << u"no table"_s;
    QTest::newRow("table named in other case")
        << row("a9", "x", "1001", 2, 50) << u"A9"_s << 100.0 << QString();
    QTest::newRow("no egg -5")
        << row("5", "x", "1001", 2, 50,
               optionsWith(R"("guid":"c1","price":"-5","qty":1,"selected":true,"priceValue":-5)"))
        << u"5"_s << 90.0 << QString();
    QTest::newRow("0.125 a gram")
        << row("5", "x", "1001", 3, 50,
               optionsWith(R"("guid":"c1","price":"0.125","qty":1,"selected":true,"priceValue":0.125)"))
        << u"5"_s << 150.39 << QString();
    QTest::newRow("option below the line's price")
        << row("5", "x", "1001", 1, 50,
               optionsWith(R"("guid":"c1","price":"-60","qty":1,"selected":true,"priceValue":-60)"))
        << QString() << -1.0 << u"less than 0.00"_s;
    QTest::newRow("option below the catalogue's price")
        << row("5", "x", "1001", 1, 100,
               optionsWith(R"("guid":"c1","price":"-60","qty":1,"selected":true,"priceValue":-60)"))
        << QString() << -1.0 << u"less than 0.00"_s;
    QTest::newRow("option past the bound")
        << row("5", "x", "1001", 1, 50,
               optionsWith(R"("guid":"c1","price":"-1e12","qty":1,"selected":true,"priceValue":-1e12)"))
        << QString() << -1.0 << u"must lie within"_s;
}

void TestOnlineImport::eachRowOnItsOwn()
{
    QFETCH(Json, other);
    QFETCH(QString, table);
    QFETCH(double, amount);
    QFETCH(QString, reason);
    m_service.ordertemp() = {other, row("7", "y", "1003", 1, 20)};
    QVERIFY(runTimer());

    // Table 7's row goes on whatever stands beside it.
    QCOMPARE(linesOf(u"7"_s).size(), std::size_t(1));
    QVERIFY(m_cookedGuids.contains(u"y"_s));
    QVERIFY(!appState().orderOnlineRunning);
    const QStringList notices = cashierNotices().takeAll();
    const auto stored = findFirst<OrderTempObjectBoxStruct>(OT::orderGuid.equals(u"x"_s)).value();
    if (amount >= 0) {
        QVERIFY2(stored.has_value(), qPrintable(notices.join(u'\n')));
        QCOMPARE(stored->orderId, table);
        QCOMPARE(stored->amount, amount);
        QVERIFY(m_cookedGuids.contains(u"x"_s));
        QVERIFY(notices.isEmpty());
    } else {
        QVERIFY(!stored.has_value());
        QVERIFY(!m_cookedGuids.contains(u"x"_s));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(reason), qPrintable(notices[0]));
    }
    // Every row the terminal could name was marked taken: none comes back at the next start.
    // (The marking is sent without waiting for it.)
    QTRY_VERIFY(std::all_of(m_service.ordertemp().cbegin(), m_service.ordertemp().cend(),
                            [](const Json &r) { return r.value("isclose", 0) == 2; }));
    QVERIFY(m_service.rejected().isEmpty());

    // The next runs take nothing twice and tell the cashier nothing again.
    QVERIFY(runTimer(2));
    QCOMPARE(countOf<OrderTempObjectBoxStruct>(), std::int64_t(amount >= 0 ? 2 : 1));
    QVERIFY(cashierNotices().takeAll().isEmpty());
}

// A row whose table or guid cannot be named to the service stays offered there: the cashier is
// told of it once, and the rows after it go on at every run.
void TestOnlineImport::aRowNobodyCanMarkIsToldOnce()
{
    m_service.ordertemp() = {with(row("5", "x", "1001", 1, 50), "orderguid", Json::object()),
                             row("7", "y", "1003", 1, 20)};
    QVERIFY(runTimer(3));
    QCOMPARE(cashierNotices().takeAll().size(), 1);
    QCOMPARE(countOf<OrderTempObjectBoxStruct>(), std::int64_t(1));
    QCOMPARE(m_cookedGuids, QStringList{u"y"_s});
}

void TestOnlineImport::aReplyPastTheLimitIsTakenInParts_data()
{
    QTest::addColumn<int>("rows");        // good rows, each with a remark of `remarkBytes`
    QTest::addColumn<int>("remarkBytes");
    QTest::addColumn<int>("largeAt");     // where a row longer than a whole reply stands; -1: none
    QTest::newRow("twelve rows of 400 KB") << 12 << 400 * 1024 << -1;
    QTest::newRow("a row of 5 MB between two") << 2 << 10 << 1;
    QTest::newRow("a row of 5 MB first") << 2 << 10 << 0;
}

// A reply longer than the terminal reads: the rows that lie whole in its start are taken, and the
// rest at the next runs, once those are marked taken; a row longer than a whole reply is set
// aside (marked taken, the cashier told once) and the rows behind it still come.
void TestOnlineImport::aReplyPastTheLimitIsTakenInParts()
{
    QFETCH(int, rows);
    QFETCH(int, remarkBytes);
    QFETCH(int, largeAt);
    // The notes are written to the log whole; thousands of kilobytes of them are not wanted here.
    QLoggingCategory::setFilterRules(u"zelu.order.warning=false"_s);
    QStringList good;
    QList<Json> service;
    for (int i = 0; i < rows; ++i) {
        // Ordered as the row before it (the service keeps their order), or first.
        if (i == largeAt)
            service.append(with(with(row("5", largeAt ? "big-1" : "big-0", "1001", 1, 50), "remark", std::string(5 * 1024 * 1024, 'a')),
                                "orderdatetime", "2026-12-14 11:00:0" + std::to_string(std::max(i - 1, 0) % 10)));
        const std::string guid = "g" + std::to_string(i);
        good.append(QString::fromStdString(guid));
        service.append(with(with(row("7", guid.c_str(), "1003", 1, 20), "remark", std::string(remarkBytes, 'r')),
                            "orderdatetime", "2026-12-14 11:00:0" + std::to_string(i % 10)));
    }
    m_service.ordertemp() = service;
    QVERIFY(runTimer(6));
    QLoggingCategory::setFilterRules(QString());

    std::sort(m_cookedGuids.begin(), m_cookedGuids.end());
    std::sort(good.begin(), good.end());
    QCOMPARE(m_cookedGuids, good);
    QCOMPARE(countOf<OrderTempObjectBoxStruct>(), std::int64_t(rows));
    QCOMPARE(cashierNotices().takeAll().size(), largeAt >= 0 ? 1 : 0);
    QTRY_VERIFY(std::all_of(m_service.ordertemp().cbegin(), m_service.ordertemp().cend(),
                            [](const Json &r) { return r.value("isclose", 0) == 2; }));
}

void TestOnlineImport::longNotesAreCutWhereTheyEnter_data()
{
    QTest::addColumn<bool>("online"); // else a staff device
    QTest::addColumn<int>("letters");
    for (const bool online : {true, false}) {
        const char *from = online ? "online row" : "staff device";
        QTest::addRow("%s, 20,000 Thai letters", from) << online << 20000;
        QTest::addRow("%s, 100,000 Thai letters", from) << online << 100000;
        QTest::addRow("%s, 501 letters", from) << online << 501;
        QTest::addRow("control: %s, 500 letters", from) << online << 500;
    }
}

// A note of thousands of letters, from a guest's phone or a waiter's tablet: the dish is taken and
// cooked at the pipeline's next run with its note cut to what a ticket holds and marked as cut,
// and the whole note is written to the log.
void TestOnlineImport::longNotesAreCutWhereTheyEnter()
{
    QFETCH(bool, online);
    QFETCH(int, letters);
    const QString note = thaiNote(letters);
    const bool cut = letters > maxNoteLength;
    static QStringList logged;
    static QtMessageHandler passOn = nullptr;
    logged.clear();
    passOn = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        logged.append(text);
        if (text.size() < 2000)
            passOn(type, context, text);
    });
    const auto restore = qScopeGuard([] { qInstallMessageHandler(passOn); });
    if (online) {
        m_service.ordertemp() = {with(row("5", "x", "1001", 1, 50), "remark", note.toStdString())};
    } else {
        auto staff = peerAt(52);
        QVERIFY(pairStaff(*staff));
        OrderTempObjectBoxStruct line{.orderId = u"5"_s,
                                      .orderGuid = u"x"_s,
                                      .orderIdMain = u"5"_s,
                                      .machineId = u"tablet"_s,
                                      .orderDateTime = Timestamp::now(),
                                      .barcode = u"1001"_s,
                                      .orderQty = 1,
                                      .qty = 1,
                                      .price = 50,
                                      .isOrder = true,
                                      .isOrderReadySendKds = true,
                                      .remark = note};
        QCOMPARE(staff->postAndWait(u"staff.order_temp_insert"_s, json::dumpText(line.toJson())).status, 200);
        QCOMPARE(staff->postAndWait(u"staff.order_temp_send_order_by_orderid"_s, u"5"_s).status, 200);
    }
    QVERIFY(runTimer());
    // The row is marked taken (without waiting for it) before the next case offers its own.
    QTRY_VERIFY(std::all_of(m_service.ordertemp().cbegin(), m_service.ordertemp().cend(),
                            [](const Json &r) { return r.value("isclose", 0) == 2; }));

    const auto stored = findFirst<OrderTempObjectBoxStruct>(OT::orderGuid.equals(u"x"_s)).value();
    QVERIFY(stored.has_value());
    QCOMPARE(m_cookedGuids, QStringList{u"x"_s});
    QCOMPARE(m_cookedRemarks.value(u"x"_s), stored->remark);
    QVERIFY(cashierNotices().takeAll().isEmpty());
    if (!cut) {
        QCOMPARE(stored->remark, note);
        return;
    }
    QVERIFY(std::any_of(logged.cbegin(), logged.cend(), [&](const QString &line) {
        return line.startsWith(u"note of %1 units from "_s.arg(letters)) && line.endsWith(u"the whole note: "_s + note);
    }));
    QVERIFY(stored->remark.size() <= maxNoteLength);
    QVERIFY(stored->remark.size() >= maxNoteLength - 4);
    QVERIFY(stored->remark.endsWith(QChar(noteCutMark)));
    QVERIFY(note.startsWith(stored->remark.chopped(1)));
}

void TestOnlineImport::aRowOfferedAgainAfterItWentIsTakenOnce_data()
{
    QTest::addColumn<QString>("command"); // what a staff device does with table 5 meanwhile
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("bills");
    CloseTableModel close;
    close.table = tableRow(u"5"_s);
    close.payMode = 1;
    QTest::newRow("billed from a device") << u"staff.close_table"_s << json::dumpText(close.toJson()) << 1;
    QTest::newRow("split to table 7") << u"staff.order_temp_update_for_split"_s
                                      << uR"({"sourceTable":"5","targetTable":"7","sourceGuid":"x"})"_s << 0;
    QTest::newRow("control: moved to table 7")
        << u"staff.move_table"_s << uR"({"from_table":"5","to_table":"7"})"_s << 0;
}

// A row stored and cooked whose marking never reached the service is offered again; by then its
// line may have been billed or gone to another table. It is the same order: never cooked or
// billed twice.
void TestOnlineImport::aRowOfferedAgainAfterItWentIsTakenOnce()
{
    QFETCH(QString, command);
    QFETCH(QString, data);
    QFETCH(int, bills);
    posConfig().doccode = QStringLiteral("POS");
    posConfig().docformatinv = QStringLiteral("YYMM-####");
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
    EmployeeObjectBoxStruct cashier;
    cashier.code = QStringLiteral("E01");
    userLogin() = cashier;
    auto staff = peerAt(51);
    QVERIFY(pairStaff(*staff));

    m_service.ordertemp() = {row("5", "x", "1001", 1, 50)};
    QVERIFY(runTimer());
    QCOMPARE(m_cookedGuids, QStringList{u"x"_s});
    QTRY_COMPARE(m_service.ordertemp()[0].value("isclose", 0), 2);
    QCOMPARE(staff->postAndWait(command, data).status, 200);
    QCOMPARE(countOf<BillObjectBoxStruct>(), std::int64_t(bills));

    m_service.ordertemp()[0]["isclose"] = 1; // the marking was lost on its way
    QVERIFY(runTimer(2));
    QCOMPARE(m_cookedGuids, QStringList{u"x"_s});
    double units = 0;
    for (const OrderTempObjectBoxStruct &l :
         findAll<OrderTempObjectBoxStruct>(OT::barcode.equals(u"1001"_s)).value())
        units += l.qty;
    QCOMPARE(units, bills ? 0.0 : 1.0);
    QTRY_COMPARE(m_service.ordertemp()[0].value("isclose", 0), 2);
}

QTEST_GUILESS_MAIN(TestOnlineImport)
#include "tst_onlineimport.moc"
