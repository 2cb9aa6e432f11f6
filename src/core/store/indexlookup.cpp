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
        ScopedCursor scoped;
        int rc = scoped.open(txn, index->dbi);
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read an index of %1").arg(entityName(e)));
        // The index keeps the ids of one key ascending: the first that holds the text is the one.
        bool seen = false;
        rc = walkTextHolders(txn, e, *index, scoped.get(), folded, [&](std::int64_t id, const RecordView &view) {
            visit(id, view);
            seen = true;
            return false;
        });
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read an index of %1").arg(entityName(e)));
        return seen;
    });
}

} // namespace zelu::store
