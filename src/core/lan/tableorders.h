#pragma once

#include "cloud/sqltext.h"
#include "common/json.h"
#include "common/result.h"
#include "store/entities/ordertempobjectboxstruct.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zelu::lan
{

// A chosen option of an order line, as its optionSelected text holds it.
struct SelectedChoice {
    QString guid;
    Json names = Json::array(); // the choice's names list
    double qty = 0.0;
    double priceValue = 0.0; // the price as a number
    QString priceText;       // the price as the device wrote it
    QString barcode;         // optional
    QString refunitcode;     // optional
};

// The selected choices of an optionSelected text ("" or a JSON list of option groups, each with
// its "choices"). A text that is not such a list is an error.
Result<std::vector<SelectedChoice>> selectedChoices(const QString &optionSelected);

// qty * price plus qty * the price of every selected choice, each rounded to whole satang (halves
// away from zero) and added in satang. An error for options that do not read or an amount that
// a satang count cannot hold.
Result<qint64> orderLineSatang(const OrderTempObjectBoxStruct &line);
Result<double> orderCalcSumAmount(const OrderTempObjectBoxStruct &line);

// A line as a device or the online-ordering service sends it, checked once where it enters: its
// quantities (qty, orderQty and cancelQty), its price, the price and quantity of each chosen
// option, and its amount within the amount bound. The line comes back with its quantities in
// whole thousandths, its price in whole satang and its amount computed here; an error carries
// the translated reason.
Result<OrderTempObjectBoxStruct> checkedOrderLine(OrderTempObjectBoxStruct line);

// Whether the unpaid lines of `line.orderId`, with `line` in place of the stored line of the
// same id (none when its id is 0) and `moreSatang` of lines not stored yet, stay within the
// amount bound, and whether `line` itself stays at 0 or more at the prices its bill takes (the
// catalogue's). The bill is bounded as the close will make it, too: the table's open order with
// the rows the cashier added at the till, its lines the order has not taken yet and `line`, after
// VAT and the cash rounding of a table's close. The error carries the translated reason.
VoidResult checkTableTotal(const OrderTempObjectBoxStruct &line, qint64 moreSatang = 0);
// Whether the unpaid lines of the tables together (guests moved or merged onto `named`) stay
// within the amount bound. Both checks hold on the lines' own prices and on the catalogue's,
// which the bill takes.
VoidResult checkJoinedTotal(const QStringList &tables, const QString &named);

// A table's last billing close, kept in the store so that it outlives a restart. A close sent
// again (a retry after a lost reply, or after the terminal restarted) finds nothing left to bill
// and is answered with that bill, but only until the table is opened again: by a device opening
// it, by a line ordered for it, or by guests moved or merged onto it. New guests' empty close is
// then refused, and their lines are always billed.
// noteTableBilled: the close is under way ("" while its bill is being saved) or made its bill.
VoidResult noteTableBilled(const QString &number, const QString &docNumber);
// noteTableOpened: the table is in use again; the earlier bill answers no later close.
VoidResult noteTableOpened(const QString &number);
// The bill a close of a table with nothing to bill is answered with, "" when none.
Result<QString> billOfLastClose(const QString &number);

// Appends each line to its table's open order ("T-" + orderId) as an add-item row at the
// catalogue price and a row per selected choice. A line whose product is not in the catalogue
// is left out. The open orders touched are recomputed.
VoidResult saveOrderToHoldBill(const std::vector<OrderTempObjectBoxStruct> &lines);

// Replaces the hold's command log by rows made from the table's unpaid lines.
VoidResult rebuildOrderToHoldBill(const QString &holdCode, const QString &tableNumber);

// The table's item count and amount from its accepted unpaid lines, written to its table state,
// and its open-order slot made when missing.
VoidResult orderSumAndUpdateTable(const QString &tableNumber);

// The part of a table number before the first "#" (all of it when there is none).
QString mainTableOf(const QString &number);

// Marks the given online order lines of one table taken at the online-ordering service. Only
// lines the terminal has stored are named, so a line ordered after the query stays offered.
cloud::SqlText orderTempTaken(const QString &shopId, const QString &orderId, const QStringList &orderGuids);

} // namespace zelu::lan
