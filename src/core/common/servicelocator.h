#pragma once

#include "result.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace zelu {

// Looks up shared services by type. A factory yields a new object at every lookup, a singleton
// the one object registered, a lazy singleton the one object made at its first lookup.
// Registering a type twice is an error.
class ServiceLocator
{
public:
    template <typename T> VoidResult registerFactory(std::function<std::shared_ptr<T>()> make)
    {
        return add(typeid(T), Entry{Kind::Factory, {}, [make] { return std::shared_ptr<void>(make()); }});
    }
    template <typename T> VoidResult registerSingleton(std::shared_ptr<T> object)
    {
        return add(typeid(T), Entry{Kind::Singleton, std::shared_ptr<void>(std::move(object)), {}});
    }
    template <typename T> VoidResult registerLazySingleton(std::function<std::shared_ptr<T>()> make)
    {
        return add(typeid(T), Entry{Kind::Lazy, {}, [make] { return std::shared_ptr<void>(make()); }});
    }

    // Null when the type was never registered.
    template <typename T> std::shared_ptr<T> get() { return std::static_pointer_cast<T>(lookup(typeid(T))); }
    template <typename T> bool isRegistered() const { return m_entries.count(typeid(T)) > 0; }
    template <typename T> bool isMade() const
    {
        auto it = m_entries.find(typeid(T));
        return it != m_entries.end() && it->second.object != nullptr;
    }

    void reset() { m_entries.clear(); }

private:
    enum class Kind { Factory, Singleton, Lazy };
    struct Entry {
        Kind kind;
        std::shared_ptr<void> object;
        std::function<std::shared_ptr<void>()> make;
    };
    VoidResult add(std::type_index type, Entry entry);
    std::shared_ptr<void> lookup(std::type_index type);

    std::unordered_map<std::type_index, Entry> m_entries;
};

// The process-wide locator that start-up fills.
ServiceLocator &serviceLocator();

} // namespace zelu
