/*
 * Exercises the online-ordering cloud calls against a local service whose recorded tables are
 * inspected afterwards. The quoting helpers sqlQuote and sqlNumber are checked directly. Each
 * statement builder in the statements namespace is sent through clickHouseSelect,
 * clickHouseExecute, clickHouseTableUpdate or clickHouseSelectRows. initTestCase starts the
 * fixture and the service and points onlineorder::kUrlOverrideEnv at the service, and init empties
 * its records and tables before each test. Tests that need another endpoint change that variable
 * and put back m_service's URL afterwards, so later tests reach the shared service again. Reply
 * parsing is checked through selectRowsAnsweredWith, which serves one fixed HTTP body from a
 * throwaway QTcpServer.
 */
#include "cloudtestfixture.h"
#include "onlineorder/onlineorderstandin.h"

#include "cloud/onlineorderapi.h"
#include "cloud/sqltext.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace zelu;
using namespace zelu::cloud;
using namespace Qt::StringLiterals;
namespace st = zelu::cloud::onlineorder::statements;

// The online-ordering calls against the stand-in service, which accepts only the fixed statement
// shapes: a value that changed a statement's shape would be refused there and fail the test.
class TestOnlineOrder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void literals_data();
    void literals();
    void numbers_data();
    void numbers();
    void hostileValuesKeepEveryStatementsShape_data();
    void hostileValuesKeepEveryStatementsShape();
    void failedQueryLooksLikeNoRows();
    void failedStatementsGiveEmptyText_data();
    void failedStatementsGiveEmptyText();
    void unreachableServiceFailsTheQuery();
    void tableUpdateReplacesTheRow();
    void repliesAtTheSizeLimit_data();
    void repliesAtTheSizeLimit();
    void repliesOfEveryShape_data();
    void repliesOfEveryShape();

private:
    // Returns nullopt when no local port could be opened; otherwise it returns whatever
    // testing::waitFor yields for clickHouseSelectRows against that port.
    std::optional<Result<ReplyRows>> selectRowsAnsweredWith(const QByteArray &body);
    // Gives an empty Json both when no reply arrived and when the reply failed, so a failed query
    // reads like one with no rows.
    Json select(const SqlText &sql);
    // Gives the text the call's callback received, or "<no answer>" if none arrived within ten
    // seconds; no expected value in these tests equals that text.
    QString execute(const SqlText &sql);

    testing::CloudFixture m_fx;
    // Shared by every test; its tables and its list of rejected statements are read back to see
    // what each statement did.
    standin::OnlineOrderStandIn m_service;
};

void TestOnlineOrder::initTestCase()
{
    QVERIFY(m_fx.start());
    QVERIFY(m_service.listen().ok());
    // Every call below is sent to the URL this variable holds; the tests that change it restore
    // this value.
    qputenv(onlineorder::kUrlOverrideEnv, m_service.baseUrl().toUtf8());
}

void TestOnlineOrder::init()
{
    // Empties what the previous test left, so checks such as pinlist().size() == 1 count only this
    // test's inserts.
    m_service.clearRecords();
    m_service.pinlist().clear();
    m_service.tableinfo().clear();
    m_service.ordertemp().clear();
}

Json TestOnlineOrder::select(const SqlText &sql)
{
    // An absent reply and a reply whose Result is not ok both end in the empty Json below.
    auto reply = testing::waitFor<Json>([&](QObject *ctx, Done<Json> done) { clickHouseSelect(sql, ctx, std::move(done)); });
    if (!reply || !reply->ok())
        return Json();
    return **reply;
}

QString TestOnlineOrder::execute(const SqlText &sql)
{
    std::optional<QString> out;
    QObject ctx;
    clickHouseExecute(sql, &ctx, [&out](const QString &text) { out = text; });
    (void)QTest::qWaitFor([&] { return out.has_value(); }, 10000);
    return out.value_or(QStringLiteral("<no answer>"));
}

void TestOnlineOrder::literals_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << u"T1"_s << u"'T1'"_s;
    // A quote is escaped with a backslash and the whole value is wrapped in single quotes: O'Brien
    // becomes 'O\'Brien'.
    QTest::newRow("quote") << u"O'Brien"_s << u"'O\\'Brien'"_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"'a\\\\b'"_s;
    // A backslash followed by a quote gets two escapes, one each, giving backslash, backslash,
    // backslash, quote between the outer quotes; the escapes must not cancel.
    QTest::newRow("backslash before quote") << u"\\'"_s << u"'\\\\\\''"_s;
    QTest::newRow("newline and tab") << u"a\nb\tc\r"_s << u"'a\\nb\\tc\\r'"_s;
    // NUL is written as \0 and other control characters as \x with two hex digits, as BEL (7)
    // shows.
    QTest::newRow("nul and bell") << QString(QChar(0)) + QChar(7) << u"'\\0\\x07'"_s;
    // Non-ASCII letters pass through unescaped.
    QTest::newRow("thai") << u"โต๊ะ ๑"_s << u"'โต๊ะ ๑'"_s;
    // Empty text still yields a pair of quotes.
    QTest::newRow("empty") << u""_s << u"''"_s;
}

void TestOnlineOrder::literals()
{
    QFETCH(QString, value);
    QFETCH(QString, literal);
    QCOMPARE(sqlQuote(value), literal);
}

void TestOnlineOrder::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 250.0 << u"250"_s;
    QTest::newRow("fraction") << 12.5 << u"12.5"_s;
    // 1e20 must come out as plain digits, because exponent notation would change the number's
    // text.
    QTest::newRow("large, no exponent") << 1e20 << u"100000000000000000000"_s;
    QTest::newRow("small") << 0.000001 << u"0.000001"_s;
    // Negative zero, NaN and infinity all become 0, so no sign, nan or inf token reaches a
    // statement.
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    QTest::newRow("not a number") << std::nan("") << u"0"_s;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u"0"_s;
}

void TestOnlineOrder::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(sqlNumber(value), text);
}

void TestOnlineOrder::hostileValuesKeepEveryStatementsShape_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quote") << u"O'Brien"_s;
    // Tries to end the literal early and start a second statement; escaping must keep all of it
    // inside the value.
    QTest::newRow("closing quote and drop") << u"x'; drop table zivididid.pinlist; --"_s;
    QTest::newRow("backslash at end") << u"C:\\"_s;
    // Starts with a backslash so that the backslash's escape and the quote's escape are checked
    // together.
    QTest::newRow("escaped quote attempt") << u"\\' or 1=1 --"_s;
    QTest::newRow("newlines") << u"line 1\nline 2\r\n"_s;
    QTest::newRow("control characters") << QString(QChar(0)) + QChar(27) + QChar(0x7f) + QStringLiteral("end");
    QTest::newRow("thai") << u"โต๊ะริมน้ำ"_s;
    QTest::newRow("other scripts") << u"桌子 стол طاولة 🍜"_s;
    QTest::newRow("empty") << u""_s;
}

void TestOnlineOrder::hostileValuesKeepEveryStatementsShape()
{
    QFETCH(QString, value);
    // shopid gets a prefix, so a statement that put the shop into another column, or a value into
    // shopid, fails the column comparison below.
    const QString shop = QStringLiteral("shop-") + value;

    // PIN list: insert, existence check, poll.
    QCOMPARE(execute(st::pinInsert(value)), QStringLiteral("{}"));
    // One row means the insert ran as one statement, and reading pincode back shows the value
    // arrived unchanged.
    QCOMPARE(m_service.pinlist().size(), 1);
    QCOMPARE(json::qstr(m_service.pinlist().first()["pincode"].get<std::string>()), value);
    QCOMPARE(select(st::pinExists(value))["data"].size(), size_t(1));
    // A freshly inserted PIN polls with status 0.
    QVERIFY((select(st::pinPoll(value))["data"][0]["status"]) == Json(0));

    // Table info: insert, find, slip, close, delete.
    TableProcessObjectBoxStruct table;
    table.guidfixed = value;
    table.number = value;
    table.zone = value;
    table.qr_code = value;
    table.buffet_code = value;
    // Amount and status are fixed numbers, so only the text fields carry the tested value.
    table.amount = 120.5;
    table.table_status = 1;
    QCOMPARE(execute(st::tableInfoInsert(shop, table, value)), QStringLiteral("{}"));
    QCOMPARE(m_service.tableinfo().size(), 1);
    const Json row = m_service.tableinfo().first();
    // Every text column except shopid must hold the value exactly; shopid holds the prefixed shop.
    for (const char *column : {"shopid", "guidfixed", "tablenumber", "tablename", "tablezone", "qrcode", "buffetcode"})
        QCOMPARE(json::qstr(row[column].get<std::string>()), column == std::string("shopid") ? shop : value);
    QCOMPARE(row["amount"].get<double>(), 120.5);
    QCOMPARE(select(st::tableInfoFind(shop, value))["data"].size(), size_t(1));
    // The new QR code has a slash, a query mark and an equals sign appended, and tableInfoDelete
    // below finds the row only by that updated code.
    QCOMPARE(execute(st::tableInfoSlip(shop, value, value + QStringLiteral("/?shop=x"))), QStringLiteral("{}"));
    QCOMPARE(json::qstr(m_service.tableinfo().first()["qrcode"].get<std::string>()), value + QStringLiteral("/?shop=x"));
    QCOMPARE(execute(st::tableInfoClose(shop, value)), QStringLiteral("{}"));
    // Closing sets tablestatus to 2.
    QVERIFY((m_service.tableinfo().first()["tablestatus"]) == Json(2));
    QCOMPARE(execute(st::tableInfoDelete(shop, value + QStringLiteral("/?shop=x"))), QStringLiteral("{}"));
    QVERIFY(m_service.tableinfo().isEmpty());

    // Online orders: the waiting ones, then closing one.
    Json order = Json::object();
    order["shopid"] = json::str(shop);
    order["orderid"] = json::str(value);
    order["isclose"] = 1;
    order["orderdatetime"] = "2024-03-05 12:00:00";
    // The row is put straight into the service's table with isclose 1, orderTempWaiting must find
    // it, and closing it sets isclose to 2.
    m_service.ordertemp().append(order);
    QCOMPARE(select(st::orderTempWaiting(shop))["data"].size(), size_t(1));
    QCOMPARE(execute(st::orderTempClose(shop, value)), QStringLiteral("{}"));
    QVERIFY((m_service.ordertemp().first()["isclose"]) == Json(2));

    // The service lists each statement it refused; an empty list means every statement above kept
    // its fixed shape.
    QCOMPARE(m_service.rejected(), QStringList());
}

void TestOnlineOrder::failedQueryLooksLikeNoRows()
{
    // Only the next select is answered with HTTP 500; select() turns that into an empty object,
    // the same as a reply with no rows.
    m_service.failNext(QStringLiteral("select"), 500);
    const Json reply = select(st::pinPoll(QStringLiteral("12345678")));
    QVERIFY(reply.is_object());
    QVERIFY(reply.empty());
}

void TestOnlineOrder::failedStatementsGiveEmptyText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("server error") << 500 << QByteArray("{\"error\":\"down\"}");
    QTest::newRow("200 with an empty body") << 200 << QByteArray();
    QTest::newRow("200 with a body that is not JSON") << 200 << QByteArray("OK");
}

void TestOnlineOrder::failedStatementsGiveEmptyText()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // The next execute is failed with this status and body, so a 200 with an empty or non-JSON
    // body must count as a failure too.
    m_service.failNext(QStringLiteral("execute"), status, 1, body);
    // Empty text, unlike "{}" on success, marks the failure, and the empty pin table shows nothing
    // was applied.
    QCOMPARE(execute(st::pinInsert(QStringLiteral("12345678"))), QString());
    QVERIFY(m_service.pinlist().isEmpty());
}

void TestOnlineOrder::unreachableServiceFailsTheQuery()
{
    QByteArray address;
    {
        // A second service is opened only to learn a port, then destroyed at the end of the block,
        // leaving an address where nothing listens.
        standin::OnlineOrderStandIn gone;
        QVERIFY(gone.listen().ok());
        address = gone.baseUrl().toUtf8();
    }
    // A port nobody listens on any more.
    qputenv(onlineorder::kUrlOverrideEnv, address);
    auto reply = testing::waitFor<Json>(
        [](QObject *ctx, Done<Json> done) { clickHouseSelect(st::pinPoll(QStringLiteral("1")), ctx, std::move(done)); });
    // Both kinds of call are sent to the closed port; execute reports the failure as empty text.
    QCOMPARE(execute(st::pinInsert(QStringLiteral("1"))), QString());
    // Restored before the checks, because a failing QVERIFY returns at once and would leave the
    // variable pointing at the closed port for later tests.
    qputenv(onlineorder::kUrlOverrideEnv, m_service.baseUrl().toUtf8());
    QVERIFY(reply.has_value());
    QVERIFY(!reply->ok());
}

void TestOnlineOrder::tableUpdateReplacesTheRow()
{
    // Quotes in the shop and the table number check that clickHouseTableUpdate escapes values it
    // takes from appState as well as from the table.
    appState().shopId = QStringLiteral("SHOP'1");
    // With language en and only a th entry in names, the row's tablename must come out empty.
    appState().userLanguage = QStringLiteral("en");
    TableProcessObjectBoxStruct table;
    table.guidfixed = QStringLiteral("T-GUID");
    table.number = QStringLiteral("A'1");
    table.names = QStringLiteral("[{\"code\":\"th\",\"name\":\"โต๊ะ A'1\"}]");
    table.qr_code = QStringLiteral("ticket-1");
    table.order_success = true;
    table.table_al_la_crate_mode = true;
    table.man_count = 2;
    table.table_open_datetime = Timestamp::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(18, 30, 5)));
    // Runs the same update twice; ending with one row shows an update replaces the row instead of
    // adding one.
    for (int round = 0; round < 2; ++round) {
        bool done = false;
        QObject ctx;
        // The callback only sets done; QTRY_VERIFY keeps the event loop running until it is set.
        clickHouseTableUpdate(table, &ctx, [&done] { done = true; });
        QTRY_VERIFY(done);
    }
    QCOMPARE(m_service.rejected(), QStringList());
    QCOMPARE(m_service.tableinfo().size(), 1); // the second update replaced the first row
    const Json row = m_service.tableinfo().first();
    QVERIFY((row["tablenumber"]) == Json("A'1"));
    QVERIFY((row["shopid"]) == Json("SHOP'1"));
    QVERIFY(row["tablename"] == Json("")); // no English name
    // Booleans reach the row as the number 1.
    QCOMPARE(row["ordersuccess"].get<double>(), 1.0);
    QCOMPARE(row["tableallacratemode"].get<double>(), 1.0);
    QCOMPARE(row["mancount"].get<double>(), 2.0);
    // The open time is written as year-month-day, then hours:minutes:seconds.
    QVERIFY((row["tableopendatetime"]) == Json("2024-03-05 18:30:05"));
}

void TestOnlineOrder::repliesAtTheSizeLimit_data()
{
    QTest::addColumn<qint64>("size");      // of the whole reply's body
    QTest::addColumn<qint64>("lastRowAt"); // where the last row starts, from the body's end
    QTest::addColumn<QStringList>("rows"); // read
    QTest::addColumn<bool>("cut");
    const QStringList both{u"a"_s, u"b"_s};
    // lastRowAt 20 is exactly the length of the tail text ,{"orderguid":"b"}]}, so the last row
    // starts 20 bytes before the body's end.
    QTest::newRow("4 MB exactly") << kMaxReplyBytes << qint64(20) << both << false;
    // Only the final } falls past kMaxReplyBytes; the list has already closed with ], so both rows
    // are read and cut stays false.
    QTest::newRow("one byte over: only the closing brace lost") << kMaxReplyBytes + 1 << qint64(20) << both
                                                                << false;
    // The last row starts 10 bytes before the limit and ends 10 bytes after it, so only a is read
    // and cut is true.
    QTest::newRow("the last row split at the limit")
        << kMaxReplyBytes + 10 << qint64(20) << QStringList{u"a"_s} << true;
    // The last row starts 20 bytes past the limit, so it is never seen.
    QTest::newRow("the last row wholly past the limit")
        << kMaxReplyBytes + 40 << qint64(20) << QStringList{u"a"_s} << true;
    QTest::newRow("far past the limit") << 3 * kMaxReplyBytes << qint64(20) << QStringList{u"a"_s} << true;
}

// A reply of about the size the terminal reads, from a service that answers with exactly these
// bytes: the rows that lie whole in the first 4 MB are read, and the reply is said to be cut only
// when a row was lost at the limit.
void TestOnlineOrder::repliesAtTheSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(qint64, lastRowAt);
    QFETCH(QStringList, rows);
    QFETCH(bool, cut);
    // {"data":[{"orderguid":"a"}, blanks ,{"orderguid":"b"}]}: the last row and the closing
    // brackets are the body's last `lastRowAt` bytes.
    const QByteArray head = "{\"data\":[{\"orderguid\":\"a\"}";
    QByteArray tail = ",{\"orderguid\":\"b\"}]}";
    // Pads tail's front with spaces until it is lastRowAt bytes; with 20, no padding is added
    // because the tail text is already 20 bytes.
    tail = QByteArray(lastRowAt - tail.size(), ' ') + tail;
    // Fills the middle with spaces so the body totals exactly size bytes.
    const QByteArray body = head + QByteArray(size - head.size() - tail.size(), ' ') + tail;
    QCOMPARE(qint64(body.size()), size);
    const std::optional<Result<ReplyRows>> reply = selectRowsAnsweredWith(body);
    QVERIFY(reply.has_value());
    // The error message is read only when the result is not ok, and it is shown if the check
    // fails.
    QVERIFY2(reply->ok(), qPrintable(reply->ok() ? QString() : reply->error().message));
    QStringList read;
    for (const Json &row : (*reply)->rows)
        read.append(json::qstr(row.value("orderguid", "")));
    QCOMPARE(read, rows);
    // A row lost at the limit is dropped, not set aside as unread.
    QVERIFY((*reply)->unread.empty());
    QCOMPARE((*reply)->cut, cut);
}

// The waiting rows as a service answers them with exactly `body`.
std::optional<Result<ReplyRows>> TestOnlineOrder::selectRowsAnsweredWith(const QByteArray &body)
{
    // A bare server that answers with a fixed Content-Length, so the client receives exactly these
    // bytes and nothing the service adds.
    QTcpServer service;
    if (!service.listen(QHostAddress::LocalHost))
        return std::nullopt;
    connect(&service, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = service.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, &body] {
            // Answers once per socket, after the end of the request headers arrives; the answered
            // property stops a second answer if more request bytes come.
            if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        });
    });
    qputenv(onlineorder::kUrlOverrideEnv, QStringLiteral("http://127.0.0.1:%1").arg(service.serverPort()).toUtf8());
    // Points the variable back at m_service whenever this function returns, after waitFor below
    // has finished with the throwaway server.
    const auto restore = qScopeGuard([this] { qputenv(onlineorder::kUrlOverrideEnv, m_service.baseUrl().toUtf8()); });
    // Runs while service and the lambdas that capture body by reference are still alive.
    return testing::waitFor<ReplyRows>([](QObject *ctx, Done<ReplyRows> done) {
        clickHouseSelectRows(st::orderTempWaiting(u"1"_s), ctx, std::move(done));
    });
}

// A reply of `rows` rows in which every `brokenEvery`-th row leaves a bracket open ("amount":[0}),
// as a service with broken brackets in its rows sends them; the others are whole.
QByteArray rowsWithOpenBrackets(int rows, int brokenEvery, QStringList *good)
{
    QByteArray body = R"({"data":[)";
    for (int i = 0; i < rows; ++i) {
        // With brokenEvery 2, rows 1, 3 and 5 are broken; with 1, every row is.
        const bool broken = i % brokenEvery == brokenEvery - 1;
        // Broken rows get guids starting with x, which repliesOfEveryShape accepts as the name of
        // a set-aside row.
        const QByteArray guid = (broken ? "x" : "g") + QByteArray::number(i);
        if (i > 0)
            body += ',';
        // Each row holds a JSON-escaped string of nested brackets and a remark with },{ [ inside
        // quotes, so only a reader that honours strings finds the rows' true ends.
        body +=
            R"({"orderid":"5","orderguid":")" + guid +
            R"(","barcode":"1001","qty":1,"optionselected":"[{\"guid\":\"g1\",\"choices\":[{\"guid\":\"c1\"},{\"guid\":\"c2\"}]}]","remark":"ไม่ใส่ผัก },{ [","orderdatetime":"2026-12-14 11:00:00","istakeaway":0,"price":"50","amount":)" +
            (broken ? "[0}" : "0}");
        // good collects, in order, the guids of the whole rows, which are the rows the test
        // expects to be read.
        if (!broken)
            good->append(QString::fromLatin1(guid));
    }
    return body + "]}";
}

void TestOnlineOrder::repliesOfEveryShape_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("rows"); // the guids of the rows read; "-": a row that is no object
    QTest::addColumn<int>("unread");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("cut"); // the reply stopped before its list of rows ended
    // The remark holds bytes that can never appear in UTF-8, so this row cannot be parsed.
    const QByteArray broken = R"({"orderid":"5","orderguid":"x","remark":")" "\xff\xfe" R"("})";
    QTest::newRow("an empty list") << QByteArray(R"({"data":[]})") << QStringList{} << 0 << false << false;
    // A reply without a data member is read as zero rows, not refused.
    QTest::newRow("an empty object") << QByteArray("{}") << QStringList{} << 0 << false << false;
    // A top-level array is refused, and so is a data member that is not an array.
    QTest::newRow("not an object") << QByteArray(R"([{"orderguid":"a"}])") << QStringList{} << 0 << true
                                   << false;
    QTest::newRow("no list") << QByteArray(R"({"data":{"orderguid":"a"}})") << QStringList{} << 0 << true
                             << false;
    // Rows that are not objects are still returned, listed here as "-".
    QTest::newRow("rows that are no objects")
        << QByteArray(R"({"data":[1,"x",null,[],{"orderguid":"a"}]})")
        << QStringList{u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"a"_s} << 0 << false << false;
    QTest::newRow("a broken row first") << QByteArray(R"({"data":[)" + broken + R"(,{"orderguid":"a"}]})")
                                        << QStringList{u"a"_s} << 1 << false << false;
    QTest::newRow("a broken row, then an unknown member")
        << QByteArray(R"({"meta":[{"name":"x"}],"data":[{"orderguid":"a"},)" + broken + R"(],"rows":2})")
        << QStringList{u"a"_s} << 1 << false << false;
    // A byte order mark before the reply is skipped; the control row shows the mark alone breaks
    // nothing.
    QTest::newRow("a BOM, then a broken row") << QByteArray("\xef\xbb\xbf"
                                                            R"({"data":[{"orderguid":"a"},)" +
                                                            broken + "]}")
                                              << QStringList{u"a"_s} << 1 << false << false;
    QTest::newRow("control: a BOM before good rows") << QByteArray("\xef\xbb\xbf"
                                                                   R"({"data":[{"orderguid":"a"}]})")
                                                     << QStringList{u"a"_s} << 0 << false << false;
    // A reply that stops early: the row it stops inside is neither read nor set aside.
    QTest::newRow("the reply ends inside a row")
        << QByteArray(R"({"data":[{"orderguid":"a"},{"orderguid":"b")") << QStringList{u"a"_s} << 0 << false
        << true;
    QTest::newRow("the reply ends inside its only row")
        << QByteArray(R"({"data":[{"orderid":"5","orderguid":"b","qty":1)") << QStringList{} << 0 << false
        << true;
    QTest::newRow("the reply ends inside a text of brackets and an empty object")
        << QByteArray(
               R"({"data":[{"orderguid":"a"},{"orderid":"5","orderguid":"b","remark":"]},{},{\"orderguid\":\"c\"},)")
        << QStringList{u"a"_s} << 0 << false << true;
    // Even after a whole row, a missing ] counts as cut.
    QTest::newRow("the reply ends after a whole row")
        << QByteArray(R"({"data":[{"orderguid":"a"})") << QStringList{u"a"_s} << 0 << false << true;
    // The NUL byte and the rest of the list after it are set aside as one unread entry, so b is
    // not read.
    QTest::newRow("a NUL between rows")
        << QByteArray(R"({"data":[{"orderguid":"a"},)" + QByteArray(1, '\0') + R"({"orderguid":"b"}]})")
        << QStringList{u"a"_s} << 1 << false << false; // the bytes and the list after them, as one
    // kMaxDepth brackets inside the row's own nesting go past the depth limit for that row only; a
    // and b on either side are still read.
    QTest::newRow("a row nested past the depth beside good ones")
        << QByteArray(R"({"data":[{"orderguid":"a"},{"orderguid":"y","x":)" +
                      QByteArray(json::kMaxDepth, '[') + QByteArray(json::kMaxDepth, ']') +
                      R"(},{"orderguid":"b"}]})")
        << QStringList{u"a"_s, u"b"_s} << 1 << false << false;
    QStringList good;
    // Six rows, every second one broken: three are read and three are set aside.
    const QByteArray everyOther = rowsWithOpenBrackets(6, 2, &good);
    QTest::newRow("every other row with a bracket left open") << everyOther << good << 3 << false << false;
    // Row x never closes, and a's remark holds },{ inside quotes; x is set aside and a is still
    // read.
    QTest::newRow("a row that lost its closing brace, then a whole one")
        << QByteArray(R"({"data":[{"orderguid":"x","qty":1,{"orderguid":"a","remark":"},{"}]})")
        << QStringList{u"a"_s} << 1 << false << false;
    // The reply stops inside x's remark, right after an escaped quote, so x is neither read nor
    // set aside: unread 0, cut true.
    QTest::newRow("the reply ends after a broken row's bytes")
        << QByteArray(R"({"data":[{"orderguid":"a"},{"orderid":"5","orderguid":"x","remark":"q\","qty)")
        << QStringList{u"a"_s} << 0 << false << true;
    // Broken rows side by side are set aside as one, named by the first (the next is named once
    // the service offers it first); with no whole row after them, so is the rest of the list.
    QTest::newRow("two broken rows side by side")
        << QByteArray(R"({"data":[{"orderguid":"a"},{"orderguid":"x","qty":[},{"orderguid":"y","qty":{},)"
                      R"({"orderguid":"b"}]})")
        << QStringList{u"a"_s, u"b"_s} << 1 << false << false;
    // With every row broken, all five run together into one unread entry.
    QTest::newRow("every row with a bracket left open")
        << rowsWithOpenBrackets(5, 1, &good) << QStringList{} << 1 << false << false;
    // About the size at which a scan that went back over the rest of the reply for every broken row
    // kept the terminal busy for seconds.
    QStringList many;
    // 8000 rows: 4000 good ones are read and 4000 broken ones are set aside one by one, each
    // separately because a whole row follows it.
    QTest::newRow("2.7 MB, every other row with a bracket left open")
        << rowsWithOpenBrackets(8000, 2, &many) << many << 4000 << false << false;
}

// Replies of every shape a broken service may send: a reply that holds no list of rows is refused
// with its reason; otherwise each row is read on its own, the good ones whatever stands beside.
void TestOnlineOrder::repliesOfEveryShape()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, rows);
    QFETCH(int, unread);
    QFETCH(bool, refused);
    QFETCH(bool, cut);
    const std::optional<Result<ReplyRows>> reply = selectRowsAnsweredWith(body);
    QVERIFY(reply.has_value());
    // A refused reply is one whose Result is an error; nothing else is checked for it.
    QCOMPARE(!reply->ok(), refused);
    if (refused)
        return;
    QStringList read;
    for (const Json &row : (*reply)->rows)
        read.append(row.is_object() ? json::qstr(row.value("orderguid", "")) : u"-"_s);
    QCOMPARE(read, rows);
    QCOMPARE(int((*reply)->unread.size()), unread);
    // A broken row that is set aside is named by its own members, never by a row behind it.
    for (const UnreadRow &row : (*reply)->unread)
        QVERIFY2(row.orderGuid.isEmpty() || row.orderGuid.startsWith(u'x') || row.orderGuid == u"y"_s,
                 qPrintable(row.orderGuid));
    // cut is set only when the reply ended before its list of rows closed.
    QCOMPARE((*reply)->cut, cut);
}

QTEST_GUILESS_MAIN(TestOnlineOrder)
#include "tst_onlineorder.moc"
