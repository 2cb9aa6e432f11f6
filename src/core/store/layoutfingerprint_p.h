#pragma once

// Inside of the store, shared by model.cpp and storeschema.cpp; not for use elsewhere.

#include <cstdint>

namespace zelu::store
{

// FNV-1a over every value that decides how records and indexes are laid out, fed one entity at
// a time in the layout's order. An entity is anything with an id, a lastPropertyId and
// properties that have an id, a type, flags and an indexId: the model's definitions and the
// layout a store recorded give the same value for the same layout.
class LayoutFingerprint
{
public:
    template <class Entity> void add(const Entity &e)
    {
        mix(static_cast<std::uint64_t>(e.id));
        mix(static_cast<std::uint64_t>(e.lastPropertyId));
        for (const auto &p : e.properties) {
            mix(static_cast<std::uint64_t>(p.id));
            mix(static_cast<std::uint64_t>(p.type));
            mix(static_cast<std::uint64_t>(p.flags));
            mix(static_cast<std::uint64_t>(p.indexId));
        }
    }
    std::uint64_t value() const { return m_hash; }

private:
    void mix(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            m_hash ^= (v >> (8 * i)) & 0xffu;
            m_hash *= 1099511628211ull;
        }
    }

    std::uint64_t m_hash = 14695981039346656037ull;
};

} // namespace zelu::store
