#pragma once

#include "store/box.h"
#include "store/entities/queryproperties.h"
#include "store/query.h"
#include "store/storeerrors.h"
#include "store/storeopen.h"

#include <QStringList>

#include <vector>

namespace zelu {

// The common shape of the query helpers: each works on the box of its entity in a store, the
// terminal's open store unless one is given. A helper holds nothing else, so callers make one
// wherever they need it; the application-wide ones may be made before the store opens. Without
// an open store every call answers a "store.closed" error. Each class makes public only the
// family methods its entity has.
template <class T> class EntityHelper
{
public:
    explicit EntityHelper(store::Store *store = nullptr) : m_fixedStore(store) {}

    Result<store::Box<T>> box() const
    {
        return openStore().transform([](store::Store *s) { return s->template box<T>(); });
    }

protected:
    // The query over the objects that meet `condition` (all of them without one), to be ordered
    // and run by the caller; the box's error instead when there is no open store.
    Result<store::QueryBuilder<T>> query(const store::Condition &condition = store::Condition()) const
    {
        return box().transform([&condition](const store::Box<T> &b) { return b.query(condition); });
    }
    Result<std::vector<T>> findWhere(const store::Condition &condition) const
    {
        return query(condition).andThen([](const store::QueryBuilder<T> &q) { return q.build().find(); });
    }
    Result<std::optional<T>> firstWhere(const store::Condition &condition) const
    {
        return query(condition).andThen(
            [](const store::QueryBuilder<T> &q) { return q.build().findFirst(); });
    }
    Result<std::int64_t> countWhere(const store::Condition &condition) const
    {
        return query(condition).andThen([](const store::QueryBuilder<T> &q) { return q.build().count(); });
    }
    // Gives the number removed.
    Result<std::int64_t> removeWhere(const store::Condition &condition) const
    {
        return query(condition).andThen([](const store::QueryBuilder<T> &q) { return q.build().remove(); });
    }

    // Adds an object with id 0 (and sets its id); with PutMode::Put one with an id replaces it.
    Result<std::int64_t> putOne(T &object, store::PutMode mode = store::PutMode::Put) const
    {
        return box().andThen([&](store::Box<T> b) { return b.put(object, mode); });
    }

    Result<std::vector<T>> getAll() const
    {
        return box().andThen([](store::Box<T> b) { return b.getAll(); });
    }

    Result<std::int64_t> count() const
    {
        return box().andThen([](store::Box<T> b) { return b.count(); });
    }

    // One put of the whole list: an object with id 0 is added, one with an id replaces it.
    VoidResult insertMany(std::vector<T> &objects) const
    {
        return box().andThen([&objects](store::Box<T> b) { return b.putMany(objects, store::PutMode::Put); });
    }

    VoidResult deleteAll() const
    {
        return box().andThen([](store::Box<T> b) { return b.removeAll().transform([](std::int64_t) {}); });
    }

    // Removes every object whose key equals one of the texts (ignoring letter case). The
    // look-up goes through the key's index and the removal is one transaction, however long
    // the list; keys that match nothing are skipped.
    VoidResult deleteByKeys(const store::StringProperty<T> &key, const QStringList &keys) const
    {
        if (keys.isEmpty())
            return {};
        auto b = box();
        if (!b)
            return b.error();
        std::vector<store::Condition> any;
        any.reserve(std::size_t(keys.size()));
        for (const QString &k : keys)
            any.push_back(key.equals(k));
        return currentStore()->runInWriteTransaction([&]() -> VoidResult {
            auto ids = b->query(store::Condition::any(any)).build().findIds();
            if (!ids)
                return ids.error();
            auto removed = b->removeMany(*ids);
            return removed ? VoidResult{} : VoidResult(removed.error());
        });
    }

    template <class Property, class Value>
    Result<std::optional<T>> first(const Property &property, const Value &value) const
    {
        return firstWhere(property.equals(value));
    }

    store::Store *currentStore() const { return m_fixedStore ? m_fixedStore : objectBoxStore(); }
    // The same, or the "store.closed" error when no store is open.
    Result<store::Store *> openStore() const
    {
        if (store::Store *s = currentStore())
            return s;
        return storeNotOpen();
    }

private:
    store::Store *m_fixedStore;
};

// A helper over master data the back office sends by key: the sync counts it, adds it in bulk,
// and deleteByGuidFixedMany removes by that key property.
template <class T, const store::StringProperty<T> &Key> class KeyedEntityHelper : public EntityHelper<T>
{
public:
    using EntityHelper<T>::EntityHelper;
    using EntityHelper<T>::count;
    using EntityHelper<T>::insertMany;
    VoidResult deleteByGuidFixedMany(const QStringList &keys) const { return this->deleteByKeys(Key, keys); }
};

// Keyed master data that the terminal also lists whole (tables, kitchens, buffet modes).
template <class T, const store::StringProperty<T> &Key>
class ListedKeyedEntityHelper : public KeyedEntityHelper<T, Key>
{
public:
    using KeyedEntityHelper<T, Key>::KeyedEntityHelper;
    using EntityHelper<T>::getAll;
};

// The application-wide helper of a kind: it holds no box and uses whatever store is open at each
// call.
template <class Helper> Helper &appWideHelper()
{
    static Helper helper;
    return helper;
}

// A helper's list result, handed over whole.
template <class T> using ListResult = Result<std::vector<T>>;
template <class T> using FirstResult = Result<std::optional<T>>;

} // namespace zelu
