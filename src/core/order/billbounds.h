#pragma once

#include "posprocess.h"
#include "posprocessmodel.h"

#include "common/result.h"
#include "store/entities/poslogobjectboxstruct.h"

namespace zelu
{

// The bounds an order keeps whatever path builds it (the sale screen, a remote terminal, a
// staff device's table): every sold line within 9,999 units, its price and amounts within
// 9,999,999.99; the order's totals, VAT included, within 9,999,999.99 too, and with
// `cashRounding` its amount to pay after cash rounding as well, so that the rounding of its
// payment cannot take the bill past the bound. The refusal's message is translated for the
// cashier (code "bounds.order"); the figure goes to the log.
VoidResult checkOrderBounds(const PosProcessModel &order, bool cashRounding);

// Whether the bill of an open order may yet be cash-rounded: when the payment page rounds
// (payTotalMoneyRoundMode 1), and always for a table, whose close from a staff device rounds.
bool cashRoundingAhead(const QString &holdCode);

// The open order of args.holdCode and args.docMode as it would be with `row` added to its log
// after every row stored: the store's rows and the row replayed together, nothing written.
Result<PosProcessModel> orderWithRow(const ProcessArgs &args, const PosLogObjectBoxStruct &row);

// Whether a command row may join its order's log: a row that adds to the order (an item, +1, a
// quantity, a price, a line discount, an option) is refused when the order it leads to breaks
// the bounds above, with the rounding its bill may yet get (cashRoundingAhead). Rows that only
// take away are always taken.
VoidResult checkRowKeepsBounds(const ProcessArgs &args, const PosLogObjectBoxStruct &row);

} // namespace zelu
