#pragma once

#include "common/result.h"
#include "store/entities/tableprocessobjectboxstruct.h"

#include <QString>

namespace zelu
{

namespace store
{
class Store;
}

// What a table's row holds of the guests sitting there, and what is left of it once they go.
// Each writes in the caller's write transaction if there is one; the caller stores the row.

// The bill discount the table's guests asked for is done with: a bill took it, or they left. The
// row holds it no more, and it is noted as done with (endedTableDiscount).
VoidResult endTableDiscount(store::Store &store, TableProcessObjectBoxStruct &row);

// The guests of a table left it: their order was billed (at the till or from a device), freed,
// moved or merged away. The row keeps nothing of theirs for the next guests: their bill discount
// (endTableDiscount), their counts, and the customer and remark they gave (a delivery keeps its
// customer, whom it still goes to).
VoidResult guestsLeftTable(store::Store &store, TableProcessObjectBoxStruct &row);

// Whether `formula`, sent for the table in a device's copy of its row, is the bill discount last
// done with there: a copy read before that bill or before those guests left carries it, and it is
// given to no one again. An empty formula is nobody's.
Result<bool> endedTableDiscount(store::Store &store, const QString &number, const QString &formula);

} // namespace zelu
