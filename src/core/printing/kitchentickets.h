#pragma once

#include "printjob.h"

#include "common/result.h"
#include "common/timestamp.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zelu::printing
{

// One order line as handed to kitchen and summary printing.
struct OrderTempDataModel {
    QString orderid;        // the table number of a table order
    QString orderguid;      // the line's own key; the QR code of a per-unit ticket
    QString barcode;
    double qty = 0;         // on a cancel, the quantity cancelled
    QString optionselected; // JSON list of option groups; "" without options
    QString remark;
    Timestamp orderdatetime{};
    double price = 0;
    double amount = 0;
    int istakeaway = 0;     // 1 take-away
};

// What a run of kitchen prints did. Tickets that could not be made or sent are listed in
// `failures` (logged and put in front of the cashier); they never stop the other kitchens.
struct KitchenRunResult {
    int ticketsSent = 0;
    QStringList failures;
};

// Prints each kitchen's tickets of an order's lines, one job per ticket on the kitchen's printer
// (the printer record whose code is the kitchen's code), and records on the stored order lines
// which kitchen took them.
KitchenRunResult sendOrderToKitchen(const QString &orderid, const QList<OrderTempDataModel> &lines);

// Prints the cancel tickets of cancelled quantities on the kitchens' printers.
KitchenRunResult sendOrderCancelToKitchen(const QString &orderid, const QList<OrderTempDataModel> &lines);

// The table order summary on the ticket printer: lines with prices, options and the total.
Result<PrintOutcome> printOrderSummery(const QString &orderid, const QList<OrderTempDataModel> &lines);

} // namespace zelu::printing
