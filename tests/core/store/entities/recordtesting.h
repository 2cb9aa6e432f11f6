#pragma once

// Small helpers of the entity tests: a record written and read back through an entity's
// binding, golden JSON texts, and JSON objects with one key dropped.

#include "common/json.h"
#include "store/binding.h"

#include <QByteArray>

#include <cstdint>
#include <string>

namespace zelu::testing {

template <typename T>
QByteArray recordOf(const T &object, int lastPropertyId, std::int64_t *returned = nullptr)
{
    store::RecordBuilder builder(lastPropertyId);
    const std::int64_t id = store::Binding<T>::write(object, builder);
    if (returned)
        *returned = id;
    return builder.finish();
}

template <typename T> T readBack(const QByteArray &bytes)
{
    const store::RecordView view(bytes.constData(), std::size_t(bytes.size()));
    return store::Binding<T>::read(view);
}

// Golden texts write the escaped quote of a JSON text inside JSON as ` to stay readable.
inline QByteArray golden(const char *text) { return QByteArray(text).replace('`', "\\\""); }

inline Json without(Json o, const std::string &key)
{
    o.erase(key);
    return o;
}

} // namespace zelu::testing
