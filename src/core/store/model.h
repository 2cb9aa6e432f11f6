#pragma once

#include "common/result.h"
#include "record.h"

#include <cstdint>
#include <vector>

namespace zelu::store
{

// Property flags of the store model.
inline constexpr std::uint32_t kFlagId = 1;
inline constexpr std::uint32_t kFlagUnique = 32;
inline constexpr std::uint32_t kFlagIndexHash = 2048;

struct PropertyDef {
    int id;
    const char *name;
    PropertyType type;
    std::uint32_t flags;
    int indexId; // 0: not indexed

    bool indexed() const { return indexId != 0; }
    bool unique() const { return (flags & kFlagUnique) != 0; }
};

struct EntityDef {
    int id;
    const char *name;
    int lastPropertyId;
    std::vector<PropertyDef> properties; // ascending id, no entry for a retired id
};

inline constexpr int kLastEntityId = 19;
inline constexpr int kLastIndexId = 23;

// The schema of the terminal's store: the 19 entities in id order, built once per process.
const std::vector<EntityDef> &entityList();

// An entity of the model or one registered with registerExtraEntity(); asserts that it exists.
const EntityDef &entityDef(int entityId);
// Null when no such entity is known.
const EntityDef *findEntity(int entityId);
// Null when the entity has no property of that id (retired ids included).
const PropertyDef *findProperty(int entityId, int propertyId);

// Adds an entity beside the model, for tests and benchmarks that need a record shape of their
// own. Its id must lie above kLastEntityId and its index ids above kLastIndexId, unused so far;
// registering the very same definition again is accepted. A store opened afterwards has a box
// for it. Names must be string literals (they are kept as pointers).
VoidResult registerExtraEntity(const EntityDef &def);

// The entities registered with registerExtraEntity(), in the order registered.
std::vector<const EntityDef *> extraEntityList();

// A fingerprint of the model's entities, property ids, types and indexes: a store written with
// another fingerprint is not read by this program.
std::uint64_t modelFingerprint();
// The same over other entities (a model of another version, in tests).
std::uint64_t modelFingerprint(const std::vector<EntityDef> &entities);

} // namespace zelu::store
