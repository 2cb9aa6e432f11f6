#pragma once

#include "cloud/sqltext.h"
#include "common/json.h"
#include "common/result.h"
#include "order/posprocessmodel.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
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
// noteTableOpened: the table is in use again; the earlier bill answers no later close, and the
// order that went from it elsewhere is no longer its order.
VoidResult noteTableOpened(const QString &number);
// The bill a close of a table with nothing to bill is answered with, "" when none.
Result<QString> billOfLastClose(const QString &number);

// A table has one order: the command rows of its hold ("T-" + number). A device line joins it
// when the order pipeline takes the line: its add-item row carries the line's orderGuid as its
// own key (guid_auto_fixed), so the till's corrections on it (a void, a quantity, a price, a
// discount, whose guid_ref names that key) and the line's billed state are found by the line's
// guid, and it is marked a device line (kDeviceLineMark), which the replay never joins to
// another. The till's own rows keep their random keys. The rows are a log that only grows: a
// device's cancel or split adds rows, as the till does, judged on the line as the order holds it
// now; nothing rebuilds the order from the lines, and a row keeps the price it was sold at.

// Appends each line to its table's open order ("T-" + orderId) as an add-item row at the
// catalogue price, keyed by the line's orderGuid, and a row per selected choice. A line whose
// product is not in the catalogue is left out, and so is a line the order holds already. The open
// orders touched are recomputed.
VoidResult saveOrderToHoldBill(const std::vector<OrderTempObjectBoxStruct> &lines);

// The open rows of the device line `orderGuid` in the open order `holdCode`: its add-item row
// first, then every row that acts on it (its choices and the till's corrections), in log order.
// Empty when the order has not taken the line. The rows of the order are kept by line between
// calls and brought up to date with the rows written since, so the order's other rows are not
// read again.
Result<std::vector<PosLogObjectBoxStruct>> deviceLineRows(const QString &holdCode, const QString &orderGuid);

// A table left open by an earlier version of the terminal holds rows keyed at random, none by
// the device line it came from (that version wrote the order again from the lines at each
// command). Each line the order took that has no row of its own takes, in the order the lines
// came, the first add-item row of its product and quantity that no line of the table keys, and
// the rows acting on that row follow it. Unless every such line finds its row, none is taken. A
// line the till cleared with the whole order (linesTheOrderDropped) finds none: the rows rung
// since are the cashier's, whatever their dish and quantity. Run before a
// device command changes the table's lines, so that the command changes their rows too. Joins
// the caller's write transaction, if any.
VoidResult adoptEarlierRows(const QString &tableNumber);

// A device line as its table's open order holds it now: the replay of every row acting on it,
// the till's -1, +1, quantity, price, void and discount included. A device's cancel or split is
// judged on this. A line a staff device's add-item row started (kDeviceLineMark) is a line of its
// own, so its rows alone make it, without replaying the rest of the order; a line of an order an
// earlier version saved is found in the replay of the whole order, which may have joined it.
struct DeviceLineNow {
    // Its add-item row first, then every row acting on it (deviceLineRows); empty when the order
    // has not taken the line, or the till cleared its rows.
    std::vector<PosLogObjectBoxStruct> rows;
    // The line as replayed; none when nothing of it is in the order (all taken off at the till).
    std::optional<PosProcessDetailModel> line;
    // Whether the order pipeline took the line, and its quantity as the device line holds it.
    bool inOrder = false;
    double lineQty = 0.0;

    // Whether the replay joined the line with another line of the same dish (an order saved by
    // an earlier version): `line` is then the joined line, which holds other dishes too, and the
    // rows a command adds name it.
    bool joined = false;

    bool taken() const { return !rows.empty(); }
    // What is left of it to cancel or split: of a line the order has not taken, its own quantity;
    // of one it took, what the replay leaves of it (nothing for a voided line, or one whose rows
    // the till cleared), but never more than the device line holds of its own (lineQty): what
    // the till added to it stays the till's.
    double left() const;
    // What the replayed line holds, the till's additions and, for a joined line, the other
    // device lines in it included; a row a command adds sets the quantity of that line, named
    // lineKey().
    double lineLeft() const;
    QString lineKey(const QString &orderGuid) const;
};
Result<DeviceLineNow> deviceLineNow(const OrderTempObjectBoxStruct &line);

VoidResult appendDeviceLineQty(const QString &holdCode, const QString &orderGuid, double qty);

// The rows that split one unit off the device line `from` (taken, with at least one unit left)
// onto the open order `toHold` as a new line of its own, keyed `toGuid`: an add-item row of one
// unit at the price the line now has, its options, its remark and its share of the line's
// discount; on the source line a set-quantity row of one unit less and, for a discount of an
// amount, a row of the rest of it. Only rows to add; nothing is written.
std::vector<PosLogObjectBoxStruct> splitUnitRows(const QString &fromHold, const DeviceLineNow &from,
                                                 const QString &toHold, const QString &toGuid);
// Whether the order of `table` with `rows` added (those of its hold) stays within the bounds of
// a bill; the error carries the translated reason.
VoidResult checkRowsKeepTableBounds(const QString &table, const std::vector<PosLogObjectBoxStruct> &rows);

// A bill is put on one member's account: the orders of two tables billed to two members are not
// joined (a move, a merge, a split that takes the source's money), or one member would be charged
// the other's order. The error carries the translated reason.
VoidResult checkOneMember(const QString &from, const QString &to);

// Whether the table's order holds nothing to bill: no unpaid line on its way to the order (in a
// cart, sent and not taken yet) with a quantity, and no line of its open order that is not void
// (what the till voided or cleared is not billed). A table is freed from a device only then.
Result<bool> tableOrderEmpty(const QString &number);

// Where the order of a table went when its guests were moved or merged onto another table, kept
// until the table is opened again (noteTableOpened). A row ordered later for the table (from the
// guests' online page) goes where the order went.
VoidResult noteTableOrderWent(const QString &from, const QString &to);
// The table holding now the order that was at `number`: `number` itself when it did not go.
Result<QString> tableOrderNow(const QString &number);
// Where the order of `number` went: the first step of tableOrderNow.
struct TableOrderWent {
    QString to;            // the table it went to, empty when it did not go
    bool followed = false; // followed there past a table new guests opened since, not taken there
                           // by a device's move or merge (what a resent move names)
};
Result<TableOrderWent> tableOrderWent(const QString &number);
// The cashier rang a dish at the table at the till: when its order had gone to another table,
// these are new guests sitting there (noteTableOpened), whose dishes and online orders are theirs.
VoidResult noteTableRungAtTill(const QString &number);

// The lines whose orderGuid is `orderGuid` (letter case folded as the store's text conditions
// fold it) in store order, as a query of the lines finds them: found through the lines' guids kept
// between commands and brought up to date with the lines written since, without reading the
// store's other lines.
Result<std::vector<OrderTempObjectBoxStruct>> linesOfGuid(const QString &orderGuid);

// The unpaid lines of `orderId` in store order, as unpaidLines reads them, kept between commands
// and brought up to date with the lines written since: reading them costs what changed, not the
// table's length. Valid until the store's lines change.
Result<const std::vector<OrderTempObjectBoxStruct> *> keptUnpaidLines(const QString &orderId);
// The lines of the open order `holdCode` whose add-item row it holds, by the row's key, kept as the
// rows of each line are (deviceLineRows).
Result<QSet<QString>> linesWithRows(const QString &holdCode);

// The table's item count and amount from its accepted unpaid lines, less those its open order no
// longer bills (linesTheOrderDropped), written to its table state,
// and its open-order slot made when missing. A sale screen showing the table is drawn again.
VoidResult orderSumAndUpdateTable(const QString &tableNumber);

// Draws the sale screen again when it shows this table, so that the cashier never sees (nor
// works on) the order as it was before a device changed or billed it.
void redrawTillShowing(const QString &tableNumber);

// The part of a table number before the first "#" (all of it when there is none).
QString mainTableOf(const QString &number);

// Marks the given online order lines of one table taken at the online-ordering service. Only
// lines the terminal has stored are named, so a line ordered after the query stays offered.
cloud::SqlText orderTempTaken(const QString &shopId, const QString &orderId, const QStringList &orderGuids);

} // namespace zelu::lan
