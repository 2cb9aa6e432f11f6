/*
 * Holds the process-wide set of optional hooks through which the LAN commands reach the
 * online-ordering service and the printers, plus the wrappers that call them. Each wrapper
 * forwards to its hook when one is set; otherwise it answers its callback with a lan.unavailable
 * error queued on the event loop, so the callback never runs inside the call. It also builds
 * kitchen print lines and the online-ordering QR link.
 */
#include "lanhooks.h"

#include "common/appstate.h"

#include <QMetaObject>
#include <QObject>

namespace zelu::lan
{

namespace
{

Error notAvailable(const QString &what)
{
    return makeError(QStringLiteral("lan.unavailable"),
                     what + QStringLiteral(" is not available on this terminal"));
}

// Answers on the event loop, as a real call would, unless the context is gone.
template <class T> void later(QObject *context, std::function<void(T)> done, T value)
{
    QMetaObject::invokeMethod(
        context, [done = std::move(done), value = std::move(value)] { done(value); }, Qt::QueuedConnection);
}

} // namespace

// qty, when given, replaces the line's own quantity; takeAway becomes 1 or 0.
KitchenPrintLine kitchenPrintLine(const OrderTempObjectBoxStruct &l, std::optional<double> qty)
{
    return KitchenPrintLine{l.orderId,        l.orderGuid,       l.barcode,       qty.value_or(l.qty),
                            l.optionSelected, l.remark,          l.orderDateTime, l.price,
                            l.amount,         l.takeAway ? 1 : 0};
}

LanHooks &lanHooks()
{
    // A single function-local static, made on first use and shared by every caller.
    static LanHooks hooks;
    return hooks;
}

void callClickHouseSelect(const cloud::SqlText &sql, QObject *context, std::function<void(Result<Json>)> done)
{
    if (lanHooks().clickHouseSelect)
        return lanHooks().clickHouseSelect(sql, context, std::move(done));
    later<Result<Json>>(context, std::move(done),
                        notAvailable(QStringLiteral("The online-ordering service")));
}

void callClickHouseSelectRows(const cloud::SqlText &sql, QObject *context,
                              std::function<void(Result<cloud::ReplyRows>)> done)
{
    if (lanHooks().clickHouseSelectRows)
        return lanHooks().clickHouseSelectRows(sql, context, std::move(done));
    // Without a rows hook, rows come from the plain select: a reply that is not an object, or is
    // empty, gives zero rows; otherwise the object needs an array under data, and each element
    // becomes one row.
    callClickHouseSelect(sql, context, [done = std::move(done)](Result<Json> reply) {
        if (!reply)
            return done(reply.error());
        cloud::ReplyRows rows;
        if (!reply->is_object() || reply->empty())
            return done(rows);
        const auto data = reply->find("data");
        if (data == reply->end() || !data->is_array())
            return done(makeError(QStringLiteral("format"), QStringLiteral("the reply holds no list of rows")));
        for (Json &row : *data)
            rows.rows.push_back(std::move(row));
        done(std::move(rows));
    });
}

void callClickHouseExecute(const cloud::SqlText &sql, QObject *context, DoneCallback done)
{
    if (lanHooks().clickHouseExecute)
        return lanHooks().clickHouseExecute(sql, context, std::move(done));
    later<VoidResult>(context, std::move(done), notAvailable(QStringLiteral("The online-ordering service")));
}

void callSendOrderToKitchen(const QString &tableNumber, const std::vector<KitchenPrintLine> &lines,
                            QObject *context, KitchenDone done)
{
    if (lanHooks().sendOrderToKitchen)
        return lanHooks().sendOrderToKitchen(tableNumber, lines, context, std::move(done));
    later<Result<KitchenSendOutcome>>(context, std::move(done),
                                      notAvailable(QStringLiteral("Kitchen printing")));
}

void callPrintOrderSummery(const QString &tableNumber, const std::vector<KitchenPrintLine> &lines,
                           QObject *context, DoneCallback done)
{
    if (lanHooks().printOrderSummery)
        return lanHooks().printOrderSummery(tableNumber, lines, context, std::move(done));
    later<VoidResult>(context, std::move(done), notAvailable(QStringLiteral("Order summary printing")));
}

// Empty when there is no app storage or it holds no order_online_url.
QString orderOnlineBaseUrl()
{
    const auto &storage = appState().appStorage;
    if (storage)
        if (auto url = storage->text(QStringLiteral("order_online_url")))
            return *url;
    return QString();
}

// Joins the parts as they are, without percent-encoding; with no base URL the link starts at
// /?shop=.
QString qrCodeOrderOnline(const QString &ticket)
{
    return orderOnlineBaseUrl() + QStringLiteral("/?shop=") + appState().shopId + QStringLiteral("&ticket=") +
           ticket;
}

} // namespace zelu::lan
