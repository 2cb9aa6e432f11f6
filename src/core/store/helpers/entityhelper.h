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
        store::Store *s = currentStore();
        if (!s)
            return makeError(store::errors::kClosed, QStringLiteral("the local store is not open"));
        return s->template box<T>();
    }

protected:
    Result<std::vector<T>> getAll() const
    {
        auto b = box();
        if (!b)
            return b.error();
        return b->getAll();
    }

    Result<std::int64_t> count() const
    {
        auto b = box();
        if (!b)
            return b.error();
        return b->count();
    }

    // One put of the whole list: an object with id 0 is added, one with an id replaces it.
    VoidResult insertMany(std::vector<T> &objects) const
    {
        auto b = box();
        if (!b)
            return b.error();
        return b->putMany(objects, store::PutMode::Put);
    }

    VoidResult deleteAll() const
    {
        auto b = box();
        if (!b)
            return b.error();
        auto removed = b->removeAll();
        return removed ? VoidResult{} : VoidResult(removed.error());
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
        auto b = box();
        if (!b)
            return b.error();
        return b->query(property.equals(value)).build().findFirst();
    }

    store::Store *currentStore() const { return m_fixedStore ? m_fixedStore : objectBoxStore(); }

private:
    store::Store *m_fixedStore;
};

// A helper over master data the back office sends by key: its deleteByGuidFixedMany removes by
// that key property.
template <class T, const store::StringProperty<T> &Key> class KeyedEntityHelper : public EntityHelper<T>
{
public:
    using EntityHelper<T>::EntityHelper;
    VoidResult deleteByGuidFixedMany(const QStringList &keys) const { return this->deleteByKeys(Key, keys); }
};

// A helper's list result, handed over whole.
template <class T> using ListResult = Result<std::vector<T>>;
template <class T> using FirstResult = Result<std::optional<T>>;

} // namespace zelu
