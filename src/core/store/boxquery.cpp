/*
 * Runs a query over one box inside the caller's LMDB transaction. The condition and the orders are
 * checked against the entity first. Candidate ids come from an index when the condition holds an
 * equality on an indexed text or flag; otherwise every record of the box is walked. An Evaluator
 * then tests each candidate against the whole condition. Unordered or id-ordered queries stream
 * their matches straight into the offset/limit window and stop once it is full; other orders
 * gather every match with its sort keys, stable-sort them and visit the window.
 */
#include "boxquery_p.h"
#include "storeerrors.h"

#include "boxindex_p.h"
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

// Long, Date and Bool compare as numbers; a Double does not, so a number condition on a double
// property fails validation.
bool isNumberKind(PropertyType t)
{
    return t == PropertyType::Long || t == PropertyType::Date || t == PropertyType::Bool;
}

// Walks the tree recursively and returns the first error. Each leaf must name this box's entity,
// or entity 0 for any, and a property whose type fits the op: text ops need a String, number ops a
// Long, Date or Bool. An And or Or with no children passes.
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
        return makeError(errors::kQuery, QStringLiteral("A condition on entity %1 was put to the box of %2.")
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
    // Every byte shifts by the needle's length, and each needle byte except the last shifts by its
    // distance from the end, with the later occurrence winning. For "abca" (size 4), 'a' gets 3,
    // 'b' 2 and 'c' 1, and bytes not in the needle get 4.
    explicit Finder(std::string_view needle) : m_needle(needle)
    {
        m_skip.fill(needle.size());
        for (std::size_t i = 0; i + 1 < needle.size(); ++i)
            m_skip[static_cast<unsigned char>(needle[i])] = needle.size() - 1 - i;
    }

    // The byte under the window's end is compared first, then the rest with memcmp. A miss shifts
    // by that byte's skip, which is always at least 1, so the loop ends. An empty needle is found
    // in any text.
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

// Caches one Finder per contains node and one key set per or node, keyed by node address. The
// condition tree must therefore stay alive and unchanged while the evaluator is used, which may be
// for many records of one query.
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
            // An empty needle is in every text, so the record is not folded.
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
            // Ordering compares folded UTF-8 byte by byte, so TextLess holds when the record's
            // folded text sorts before the needle.
            const int c = text.compare(n.folded);
            return n.op == Op::TextLess ? c < 0 : c <= 0;
        }
        case Op::NumberEquals:
            // number() reads a flag as 0 or 1, so NumberEquals with 1 matches true flags.
            return number(n.propertyId, view) == n.number;
        case Op::NumberGreater:
            return number(n.propertyId, view) > n.number;
        }
        // Reached only for an op none of the cases names.
        return false;
    }

private:
    // propertyId is the one property every equality of the or tests; keys are their folded
    // needles, with duplicates collapsed.
    struct KeySet {
        int propertyId = 0;
        std::unordered_set<std::string> keys;
    };

    // The keys of an "or" made only of text equalities on one property, when it is long enough
    // for a set to beat trying each equality in turn; null otherwise.
    const KeySet *keySet(const Condition::Node &n)
    {
        // A null is cached too, so an or that did not qualify is examined only once per evaluator.
        for (const auto &[node, set] : m_keySets)
            if (node == &n)
                return set.get();
        std::unique_ptr<KeySet> set;
        // For example, an or of 10 TextEquals on property 5 becomes one set. A single child with
        // another op or property drops the set, and the or is then tried child by child.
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
        // Each Finder sits behind a unique_ptr, so the reference returned stays valid while
        // m_finders grows.
        for (const auto &[node, f] : m_finders)
            if (node == &n)
                return *f;
        m_finders.emplace_back(&n, std::make_unique<Finder>(n.folded));
        return *m_finders.back().second;
    }

    // A Bool reads as 0 or 1; Long and Date are read with getLong.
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

// The first index whose property has this id, or null.
const IndexInfo *indexOn(const EntityInfo &e, int propertyId)
{
    for (const IndexInfo &index : e.indexes)
        if (index.property->id == propertyId)
            return &index;
    return nullptr;
}

// Candidate ids from the indexes when the condition needs an equality on an indexed text or
// flag: the condition itself, one member of an and, or every member of an or. The
// candidates are then checked against the whole condition.
bool planFromIndex(MDB_txn *txn, const EntityInfo &e, const Condition::Node &n,
                   std::vector<std::int64_t> &ids, int &rc)
{
    using Op = Condition::Op;
    // A true result means `ids` holds every record that could match, possibly none; false means
    // the caller must walk the whole box. rc carries a failed probe's LMDB error. Hash collisions
    // and caseless matches are weeded out later by the full check.
    if (n.op == Op::TextEquals) {
        const IndexInfo *index = indexOn(e, n.propertyId);
        if (!index)
            return false;
        rc = probe(txn, index->dbi, hashFolded(n.folded), ids);
        return true;
    }
    if (n.op == Op::NumberEquals) {
        const IndexInfo *index = indexOn(e, n.propertyId);
        // Only a Bool index answers a number equality; a number condition on an unindexed or
        // non-flag property falls back to the walk.
        if (!index || index->property->type != PropertyType::Bool)
            return false;
        // A flag reads as 0 or 1; any other number matches no record.
        if (n.number == 0 || n.number == 1)
            rc = probe(txn, index->dbi, hashFolded(boolIndexText(n.number == 1)), ids);
        return true;
    }
    // Nothing plans to no candidates, so no record is read.
    if (n.op == Op::Nothing)
        return true;
    // The first member that plans gives the candidates, and the rest are left to the evaluator.
    // Everything never plans, so an And of Everything alone walks the box.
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
    // Every member must plan; one member that cannot makes the whole or walk the box. The union
    // may repeat ids, which forCandidates removes.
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

// Calls each(id, record) for every candidate of the condition in id order (from the greatest
// with `descending`), until each returns false.
template <class Each>
int forCandidates(MDB_txn *txn, const EntityInfo &e, const Condition::Node &n, Each &&each,
                  bool descending = false)
{
    std::vector<std::int64_t> ids;
    int rc = MDB_SUCCESS;
    if (planFromIndex(txn, e, n, ids, rc)) {
        if (rc != MDB_SUCCESS)
            return rc;
        // Sorting and removing duplicates gives ascending, distinct ids, which also lets the
        // cursor below step forward.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        if (descending) {
            for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
                IdKey key(*it);
                MDB_val k = key.val();
                MDB_val v{};
                rc = mdb_get(txn, e.data, &k, &v);
                // An id in the index but not in the box, for example removed in the meantime, is
                // passed over.
                if (rc == MDB_NOTFOUND)
                    continue;
                if (rc != MDB_SUCCESS)
                    return rc;
                if (!each(*it, v))
                    break;
            }
            return MDB_SUCCESS;
        }
        // Candidates often lie next to each other (the rows of one order were stored together):
        // the record after the last one read is tried first, and only a miss searches the tree.
        ScopedCursor scoped;
        rc = scoped.open(txn, e.data);
        if (rc != MDB_SUCCESS)
            return rc;
        MDB_cursor *cursor = scoped.get();
        bool placed = false;
        for (const std::int64_t id : ids) {
            MDB_val k{};
            MDB_val v{};
            // On the first id the cursor is unplaced and goes straight to MDB_SET_KEY. For ids 41,
            // 42 and 45: 41 is searched, 42 is found by MDB_NEXT, and 45 misses against key 43 and
            // is searched.
            rc = placed ? mdb_cursor_get(cursor, &k, &v, MDB_NEXT) : MDB_NOTFOUND;
            if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND)
                break;
            if (rc != MDB_SUCCESS || idOf(k) != id) {
                IdKey key(id);
                k = key.val();
                rc = mdb_cursor_get(cursor, &k, &v, MDB_SET_KEY);
                // After a miss the cursor's position is not trusted, so the next id searches again
                // rather than stepping.
                placed = rc == MDB_SUCCESS;
                if (rc == MDB_NOTFOUND)
                    continue;
                if (rc != MDB_SUCCESS)
                    break;
            }
            if (!each(id, v))
                break;
        }
        // MDB_NOTFOUND from a missing last candidate is no error.
        return rc == MDB_NOTFOUND || rc == MDB_SUCCESS ? MDB_SUCCESS : rc;
    }
    ScopedCursor scoped;
    rc = scoped.open(txn, e.data);
    if (rc != MDB_SUCCESS)
        return rc;
    MDB_cursor *cursor = scoped.get();
    // A walk that meets more records than the box counts, or keys that do not rise, is on
    // damaged pages: it stops there rather than hand out records of other trees.
    MDB_stat st{};
    if ((rc = mdb_stat(txn, e.data, &st)) != MDB_SUCCESS)
        return rc;
    std::size_t seen = 0;
    std::int64_t previous = 0;
    MDB_val k{};
    MDB_val v{};
    rc = mdb_cursor_get(cursor, &k, &v, descending ? MDB_LAST : MDB_FIRST);
    while (rc == MDB_SUCCESS) {
        const std::int64_t id = idOf(k);
        // For example, if the box counts 3 entries, a fourth record met returns MDB_CORRUPTED. So
        // does a key not 8 bytes long, or ids that do not strictly rise (or fall when descending).
        if (++seen > st.ms_entries || k.mv_size != 8 ||
            (seen > 1 && (descending ? id >= previous : id <= previous)))
            return MDB_CORRUPTED;
        previous = id;
        if (!each(id, v))
            break;
        rc = mdb_cursor_get(cursor, &k, &v, descending ? MDB_PREV : MDB_NEXT);
    }
    return rc == MDB_NOTFOUND || rc == MDB_SUCCESS ? MDB_SUCCESS : rc;
}

// One key per order, and only the field that fits the property's type is filled.
struct SortKey {
    std::string text;
    std::int64_t number = 0;
    double real = 0;
};

struct Match {
    std::int64_t id;
    // Points into LMDB's pages, which stay valid only until the transaction writes or ends.
    MDB_val record;
    std::vector<SortKey> keys;
};

} // namespace

Result<std::optional<std::int64_t>> countFromFlagIndex(MDB_txn *txn, const EntityInfo &e,
                                                       const Condition::Node &n)
{
    // An empty optional tells the caller to count by some other means. It is returned for any
    // condition other than one flag equality on this box's entity, and for a property without a
    // Bool index. No record is read or checked here.
    if (n.op != Condition::Op::NumberEquals || (n.entityId != 0 && n.entityId != e.def->id))
        return std::optional<std::int64_t>{};
    const IndexInfo *index = indexOn(e, n.propertyId);
    if (!index || index->property->type != PropertyType::Bool)
        return std::optional<std::int64_t>{};
    // A flag reads as 0 or 1; any other number matches no record.
    if (n.number != 0 && n.number != 1)
        return std::optional<std::int64_t>{0};
    ScopedCursor scoped;
    int rc = scoped.open(txn, index->dbi);
    std::uint64_t hash = hashFolded(boolIndexText(n.number == 1));
    MDB_val key{sizeof hash, &hash};
    MDB_val value{};
    std::size_t holders = 0;
    if (rc == MDB_SUCCESS)
        rc = mdb_cursor_get(scoped.get(), &key, &value, MDB_SET_KEY);
    // No key means no record holds that flag value.
    if (rc == MDB_NOTFOUND)
        return std::optional<std::int64_t>{0};
    if (rc == MDB_SUCCESS)
        rc = mdb_cursor_count(scoped.get(), &holders);
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("count %1 from its index").arg(entityName(e)));
    return std::optional<std::int64_t>{std::int64_t(holders)};
}

VoidResult runQuery(MDB_txn *txn, const EntityInfo &e, const QuerySpec &spec, bool window,
                    const RecordVisitor &visit)
{
    // The orders are checked as well, so every e.property() lookup below finds its property.
    if (VoidResult r = validate(e, spec.condition.node()); !r)
        return r;
    for (const OrderSpec &o : spec.orders) {
        const PropertyDef *p = e.property(o.propertyId);
        if (!p || p->type == PropertyType::StringVector)
            return makeError(
                errors::kQuery,
                QStringLiteral("%1 cannot be ordered by property %2.").arg(entityName(e)).arg(o.propertyId));
    }
    // Outside a window the offset is 0 and the limit unbounded. A negative offset reads as 0, and
    // a limit of 0 or less means no limit.
    const std::int64_t offset = window ? std::max<std::int64_t>(spec.offset, 0) : 0;
    const std::int64_t limit = window && spec.limit > 0 ? spec.limit : -1;
    Evaluator evaluator(e);
    const Condition::Node &cond = spec.condition.node();

    // Unordered, or ordered by id alone: the box's own order, read from the end asked for and only
    // as far as the window reaches, so the newest page of a big box costs a page and not the box.
    const bool byIdAlone =
        spec.orders.size() == 1 && (e.property(spec.orders[0].propertyId)->flags & kFlagId) != 0;
    if (spec.orders.empty() || byIdAlone) {
        const bool descending = byIdAlone && spec.orders[0].descending;
        std::int64_t skipped = 0;
        std::int64_t taken = 0;
        // Returning false stops the walk. With offset 20 and limit 10, the first 20 matches are
        // skipped, the next 10 visited, and the walk stops there.
        const auto take = [&](std::int64_t id, const MDB_val &v) {
            if (limit == 0)
                return false;
            // A record whose checksum fails throws RecordDamage out through the walk.
            const RecordView view = checkedView(e, id, v);
            if (!evaluator.matches(cond, view))
                return true;
            if (skipped < offset) {
                ++skipped;
                return true;
            }
            visit(id, view);
            ++taken;
            return limit < 0 || taken < limit;
        };
        const int rc = forCandidates(txn, e, cond, take, descending);
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("query %1").arg(entityName(e)));
        return {};
    }

    std::vector<Match> matches;
    std::string scratch;
    // Any record may sort first, so every match is gathered and the walk never stops early.
    const int rc = forCandidates(txn, e, cond, [&](std::int64_t id, const MDB_val &v) {
        const RecordView view = checkedView(e, id, v);
        if (!evaluator.matches(cond, view))
            return true;
        Match m{id, v, {}};
        m.keys.resize(spec.orders.size());
        for (std::size_t i = 0; i < spec.orders.size(); ++i) {
            const PropertyDef *p = e.property(spec.orders[i].propertyId);
            switch (p->type) {
            case PropertyType::String:
                // Text keys are folded, so they sort the way the text conditions compare.
                foldUtf8(view.getStringUtf8(p->id), m.keys[i].text);
                break;
            case PropertyType::Double:
                m.keys[i].real = view.getDouble(p->id);
                break;
            case PropertyType::Bool:
                m.keys[i].number = view.getBool(p->id) ? 1 : 0;
                break;
            // Long, Date and any other number type sort by getLong.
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
    // Candidates arrive in ascending id order, so the stable sort keeps id order among equal keys.
    // Doubles compared with < both ways treat a NaN as equal to any value.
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
    // With 25 matches, offset 20 and limit 10, matches 20 to 24 are visited; an offset past the
    // end visits none.
    const auto first =
        static_cast<std::size_t>(std::min<std::int64_t>(offset, static_cast<std::int64_t>(matches.size())));
    std::size_t last = matches.size();
    if (limit >= 0)
        last = std::min(last, first + static_cast<std::size_t>(limit));
    for (std::size_t i = first; i < last; ++i)
        visit(matches[i].id, checkedView(e, matches[i].id, matches[i].record));
    return {};
}

} // namespace zelu::store
