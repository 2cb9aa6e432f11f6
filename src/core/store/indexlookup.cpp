/*
 * Finds the ids of the records whose indexed text property matches given values by probing that
 * property's index directly. Values are folded first (FoldedTexts or foldText) so that they match
 * the folded keys the index was built from. idsOfEachText groups the hits per value, idsWithText
 * merges them into one deduplicated list, and firstWithText stops at the first hit. Each call
 * resolves the entity and its index before reading, and runs the probes inside the store's read
 * transaction.
 */
#include "indexlookup.h"

#include "boxindex_p.h"
#include "storeerrors.h"
#include "textfold.h"

#include <algorithm>
#include <memory>

namespace zelu::store
{

Result<TextHolders> idsOfEachText(Store &store, int entityId, int propertyId, const FoldedTexts &folded,
                                  std::size_t loneUnread)
{
    // An unknown entity id is reported as errors::kEntity. A property without an index is reported
    // as errors::kQuery, which the template overload of firstWithText treats as a reason to fall
    // back to a query.
    const EntityInfo *e = store.impl().entity(entityId);
    if (!e)
        return makeError(errors::kEntity, QStringLiteral("The store has no box for entity %1.").arg(entityId));
    const auto index = std::find_if(e->indexes.begin(), e->indexes.end(),
                                    [propertyId](const IndexInfo &i) { return i.property->id == propertyId; });
    if (index == e->indexes.end())
        return makeError(errors::kQuery,
                         QStringLiteral("%1 keeps no index on property %2.").arg(entityName(*e)).arg(propertyId));
    // The probes come value after value, but not in the order of the values: the ids are sorted
    // by value afterwards, keeping each value's ids in the order found.
    std::vector<std::pair<std::size_t, std::int64_t>> found;
    found.reserve(folded.size());
    // Errors from probeTexts leave the read callback as a VoidResult and are returned unchanged,
    // so no partial TextHolders is ever built.
    const VoidResult read = store.impl().read([&](MDB_txn *txn) -> VoidResult {
        const int rc = probeTexts(
            txn, *e, *index, folded, [&found](std::size_t i, std::int64_t id) { found.emplace_back(i, id); },
            loneUnread);
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read an index of %1").arg(entityName(*e)));
        return {};
    });
    if (!read)
        return read.error();
    // This is a counting sort on the value index, and it keeps the order in which probeTexts
    // reported each value's ids. With 3 values and found = (2,a), (0,b), (2,c), the counts give
    // m_begin [0,1,0,2] and the prefix sums give [0,1,1,3]. Then next starts at [0,1,1] and the
    // ids are placed as b, a, c, so of(0) = {b}, of(1) is empty and of(2) = {a, c}.
    TextHolders holders;
    // There is one slot more than there are values, so m_begin[i + 1] bounds value i even for the
    // last value. With no values the vector is {0} and size() is 0.
    holders.m_begin.assign(folded.size() + 1, 0);
    for (const auto &f : found)
        ++holders.m_begin[f.first + 1];
    for (std::size_t i = 1; i < holders.m_begin.size(); ++i)
        holders.m_begin[i] += holders.m_begin[i - 1];
    holders.m_ids.resize(found.size());
    std::vector<std::size_t> next(holders.m_begin.begin(), holders.m_begin.end() - 1);
    for (const auto &f : found)
        holders.m_ids[next[f.first]++] = f.second;
    return holders;
}

// Here loneUnread is left at 0, so every candidate id is checked against its record's text.
Result<TextHolders> idsOfEachText(Store &store, int entityId, int propertyId, const QStringList &values)
{
    FoldedTexts folded;
    folded.reserve(std::size_t(values.size()), 0);
    for (const QString &value : values)
        folded.add(value);
    return idsOfEachText(store, entityId, propertyId, folded);
}

// A record can match several values, and a value can be given more than once. Sorting and then
// unique leaves each id once, in ascending order, and an empty values list gives an empty vector.
Result<std::vector<std::int64_t>> idsWithText(Store &store, int entityId, int propertyId, const QStringList &values)
{
    auto each = idsOfEachText(store, entityId, propertyId, values);
    if (!each)
        return each.error();
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < each->size(); ++i)
        ids.insert(ids.end(), each->of(i).begin(), each->of(i).end());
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
    // Unlike idsOfEachText, this overload also rejects an index on a non-text property, with the
    // same kQuery code.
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
        // Returning false from the visitor ends the walk after the first holder, so visit runs at
        // most once and seen records whether it ran.
        rc = walkTextHolders(txn, e, *index, scoped.get(), folded, hashFolded(folded),
                             [&](std::int64_t id, const RecordView &view) {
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
