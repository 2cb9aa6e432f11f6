#include "indexlookup.h"

#include "boxindex_p.h"
#include "storeerrors.h"
#include "textfold.h"

#include <algorithm>
#include <memory>

namespace zelu::store
{

Result<std::vector<std::vector<std::int64_t>>> idsOfEachText(Store &store, int entityId, int propertyId,
                                                             const QStringList &values)
{
    const EntityInfo *e = store.impl().entity(entityId);
    if (!e)
        return makeError(errors::kEntity, QStringLiteral("The store has no box for entity %1.").arg(entityId));
    const auto index = std::find_if(e->indexes.begin(), e->indexes.end(),
                                    [propertyId](const IndexInfo &i) { return i.property->id == propertyId; });
    if (index == e->indexes.end())
        return makeError(errors::kQuery,
                         QStringLiteral("%1 keeps no index on property %2.").arg(entityName(*e)).arg(propertyId));
    std::vector<std::string> folded;
    folded.reserve(std::size_t(values.size()));
    for (const QString &value : values)
        folded.push_back(foldText(value));
    std::vector<std::vector<std::int64_t>> ids(folded.size());
    const VoidResult read = store.impl().read([&](MDB_txn *txn) -> VoidResult {
        const int rc =
            probeTexts(txn, *e, *index, folded, [&ids](std::size_t i, std::int64_t id) { ids[i].push_back(id); });
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read an index of %1").arg(entityName(*e)));
        return {};
    });
    if (!read)
        return read.error();
    return ids;
}

Result<std::vector<std::int64_t>> idsWithText(Store &store, int entityId, int propertyId, const QStringList &values)
{
    auto each = idsOfEachText(store, entityId, propertyId, values);
    if (!each)
        return each.error();
    std::vector<std::int64_t> ids;
    for (const std::vector<std::int64_t> &some : *each)
        ids.insert(ids.end(), some.begin(), some.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace zelu::store

namespace zelu::store
{

Result<bool> firstWithText(Store &store, int entityId, int propertyId, const QString &value,
                           const RecordVisitor &visit)
{
    const EntityInfo *info = store.impl().entity(entityId);
    if (!info)
        return makeError(errors::kEntity, QStringLiteral("The store has no box for entity %1.").arg(entityId));
    const EntityInfo &e = *info;
    const auto index = std::find_if(e.indexes.begin(), e.indexes.end(),
                                    [propertyId](const IndexInfo &i) { return i.property->id == propertyId; });
    if (index == e.indexes.end() || index->property->type != PropertyType::String)
        return makeError(errors::kQuery,
                         QStringLiteral("%1 keeps no text index on property %2.").arg(entityName(e)).arg(propertyId));
    const std::string folded = foldText(value);
    return store.impl().read([&](MDB_txn *txn) -> Result<bool> {
        MDB_cursor *cursor = nullptr;
        int rc = mdb_cursor_open(txn, index->dbi, &cursor);
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read an index of %1").arg(entityName(e)));
        // Closed on every way out, a record error thrown by the visitor included.
        const std::unique_ptr<MDB_cursor, void (*)(MDB_cursor *)> closer(cursor, mdb_cursor_close);
        std::uint64_t hash = hashFolded(folded);
        // A value without letter case is compared with the stored bytes as they are.
        const bool direct = isCaseless(folded);
        std::string stored;
        MDB_val key{sizeof hash, &hash};
        MDB_val idVal{};
        // The index keeps the ids of one key ascending: the first that holds the text is the one.
        for (rc = mdb_cursor_get(cursor, &key, &idVal, MDB_SET_KEY); rc == MDB_SUCCESS;
             rc = mdb_cursor_get(cursor, &key, &idVal, MDB_NEXT_DUP)) {
            const std::int64_t id = idOf(idVal);
            IdKey k(id);
            MDB_val dataKey = k.val();
            MDB_val record{};
            const int got = mdb_get(txn, e.data, &dataKey, &record);
            if (got == MDB_NOTFOUND)
                continue;
            if (got != MDB_SUCCESS)
                return mdbError(got, QStringLiteral("read %1").arg(entityName(e)));
            const RecordView view = viewOf(record);
            const std::string_view text = view.getStringUtf8(propertyId);
            if (direct ? text == folded : (foldUtf8(text, stored), stored == folded)) {
                visit(id, view);
                return true;
            }
        }
        if (rc != MDB_NOTFOUND)
            return mdbError(rc, QStringLiteral("read an index of %1").arg(entityName(e)));
        return false;
    });
}

} // namespace zelu::store
