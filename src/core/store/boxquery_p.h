#pragma once

// Inside of the store: query planning (index or walk) and evaluation of conditions on records.
// Used by the box facade; not for use elsewhere.

#include "boxcore.h"
#include "storeimpl_p.h"

#include <optional>

namespace zelu::store
{

// The matches of a query in its order, each passed to visit(id, record); offset and limit
// applied when `window` is set. Checks the condition and the orders against the entity first
// ("store.query").
VoidResult runQuery(MDB_txn *txn, const EntityInfo &e, const QuerySpec &spec, bool window,
                    const RecordVisitor &visit);

// The records a lone equality on an indexed flag matches, counted from the index without reading
// them: the index holds the flag's two values exactly. Nullopt for any other condition (and for
// one the box refuses), which is then counted by a query.
Result<std::optional<std::int64_t>> countFromFlagIndex(MDB_txn *txn, const EntityInfo &e,
                                                       const Condition::Node &n);

} // namespace zelu::store
