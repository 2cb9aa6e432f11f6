#include "boxcore.h"
#include "storeerrors.h"

#include "storeimpl_p.h"
#include "textfold.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace zelu::store
{

namespace
{

// Ids are keys of 8 big-endian bytes, so LMDB's byte order is id order.
struct IdKey {
    unsigned char bytes[8];
    explicit IdKey(std::int64_t id)
    {
        auto v = static_cast<std::uint64_t>(id);
        for (int i = 7; i >= 0; --i) {
            bytes[i] = static_cast<unsigned char>(v & 0xffu);
            v >>= 8;
        }
    }
    MDB_val val() { return MDB_val{sizeof bytes, bytes}; }
};

std::int64_t idOf(const MDB_val &key)
{
    if (key.mv_size != 8)
        return 0;
    const auto *b = static_cast<const unsigned char *>(key.mv_data);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | b[i];
    return static_cast<std::int64_t>(v);
}

RecordView viewOf(const MDB_val &v)
{
    return RecordView(static_cast<const char *>(v.mv_data), v.mv_size);
}

Error noBox(int entityId)
{
    return makeError(errors::kEntity,
                     QStringLiteral("The store has no box for entity %1.").arg(entityId));
}

Error noStore()
{
    return makeError(errors::kClosed, QStringLiteral("The store is not open."));
}

QString entityName(const EntityInfo &e)
{
    return QString::fromLatin1(e.def->name);
}

// The last id given out in a box, read once per call and written back when it moved.
struct Sequence {
    const EntityInfo &entity;
    MDB_dbi meta;
    std::int64_t last = 0;
    bool loaded = false;
    bool dirty = false;

    int load(MDB_txn *txn)
    {
        if (loaded)
            return MDB_SUCCESS;
        MDB_val key{static_cast<std::size_t>(entity.sequenceKey.size()),
                    const_cast<char *>(entity.sequenceKey.constData())};
        MDB_val value{};
        const int rc = mdb_get(txn, meta, &key, &value);
        if (rc == MDB_SUCCESS && value.mv_size == sizeof last)
            std::memcpy(&last, value.mv_data, sizeof last);
        else if (rc != MDB_NOTFOUND && rc != MDB_SUCCESS)
            return rc;
        loaded = true;
        return MDB_SUCCESS;
    }
    int save(MDB_txn *txn)
    {
        if (!dirty)
            return MDB_SUCCESS;
        MDB_val key{static_cast<std::size_t>(entity.sequenceKey.size()),
                    const_cast<char *>(entity.sequenceKey.constData())};
        MDB_val value{sizeof last, &last};
        return mdb_put(txn, meta, &key, &value, 0);
    }
};

// The index key of a record's text field: absent reads as "", like the record reader does.
std::uint64_t indexHash(const RecordView &view, int propertyId, std::string &scratch)
{
    foldUtf8(view.getStringUtf8(propertyId), scratch);
    return hashFolded(scratch);
}

// Ids under one key of an index, ascending.
int probe(MDB_txn *txn, MDB_dbi dbi, std::uint64_t hash, std::vector<std::int64_t> &ids)
{
    MDB_cursor *cursor = nullptr;
    int rc = mdb_cursor_open(txn, dbi, &cursor);
    if (rc != MDB_SUCCESS)
        return rc;
    MDB_val key{sizeof hash, &hash};
    MDB_val value{};
    rc = mdb_cursor_get(cursor, &key, &value, MDB_SET_KEY);
    while (rc == MDB_SUCCESS) {
        ids.push_back(idOf(value));
        rc = mdb_cursor_get(cursor, &key, &value, MDB_NEXT_DUP);
    }
    mdb_cursor_close(cursor);
    return rc == MDB_NOTFOUND ? MDB_SUCCESS : rc;
}

// ---- put and remove within a transaction ----

// Removes every entry of `id` from the entity's indexes by walking them. For a stored record too
// damaged to tell its indexed values, so that it can still be replaced or removed.
int dropIndexEntries(MDB_txn *txn, const EntityInfo &e, std::int64_t id)
{
    IdKey key(id);
    for (const IndexInfo &index : e.indexes) {
        std::vector<std::uint64_t> hashes;
        MDB_cursor *cursor = nullptr;
        int rc = mdb_cursor_open(txn, index.dbi, &cursor);
        if (rc != MDB_SUCCESS)
            return rc;
        MDB_val k{};
        MDB_val v{};
        rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST);
        while (rc == MDB_SUCCESS) {
            if (v.mv_size == 8 && k.mv_size == 8 && std::memcmp(v.mv_data, key.bytes, 8) == 0) {
                std::uint64_t h;
                std::memcpy(&h, k.mv_data, 8);
                hashes.push_back(h);
            }
            rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT);
        }
        mdb_cursor_close(cursor);
        if (rc != MDB_NOTFOUND)
            return rc;
        for (std::uint64_t &h : hashes) {
            MDB_val hk{sizeof h, &h};
            MDB_val value = key.val();
            rc = mdb_del(txn, index.dbi, &hk, &value);
            if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND)
                return rc;
        }
    }
    return MDB_SUCCESS;
}

// The index keys of a stored record; false when the record is too damaged to read them.
bool oldIndexHashes(const MDB_val &old, const EntityInfo &e, std::vector<std::uint64_t> &hashes,
                    std::vector<std::string> &folded)
{
    hashes.clear();
    folded.assign(e.indexes.size(), std::string());
    try {
        const RecordView view = viewOf(old);
        for (std::size_t i = 0; i < e.indexes.size(); ++i)
            hashes.push_back(indexHash(view, e.indexes[i].property->id, folded[i]));
        return true;
    } catch (const RecordError &) {
        return false;
    }
}

Result<std::int64_t> putOne(MDB_txn *txn, const EntityInfo &e, Sequence &seq, std::int64_t id,
                            QByteArray &record, PutMode mode)
{
    if (id < 0)
        return makeError(errors::kId,
                         QStringLiteral("%1: an id cannot be negative.").arg(entityName(e)));
    MDB_val old{};
    bool exists = false;
    if (id != 0) {
        IdKey key(id);
        MDB_val k = key.val();
        const int rc = mdb_get(txn, e.data, &k, &old);
        if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND)
            return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
        exists = rc == MDB_SUCCESS;
    }
    if (mode == PutMode::Insert && exists)
        return makeError(errors::kExists,
                         QStringLiteral("%1: object %2 is stored already.").arg(entityName(e)).arg(id));
    if (mode == PutMode::Update && !exists)
        return makeError(errors::kNotFound,
                         QStringLiteral("%1: object %2 is not stored.").arg(entityName(e)).arg(id));

    if (const int rc = seq.load(txn); rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("read the id sequence"));
    if (id == 0) {
        id = seq.last + 1;
        if (!setRecordId(record, id))
            return makeError(errors::kRecord,
                             QStringLiteral("%1: the record has no id field.").arg(entityName(e)));
        seq.last = id;
        seq.dirty = true;
    } else if (id > seq.last) {
        seq.last = id;
        seq.dirty = true;
    }

    const RecordView view(record.constData(), static_cast<std::size_t>(record.size()));
    std::string scratch;
    std::string candidateText;
    struct Change {
        std::uint64_t oldHash = 0;
        std::uint64_t newHash = 0;
    };
    std::vector<Change> changes(e.indexes.size());
    std::vector<std::uint64_t> oldHashes;
    std::vector<std::string> oldFolded;
    // An old record that cannot be read keeps no say: its index entries are dropped by a walk.
    const bool oldReadable = exists && oldIndexHashes(old, e, oldHashes, oldFolded);
    std::vector<std::int64_t> holders;
    for (std::size_t i = 0; i < e.indexes.size(); ++i) {
        const IndexInfo &index = e.indexes[i];
        const int pid = index.property->id;
        if (oldReadable)
            changes[i].oldHash = oldHashes[i];
        changes[i].newHash = indexHash(view, pid, scratch);
        if (!index.unique ||
            (oldReadable && changes[i].oldHash == changes[i].newHash && oldFolded[i] == scratch))
            continue;
        holders.clear();
        if (const int rc = probe(txn, index.dbi, changes[i].newHash, holders); rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read an index"));
        for (const std::int64_t other : holders) {
            if (other == id)
                continue;
            IdKey key(other);
            MDB_val k = key.val();
            MDB_val otherRecord{};
            if (mdb_get(txn, e.data, &k, &otherRecord) != MDB_SUCCESS)
                continue;
            try {
                foldUtf8(viewOf(otherRecord).getStringUtf8(pid), candidateText);
            } catch (const RecordError &) {
                continue; // a holder that cannot be read holds nothing that can be compared
            }
            if (candidateText == scratch)
                return makeError(errors::kUnique,
                                 QStringLiteral("%1.%2: the value \"%3\" is held by object %4 already.")
                                     .arg(entityName(e), QString::fromLatin1(index.property->name),
                                          QString::fromUtf8(view.getStringUtf8(pid)))
                                     .arg(other));
        }
    }

    IdKey key(id);
    MDB_val k = key.val();
    MDB_val data{static_cast<std::size_t>(record.size()), record.data()};
    int rc = mdb_put(txn, e.data, &k, &data, 0);
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("write %1").arg(entityName(e)));
    if (exists && !oldReadable && (rc = dropIndexEntries(txn, e, id)) != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("update an index"));
    for (std::size_t i = 0; i < e.indexes.size(); ++i) {
        if (oldReadable && changes[i].oldHash == changes[i].newHash)
            continue;
        MDB_val value = key.val();
        if (oldReadable) {
            MDB_val hk{sizeof(std::uint64_t), &changes[i].oldHash};
            rc = mdb_del(txn, e.indexes[i].dbi, &hk, &value);
            if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND)
                return mdbError(rc, QStringLiteral("update an index"));
        }
        MDB_val hk{sizeof(std::uint64_t), &changes[i].newHash};
        rc = mdb_put(txn, e.indexes[i].dbi, &hk, &value, MDB_NODUPDATA);
        if (rc != MDB_SUCCESS && rc != MDB_KEYEXIST)
            return mdbError(rc, QStringLiteral("update an index"));
    }
    return id;
}

Result<bool> removeOne(MDB_txn *txn, const EntityInfo &e, std::int64_t id)
{
    IdKey key(id);
    MDB_val k = key.val();
    MDB_val old{};
    int rc = mdb_get(txn, e.data, &k, &old);
    if (rc == MDB_NOTFOUND)
        return false;
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
    std::vector<std::uint64_t> hashes;
    std::vector<std::string> folded;
    if (!oldIndexHashes(old, e, hashes, folded)) {
        if ((rc = dropIndexEntries(txn, e, id)) != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("update an index"));
        hashes.clear();
    }
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        MDB_val hk{sizeof(std::uint64_t), &hashes[i]};
        MDB_val value = key.val();
        rc = mdb_del(txn, e.indexes[i].dbi, &hk, &value);
        if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND)
            return mdbError(rc, QStringLiteral("update an index"));
    }
    rc = mdb_del(txn, e.data, &k, nullptr);
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("remove from %1").arg(entityName(e)));
    return true;
}

// ---- queries ----

bool isNumberKind(PropertyType t)
{
    return t == PropertyType::Long || t == PropertyType::Date || t == PropertyType::Bool;
}

VoidResult validate(const EntityInfo &e, const Condition::Node &n)
{
    using Op = Condition::Op;
    switch (n.op) {
    case Op::Everything:
    case Op::Nothing:
        return {};
    case Op::And:
    case Op::Or:
        for (const Condition &c : n.children)
            if (VoidResult r = validate(e, c.node()); !r)
                return r;
        return {};
    default:
        break;
    }
    if (n.entityId != 0 && n.entityId != e.def->id)
        return makeError(errors::kQuery,
                         QStringLiteral("A condition on entity %1 was put to the box of %2.")
                             .arg(n.entityId)
                             .arg(entityName(e)));
    const PropertyDef *p = e.property(n.propertyId);
    const bool text = n.op == Op::TextEquals || n.op == Op::TextNotEquals || n.op == Op::TextContains ||
                      n.op == Op::TextLess || n.op == Op::TextLessOrEqual;
    if (!p || (text ? p->type != PropertyType::String : !isNumberKind(p->type)))
        return makeError(errors::kQuery,
                         QStringLiteral("%1 has no property %2 of the kind the condition compares.")
                             .arg(entityName(e))
                             .arg(n.propertyId));
    return {};
}

// Substring search with Horspool's skip table, built once per contains condition of a query:
// Thai text repeats its lead bytes every few bytes, which makes a first-byte search slow.
class Finder
{
public:
    explicit Finder(std::string_view needle) : m_needle(needle)
    {
        m_skip.fill(needle.size());
        for (std::size_t i = 0; i + 1 < needle.size(); ++i)
            m_skip[static_cast<unsigned char>(needle[i])] = needle.size() - 1 - i;
    }

    bool in(std::string_view hay) const
    {
        const std::size_t n = m_needle.size();
        if (n == 0)
            return true;
        if (hay.size() < n)
            return false;
        const unsigned char last = static_cast<unsigned char>(m_needle[n - 1]);
        std::size_t pos = 0;
        while (pos + n <= hay.size()) {
            const unsigned char c = static_cast<unsigned char>(hay[pos + n - 1]);
            if (c == last && std::memcmp(hay.data() + pos, m_needle.data(), n - 1) == 0)
                return true;
            pos += m_skip[c];
        }
        return false;
    }

private:
    std::string_view m_needle;
    std::array<std::size_t, 256> m_skip{};
};

class Evaluator
{
public:
    explicit Evaluator(const EntityInfo &e) : m_entity(e) {}

    bool matches(const Condition::Node &n, const RecordView &view)
    {
        using Op = Condition::Op;
        switch (n.op) {
        case Op::Everything:
            return true;
        case Op::Nothing:
            return false;
        case Op::And:
            for (const Condition &c : n.children)
                if (!matches(c.node(), view))
                    return false;
            return true;
        case Op::Or:
            if (const KeySet *set = keySet(n)) {
                // A long "one of these keys" list: fold the record's text once and look it up.
                foldUtf8(view.getStringUtf8(set->propertyId), m_scratch);
                return set->keys.count(m_scratch) > 0;
            }
            for (const Condition &c : n.children)
                if (matches(c.node(), view))
                    return true;
            return false;
        case Op::TextEquals:
        case Op::TextNotEquals:
        case Op::TextContains:
        case Op::TextLess:
        case Op::TextLessOrEqual: {
            const std::string_view raw = view.getStringUtf8(n.propertyId);
            if (n.op == Op::TextContains && n.folded.empty())
                return true;
            // A needle without letter case is matched against the record's own bytes.
            const bool direct = n.caseless && n.op != Op::TextLess && n.op != Op::TextLessOrEqual;
            std::string_view text = raw;
            if (!direct) {
                foldUtf8(raw, m_scratch);
                text = m_scratch;
            }
            if (n.op == Op::TextEquals)
                return text == n.folded;
            if (n.op == Op::TextNotEquals)
                return text != n.folded;
            if (n.op == Op::TextContains)
                return finder(n).in(text);
            const int c = text.compare(n.folded);
            return n.op == Op::TextLess ? c < 0 : c <= 0;
        }
        case Op::NumberEquals:
            return number(n.propertyId, view) == n.number;
        case Op::NumberGreater:
            return number(n.propertyId, view) > n.number;
        }
        return false;
    }

private:
    struct KeySet {
        int propertyId = 0;
        std::unordered_set<std::string> keys;
    };

    // The keys of an "or" made only of text equalities on one property, when it is long enough
    // for a set to beat trying each equality in turn; null otherwise.
    const KeySet *keySet(const Condition::Node &n)
    {
        for (const auto &[node, set] : m_keySets)
            if (node == &n)
                return set.get();
        std::unique_ptr<KeySet> set;
        if (n.children.size() >= 8) {
            set = std::make_unique<KeySet>();
            set->propertyId = n.children.front().node().propertyId;
            for (const Condition &c : n.children) {
                const Condition::Node &child = c.node();
                if (child.op != Condition::Op::TextEquals || child.propertyId != set->propertyId) {
                    set.reset();
                    break;
                }
                set->keys.insert(child.folded);
            }
        }
        m_keySets.emplace_back(&n, std::move(set));
        return m_keySets.back().second.get();
    }

    const Finder &finder(const Condition::Node &n)
    {
        for (const auto &[node, f] : m_finders)
            if (node == &n)
                return *f;
        m_finders.emplace_back(&n, std::make_unique<Finder>(n.folded));
        return *m_finders.back().second;
    }

    std::int64_t number(int propertyId, const RecordView &view) const
    {
        const PropertyDef *p = m_entity.property(propertyId);
        if (p && p->type == PropertyType::Bool)
            return view.getBool(propertyId) ? 1 : 0;
        return view.getLong(propertyId);
    }

    const EntityInfo &m_entity;
    std::string m_scratch;
    std::vector<std::pair<const Condition::Node *, std::unique_ptr<Finder>>> m_finders;
    std::vector<std::pair<const Condition::Node *, std::unique_ptr<KeySet>>> m_keySets;
};

const IndexInfo *indexOn(const EntityInfo &e, int propertyId)
{
    for (const IndexInfo &index : e.indexes)
        if (index.property->id == propertyId)
            return &index;
    return nullptr;
}

// Candidate ids from the indexes when the condition needs a text equality on an indexed
// property: the condition itself, one member of an and, or every member of an or. The
// candidates are then checked against the whole condition.
bool planFromIndex(MDB_txn *txn, const EntityInfo &e, const Condition::Node &n,
                   std::vector<std::int64_t> &ids, int &rc)
{
    using Op = Condition::Op;
    if (n.op == Op::TextEquals) {
        const IndexInfo *index = indexOn(e, n.propertyId);
        if (!index)
            return false;
        rc = probe(txn, index->dbi, hashFolded(n.folded), ids);
        return true;
    }
    if (n.op == Op::Nothing)
        return true;
    if (n.op == Op::And) {
        for (const Condition &c : n.children) {
            std::vector<std::int64_t> part;
            if (planFromIndex(txn, e, c.node(), part, rc)) {
                ids.insert(ids.end(), part.begin(), part.end());
                return true;
            }
        }
        return false;
    }
    if (n.op == Op::Or) {
        std::vector<std::int64_t> all;
        for (const Condition &c : n.children) {
            if (!planFromIndex(txn, e, c.node(), all, rc))
                return false;
            if (rc != MDB_SUCCESS)
                return true; // a failed probe must not be hidden by the next one succeeding
        }
        ids.insert(ids.end(), all.begin(), all.end());
        return true;
    }
    return false;
}

// Calls each(id, record) for every candidate of the condition in id order, until each returns false.
template <class Each>
int forCandidates(MDB_txn *txn, const EntityInfo &e, const Condition::Node &n, Each &&each)
{
    std::vector<std::int64_t> ids;
    int rc = MDB_SUCCESS;
    if (planFromIndex(txn, e, n, ids, rc)) {
        if (rc != MDB_SUCCESS)
            return rc;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (const std::int64_t id : ids) {
            IdKey key(id);
            MDB_val k = key.val();
            MDB_val v{};
            rc = mdb_get(txn, e.data, &k, &v);
            if (rc == MDB_NOTFOUND)
                continue;
            if (rc != MDB_SUCCESS)
                return rc;
            if (!each(id, v))
                break;
        }
        return MDB_SUCCESS;
    }
    MDB_cursor *cursor = nullptr;
    rc = mdb_cursor_open(txn, e.data, &cursor);
    if (rc != MDB_SUCCESS)
        return rc;
    MDB_val k{};
    MDB_val v{};
    rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST);
    while (rc == MDB_SUCCESS) {
        if (!each(idOf(k), v))
            break;
        rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT);
    }
    mdb_cursor_close(cursor);
    return rc == MDB_NOTFOUND || rc == MDB_SUCCESS ? MDB_SUCCESS : rc;
}

struct SortKey {
    std::string text;
    std::int64_t number = 0;
    double real = 0;
};

struct Match {
    std::int64_t id;
    MDB_val record;
    std::vector<SortKey> keys;
};

// The matches of a query in its order, offset and limit applied, each passed to visit(id, record).
template <class Visit>
VoidResult runQuery(MDB_txn *txn, const EntityInfo &e, const QuerySpec &spec, bool window, Visit &&visit)
{
    if (VoidResult r = validate(e, spec.condition.node()); !r)
        return r;
    for (const OrderSpec &o : spec.orders) {
        const PropertyDef *p = e.property(o.propertyId);
        if (!p || p->type == PropertyType::StringVector)
            return makeError(
                errors::kQuery,
                QStringLiteral("%1 cannot be ordered by property %2.").arg(entityName(e)).arg(o.propertyId));
    }
    const std::int64_t offset = window ? std::max<std::int64_t>(spec.offset, 0) : 0;
    const std::int64_t limit = window && spec.limit > 0 ? spec.limit : -1;
    Evaluator evaluator(e);
    const Condition::Node &cond = spec.condition.node();

    if (spec.orders.empty()) {
        std::int64_t skipped = 0;
        std::int64_t taken = 0;
        const int rc = forCandidates(txn, e, cond, [&](std::int64_t id, const MDB_val &v) {
            if (limit == 0)
                return false;
            const RecordView view = viewOf(v);
            if (!evaluator.matches(cond, view))
                return true;
            if (skipped < offset) {
                ++skipped;
                return true;
            }
            visit(id, view);
            ++taken;
            return limit < 0 || taken < limit;
        });
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("query %1").arg(entityName(e)));
        return {};
    }

    std::vector<Match> matches;
    std::string scratch;
    const int rc = forCandidates(txn, e, cond, [&](std::int64_t id, const MDB_val &v) {
        const RecordView view = viewOf(v);
        if (!evaluator.matches(cond, view))
            return true;
        Match m{id, v, {}};
        m.keys.resize(spec.orders.size());
        for (std::size_t i = 0; i < spec.orders.size(); ++i) {
            const PropertyDef *p = e.property(spec.orders[i].propertyId);
            switch (p->type) {
            case PropertyType::String:
                foldUtf8(view.getStringUtf8(p->id), m.keys[i].text);
                break;
            case PropertyType::Double:
                m.keys[i].real = view.getDouble(p->id);
                break;
            case PropertyType::Bool:
                m.keys[i].number = view.getBool(p->id) ? 1 : 0;
                break;
            default:
                m.keys[i].number = view.getLong(p->id);
                break;
            }
        }
        matches.push_back(std::move(m));
        return true;
    });
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("query %1").arg(entityName(e)));

    std::vector<PropertyType> types;
    for (const OrderSpec &o : spec.orders)
        types.push_back(e.property(o.propertyId)->type);
    std::stable_sort(matches.begin(), matches.end(), [&](const Match &a, const Match &b) {
        for (std::size_t i = 0; i < types.size(); ++i) {
            int c = 0;
            if (types[i] == PropertyType::String)
                c = a.keys[i].text.compare(b.keys[i].text);
            else if (types[i] == PropertyType::Double)
                c = a.keys[i].real < b.keys[i].real ? -1 : (b.keys[i].real < a.keys[i].real ? 1 : 0);
            else
                c = a.keys[i].number < b.keys[i].number ? -1 : (a.keys[i].number > b.keys[i].number ? 1 : 0);
            if (c != 0)
                return spec.orders[i].descending ? c > 0 : c < 0;
        }
        return false;
    });
    const auto first =
        static_cast<std::size_t>(std::min<std::int64_t>(offset, static_cast<std::int64_t>(matches.size())));
    std::size_t last = matches.size();
    if (limit >= 0)
        last = std::min(last, first + static_cast<std::size_t>(limit));
    for (std::size_t i = first; i < last; ++i)
        visit(matches[i].id, viewOf(matches[i].record));
    return {};
}

} // namespace

// ---- BoxCore ----

BoxCore::BoxCore(Store *store, int entityId)
    : m_store(store), m_entityId(entityId), m_info(store ? store->impl().entity(entityId) : nullptr)
{
}

int BoxCore::lastPropertyId() const
{
    if (m_info)
        return m_info->def->lastPropertyId;
    const EntityDef *def = findEntity(m_entityId);
    return def ? def->lastPropertyId : 1;
}

#define ZELU_BOX_GUARD()                                                                                     \
    if (!m_store)                                                                                            \
        return noStore();                                                                                    \
    if (!m_info)                                                                                             \
        return noBox(m_entityId);

Error BoxCore::nonFiniteError(int propertyId) const
{
    const PropertyDef *p = findProperty(m_entityId, propertyId);
    const EntityDef *e = findEntity(m_entityId);
    return makeError(errors::kValue,
                     QStringLiteral("%1 of %2 is not a number; the change was not saved.")
                         .arg(p ? QString::fromLatin1(p->name) : QString::number(propertyId),
                              e ? QString::fromLatin1(e->name) : QString::number(m_entityId)));
}

Result<std::int64_t> BoxCore::put(std::int64_t id, QByteArray record, PutMode mode)
{
    ZELU_BOX_GUARD()
    Store::Impl &d = m_store->impl();
    const EntityInfo &e = *m_info;
    return d.write([&](MDB_txn *txn) -> Result<std::int64_t> {
        Sequence seq{e, d.meta};
        Result<std::int64_t> r = putOne(txn, e, seq, id, record, mode);
        if (!r)
            return r;
        if (const int rc = seq.save(txn); rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("write the id sequence"));
        return r;
    });
}

VoidResult BoxCore::putMany(std::vector<std::pair<std::int64_t, QByteArray>> &records, PutMode mode)
{
    ZELU_BOX_GUARD()
    if (records.empty())
        return {};
    Store::Impl &d = m_store->impl();
    const EntityInfo &e = *m_info;
    std::vector<std::int64_t> ids(records.size());
    const VoidResult r = d.write([&](MDB_txn *txn) -> VoidResult {
        Sequence seq{e, d.meta};
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Result<std::int64_t> one = putOne(txn, e, seq, records[i].first, records[i].second, mode);
            if (!one)
                return one.error();
            ids[i] = *one;
        }
        if (const int rc = seq.save(txn); rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("write the id sequence"));
        return {};
    });
    if (r)
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i].first = ids[i];
    return r;
}

Result<bool> BoxCore::get(std::int64_t id, const RecordVisitor &visit)
{
    ZELU_BOX_GUARD()
    const EntityInfo &e = *m_info;
    return m_store->impl().read([&](MDB_txn *txn) -> Result<bool> {
        IdKey key(id);
        MDB_val k = key.val();
        MDB_val v{};
        const int rc = mdb_get(txn, e.data, &k, &v);
        if (rc == MDB_NOTFOUND)
            return false;
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
        visit(id, viewOf(v));
        return true;
    });
}

VoidResult BoxCore::getMany(const std::vector<std::int64_t> &ids,
                            const std::function<void(std::size_t, const RecordView &)> &visit)
{
    ZELU_BOX_GUARD()
    const EntityInfo &e = *m_info;
    return m_store->impl().read([&](MDB_txn *txn) -> VoidResult {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            IdKey key(ids[i]);
            MDB_val k = key.val();
            MDB_val v{};
            const int rc = mdb_get(txn, e.data, &k, &v);
            if (rc == MDB_NOTFOUND)
                continue;
            if (rc != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
            visit(i, viewOf(v));
        }
        return {};
    });
}

VoidResult BoxCore::getAll(const RecordVisitor &visit)
{
    return find(QuerySpec{}, visit);
}

Result<bool> BoxCore::remove(std::int64_t id)
{
    ZELU_BOX_GUARD()
    const EntityInfo &e = *m_info;
    return m_store->impl().write([&](MDB_txn *txn) { return removeOne(txn, e, id); });
}

Result<std::int64_t> BoxCore::removeMany(const std::vector<std::int64_t> &ids)
{
    ZELU_BOX_GUARD()
    const EntityInfo &e = *m_info;
    return m_store->impl().write([&](MDB_txn *txn) -> Result<std::int64_t> {
        std::int64_t removed = 0;
        for (const std::int64_t id : ids) {
            const Result<bool> r = removeOne(txn, e, id);
            if (!r)
                return r.error();
            removed += *r ? 1 : 0;
        }
        return removed;
    });
}

Result<std::int64_t> BoxCore::removeAll()
{
    ZELU_BOX_GUARD()
    const EntityInfo &e = *m_info;
    return m_store->impl().write([&](MDB_txn *txn) -> Result<std::int64_t> {
        MDB_stat st{};
        int rc = mdb_stat(txn, e.data, &st);
        if (rc == MDB_SUCCESS)
            rc = mdb_drop(txn, e.data, 0);
        for (std::size_t i = 0; rc == MDB_SUCCESS && i < e.indexes.size(); ++i)
            rc = mdb_drop(txn, e.indexes[i].dbi, 0);
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("empty %1").arg(entityName(e)));
        return static_cast<std::int64_t>(st.ms_entries);
    });
}

Result<std::int64_t> BoxCore::count()
{
    ZELU_BOX_GUARD()
    const EntityInfo &e = *m_info;
    return m_store->impl().read([&](MDB_txn *txn) -> Result<std::int64_t> {
        MDB_stat st{};
        const int rc = mdb_stat(txn, e.data, &st);
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("count %1").arg(entityName(e)));
        return static_cast<std::int64_t>(st.ms_entries);
    });
}

VoidResult BoxCore::find(const QuerySpec &spec, const RecordVisitor &visit)
{
    ZELU_BOX_GUARD()
    const EntityInfo &e = *m_info;
    return m_store->impl().read([&](MDB_txn *txn) { return runQuery(txn, e, spec, true, visit); });
}

Result<std::vector<std::int64_t>> BoxCore::findIds(const QuerySpec &spec)
{
    ZELU_BOX_GUARD()
    const EntityInfo &e = *m_info;
    std::vector<std::int64_t> ids;
    const VoidResult r = m_store->impl().read([&](MDB_txn *txn) {
        return runQuery(txn, e, spec, true,
                        [&ids](std::int64_t id, const RecordView &) { ids.push_back(id); });
    });
    if (!r)
        return r.error();
    return ids;
}

Result<std::int64_t> BoxCore::count(const QuerySpec &spec)
{
    ZELU_BOX_GUARD()
    if (spec.condition.node().op == Condition::Op::Everything)
        return count();
    const EntityInfo &e = *m_info;
    QuerySpec plain{spec.condition, {}, 0, 0};
    std::int64_t n = 0;
    const VoidResult r = m_store->impl().read([&](MDB_txn *txn) {
        return runQuery(txn, e, plain, false, [&n](std::int64_t, const RecordView &) { ++n; });
    });
    if (!r)
        return r.error();
    return n;
}

Result<std::int64_t> BoxCore::remove(const QuerySpec &spec)
{
    ZELU_BOX_GUARD()
    const EntityInfo &e = *m_info;
    QuerySpec plain{spec.condition, {}, 0, 0};
    return m_store->impl().write([&](MDB_txn *txn) -> Result<std::int64_t> {
        std::vector<std::int64_t> ids;
        const VoidResult found = runQuery(txn, e, plain, false,
                                          [&ids](std::int64_t id, const RecordView &) { ids.push_back(id); });
        if (!found)
            return found.error();
        for (const std::int64_t id : ids) {
            const Result<bool> r = removeOne(txn, e, id);
            if (!r)
                return r.error();
        }
        return static_cast<std::int64_t>(ids.size());
    });
}

} // namespace zelu::store
