#pragma once

#include "common/result.h"
#include "condition.h"
#include "record.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zelu::store
{

class Store;
struct EntityDef;
struct EntityInfo;

enum class PutMode { Put, Insert, Update };

struct OrderSpec {
    int propertyId = 0;
    bool descending = false;
};

// What a query asks of one box. offset and limit of 0 mean none.
struct QuerySpec {
    Condition condition;
    std::vector<OrderSpec> orders;
    std::int64_t offset = 0;
    std::int64_t limit = 0;
};

// Called once per record a read returns, with the record's bytes valid only during the call.
// A RecordError thrown from here turns into the "store.record" error of the call.
using RecordVisitor = std::function<void(std::int64_t id, const RecordView &record)>;

// The record-level work of one box: what Box<T> and Query<T> come down to once an object has
// been turned into its record. Every call is one LMDB transaction, or joins the write
// transaction of Store::runInWriteTransaction when one is running.
//
// Errors (constants of storeerrors.h) of every call: kClosed (made without a store), kEntity (the
// store has no box for the entity), kStore or kCorrupt (the files failed), kRecord (a stored
// record that does not read); writes also kDamaged (writes stopped after damage) and kFull.
// Besides: put/putMany kId, kExists, kNotFound, kUnique, kRecord (no id slot) and kOtherText; queries kQuery
// (a condition or order the entity cannot take).
class BoxCore
{
public:
    BoxCore(Store *store, int entityId);

    int entityId() const { return m_entityId; }
    // The entity's last property id: a RecordBuilder for it takes this.
    int lastPropertyId() const;
    // The "store.value" error of a record whose property holds a number that is not finite.
    Error nonFiniteError(int propertyId) const;

    // Stores one record; `id` 0 makes it new and the returned id is the one assigned (written
    // into the record's slot 0).
    Result<std::int64_t> put(std::int64_t id, QByteArray record, PutMode mode);
    // All or nothing; on success `records[i].first` holds each record's id. With `sameText`, the
    // id of an indexed property (kQuery for another), a record given an id is written only over a
    // stored record of that id whose text under the property folds as its own: otherwise nothing
    // is written and the error is kOtherText. It checks ids taken from an index without reading their records
    // (idsOfEachText with `loneUnread`) where the put reads them anyway.
    VoidResult putMany(std::vector<std::pair<std::int64_t, QByteArray>> &records, PutMode mode,
                       int sameText = 0);

    // Visits the record of `id` if there is one; found tells whether there was.
    Result<bool> get(std::int64_t id, const RecordVisitor &visit);
    // Visits each stored record of `ids`; `index` is the position in ids.
    VoidResult getMany(const std::vector<std::int64_t> &ids,
                       const std::function<void(std::size_t index, const RecordView &record)> &visit);
    VoidResult getAll(const RecordVisitor &visit);
    // The ids of stored records from `from` on, in id order, at most `limit` of them; only the
    // keys are read, so a big box can be walked a part at a time.
    Result<std::vector<std::int64_t>> idsFrom(std::int64_t from, std::size_t limit);

    Result<bool> remove(std::int64_t id);
    Result<std::int64_t> removeMany(const std::vector<std::int64_t> &ids);
    Result<std::int64_t> removeAll();
    Result<std::int64_t> count();

    // Queries: the matching records in the asked order, offset and limit applied. count() and
    // remove() of a query take every match, ignoring offset and limit.
    VoidResult find(const QuerySpec &spec, const RecordVisitor &visit);
    Result<std::vector<std::int64_t>> findIds(const QuerySpec &spec);
    Result<std::int64_t> count(const QuerySpec &spec);
    Result<std::int64_t> remove(const QuerySpec &spec);

private:
    Store *m_store;
    int m_entityId;
    const EntityInfo *m_info; // null when the store has no box for this entity
};

} // namespace zelu::store
