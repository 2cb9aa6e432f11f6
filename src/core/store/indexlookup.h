#pragma once

#include "box.h"
#include "common/result.h"
#include "query.h"
#include "store.h"
#include "storeerrors.h"
#include "textfold.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zelu::store
{

class Store;

// Exact look-ups of ids by the values of an indexed text property, read straight from the index:
// no query is built, one probe per value, so a removal by thousands of keys costs one look-up per
// key. Letter case is ignored as in text conditions; each candidate the index names is checked
// against its stored text (the index keeps hashes). They join the running write transaction.
//
// Errors: those of the box calls (box.h), and "store.query" when the property keeps no index.

// The ids of the records of `entityId` whose property equals one of `values`: ascending, each once.
Result<std::vector<std::int64_t>> idsWithText(Store &store, int entityId, int propertyId, const QStringList &values);

// The holders of each of a list of values: of(i) holds the ids of the records holding value i,
// ascending (a value given twice is probed twice). Kept in one list, not a list per value.
class TextHolders
{
public:
    std::span<const std::int64_t> of(std::size_t i) const
    {
        return std::span<const std::int64_t>(m_ids).subspan(m_begin[i], m_begin[i + 1] - m_begin[i]);
    }
    std::size_t size() const { return m_begin.size() - 1; }

private:
    friend Result<TextHolders> idsOfEachText(Store &, int, int, const FoldedTexts &, std::size_t);
    std::vector<std::size_t> m_begin{0}; // value i's ids at [m_begin[i], m_begin[i + 1])
    std::vector<std::int64_t> m_ids;
};

// Value by value, the values given folded (FoldedTexts) or as they are. Every id the index names
// is checked against its record's text (the index keeps hashes of the texts), except for the
// first `loneUnread` values: the only id under such a value's hash is named without reading its
// record. The caller checks it where it reads that record anyway: a put of `sameText`
// (BoxCore::putMany).
Result<TextHolders> idsOfEachText(Store &store, int entityId, int propertyId, const FoldedTexts &folded,
                                  std::size_t loneUnread = 0);
Result<TextHolders> idsOfEachText(Store &store, int entityId, int propertyId, const QStringList &values);

// Visits the first record of `entityId` in id order whose text property equals `value`, read
// straight through the property's index; found tells whether there was one. "store.query" when
// the property is not an indexed text of the entity.
Result<bool> firstWithText(Store &store, int entityId, int propertyId, const QString &value,
                           const RecordVisitor &visit);

// The first object whose text equals `value`, as query(property.equals(value)).findFirst() finds
// it: through the index when the property keeps one, by that query otherwise.
template <class T>
Result<std::optional<T>> firstWithText(Store &store, const StringProperty<T> &property, const QString &value)
{
    if (property.entityId() == 0 || property.entityId() == Binding<T>::entityId) {
        std::optional<T> out;
        const Result<bool> found =
            firstWithText(store, Binding<T>::entityId, property.propertyId(), value,
                          [&out](std::int64_t, const RecordView &view) { out = Binding<T>::read(view); });
        if (found)
            return out;
        if (found.error().code != errors::kQuery)
            return found.error();
    }
    return store.box<T>().query(property.equals(value)).build().findFirst();
}

template <class T>
Result<std::vector<std::int64_t>> idsWithText(Store &store, const StringProperty<T> &property,
                                              const QStringList &values)
{
    return idsWithText(store, Binding<T>::entityId, property.propertyId(), values);
}

template <class T>
Result<TextHolders> idsOfEachText(Store &store, const StringProperty<T> &property, const QStringList &values)
{
    return idsOfEachText(store, Binding<T>::entityId, property.propertyId(), values);
}

template <class T>
Result<TextHolders> idsOfEachText(Store &store, const StringProperty<T> &property, const FoldedTexts &folded,
                                  std::size_t loneUnread = 0)
{
    return idsOfEachText(store, Binding<T>::entityId, property.propertyId(), folded, loneUnread);
}

} // namespace zelu::store
