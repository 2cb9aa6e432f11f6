#pragma once

#include "binding.h"
#include "boxcore.h"
#include "common/timestamp.h"
#include "condition.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zelu::store
{

// Typed, read-only handles on one stored property of entity T. A condition or ordering made from
// one passes the property id to the store, which reads that field from the stored records.
template <class T> class PropertyHandle
{
public:
    constexpr explicit PropertyHandle(int propertyId, int entityId = 0)
        : m_propertyId(propertyId), m_entityId(entityId)
    {
    }
    constexpr int propertyId() const { return m_propertyId; }
    constexpr int entityId() const { return m_entityId; }

protected:
    Condition text(Condition::Op op, const QString &value) const
    {
        return Condition::text(op, m_entityId, m_propertyId, value);
    }
    Condition number(Condition::Op op, std::int64_t value) const
    {
        return Condition::number(op, m_entityId, m_propertyId, value);
    }

private:
    int m_propertyId;
    int m_entityId;
};

// A text property; every condition ignores letter case.
template <class T> class StringProperty : public PropertyHandle<T>
{
public:
    using PropertyHandle<T>::PropertyHandle;
    Condition equals(const QString &value) const { return this->text(Condition::Op::TextEquals, value); }
    Condition notEquals(const QString &value) const
    {
        return this->text(Condition::Op::TextNotEquals, value);
    }
    Condition contains(const QString &value) const { return this->text(Condition::Op::TextContains, value); }
    Condition lessThan(const QString &value) const { return this->text(Condition::Op::TextLess, value); }
    Condition lessOrEqual(const QString &value) const
    {
        return this->text(Condition::Op::TextLessOrEqual, value);
    }
};

template <class T> class IntegerProperty : public PropertyHandle<T>
{
public:
    using PropertyHandle<T>::PropertyHandle;
    Condition equals(std::int64_t value) const { return this->number(Condition::Op::NumberEquals, value); }
    Condition greaterThan(std::int64_t value) const
    {
        return this->number(Condition::Op::NumberGreater, value);
    }
};

// A date property: compared in milliseconds since the epoch.
template <class T> class DateProperty : public IntegerProperty<T>
{
public:
    using IntegerProperty<T>::IntegerProperty;
    using IntegerProperty<T>::equals;
    using IntegerProperty<T>::greaterThan;
    Condition equals(const Timestamp &value) const { return equals(value.millis()); }
    Condition greaterThan(const Timestamp &value) const { return greaterThan(value.millis()); }
};

// A flag: compared as the integers 1 and 0.
template <class T> class BoolProperty : public PropertyHandle<T>
{
public:
    using PropertyHandle<T>::PropertyHandle;
    Condition equals(bool value) const { return this->number(Condition::Op::NumberEquals, value ? 1 : 0); }
};

// A built query: reusable, with its own offset and limit.
template <class T> class Query
{
public:
    Query(BoxCore core, QuerySpec spec) : m_core(std::move(core)), m_spec(std::move(spec)) {}

    Query &offset(std::int64_t n)
    {
        m_spec.offset = n;
        return *this;
    }
    Query &limit(std::int64_t n)
    {
        m_spec.limit = n;
        return *this;
    }

    Result<std::vector<T>> find()
    {
        std::vector<T> out;
        const VoidResult r = m_core.find(
            m_spec, [&out](std::int64_t, const RecordView &view) { out.push_back(Binding<T>::read(view)); });
        if (!r)
            return r.error();
        return out;
    }

    // The first match in the query's order (the offset applies, the limit does not).
    Result<std::optional<T>> findFirst()
    {
        QuerySpec first = m_spec;
        first.limit = 1;
        std::optional<T> out;
        const VoidResult r = m_core.find(
            first, [&out](std::int64_t, const RecordView &view) { out = Binding<T>::read(view); });
        if (!r)
            return r.error();
        return out;
    }

    Result<std::vector<std::int64_t>> findIds() { return m_core.findIds(m_spec); }
    // Every match, regardless of offset and limit.
    Result<std::int64_t> count() { return m_core.count(m_spec); }
    // Removes every match, regardless of offset and limit; gives the number removed.
    Result<std::int64_t> remove() { return m_core.remove(m_spec); }

private:
    BoxCore m_core;
    QuerySpec m_spec;
};

template <class T> class QueryBuilder
{
public:
    QueryBuilder(BoxCore core, Condition condition) : m_core(std::move(core))
    {
        m_spec.condition = std::move(condition);
    }

    // Orderings apply in the order given; text orderings ignore letter case.
    QueryBuilder &order(const PropertyHandle<T> &property, bool descending = false)
    {
        m_spec.orders.push_back(OrderSpec{property.propertyId(), descending});
        return *this;
    }

    Query<T> build() const { return Query<T>(m_core, m_spec); }

private:
    BoxCore m_core;
    QuerySpec m_spec;
};

} // namespace zelu::store
