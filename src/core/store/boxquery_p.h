#pragma once

// Inside of the store: query planning (index or walk) and evaluation of conditions on records.
// Used by the box facade; not for use elsewhere.

#include "boxcore.h"
#include "storeimpl_p.h"

namespace zelu::store
{

// The matches of a query in its order, each passed to visit(id, record); offset and limit
// applied when `window` is set. Checks the condition and the orders against the entity first
// ("store.query").
VoidResult runQuery(MDB_txn *txn, const EntityInfo &e, const QuerySpec &spec, bool window,
                    const RecordVisitor &visit);

} // namespace zelu::store
