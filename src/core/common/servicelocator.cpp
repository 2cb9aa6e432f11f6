/*
 * Stores service entries keyed by type and hands out objects according to each entry's kind; lazy
 * objects are made on their first lookup.
 */
#include "servicelocator.h"

namespace zelu {

VoidResult ServiceLocator::add(std::type_index type, Entry entry)
{
    // A duplicate registration is refused and leaves the first entry untouched.
    if (m_entries.count(type))
        return makeError(QStringLiteral("locator"),
                         QStringLiteral("type registered twice: ") + QString::fromLatin1(type.name()));
    m_entries.emplace(type, std::move(entry));
    return {};
}

std::shared_ptr<void> ServiceLocator::lookup(std::type_index type)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end())
        return nullptr;
    Entry &e = it->second;
    switch (e.kind) {
    case Kind::Factory:
        return e.make();
    case Kind::Singleton:
        return e.object;
    case Kind::Lazy:
        // The first lookup calls make and keeps its result, so each later lookup returns that same
        // object.
        if (!e.object)
            e.object = e.make();
        return e.object;
    }
    return nullptr;
}

ServiceLocator &serviceLocator()
{
    static ServiceLocator locator;
    return locator;
}

} // namespace zelu
