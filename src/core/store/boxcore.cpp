/*
 * Carries out the record-level calls of one entity's box against the store's LMDB databases,
 * through the store's Impl. Each read or write call first goes through boxOf, which turns a handle
 * made without a store or without a box into kClosed or kEntity before any transaction opens.
 * Reads run in Impl::read. Writes call noteBoxChange before Impl::write and, once the write
 * succeeds, pass the token it returned and the touched ids to noteChangedIds. The per-record work
 * (putOne, removeOne, checkedView, runQuery) lives in the index and query helpers, so these
 * methods pick the transaction, loop over records and report ids.
 */
#include "boxcore.h"
#include "storeerrors.h"

#include "boxindex_p.h"
#include "boxquery_p.h"

#include <algorithm>

namespace zelu::store
{

namespace
{

// More than any entity's last property id.
constexpr int kRoomForAnyProperty = 1024;

Error noBox(int entityId)
{
    return makeError(errors::kEntity, QStringLiteral("The store has no box for entity %1.").arg(entityId));
}

Error noStore()
{
    return makeError(errors::kClosed, QStringLiteral("The store is not open."));
}

// The box a call works on, or the error of a handle without one.
Result<const EntityInfo *> boxOf(const Store *store, const EntityInfo *info, int entityId)
{
    // The store is checked first: the constructor leaves m_info null when there is no store, so
    // such a handle reports kClosed rather than kEntity.
    if (!store)
        return noStore();
    if (!info)
        return noBox(entityId);
    return info;
}

} // namespace

// ---- BoxCore ----

BoxCore::BoxCore(Store *store, int entityId)
    : m_store(store), m_entityId(entityId), m_info(store ? store->impl().entity(entityId) : nullptr)
{
}

int BoxCore::lastPropertyId() const
{
    if (m_info)
        return m_info->def->lastPropertyId;
    // A handle without a box writes nothing; the record made before it fails only needs room
    // for whatever property ids the entity's writer uses.
    const EntityDef *def = findExtraEntity(m_entityId);
    // findExtraEntity is asked only when the store has no box for the entity. When it knows no
    // definition either, the fallback is kRoomForAnyProperty.
    return def ? def->lastPropertyId : kRoomForAnyProperty;
}

Error BoxCore::nonFiniteError(int propertyId) const
{
    const EntityDef *e = m_info ? m_info->def : findExtraEntity(m_entityId);
    // With a box, both names come from its EntityInfo; without one, from findExtraEntity's
    // definition. Anything still unknown is shown by its number, so entity 12 with property 5 and
    // no definitions reads "5 of 12 is not a number…".
    const PropertyDef *p = m_info ? m_info->property(propertyId) : e ? findProperty(*e, propertyId) : nullptr;
    return makeError(
        errors::kValue,
        QStringLiteral(
            "%1 of %2 is not a number or a date the store can read back; the change was not saved.")
            .arg(p ? QString::fromLatin1(p->name) : QString::number(propertyId),
                 e ? QString::fromLatin1(e->name) : QString::number(m_entityId)));
}

Result<std::int64_t> BoxCore::put(std::int64_t id, QByteArray record, PutMode mode)
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) {
        Store::Impl &d = m_store->impl();
        // Noted before the write. Its token goes with the id to noteChangedIds only when the write
        // succeeds, so a refused put reports no changed id.
        const std::uint64_t change = d.noteBoxChange(m_entityId);
        Result<std::int64_t> put = d.write(
            [&](MDB_txn *txn) -> Result<std::int64_t> {
                // A fresh Sequence and PutScratch per call; the sequence loads the box's last id
                // inside this transaction.
                Sequence seq{*e, d.meta};
                PutScratch scratch;
                return putOne(txn, *e, seq, id, record, mode, scratch);
            },
            Store::Impl::Nesting::Join);
        if (put)
            d.noteChangedIds(m_entityId, change, {*put});
        return put;
    });
}

VoidResult BoxCore::putMany(std::vector<std::pair<std::int64_t, QByteArray>> &records, PutMode mode,
                            int sameText)
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) -> VoidResult {
        // An empty batch returns before any change is noted or any transaction is opened.
        if (records.empty())
            return {};
        Store::Impl &d = m_store->impl();
        const std::uint64_t change = d.noteBoxChange(m_entityId);
        // Filled by position inside the transaction and copied into records only after it
        // succeeds, so on failure records keep the ids they were given.
        std::vector<std::int64_t> ids(records.size());
        // A batch that can be refused only before its first write joins the running transaction
        // as put() does: one record, or new records of a box that keeps no unique value. Any
        // other is all or nothing by itself, also when the running transaction goes on after
        // its refusal.
        const bool refusedOnlyAtFirst =
            records.size() == 1 ||
            (mode != PutMode::Update &&
             std::none_of(e->indexes.begin(), e->indexes.end(),
                          [](const IndexInfo &i) { return i.unique; }) &&
             std::all_of(records.begin(), records.end(), [](const auto &r) { return r.first == 0; }));
        const auto nesting = refusedOnlyAtFirst ? Store::Impl::Nesting::Join : Store::Impl::Nesting::Own;
        const VoidResult r = d.write(
            [&](MDB_txn *txn) -> VoidResult {
                // One Sequence for the whole batch, so each new record takes the id after the one
                // before it. PutScratch carries its cursor and buffers from record to record.
                Sequence seq{*e, d.meta};
                PutScratch scratch;
                for (std::size_t i = 0; i < records.size(); ++i) {
                    const Result<std::int64_t> one =
                        putOne(txn, *e, seq, records[i].first, records[i].second, mode, scratch, sameText);
                    // The first refused record ends the loop, and its error goes back to write.
                    if (!one)
                        return one.error();
                    ids[i] = *one;
                }
                return {};
            },
            nesting);
        if (r) {
            for (std::size_t i = 0; i < records.size(); ++i)
                records[i].first = ids[i];
            d.noteChangedIds(m_entityId, change, std::move(ids));
        }
        return r;
    });
}

Result<bool> BoxCore::get(std::int64_t id, const RecordVisitor &visit)
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) {
        return m_store->impl().read([&](MDB_txn *txn) -> Result<bool> {
            IdKey key(id);
            MDB_val k = key.val();
            MDB_val v{};
            // The id is looked up as its 8-byte big-endian IdKey.
            const int rc = mdb_get(txn, e->data, &k, &v);
            if (rc == MDB_NOTFOUND)
                return false;
            if (rc != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("read %1").arg(entityName(*e)));
            // checkedView throws before visit is called when the stored checksum fails. The view
            // points into this read transaction's pages.
            visit(id, checkedView(*e, id, v));
            return true;
        });
    });
}

VoidResult BoxCore::getMany(const std::vector<std::int64_t> &ids,
                            const std::function<void(std::size_t, const RecordView &)> &visit)
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) {
        return m_store->impl().read([&](MDB_txn *txn) -> VoidResult {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                IdKey key(ids[i]);
                MDB_val k = key.val();
                MDB_val v{};
                const int rc = mdb_get(txn, e->data, &k, &v);
                // A missing id is skipped without a call, so visit's index tells the caller which
                // of ids were found.
                if (rc == MDB_NOTFOUND)
                    continue;
                if (rc != MDB_SUCCESS)
                    return mdbError(rc, QStringLiteral("read %1").arg(entityName(*e)));
                visit(i, checkedView(*e, ids[i], v));
            }
            return {};
        });
    });
}

Result<std::vector<std::int64_t>> BoxCore::idsFrom(std::int64_t from, std::size_t limit)
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) {
        return m_store->impl().read([&](MDB_txn *txn) -> Result<std::vector<std::int64_t>> {
            MDB_cursor *cursor = nullptr;
            if (const int opened = mdb_cursor_open(txn, e->data, &cursor); opened != MDB_SUCCESS)
                return mdbError(opened, QStringLiteral("read %1").arg(entityName(*e)));
            std::vector<std::int64_t> ids;
            // Stored ids start at 1, so a from of 0 or below starts at the first record.
            // MDB_SET_RANGE lands on the first key at or after the given one.
            IdKey key(std::max<std::int64_t>(from, 1));
            MDB_val k = key.val();
            MDB_val v{};
            // A limit of 0 reads nothing and returns an empty list. Example: keys 2, 5 and 9 with
            // from 3 and limit 2 give [5, 9].
            int got = limit == 0 ? MDB_NOTFOUND : mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE);
            while (got == MDB_SUCCESS) {
                ids.push_back(idOf(k));
                if (ids.size() >= limit)
                    break;
                got = mdb_cursor_get(cursor, &k, &v, MDB_NEXT);
            }
            // Closed before the error check so that both paths release the cursor; reaching the
            // end of the box (MDB_NOTFOUND) is no error.
            mdb_cursor_close(cursor);
            if (got != MDB_SUCCESS && got != MDB_NOTFOUND)
                return mdbError(got, QStringLiteral("read %1").arg(entityName(*e)));
            return ids;
        });
    });
}

VoidResult BoxCore::getAll(const RecordVisitor &visit)
{
    // An empty QuerySpec matches every record, with no order, offset or limit.
    return find(QuerySpec{}, visit);
}

Result<bool> BoxCore::remove(std::int64_t id)
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) {
        const std::uint64_t change = m_store->impl().noteBoxChange(m_entityId);
        Result<bool> removed = m_store->impl().write(
            [&](MDB_txn *txn) { return removeOne(txn, *e, m_store->impl().meta, id); },
            Store::Impl::Nesting::Join);
        // The id is reported whenever the write succeeds, also when removeOne found no record and
        // returned false.
        if (removed)
            m_store->impl().noteChangedIds(m_entityId, change, {id});
        return removed;
    });
}

Result<std::int64_t> BoxCore::removeMany(const std::vector<std::int64_t> &ids)
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) {
        const std::uint64_t change = m_store->impl().noteBoxChange(m_entityId);
        Result<std::int64_t> done = m_store->impl().write([&](MDB_txn *txn) -> Result<std::int64_t> {
            std::int64_t removed = 0;
            for (const std::int64_t id : ids) {
                const Result<bool> r = removeOne(txn, *e, m_store->impl().meta, id);
                if (!r)
                    return r.error();
                // Only ids that were stored count: a missing id, or a repeated one after its first
                // removal, adds 0. All of ids are reported as changed.
                removed += *r ? 1 : 0;
            }
            return removed;
        });
        if (done)
            m_store->impl().noteChangedIds(m_entityId, change, ids);
        return done;
    });
}

Result<std::int64_t> BoxCore::removeAll()
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) {
        // The token is not kept, and no list of changed ids is passed on for this call.
        m_store->impl().noteBoxChange(m_entityId);
        return m_store->impl().write([&](MDB_txn *txn) -> Result<std::int64_t> {
            MDB_stat st{};
            // The count is taken before anything is dropped, and it is what the call returns.
            int rc = mdb_stat(txn, e->data, &st);
            if (rc == MDB_SUCCESS)
                rc = keepIdMarkOfBox(txn, *e, m_store->impl().meta);
            if (rc == MDB_SUCCESS)
                rc = mdb_drop(txn, e->data, 0);
            for (std::size_t i = 0; rc == MDB_SUCCESS && i < e->indexes.size(); ++i)
                rc = mdb_drop(txn, e->indexes[i].dbi, 0);
            if (rc != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("empty %1").arg(entityName(*e)));
            return static_cast<std::int64_t>(st.ms_entries);
        });
    });
}

Result<std::int64_t> BoxCore::count()
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) {
        return m_store->impl().read([&](MDB_txn *txn) -> Result<std::int64_t> {
            MDB_stat st{};
            const int rc = mdb_stat(txn, e->data, &st);
            if (rc != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("count %1").arg(entityName(*e)));
            // ms_entries is the number of keys in the box's data database, one per record.
            return static_cast<std::int64_t>(st.ms_entries);
        });
    });
}

VoidResult BoxCore::find(const QuerySpec &spec, const RecordVisitor &visit)
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) {
        return m_store->impl().read([&](MDB_txn *txn) { return runQuery(txn, *e, spec, true, visit); });
    });
}

Result<std::vector<std::int64_t>> BoxCore::findIds(const QuerySpec &spec)
{
    std::vector<std::int64_t> ids;
    // The record bytes are ignored. The ids come back in the order find visits them, with offset
    // and limit applied, and only when find succeeds.
    return find(spec, [&ids](std::int64_t id, const RecordView &) { ids.push_back(id); }).transform([&ids] {
        return std::move(ids);
    });
}

Result<std::int64_t> BoxCore::count(const QuerySpec &spec)
{
    // A condition that matches everything is answered from the data database's entry count,
    // without reading any record.
    if (spec.condition.node().op == Condition::Op::Everything)
        return count();
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) -> Result<std::int64_t> {
        // Only the condition is kept: orders, offset and limit play no part in a count.
        const QuerySpec plain{spec.condition, {}, 0, 0};
        std::int64_t n = 0;
        return m_store->impl()
            .read([&](MDB_txn *txn) -> VoidResult {
                // A flag's count is kept by its index: no record needs reading (the unsent bills
                // are counted after every save).
                const Result<std::optional<std::int64_t>> kept =
                    countFromFlagIndex(txn, *e, spec.condition.node());
                if (!kept)
                    return kept.error();
                if (kept->has_value()) {
                    n = **kept;
                    return {};
                }
                // No flag index answers the condition, so each match is visited and counted.
                return runQuery(txn, *e, plain, false, [&n](std::int64_t, const RecordView &) { ++n; });
            })
            .transform([&n] { return n; });
    });
}

Result<std::int64_t> BoxCore::remove(const QuerySpec &spec)
{
    return boxOf(m_store, m_info, m_entityId).andThen([&](const EntityInfo *e) {
        // Only the condition is kept, so every match is removed whatever the offset or limit.
        const QuerySpec plain{spec.condition, {}, 0, 0};
        const std::uint64_t change = m_store->impl().noteBoxChange(m_entityId);
        std::vector<std::int64_t> ids;
        Result<std::int64_t> done = m_store->impl().write([&](MDB_txn *txn) -> Result<std::int64_t> {
            // Cleared at the start of each run of the lambda, so ids hold only what this run
            // found.
            ids.clear();
            // Every match is gathered before any removal, so the query does not walk databases
            // that removeOne is changing.
            const VoidResult found = runQuery(
                txn, *e, plain, false, [&ids](std::int64_t id, const RecordView &) { ids.push_back(id); });
            if (!found)
                return found.error();
            for (const std::int64_t id : ids) {
                const Result<bool> r = removeOne(txn, *e, m_store->impl().meta, id);
                if (!r)
                    return r.error();
            }
            // Each gathered id was stored when found in this transaction, so the count is the
            // number removed.
            return static_cast<std::int64_t>(ids.size());
        });
        if (done)
            m_store->impl().noteChangedIds(m_entityId, change, std::move(ids));
        return done;
    });
}

} // namespace zelu::store
