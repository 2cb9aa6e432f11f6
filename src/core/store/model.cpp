/*
 * Keeps a process-wide registry of entity definitions added beside the built-in model, and
 * validates each one before storing it. Registration rejects ids inside the built-in ranges, ids
 * already taken by a different definition, and malformed property lists. Lookups hand out pointers
 * into that registry. modelFingerprint hashes a list of definitions through LayoutFingerprint, so
 * the same layout yields the same value wherever it is computed.
 */
#include "model.h"
#include "layoutfingerprint_p.h"
#include "storeerrors.h"

#include <QtGlobal>

#include <deque>

namespace zelu::store
{

namespace
{

// Entities added at run time by tests and benchmarks; a deque keeps references stable.
std::deque<EntityDef> &extraEntities()
{
    // push_back on a deque never moves existing elements, so the pointers returned by
    // findExtraEntity and extraEntityList stay valid after later registrations.
    static std::deque<EntityDef> extra;
    return extra;
}

bool sameDefinition(const EntityDef &a, const EntityDef &b)
{
    // Names are compared by their characters with qstrcmp, not by pointer, so an identical
    // definition built from different literals still counts as the same.
    if (a.id != b.id || qstrcmp(a.name, b.name) != 0 || a.lastPropertyId != b.lastPropertyId ||
        a.properties.size() != b.properties.size())
        return false;
    for (std::size_t i = 0; i < a.properties.size(); ++i) {
        const PropertyDef &p = a.properties[i];
        const PropertyDef &q = b.properties[i];
        if (p.id != q.id || qstrcmp(p.name, q.name) != 0 || p.type != q.type || p.flags != q.flags ||
            p.indexId != q.indexId)
            return false;
    }
    return true;
}

// Only extra entities are searched here. Ids up to kLastIndexId, which belong to the built-in
// model, are rejected before this is reached.
bool indexIdInUse(int indexId)
{
    for (const EntityDef &e : extraEntities())
        for (const PropertyDef &p : e.properties)
            if (p.indexId == indexId)
                return true;
    return false;
}

} // namespace

const PropertyDef *findProperty(const EntityDef &entity, int propertyId)
{
    for (const PropertyDef &p : entity.properties)
        if (p.id == propertyId)
            return &p;
    return nullptr;
}

const EntityDef *findExtraEntity(int entityId)
{
    for (const EntityDef &e : extraEntities())
        if (e.id == entityId)
            return &e;
    return nullptr;
}

VoidResult registerExtraEntity(const EntityDef &def)
{
    if (def.id <= kLastEntityId)
        return makeError(errors::kModel,
                         QStringLiteral("Extra entities take ids above %1.").arg(kLastEntityId));
    // Registering an identical definition again succeeds without adding a second copy. A different
    // definition under a taken id fails.
    if (const EntityDef *existing = findExtraEntity(def.id)) {
        if (sameDefinition(*existing, def))
            return {};
        return makeError(errors::kModel,
                         QStringLiteral("Entity id %1 is already in use.").arg(def.id));
    }
    // Ids must rise strictly and stay within lastPropertyId. With lastPropertyId 4, the ids 1, 2,
    // 4 pass. The ids 1, 3, 3 fail at the second 3, and a property id of 5 fails.
    int previous = 0;
    for (const PropertyDef &p : def.properties) {
        if (p.id <= previous || p.id > def.lastPropertyId)
            return makeError(errors::kModel,
                             QStringLiteral("Entity %1: property ids must ascend up to the last property id.")
                                 .arg(QString::fromLatin1(def.name)));
        previous = p.id;
        // An index is allowed only on a String property and only with an id above kLastIndexId
        // that no registered extra entity uses.
        if (p.indexId != 0 &&
            (p.indexId <= kLastIndexId || indexIdInUse(p.indexId) || p.type != PropertyType::String))
            return makeError(errors::kModel,
                             QStringLiteral("Entity %1: index id %2 is taken or not on a text property.")
                                 .arg(QString::fromLatin1(def.name))
                                 .arg(p.indexId));
    }
    // This check runs after the loop, because an empty property list passes the loop untouched. It
    // is caught here instead, together with a first property that is not a Long with id 1.
    if (def.properties.empty() || def.properties.front().id != 1 ||
        def.properties.front().type != PropertyType::Long)
        return makeError(
            errors::kModel,
            QStringLiteral("Entity %1: property 1 must be the Long id.").arg(QString::fromLatin1(def.name)));
    extraEntities().push_back(def);
    return {};
}

std::vector<const EntityDef *> extraEntityList()
{
    std::vector<const EntityDef *> list;
    for (const EntityDef &e : extraEntities())
        list.push_back(&e);
    return list;
}

// The result depends on the order of the entities as well as on their contents, because each
// entity is added to the same running hash.
std::uint64_t modelFingerprint(const std::vector<EntityDef> &entities)
{
    LayoutFingerprint fingerprint;
    for (const EntityDef &e : entities)
        fingerprint.add(e);
    return fingerprint.value();
}

} // namespace zelu::store
