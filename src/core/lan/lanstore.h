#pragma once

#include "store/box.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/helpers/entityhelper.h"
#include "store/storeerrors.h"

#include <QString>

#include <optional>
#include <vector>

namespace zelu::lan
{

// The box of T in the terminal's open store, or errors::kClosed.
template <class T> Result<store::Box<T>> boxOf()
{
    return EntityHelper<T>().box();
}

template <class T>
Result<std::vector<T>> findAll(const store::Condition &condition,
                               std::optional<store::PropertyHandle<T>> order = std::nullopt,
                               bool descending = false)
{
    return boxOf<T>().andThen([&](const store::Box<T> &box) {
        auto builder = box.query(condition);
        if (order)
            builder.order(*order, descending);
        return builder.build().find();
    });
}

template <class T> Result<std::optional<T>> findFirst(const store::Condition &condition)
{
    return boxOf<T>().andThen(
        [&condition](const store::Box<T> &box) { return box.query(condition).build().findFirst(); });
}

template <class T> Result<std::int64_t> putOne(T &object, store::PutMode mode = store::PutMode::Put)
{
    return boxOf<T>().andThen([&](store::Box<T> box) { return box.put(object, mode); });
}

template <class T> VoidResult putAll(std::vector<T> &objects, store::PutMode mode = store::PutMode::Put)
{
    if (objects.empty())
        return {};
    return boxOf<T>().andThen([&](store::Box<T> box) { return box.putMany(objects, mode); });
}

using OT = OrderTempObjectBoxStruct_;
using TP = TableProcessObjectBoxStruct_;

// The first table state row with that number (letters compared without regard to case).
Result<std::optional<TableProcessObjectBoxStruct>> tableByNumber(const QString &number);
// Whether two table numbers name one table as the store finds tables (letter case folded).
bool sameTableNumber(const QString &a, const QString &b);
// The unpaid lines of an order (orderId), in store order.
Result<std::vector<OrderTempObjectBoxStruct>> unpaidLines(const QString &orderId);

} // namespace zelu::lan
