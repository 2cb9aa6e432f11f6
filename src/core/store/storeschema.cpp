/*
 * Records the layout of each box (entity id, last property id given, and each property's id, type,
 * flags and index id) as a line-based text block in the meta database, and compares it with the
 * model being opened. planSchema reads the recorded layout, or for a store that kept only a model
 * fingerprint rebuilds one through legacySchema, then refuses changes the records cannot survive
 * (a property id given a new meaning, a changed type, a box dropped from the model) and collects
 * the indexes to build and to drop. encode and decode are inverses over the line format;
 * StoredSchema is a std::map, so boxes are written and fingerprinted in id order. The new layout
 * text is produced only when something changed.
 */
#include "storeschema_p.h"

#include "layoutfingerprint_p.h"
#include "storeerrors.h"

#include <QList>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace zelu::store
{

namespace
{

struct StoredProperty {
    int id = 0;
    int type = 0;
    std::uint32_t flags = 0;
    int indexId = 0;

    bool unique() const { return (flags & kFlagUnique) != 0; }
};

struct StoredEntity {
    int id = 0;
    // The highest property id the box has ever given, kept so that an id freed by a removed
    // property is never taken for a new one.
    int lastPropertyId = 0;
    std::vector<StoredProperty> properties;

    // Linear search; nullptr when the box has no property of that id.
    const StoredProperty *property(int propertyId) const
    {
        for (const StoredProperty &p : properties)
            if (p.id == propertyId)
                return &p;
        return nullptr;
    }
};

using StoredSchema = std::map<int, StoredEntity>;

constexpr char kSchemaHeader[] = "zelu-schema-1";

StoredEntity storedOf(const EntityDef &def)
{
    StoredEntity e{def.id, def.lastPropertyId, {}};
    for (const PropertyDef &p : def.properties)
        e.properties.push_back({p.id, int(p.type), p.flags, p.indexId});
    return e;
}

// One line per box ("e id last") followed by one line per property ("p id type flags index").
QByteArray encode(const StoredSchema &schema)
{
    // A box 3 with last property id 2 and one property 1 of type 5, no flags, no index gives
    // "zelu-schema-1\ne 3 2\np 1 5 0 0\n".
    QByteArray out = QByteArray(kSchemaHeader) + '\n';
    for (const auto &[id, e] : schema) {
        out += "e " + QByteArray::number(e.id) + ' ' + QByteArray::number(e.lastPropertyId) + '\n';
        for (const StoredProperty &p : e.properties)
            out += "p " + QByteArray::number(p.id) + ' ' + QByteArray::number(p.type) + ' ' +
                   QByteArray::number(p.flags) + ' ' + QByteArray::number(p.indexId) + '\n';
    }
    return out;
}

std::optional<StoredSchema> decode(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    // Any text whose first line is not the header, empty text included, is refused whole.
    if (lines.isEmpty() || lines.first() != kSchemaHeader)
        return std::nullopt;
    StoredSchema schema;
    StoredEntity *current = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Skips empty lines, among them the one after encode's final newline.
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> f = lines[i].split(' ');
        bool ok = true;
        // A missing field or one that is not a number clears `ok`, and the whole text is then
        // refused.
        const auto number = [&](qsizetype at) {
            bool good = false;
            const long long v = at < f.size() ? f[at].toLongLong(&good) : 0;
            ok = ok && good;
            return v;
        };
        // An "e" line with the id of an earlier box replaces that box, properties and all.
        if (f.first() == "e" && f.size() == 3) {
            StoredEntity e{int(number(1)), int(number(2)), {}};
            if (!ok)
                return std::nullopt;
            // std::map node addresses stay valid when later boxes are inserted, so `current` keeps
            // pointing at this box.
            current = &(schema[e.id] = e);
        } else if (f.first() == "p" && f.size() == 5 && current) {
            StoredProperty p{int(number(1)), int(number(2)), std::uint32_t(number(3)), int(number(4))};
            if (!ok)
                return std::nullopt;
            current->properties.push_back(p);
        } else {
            return std::nullopt;
        }
    }
    return schema;
}

// The same fingerprint as modelFingerprint(), over a recorded layout.
std::uint64_t fingerprintOf(const StoredSchema &schema)
{
    // Adds boxes in map order, i.e. by id.
    LayoutFingerprint fingerprint;
    for (const auto &[id, e] : schema)
        fingerprint.add(e);
    return fingerprint.value();
}

bool hasProperty(const EntityDef &def, int propertyId)
{
    return std::any_of(def.properties.begin(), def.properties.end(),
                       [propertyId](const PropertyDef &p) { return p.id == propertyId; });
}

// Opening without MDB_CREATE fails when the named database is absent, which makes the call an
// existence probe.
bool databaseExists(MDB_txn *txn, const QByteArray &name)
{
    MDB_dbi dbi = 0;
    return mdb_dbi_open(txn, name.constData(), 0, &dbi) == MDB_SUCCESS;
}

Error modelError(const QString &directory, const QString &why)
{
    return makeError(errors::kModel,
                     QStringLiteral("The store in %1 was written with another model or format: %2.").arg(directory, why));
}

// A store written before layouts were recorded keeps only the fingerprint of its model. Its
// layout is taken to be the model's, less the boxes and indexes it has no database for (those a
// later model added); the fingerprint must then agree. Extra entities were never part of the
// fingerprint and are taken as they are now, less the indexes they have no database for.
std::optional<StoredSchema> legacySchema(MDB_txn *txn, MDB_dbi meta, const std::vector<const EntityDef *> &defs)
{
    // The stored fingerprint must be exactly eight bytes; memcpy reads it without any alignment
    // demand.
    MDB_val key{std::strlen(kModelKey), const_cast<char *>(kModelKey)};
    MDB_val value{};
    std::uint64_t stored = 0;
    if (mdb_get(txn, meta, &key, &value) != MDB_SUCCESS || value.mv_size != sizeof stored)
        return std::nullopt;
    std::memcpy(&stored, value.mv_data, sizeof stored);

    StoredSchema model;
    StoredSchema extras;
    for (const EntityDef *def : defs) {
        // A box with no "e<id>" database is left out: a later model added it.
        if (!databaseExists(txn, "e" + QByteArray::number(def->id)))
            continue;
        StoredEntity e = storedOf(*def);
        for (StoredProperty &p : e.properties)
            if (p.indexId != 0 && !databaseExists(txn, "i" + QByteArray::number(p.indexId))) {
                p.flags &= ~(kFlagIndexHash | kFlagUnique);
                p.indexId = 0;
            }
        (def->id <= kLastEntityId ? model : extras)[e.id] = std::move(e);
    }
    if (fingerprintOf(model) != stored)
        return std::nullopt;
    // The two maps hold disjoint ids, split above, so every extra moves into the model.
    model.merge(extras);
    return model;
}

} // namespace

QByteArray encodeSchema(const std::vector<const EntityDef *> &defs)
{
    StoredSchema schema;
    for (const EntityDef *def : defs)
        schema[def->id] = storedOf(*def);
    return encode(schema);
}

Result<SchemaPlan> planSchema(MDB_txn *txn, MDB_dbi meta, const std::vector<const EntityDef *> &defs,
                              const QString &directory)
{
    SchemaPlan plan;
    std::optional<StoredSchema> stored;
    MDB_val key{std::strlen(kSchemaKey), const_cast<char *>(kSchemaKey)};
    MDB_val value{};
    // Three outcomes: a recorded layout, none (an older store going through legacySchema), or a
    // read error.
    const int rc = mdb_get(txn, meta, &key, &value);
    if (rc == MDB_SUCCESS) {
        stored = decode(QByteArray(static_cast<const char *>(value.mv_data), qsizetype(value.mv_size)));
        if (!stored)
            return modelError(directory, QStringLiteral("its recorded layout does not read"));
    } else if (rc == MDB_NOTFOUND) {
        stored = legacySchema(txn, meta, defs);
        if (!stored)
            return modelError(directory, QStringLiteral("its model fingerprint differs"));
        plan.changed = true; // the layout gets recorded from now on
    } else {
        return makeError(errors::kOpen, QStringLiteral("read the store's layout: %1")
                                            .arg(QString::fromLocal8Bit(mdb_strerror(rc))));
    }

    // Every index the model uses; after planning, none of them is dropped even when an old
    // property gave it up.
    std::set<int> usedIndexes;
    for (const EntityDef *def : defs)
        for (const PropertyDef &p : def->properties)
            if (p.indexId != 0)
                usedIndexes.insert(p.indexId);

    StoredSchema next;
    for (const EntityDef *def : defs) {
        next[def->id] = storedOf(*def);
        const auto found = stored->find(def->id);
        if (found == stored->end()) {
            // A box missing from the record has all its indexes built afresh.
            plan.changed = true; // a new box: its indexes start empty, whatever their databases held
            for (const PropertyDef &p : def->properties)
                if (p.indexId != 0)
                    plan.buildIndexes.insert(p.indexId);
            continue;
        }
        const StoredEntity &was = found->second;
        const QString entity = QString::fromLatin1(def->name);
        for (const PropertyDef &p : def->properties) {
            const StoredProperty *old = was.property(p.id);
            if (!old) {
                // Absent but not above the last id means the id once belonged to a removed
                // property: with last id 4 and properties 1, 2 and 4, a model property 3 is
                // refused, a property 5 is taken as new.
                if (p.id <= was.lastPropertyId)
                    return modelError(directory, QStringLiteral("%1 gives property id %2 a new meaning")
                                                     .arg(entity)
                                                     .arg(p.id));
                plan.changed = true;
                if (p.indexId != 0)
                    plan.buildIndexes.insert(p.indexId); // stored records read it as absent: ""
                continue;
            }
            // A changed type or id flag is refused; other flag changes fall through to the index
            // check.
            if (old->type != int(p.type) || (old->flags & kFlagId) != (p.flags & kFlagId))
                return modelError(directory,
                                  QStringLiteral("%1.%2 changed its type").arg(entity, QString::fromLatin1(p.name)));
            // A new index id or a flipped uniqueness rebuilds: index 7 becoming 9 builds 9 and
            // drops 7; with only uniqueness flipped on 7, 7 lands in both sets and the drop is
            // later cancelled because 7 is still used.
            if (old->indexId != p.indexId || old->unique() != p.unique()) {
                plan.changed = true;
                if (p.indexId != 0)
                    plan.buildIndexes.insert(p.indexId);
                if (old->indexId != 0)
                    plan.dropIndexes.insert(old->indexId);
            }
        }
        // Recorded properties the model no longer has give up their indexes.
        for (const StoredProperty &old : was.properties) {
            if (hasProperty(*def, old.id))
                continue;
            plan.changed = true; // given up: its values stay in the records, unread
            if (old.indexId != 0)
                plan.dropIndexes.insert(old.indexId);
        }
        if (was.lastPropertyId != def->lastPropertyId)
            plan.changed = true;
    }
    // Recorded boxes the model did not register this run.
    for (const auto &[id, was] : *stored) {
        if (next.count(id))
            continue;
        if (id <= kLastEntityId)
            return modelError(directory, QStringLiteral("the model has no box %1 any more").arg(id));
        next[id] = was; // an extra entity not registered in this run keeps its records and layout
        for (const StoredProperty &p : was.properties)
            if (p.indexId != 0)
                usedIndexes.insert(p.indexId);
    }
    // Cancels drops of indexes still in use, e.g. one moved from a removed property to another.
    for (const int id : usedIndexes)
        plan.dropIndexes.erase(id);
    // The new layout text is produced only when something differs, so an unchanged store is not
    // rewritten.
    if (plan.changed)
        plan.schema = encode(next);
    return plan;
}

} // namespace zelu::store
