#pragma once

#include "common/result.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace zelu::lan
{

// The accepted lines of the table (by guid) that its open order no longer bills: voided or set
// to 0 at the till, or cleared there with the whole order. A table's figures leave them out.
Result<QSet<QString>> linesTheOrderDropped(const QString &number);
// The cashier cleared the table's order at the till: the lines it had taken are no longer billed
// (their rows went), though they stay the table's for a device's later command.
VoidResult noteTableOrderCleared(const QString &number);
// The lines cleared from the order at `from` stay cleared where the order goes (a move, a merge).
VoidResult carryTableOrderCleared(const QString &from, const QString &to);

// A table a device frees while its order bills nothing (every dish voided or cleared at the till,
// or cancelled from a device) ends that order with it: its rows, its lines, the amount put on
// account and its member go, and a sale screen that shows it leaves it. None of it is left for
// the table's next guests. Money taken at the till for the order (a QR paid, then every dish
// cancelled) is given back as the till's "clear order" gives it back, in the same write as the
// order's end: each tender leaves the store with a shift record of what was given back. Answers
// one text per tender given back ("200.00 by PromptPay"), for the cashier to hand over. The
// caller has found the order empty (tableOrderEmpty) and holding no refund of a return.
Result<QStringList> endEmptyTableOrder(const QString &number);

} // namespace zelu::lan
