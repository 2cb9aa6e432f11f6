#pragma once

#include "cloud/replyrows.h"
#include "cloud/sqltext.h"
#include "common/json.h"
#include "common/result.h"
#include "common/timestamp.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace zelu::lan
{

// One order line as kitchen tickets and order summaries print it.
struct KitchenPrintLine {
    QString orderid;
    QString orderguid;
    QString barcode;
    double qty = 0.0;
    QString optionselected; // JSON text of the chosen option groups
    QString remark;
    Timestamp orderdatetime;
    double price = 0.0;
    double amount = 0.0;
    int istakeaway = 0; // 1 take-away
};

// An order line as printed: its own quantity, or `qty` where a ticket is for part of it.
KitchenPrintLine kitchenPrintLine(const OrderTempObjectBoxStruct &line, std::optional<double> qty = {});

enum class TableSlipAction { open, close, move };

using DoneCallback = std::function<void(VoidResult)>;

// What kitchen printing made of a table's lines. Every line is settled except those listed in
// `unsent` (none of their tickets reached a printer queue; a later run sends them again).
// `notices` are for the cashier: translated texts naming the table and the dish; `retry` marks
// one about an unsent line, which is told once however often it is tried.
struct KitchenNotice {
    QString orderGuid;
    QString text;
    bool retry = false;
};
struct KitchenSendOutcome {
    QStringList unsent;
    std::vector<KitchenNotice> notices;
};
using KitchenDone = std::function<void(Result<KitchenSendOutcome>)>;

// What the local network service needs of its neighbours (online-ordering service, printing,
// uploads, payment, sale screen). Start-up installs the real bodies; until then each hook that
// is left empty answers "not available" (a failed result, or nothing done), so a command that
// needs it reports that instead of pretending success.
struct LanHooks {
    // Online-ordering service: a select answers the reply object (rows under "data"; an empty
    // object for an error status) or a transport failure; an execute runs one statement.
    // Statements are built only from fixed text and escaped values (cloud::SqlText).
    std::function<void(const cloud::SqlText &sql, QObject *context, std::function<void(Result<Json>)> done)>
        clickHouseSelect;
    std::function<void(const cloud::SqlText &sql, QObject *context, DoneCallback done)> clickHouseExecute;
    // A select whose reply is a list of rows read one by one (cloud::clickHouseSelectRows): the
    // table order pipeline asks for the waiting online rows here. Left empty, the select above
    // answers and its rows are taken as they read.
    std::function<void(const cloud::SqlText &sql, QObject *context,
                       std::function<void(Result<cloud::ReplyRows>)> done)>
        clickHouseSelectRows;
    // Mirrors a table state row into the service's table list.
    std::function<void(const TableProcessObjectBoxStruct &table)> clickHouseTableUpdate;

    // Printing. `done` tells which lines were handed to the printer queue (or why none was).
    std::function<void(const QString &tableNumber, const std::vector<KitchenPrintLine> &lines,
                       QObject *context, KitchenDone done)>
        sendOrderToKitchen;
    std::function<void(const QString &orderId, const std::vector<KitchenPrintLine> &lines)>
        sendOrderCancelToKitchen;
    std::function<void(const QString &tableNumber, const std::vector<KitchenPrintLine> &lines,
                       QObject *context, DoneCallback done)>
        printOrderSummery;
    std::function<void(const QString &qrText, const TableProcessObjectBoxStruct &table,
                       TableSlipAction action, const QString &fromTable, const QString &toTable,
                       bool fullDetail)>
        printTableQrCode;
    // Prints a saved bill; `copy` prints the copy marked as such, with the payment slip.
    std::function<void(const QString &docNumber, const Timestamp &docDate, bool copy)> printBill;

    // Uploads: the table state (after every POST) and the pass of unsent bills.
    std::function<void()> systemInfoSendToServer;
    std::function<void()> syncBillProcess;

    // Payment: the PromptPay payload for a target and an amount.
    std::function<QString(const QString &target, double amount)> promptPayPayload;

    // The sale screen sets this while it is open; it redraws the order list and totals.
    std::function<void()> posScreenRefresh;
};

LanHooks &lanHooks();

// The hooks' calls with their "not available" answers when a hook is empty.
void callClickHouseSelect(const cloud::SqlText &sql, QObject *context, std::function<void(Result<Json>)> done);
void callClickHouseExecute(const cloud::SqlText &sql, QObject *context, DoneCallback done);
void callClickHouseSelectRows(const cloud::SqlText &sql, QObject *context,
                              std::function<void(Result<cloud::ReplyRows>)> done);
void callSendOrderToKitchen(const QString &tableNumber, const std::vector<KitchenPrintLine> &lines,
                            QObject *context, KitchenDone done);
void callPrintOrderSummery(const QString &tableNumber, const std::vector<KitchenPrintLine> &lines,
                           QObject *context, DoneCallback done);

// The address of the customer food-ordering page: the setting "order_online_url".
QString orderOnlineBaseUrl();
// That address, "/?shop=", the shop id, "&ticket=" and the ticket.
QString qrCodeOrderOnline(const QString &ticket);

} // namespace zelu::lan
