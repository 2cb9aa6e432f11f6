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

// The terminal's model (zelu::terminalModel(), made from the entities' field tables) takes the
// entity ids up to kLastEntityId and the index ids up to kLastIndexId; entities added beside it
// lie above both.
inline constexpr int kLastEntityId = 20;
inline constexpr int kLastIndexId = 26;

// Null when the entity has no property of that id (retired ids included).
const PropertyDef *findProperty(const EntityDef &entity, int propertyId);

// Adds an entity beside the model, for tests and benchmarks that need a record shape of their
// own. Its id must lie above kLastEntityId and its index ids above kLastIndexId, unused so far;
// registering the very same definition again is accepted. A store opened afterwards has a box
// for it. Names must be string literals (they are kept as pointers).
VoidResult registerExtraEntity(const EntityDef &def);

// The entities registered with registerExtraEntity(), in the order registered.
std::vector<const EntityDef *> extraEntityList();
// The registered entity of that id; null when there is none.
const EntityDef *findExtraEntity(int entityId);

// A fingerprint of a model's entities, property ids, types and indexes, recorded in the store
// it writes: a store of an earlier program that recorded no layout is read only when its
// fingerprint is the model's.
std::uint64_t modelFingerprint(const std::vector<EntityDef> &entities);

} // namespace zelu::store
