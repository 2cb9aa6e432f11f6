#pragma once

// Inside of the store: the layout a store file was written with, and what opening it with the
// program's model has to change. Used by Store::open; not for use elsewhere.

#include "model.h"

#include <lmdb.h>

#include <QByteArray>
#include <QString>

#include <set>
#include <vector>

namespace zelu::store
{

// What opening a store has to do so that its files fit the model it is opened with.
struct SchemaPlan {
    std::set<int> buildIndexes;  // index ids to fill from the stored records
    std::set<int> dropIndexes;   // index databases that no property uses any more
    QByteArray schema;           // the layout to record, when `changed`
    bool changed = false;
};

// Compares the layout recorded in the store's meta database (or, for a store written before
// layouts were recorded, the one its model fingerprint and its databases tell) with `defs`.
// Accepted: a new box, a new property past the box's last id, a property that gains, loses or
// changes its index, a property given up. Refused with "store.model": a property that changes
// its type, an id taken by a property the store knew under another shape, a box of the model
// that is gone, and a store whose fingerprint no such change explains.
Result<SchemaPlan> planSchema(MDB_txn *txn, MDB_dbi meta, const std::vector<const EntityDef *> &defs,
                              const QString &directory);

// The recorded form of a layout, for a new store.
QByteArray encodeSchema(const std::vector<const EntityDef *> &defs);

inline constexpr char kSchemaKey[] = "schema";
// Key of the model fingerprint in the meta database.
inline constexpr char kModelKey[] = "model";

} // namespace zelu::store
