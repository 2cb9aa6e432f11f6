#pragma once

#include "printjob.h"

#include "common/result.h"
#include "common/timestamp.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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

// Something about one line of a kitchen run that the cashier is told: the table and the dish
// are in `text` (translated). `retry` marks a line none of whose tickets could be handed to the
// printer: it is not settled and may be sent again.
struct KitchenNotice {
    QString orderguid;
    QString text;
    bool retry = false;
};

// What a run of kitchen prints did. Each line is settled on its own: a line whose tickets were
// queued, a line no kitchen makes, a line whose kitchen has no printer and a line whose ticket
// cannot be made are settled (the last three with a notice); only a line none of whose tickets
// reached the printer queue is listed in `unsent`. Failures never stop the other kitchens;
// `failures` holds their technical detail for the log.
struct KitchenRunResult {
    int ticketsSent = 0;
    QStringList failures;
    QStringList unsent;
    QList<KitchenNotice> notices;
};

// Prints each kitchen's tickets of an order's lines, one job per ticket on the kitchen's printer
// (the printer record whose code is the kitchen's code), and records on the stored order lines
// which kitchen took them and, for each settled line, that it was sent. Those marks are one store
// transaction, and the tickets for the printer queue wait beside it until that transaction is
// stored (a caller's own transaction, when it runs inside one): the queue never holds a ticket
// for a line the store would send again.
KitchenRunResult sendOrderToKitchen(const QString &orderid, const QList<OrderTempDataModel> &lines);

// At a start, once the store is open: the tickets of a kitchen run cut short join their queue
// when the store marked their lines, and are dropped otherwise (the lines are sent again).
void settleKitchenTickets();
// Has every opening of the store run settleKitchenTickets().
void installKitchenTickets();
// Called between the steps of a kitchen run ("kitchen ticket stored" after each ticket,
// "kitchen lines marked", "kitchen tickets released"), for the crash tests; the program sets none.
std::function<void(const char *step)> &kitchenStepHook();

// Prints the cancel tickets of cancelled quantities on the kitchens' printers.
KitchenRunResult sendOrderCancelToKitchen(const QString &orderid, const QList<OrderTempDataModel> &lines);

// The table order summary on the ticket printer: lines with prices, options and the total, as
// the table's bill prices them (the catalogue's price, the options' prices in the total); a line
// whose product the catalogue lacks is left out, as the bill leaves it out.
Result<PrintOutcome> printOrderSummery(const QString &orderid, const QList<OrderTempDataModel> &lines);
// Its commands, with the time printed on it; fails on option text that is not a list of groups.
Result<PrintCommands> orderSummaryCommands(const QString &orderid, const QList<OrderTempDataModel> &lines,
                                           const QDateTime &now);

} // namespace zelu::printing
