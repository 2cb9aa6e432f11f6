/*
 * Builds the SQL texts the terminal sends to the online-ordering service and posts each one, as a
 * JSON body with a single "query" member, to a base address chosen at call time. Select,
 * row-select and execute each wrap the shared `post` helper and turn its HTTP reply into the
 * callback's value. Transport failures are checked before status codes. Row-selects keep the start
 * of an overlong reply and hand it to readReplyRows with its cut flag. Table updates chain two
 * executes, a delete and then an insert, through their callbacks.
 */
#include "onlineorderapi.h"

#include "apiresponse.h"

#include "common/appstate.h"
#include "common/errorreport.h"
#include "common/log.h"
#include "common/translation.h"

#include <QNetworkRequest>
#include <QUrl>

namespace zelu::cloud
{

namespace onlineorder
{

// Resolved on every post. A non-empty environment override wins, then a non-empty stored setting,
// then kDefaultUrl; an environment variable set to "" counts as unset.
QString baseUrl()
{
    const QByteArray env = qgetenv(kUrlOverrideEnv);
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    const auto &settings = appState().appStorage;
    // appStorage may be null, and an absent key gives an empty text; both fall through to the
    // default.
    const QString stored = settings ? settings->text(kUrlKey).value_or(QString()) : QString();
    return stored.isEmpty() ? kDefaultUrl : stored;
}

namespace statements
{

SqlText pinInsert(const QString &pin)
{
    // A new pin is inserted with status 0; pinExists and pinPoll read rows back by the same
    // pincode.
    return std::move(SqlText("insert into zivididid.pinlist (pincode, status) values (").text(pin).sql(", 0)"));
}

SqlText pinExists(const QString &pin)
{
    return std::move(SqlText("select status, token, deviceid from zivididid.pinlist where pincode = ").text(pin));
}

SqlText pinPoll(const QString &pin)
{
    return std::move(SqlText("select status, token, deviceid, access_token, shipid, isdev, apikey "
                             "from zivididid.pinlist where pincode = ")
                         .text(pin));
}

// Rows are matched on shop and QR code, not on table number, so clickHouseTableUpdate replaces
// whatever row last carried this table's QR code.
SqlText tableInfoDelete(const QString &shopId, const QString &qrCode)
{
    return std::move(SqlText("alter table zedideravizover.tableinfo delete where shopid = ")
                         .text(shopId)
                         .sql(" and qrcode = ")
                         .text(qrCode));
}

SqlText tableInfoInsert(const QString &shopId, const TableProcessObjectBoxStruct &t, const QString &tableName)
{
    // The open time is turned into local time and written without a zone, so the stored text
    // depends on the terminal's time zone.
    const QString opened = t.table_open_datetime.toLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The fifteen columns and the fifteen values below must stay in the same order, since values
    // are matched to columns by position; integer, number and flag write the typed columns, text
    // the rest.
    return std::move(SqlText("insert into zedideravizover.tableinfo (shopid, guidfixed, tablenumber, tablename, "
                             "tablezone, tablestatus, amount, ordersuccess, tableopendatetime, qrcode, mancount, "
                             "womancount, childcount, tableallacratemode, buffetcode) values (")
                         .text(shopId)
                         .sql(", ")
                         .text(t.guidfixed)
                         .sql(", ")
                         .text(t.number)
                         .sql(", ")
                         .text(tableName)
                         .sql(", ")
                         .text(t.zone)
                         .sql(", ")
                         .integer(t.table_status)
                         .sql(", ")
                         .number(t.amount)
                         .sql(", ")
                         .flag(t.order_success)
                         .sql(", ")
                         .text(opened)
                         .sql(", ")
                         .text(t.qr_code)
                         .sql(", ")
                         .integer(t.man_count)
                         .sql(", ")
                         .integer(t.woman_count)
                         .sql(", ")
                         .integer(t.child_count)
                         .sql(", ")
                         .flag(t.table_al_la_crate_mode)
                         .sql(", ")
                         .text(t.buffet_code)
                         .sql(")"));
}

SqlText tableInfoClose(const QString &shopId, const QString &tableNumber)
{
    // Sets tablestatus to 2 for every row of this table number in the shop, not only the one
    // carrying the current QR code.
    return std::move(SqlText("alter table zedideravizover.tableinfo update tablestatus = 2 where tablenumber = ")
                         .text(tableNumber)
                         .sql(" and shopid = ")
                         .text(shopId));
}

SqlText tableInfoFind(const QString &shopId, const QString &tableNumber)
{
    return std::move(SqlText("select tablenumber from zedideravizover.tableinfo where tablenumber = ")
                         .text(tableNumber)
                         .sql(" and shopid = ")
                         .text(shopId));
}

SqlText tableInfoSlip(const QString &shopId, const QString &tableNumber, const QString &orderAddress)
{
    // Sets qrcode to the order address and tablestatus to 1 in one mutation, keyed by table number
    // and shop.
    return std::move(SqlText("alter table zedideravizover.tableinfo update qrcode = ")
                         .text(orderAddress)
                         .sql(", tablestatus = 1 where tablenumber = ")
                         .text(tableNumber)
                         .sql(" and shopid = ")
                         .text(shopId));
}

SqlText orderTempWaiting(const QString &shopId)
{
    // Only orders with isclose = 1 are listed, oldest first; orderTempClose sets isclose to 2, so
    // a closed order drops out of later polls.
    return std::move(SqlText("select orderid, orderguid, barcode, qty, optionselected, remark, orderdatetime, "
                             "istakeaway, price, amount from zedideravizover.ordertemp where shopid = ")
                         .text(shopId)
                         .sql(" and isclose = 1 order by orderdatetime asc"));
}

SqlText orderTempClose(const QString &shopId, const QString &orderId)
{
    return std::move(SqlText("alter table zedideravizover.ordertemp update isclose = 2 where shopid = ")
                         .text(shopId)
                         .sql(" and orderid = ")
                         .text(orderId));
}

} // namespace statements
} // namespace onlineorder

namespace
{

// Every request goes through here. Replies are capped at kMaxReplyBytes, and `overflow` decides
// whether a longer one fails (the default) or arrives truncated.
void post(const char *path, const SqlText &sql, QObject *context, std::function<void(const HttpReply &)> done,
          HttpCall::Overflow overflow = HttpCall::Overflow::Fail)
{
    QNetworkRequest request(joinUrl(onlineorder::baseUrl(), ApiPath(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    Json body = Json::object();
    body["query"] = json::str(sql.toString());
    HttpCall::send(HttpCall::Verb::Post, request, json::dump(body), context, std::move(done), requestTimeouts(),
                   kMaxReplyBytes, overflow);
}

} // namespace

namespace
{

// A status other than 200: a console line and an error report; the caller takes no rows.
bool statusRefused(const HttpReply &reply)
{
    if (reply.status == 200)
        return false;
    const QString text = QStringLiteral("Error clickHouseSelect. Status code: ") + QString::number(reply.status);
    qCWarning(lcCloud).noquote() << text;
    sendErrorToDevTeam(QStringLiteral("clickhouse_api->clickHouseSelect"), text);
    return true;
}

} // namespace

// Checks run in order: an unreachable service gives a failure, a non-200 status gives an empty
// object, and otherwise the body must decode as an object.
void clickHouseSelect(const SqlText &query, QObject *context, Done<Json> done)
{
    post("/orderonlineapi/select", query, context, [done = std::move(done)](const HttpReply &reply) {
        if (!reply.arrived())
            return done(transportFailure(reply));
        if (statusRefused(reply))
            return done(Json::object());
        done(decodeObject(reply.body));
    });
}

// KeepStart makes an overlong reply arrive as its first kMaxReplyBytes with reply.cut set, so
// readReplyRows reads only the rows lying whole in that start.
void clickHouseSelectRows(const SqlText &query, QObject *context, Done<ReplyRows> done)
{
    post(
        "/orderonlineapi/select", query, context,
        [done = std::move(done)](const HttpReply &reply) {
            if (!reply.arrived())
                return done(transportFailure(reply));
            if (statusRefused(reply))
                return done(ReplyRows{});
            if (reply.cut)
                qCWarning(lcCloud).noquote() << "online-ordering reply longer than" << kMaxReplyBytes
                                             << "bytes: its start is read";
            done(readReplyRows(reply.body, reply.cut));
        },
        HttpCall::Overflow::KeepStart);
}

// Every failure path reports and ends with ""; on success the parsed body is serialised back to
// text, so a 200 whose body is not JSON also ends with "".
void clickHouseExecute(const SqlText &statement, QObject *context, std::function<void(QString)> done)
{
    post("/orderonlineapi/execute", statement, context, [done = std::move(done)](const HttpReply &reply) {
        const QString place = QStringLiteral("clickhouse_api->clickHouseExecute");
        // The status is only meaningful once a reply arrived, so this check is guarded by
        // arrived().
        if (reply.arrived() && reply.status != 200) {
            sendErrorToDevTeam(place, QStringLiteral("clickHouseExecute : Error executing query. Status code: ") +
                                          QString::number(reply.status));
            return done(QString());
        }
        if (!reply.arrived()) {
            sendErrorToDevTeam(place, QStringLiteral("clickHouseExecute : ") + transportFailure(reply).message);
            return done(QString());
        }
        auto decoded = json::parse(reply.body);
        if (!decoded.ok()) {
            sendErrorToDevTeam(place, QStringLiteral("clickHouseExecute : ") + decoded.error().message);
            return done(QString());
        }
        done(json::dumpText(*decoded));
    });
}

// Shop id and display name are read when the call is made. The insert statement is built up front
// and captured by value, so it outlives this call.
void clickHouseTableUpdate(const TableProcessObjectBoxStruct &table, QObject *context, std::function<void()> done)
{
    const QString shopId = appState().shopId;
    const QString name = getNameFromJsonLanguage(table.names, appState().userLanguage);
    const SqlText insert = onlineorder::statements::tableInfoInsert(shopId, table, name);
    clickHouseExecute(onlineorder::statements::tableInfoDelete(shopId, table.qr_code), context,
                      [context, insert, done = std::move(done)](const QString &) {
                          clickHouseExecute(insert, context, [done](const QString &) {
                              // `done` defaults to empty, so it is only called when set.
                              if (done)
                                  done();
                          });
                      });
}

} // namespace zelu::cloud
