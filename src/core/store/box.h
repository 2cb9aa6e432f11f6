#pragma once

#include "binding.h"
#include "boxcore.h"
#include "query.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zelu::store
{

// The objects of one entity class T in a store. T has `std::int64_t id` and a binding
// (ZELU_STORE_BINDING). A box is a light handle: make one whenever needed.
template <class T> class Box
{
public:
    explicit Box(Store *store) : m_core(store, Binding<T>::entityId) {}

    // Stores the object. An id of 0 makes it new: the store assigns an id and writes it back into
    // the object. Insert fails with "store.exists" when the id is stored already, Update with
    // "store.notFound" when it is not. A unique-index violation fails with "store.unique" and
    // stores nothing. An amount that is not a finite number fails with "store.value".
    Result<std::int64_t> put(T &object, PutMode mode = PutMode::Put)
    {
        RecordBuilder builder(m_core.lastPropertyId());
        const std::int64_t id = Binding<T>::write(object, builder);
        if (builder.nonFiniteProperty() != 0)
            return m_core.nonFiniteError(builder.nonFiniteProperty());
        Result<std::int64_t> r = m_core.put(id, builder.finish(), mode);
        if (r)
            object.id = *r;
        return r;
    }

    // One transaction: every object is stored or none is.
    VoidResult putMany(std::vector<T> &objects, PutMode mode = PutMode::Put)
    {
        std::vector<std::pair<std::int64_t, QByteArray>> records;
        records.reserve(objects.size());
        RecordBuilder builder(m_core.lastPropertyId()); // one for all, so its texts' room is reused
        for (const T &object : objects) {
            builder.clear();
            const std::int64_t id = Binding<T>::write(object, builder);
            if (builder.nonFiniteProperty() != 0)
                return m_core.nonFiniteError(builder.nonFiniteProperty());
            records.emplace_back(id, builder.finish());
        }
        const VoidResult r = m_core.putMany(records, mode);
        if (r)
            for (std::size_t i = 0; i < objects.size(); ++i)
                objects[i].id = records[i].first;
        return r;
    }

    Result<std::optional<T>> get(std::int64_t id)
    {
        std::optional<T> out;
        const Result<bool> r =
            m_core.get(id, [&out](std::int64_t, const RecordView &view) { out = Binding<T>::read(view); });
        if (!r)
            return r.error();
        return out;
    }

    Result<std::vector<std::optional<T>>> getMany(const std::vector<std::int64_t> &ids)
    {
        std::vector<std::optional<T>> out(ids.size());
        const VoidResult r = m_core.getMany(
            ids, [&out](std::size_t index, const RecordView &view) { out[index] = Binding<T>::read(view); });
        if (!r)
            return r.error();
        return out;
    }

    Result<std::vector<T>> getAll()
    {
        std::vector<T> out;
        const VoidResult r = m_core.getAll(
            [&out](std::int64_t, const RecordView &view) { out.push_back(Binding<T>::read(view)); });
        if (!r)
            return r.error();
        return out;
    }

    Result<bool> remove(std::int64_t id) { return m_core.remove(id); }
    Result<std::int64_t> removeMany(const std::vector<std::int64_t> &ids) { return m_core.removeMany(ids); }
    Result<std::int64_t> removeAll() { return m_core.removeAll(); }
    Result<std::int64_t> count() { return m_core.count(); }

    QueryBuilder<T> query(const Condition &condition = Condition()) const
    {
        return QueryBuilder<T>(m_core, condition);
    }

private:
    BoxCore m_core;
};

} // namespace zelu::store
