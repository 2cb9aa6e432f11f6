#pragma once

// What a staff device sends about order lines and tables, read and checked once where it enters.
// A refusal carries a translated reason for the device (answered 400); a failure of the
// terminal's own store is an error of the store's kind (answered 500): staffRefusal() tells them
// apart.

#include "common/result.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zelu::lan
{

// Whether the error is the device's (a value refused where it entered) rather than the store's.
bool staffRefusal(const Error &error);

// A line a staff device sends for its cart (an insert or a change). Every value is of its kind
// (an option's price or count of another kind is refused, never read as 0), within the bounds
// (checkedOrderLine), it carries its own guid, the ordered quantity is the quantity plus what was cancelled,
// the product is in the catalogue, and the line names a table the terminal holds: it comes back with the
// table's number as the terminal holds it.
// A cart update (`cartUpdate`) may lower the quantity and leave the ordered quantity as it was: in
// the cart the ordered quantity follows the quantity, so it comes back as the quantity and what
// was cancelled; an ordered quantity below them is refused all the same.
enum class StaffLineUse { insert, cartUpdate };
Result<OrderTempObjectBoxStruct> readStaffLine(const QString &data, StaffLineUse use = StaffLineUse::insert);

// Whether the line's ordered quantity is its quantity and what was cancelled (in thousandths).
VoidResult checkOrderedQuantity(const OrderTempObjectBoxStruct &line);

// The line that already carries `orderGuid`: the tables it is known at (where it was ordered, and
// where it stands now when it was moved or split since) and its barcode; none when the guid is
// new. A line sent again after a lost reply is found here and is not added twice, whether it
// stands in the cart, was sent, joined an equal line, went to another table or was billed.
struct KnownLine {
    QStringList orderIds;
    QString barcode;
};
Result<std::optional<KnownLine>> knownLine(const QString &orderGuid);
// Keeps `line`'s guid known as ordered at its table (unless it is known already), for when the
// line itself goes: joined into an equal cart line (`line` is then the line it joined), its last
// unit split away, moved or billed. Joins the caller's write transaction, if any.
VoidResult noteLineJoined(const QString &orderGuid, const OrderTempObjectBoxStruct &line);
inline VoidResult rememberLine(const OrderTempObjectBoxStruct &line)
{
    return noteLineJoined(line.orderGuid, line);
}

// The table a device names, as the terminal holds it (found as the store finds tables); refused
// with the reason when the terminal holds none.
Result<TableProcessObjectBoxStruct> heldTable(const QString &number);
// Whether `number` can name a new table: not empty, no blanks around it, no control characters
// and at most 64 characters.
bool newTableNameReads(const QString &number);

// A table state a device sends (an update, a close, a delivery order): its guest counts are
// counts of people (checkGuestCount) and its bill discount a formula that reads.
VoidResult checkTableState(const TableProcessObjectBoxStruct &table);

} // namespace zelu::lan
