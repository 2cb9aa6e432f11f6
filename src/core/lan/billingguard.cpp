/*
 * Decides whether a local-server command must be refused because an order it touches is being
 * billed. changingCommands maps each order-changing command name to a reader that returns the hold
 * codes of the orders a request names. refusedWhileBilled runs that reader, drops empty names and
 * asks refuseWhileBilled, answering 409 with its message when that call refuses. Table numbers
 * become hold codes through tableHoldCode, while the log and result commands carry hold codes
 * directly. A reader returns an empty list for an argument it cannot read, so such a request
 * passes.
 */
#include "billingguard.h"

#include "lanstore.h"

#include "common/json.h"
#include "order/tablebilling.h"

#include <QHash>
#include <QLoggingCategory>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

namespace
{

// The open orders a request names, as hold codes; none that it does not name readably.
using Names = std::function<QStringList(const PostRequest &)>;

// Returns none both for text that is not JSON and for JSON that is not an object, so each reader
// treats the two alike.
std::optional<Json> objectIn(const QString &data)
{
    Result<Json> parsed = json::parse(data);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return std::move(parsed).value();
}

// Returns "" for a missing or non-string value; tables() and the final removeAll drop such names.
QString textAt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return QString();
    return json::qstr(it->get<std::string>());
}

QStringList tables(std::initializer_list<QString> numbers)
{
    QStringList out;
    for (const QString &n : numbers)
        if (!n.isEmpty())
            out.append(tableHoldCode(n));
    return out;
}

// {"orderId": ...} beside the line's own keys.
QStringList lineTable(const PostRequest &request)
{
    const std::optional<Json> arg = objectIn(request.post.data);
    return arg ? tables({textAt(*arg, "orderId")}) : QStringList();
}

// The table's number as the whole argument.
QStringList plainTable(const PostRequest &request)
{
    // The whole argument text is the table number, so "12" names tableHoldCode("12").
    return tables({request.post.data});
}

// A line named by its guid alone: the table it is on.
QStringList tableOfLine(const PostRequest &request)
{
    const std::optional<Json> arg = objectIn(request.post.data);
    if (!arg)
        return {};
    const QString guid = textAt(*arg, "guid");
    if (guid.isEmpty())
        return {};
    auto line = findFirst<OrderTempObjectBoxStruct>(OT::orderGuid.equals(guid));
    // Covers both a failed lookup and the case of no row with that guid; either names nothing.
    if (!line || !*line)
        return {};
    return tables({(*line)->orderId});
}

QStringList splitTables(const PostRequest &request)
{
    const std::optional<Json> arg = objectIn(request.post.data);
    return arg ? tables({textAt(*arg, "sourceTable"), textAt(*arg, "targetTable")}) : QStringList();
}

QStringList fromAndTo(const PostRequest &request)
{
    const std::optional<Json> arg = objectIn(request.post.data);
    return arg ? tables({textAt(*arg, "from_table"), textAt(*arg, "to_table")}) : QStringList();
}

QStringList tableRecord(const PostRequest &request)
{
    const std::optional<Json> arg = objectIn(request.post.data);
    return arg ? tables({textAt(*arg, "number")}) : QStringList();
}

// A close of a table a device's close is billing already is that close sent again (a retry
// after a lost reply): it waits for the same bill. Any other close is a change.
QStringList closedTable(const PostRequest &request)
{
    const std::optional<Json> arg = objectIn(request.post.data);
    if (!arg)
        return {};
    const auto table = arg->find("table");
    if (table == arg->end() || !table->is_object())
        return {};
    const QString number = textAt(*table, "number");
    const auto mode = arg->find("payMode");
    // Only payMode 1 or 2 counts as a billing close; a missing or non-integer payMode does not.
    const bool bills = mode != arg->end() && mode->is_number_integer() &&
                       (mode->get<std::int64_t>() == 1 || mode->get<std::int64_t>() == 2);
    // E.g. payMode 2 on a table already being billed by a device's close names nothing and passes.
    // payMode 0 on that same table names it and is refused.
    if (bills && billingOfTable(number) == BillingBy::tableClose)
        return {};
    return tables({number});
}

QStringList logRowHold(const PostRequest &request)
{
    const std::optional<Json> arg = objectIn(request.post.data);
    // The hold code is taken as written, without going through tableHoldCode.
    return arg ? QStringList{textAt(*arg, "hold_code")} : QStringList();
}

QStringList plainHold(const PostRequest &request)
{
    return {request.post.data};
}

QStringList copiedHold(const PostRequest &request)
{
    const std::optional<Json> arg = objectIn(request.post.data);
    return arg ? QStringList{textAt(*arg, "code")} : QStringList();
}

const QHash<QString, Names> &changingCommands()
{
    // Built once on first use; any command missing from this table passes.
    static const QHash<QString, Names> commands{
        {QStringLiteral("staff.order_temp_insert"), lineTable},
        {QStringLiteral("staff.order_temp_update"), lineTable},
        {QStringLiteral("staff.order_temp_delete_by_guid"), lineTable},
        {QStringLiteral("staff.order_temp_delete_by_barcode"), lineTable},
        {QStringLiteral("staff.order_temp_delete_by_orderid"), plainTable},
        {QStringLiteral("staff.order_temp_send_order_by_orderid"), plainTable},
        {QStringLiteral("staff.order_temp_cancel_by_guid"), tableOfLine},
        {QStringLiteral("staff.order_temp_update_for_split"), splitTables},
        {QStringLiteral("staff.update_table"), tableRecord},
        {QStringLiteral("staff.close_table"), closedTable},
        {QStringLiteral("staff.move_table"), fromAndTo},
        {QStringLiteral("staff.merge_table"), fromAndTo},
        {QStringLiteral("PosLogHelper.insert"), logRowHold},
        {QStringLiteral("PosLogHelper.deleteByHoldCode"), plainHold},
        {QStringLiteral("process_result"), copiedHold},
    };
    return commands;
}

} // namespace

std::optional<Reply> refusedWhileBilled(const QString &command, const PostRequest &request)
{
    const auto it = changingCommands().constFind(command);
    if (it == changingCommands().cend())
        return std::nullopt;
    QStringList holds;
    // An exception from a reader lets the command through with a warning instead of failing the
    // request.
    try {
        holds = (*it)(request);
    } catch (const std::exception &e) {
        qCWarning(lcLan).noquote() << command << "not judged against the bills being made:" << e.what();
        return std::nullopt;
    }
    // Drops the names that came from unreadable keys or from an empty plain argument.
    holds.removeAll(QString());
    if (VoidResult free = refuseWhileBilled(holds); !free) {
        qCInfo(lcLan).noquote() << command << "from" << request.peer << "refused:" << holds.join(u',')
                                << "is being billed";
        // The refusal text is refuseWhileBilled's message, passed on unchanged.
        return Reply::refused(409, free.error().message);
    }
    return std::nullopt;
}

} // namespace zelu::lan
