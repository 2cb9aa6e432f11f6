#pragma once

#include "client.h"
#include "replyrows.h"
#include "sqltext.h"

#include "common/json.h"
#include "store/entities/tableprocessobjectboxstruct.h"

#include <QObject>
#include <QString>

#include <functional>

namespace zelu::cloud
{

// The online-ordering service: SQL text posted as {"query": ...} to "/orderonlineapi/select"
// (rows back) and "/orderonlineapi/execute" (a statement). No credentials are sent.
namespace onlineorder
{
// Settings key of the service's base address; ZELUPOS_ONLINEORDER_URL overrides it (a demo
// against the stand-in).
inline const QString kUrlKey = QStringLiteral("online_order_url");
inline constexpr char kUrlOverrideEnv[] = "ZELUPOS_ONLINEORDER_URL";
inline const QString kDefaultUrl = QStringLiteral("https://orderonline.zelupos.example");

QString baseUrl();

// Every statement the terminal sends to the service. Values enter only as escaped literals.
namespace statements
{
SqlText pinInsert(const QString &pin);
SqlText pinExists(const QString &pin);
SqlText pinPoll(const QString &pin);
SqlText tableInfoDelete(const QString &shopId, const QString &qrCode);
SqlText tableInfoInsert(const QString &shopId, const TableProcessObjectBoxStruct &table, const QString &tableName);
SqlText tableInfoClose(const QString &shopId, const QString &tableNumber);
SqlText tableInfoFind(const QString &shopId, const QString &tableNumber);
SqlText tableInfoSlip(const QString &shopId, const QString &tableNumber, const QString &orderAddress);
SqlText orderTempWaiting(const QString &shopId);
SqlText orderTempClose(const QString &shopId, const QString &orderId);
} // namespace statements
} // namespace onlineorder

// Runs a query. Status 200: the reply object (its "data" is the list of rows). Another status:
// an empty object, a console line and an error report. A service that cannot be reached, or a
// 200 body that is not a JSON object: a failure.
void clickHouseSelect(const SqlText &query, QObject *context, Done<Json> done);

// Runs a query whose reply is a list of rows, reading each row on its own (readReplyRows): a row
// that does not read is set apart and the others are read. Of a reply longer than
// kMaxReplyBytes its first kMaxReplyBytes are read: the rows that lie whole in them, or the first
// row set apart when not even that one does. Statuses other than 200 and a service that cannot
// be reached end as clickHouseSelect ends them (no rows, or a failure).
void clickHouseSelectRows(const SqlText &query, QObject *context, Done<ReplyRows> done);

// Runs a statement: the text form of the reply, or "" on any failure (reported, never raised).
void clickHouseExecute(const SqlText &statement, QObject *context, std::function<void(QString)> done);

// Mirrors one table state into the service: the delete of its row, then the insert of the
// fifteen columns, the insert also when the delete failed. `done` (may be empty) runs after both.
void clickHouseTableUpdate(const TableProcessObjectBoxStruct &table, QObject *context,
                           std::function<void()> done = {});

} // namespace zelu::cloud
