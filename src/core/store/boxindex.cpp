/*
 * Keeps one box's LMDB data consistent. Records are stored under 8-byte big-endian ids with a
 * CRC-32C checksum appended; each index maps a 64-bit hash of a property's folded text to the ids
 * holding it; a meta entry keeps the highest id given. putOne and removeOne write records and keep
 * the index entries and that id mark in step, and Sequence hands out new ids from the larger of
 * the mark and the last stored key. Since different texts can share a hash, putOne's uniqueness
 * check reads the holders' records and compares folded texts. A record whose checksum fails is
 * never read for its index values: its entries are found by walking every index.
 */
#include "boxindex_p.h"
#include "storeerrors.h"

#include "crc32c.h"
#include "textfold.h"

#include "common/log.h"
#include "common/translation.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace zelu::store
{

// Most significant byte first. Example: id 258 gives 00 00 00 00 00 00 01 02, so LMDB's byte-wise
// key order is numeric order for every id from 0 up.
IdKey::IdKey(std::int64_t id)
{
    auto v = static_cast<std::uint64_t>(id);
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(v & 0xffu);
        v >>= 8;
    }
}

std::int64_t idOf(const MDB_val &key)
{
    // A key of any other length reads as 0, an id putOne never stores under.
    if (key.mv_size != 8)
        return 0;
    const auto *b = static_cast<const unsigned char *>(key.mv_data);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | b[i];
    return static_cast<std::int64_t>(v);
}

std::uint32_t recordChecksum(int entityId, const IdKey &key, const char *data, std::size_t size)
{
    const auto entity = static_cast<std::uint32_t>(entityId);
    // The entity id and the key go into the checksum ahead of the bytes, so a record placed under
    // another id or in another entity's box fails its check even with its bytes intact.
    std::uint32_t crc = crc32c(0, &entity, sizeof entity);
    crc = crc32c(crc, key.bytes, sizeof key.bytes);
    return crc32c(crc, data, size);
}

RecordView checkedView(const EntityInfo &e, std::int64_t id, const MDB_val &stored)
{
    // The stored value is the record followed by its checksum; anything shorter cannot hold one.
    if (stored.mv_size < kChecksumBytes)
        throw RecordDamage("the record is shorter than its checksum");
    const char *data = static_cast<const char *>(stored.mv_data);
    const std::size_t size = stored.mv_size - kChecksumBytes;
    std::uint32_t kept = 0;
    // Copied out because the checksum after the record need not be aligned.
    std::memcpy(&kept, data + size, sizeof kept);
    if (kept != recordChecksum(e.def->id, IdKey(id), data, size))
        throw RecordDamage("the record's checksum does not match its bytes");
    // The view points into the transaction's pages, so it is valid only while that transaction
    // lasts.
    return RecordView(data, size);
}

int writeRecord(MDB_txn *txn, const EntityInfo &e, MDB_cursor *cursor, IdKey &key, const QByteArray &record,
                bool fresh)
{
    const std::size_t size = static_cast<std::size_t>(record.size());
    const std::uint32_t crc = recordChecksum(e.def->id, key, record.constData(), size);
    MDB_val k = key.val();
    MDB_val data{size + kChecksumBytes, nullptr};
    // Reserved in place and filled there: the record is not copied into a longer buffer first.
    int rc = MDB_SUCCESS;
    if (cursor) {
        // The cursor must sit on this key: MDB_CURRENT replaces the value it points at.
        rc = mdb_cursor_put(cursor, &k, &data, MDB_CURRENT | MDB_RESERVE);
    } else {
        // A new id normally sorts after every stored key, so MDB_APPEND adds it at the end. LMDB
        // answers MDB_KEYEXIST when it does not, and a record that is not fresh starts with that
        // code, so both go on to an ordinary put.
        rc = fresh ? mdb_put(txn, e.data, &k, &data, MDB_APPEND | MDB_RESERVE) : MDB_KEYEXIST;
        if (rc == MDB_KEYEXIST) {
            // Set afresh so the second put again asks for the full size.
            data = MDB_val{size + kChecksumBytes, nullptr};
            rc = mdb_put(txn, e.data, &k, &data, MDB_RESERVE);
        }
    }
    if (rc != MDB_SUCCESS)
        return rc;
    // LMDB has pointed mv_data at the reserved space. The record and then its checksum fill it,
    // the layout checkedView reads.
    std::memcpy(data.mv_data, record.constData(), size);
    std::memcpy(static_cast<char *>(data.mv_data) + size, &crc, sizeof crc);
    return MDB_SUCCESS;
}

namespace
{

int readIdMark(MDB_txn *txn, const EntityInfo &e, MDB_dbi meta, std::int64_t &mark)
{
    MDB_val key{static_cast<std::size_t>(e.sequenceKey.size()),
                const_cast<char *>(e.sequenceKey.constData())};
    MDB_val value{};
    mark = 0;
    const int rc = mdb_get(txn, meta, &key, &value);
    // A value of any other size leaves mark at 0.
    if (rc == MDB_SUCCESS && value.mv_size == sizeof mark)
        std::memcpy(&mark, value.mv_data, sizeof mark);
    // A mark past any id the box gives is damage (or the trace of a damaged key): the box's
    // own keys decide then.
    if (mark < 0 || mark > kLargestId)
        mark = 0;
    // No mark yet is not an error: mark stays 0.
    return rc == MDB_NOTFOUND ? MDB_SUCCESS : rc;
}

} // namespace

int lastStoredId(MDB_txn *txn, MDB_dbi dbi, std::int64_t &id)
{
    id = 0;
    ScopedCursor cursor;
    int rc = cursor.open(txn, dbi);
    if (rc != MDB_SUCCESS)
        return rc;
    MDB_val k{};
    MDB_val v{};
    // Walks back from the last key past any key that is not an 8-byte id from 1 to kLargestId.
    // Example: keys 3 and 7 with a damaged key sorting last give 7.
    for (rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_LAST); rc == MDB_SUCCESS;
         rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_PREV)) {
        const std::int64_t last = idOf(k);
        if (k.mv_size == 8 && last > 0 && last <= kLargestId) {
            id = last;
            return MDB_SUCCESS;
        }
    }
    // An empty box, or one with no valid key, gives id 0 and success.
    return rc == MDB_NOTFOUND ? MDB_SUCCESS : rc;
}

int keepIdMark(MDB_txn *txn, const EntityInfo &e, MDB_dbi meta, std::int64_t id)
{
    std::int64_t mark = 0;
    if (const int rc = readIdMark(txn, e, meta, mark); rc != MDB_SUCCESS)
        return rc;
    // The mark only grows. Example: with mark 7, id 5 leaves it at 7 and id 9 writes 9.
    if (mark >= id || id > kLargestId)
        return MDB_SUCCESS;
    MDB_val key{static_cast<std::size_t>(e.sequenceKey.size()),
                const_cast<char *>(e.sequenceKey.constData())};
    // Stored as the int64's own bytes, the form readIdMark copies back.
    MDB_val value{sizeof id, &id};
    return mdb_put(txn, meta, &key, &value, 0);
}

int keepIdMarkOfBox(MDB_txn *txn, const EntityInfo &e, MDB_dbi meta)
{
    std::int64_t last = 0;
    const int rc = lastStoredId(txn, e.data, last);
    // An empty box writes nothing and keeps its mark.
    return rc == MDB_SUCCESS && last > 0 ? keepIdMark(txn, e, meta, last) : rc;
}

int Sequence::load(MDB_txn *txn)
{
    // Loaded once per Sequence; after that putOne keeps last up to date as it gives and meets ids.
    if (loaded)
        return MDB_SUCCESS;
    std::int64_t mark = 0;
    std::int64_t lastKey = 0;
    int rc = readIdMark(txn, entity, meta, mark);
    if (rc == MDB_SUCCESS)
        rc = lastStoredId(txn, entity.data, lastKey);
    if (rc != MDB_SUCCESS)
        return rc;
    // Example: with records 11 and 12 removed, the mark is 12 and the last key 10, so last is 12
    // and the next new id 13: removed ids are not given again.
    last = std::max(mark, lastKey);
    loaded = true;
    return MDB_SUCCESS;
}

std::string_view boolIndexText(bool value)
{
    return value ? std::string_view("1") : std::string_view("0");
}

namespace
{

// The text an index keeps for a record's field, into `out`.
void indexText(const RecordView &view, const PropertyDef &property, std::string &out)
{
    // Bools are indexed as "1" or "0", every other type as its folded UTF-8 string.
    if (property.type == PropertyType::Bool)
        out.assign(boolIndexText(view.getBool(property.id)));
    else
        foldUtf8(view.getStringUtf8(property.id), out);
}

} // namespace

std::uint64_t indexHash(const RecordView &view, const PropertyDef &property, std::string &scratch)
{
    // The folded text stays in scratch for callers to compare, since two texts can share a hash.
    indexText(view, property, scratch);
    return hashFolded(scratch);
}

int probe(MDB_txn *txn, MDB_dbi dbi, std::uint64_t hash, std::vector<std::int64_t> &ids)
{
    MDB_cursor *cursor = nullptr;
    int rc = mdb_cursor_open(txn, dbi, &cursor);
    if (rc != MDB_SUCCESS)
        return rc;
    MDB_val key{sizeof hash, &hash};
    MDB_val value{};
    rc = mdb_cursor_get(cursor, &key, &value, MDB_SET_KEY);
    // Every id held under the hash is appended to ids, which is not cleared here. An index key
    // holds several ids, read one by one with MDB_NEXT_DUP.
    while (rc == MDB_SUCCESS) {
        ids.push_back(idOf(value));
        rc = mdb_cursor_get(cursor, &key, &value, MDB_NEXT_DUP);
    }
    mdb_cursor_close(cursor);
    // A hash no record holds gives success with nothing added.
    return rc == MDB_NOTFOUND ? MDB_SUCCESS : rc;
}

int walkTextHolders(MDB_txn *txn, const EntityInfo &e, const IndexInfo &index, MDB_cursor *cursor,
                    std::string_view folded, std::uint64_t hash,
                    const std::function<bool(std::int64_t, const RecordView &)> &each)
{
    const int pid = index.property->id;
    // A value without letter case is compared with the stored bytes as they are.
    const bool direct = isCaseless(folded);
    std::string stored;
    MDB_val key{sizeof hash, &hash};
    MDB_val idVal{};
    int rc = MDB_SUCCESS;
    for (rc = mdb_cursor_get(cursor, &key, &idVal, MDB_SET_KEY); rc == MDB_SUCCESS;
         rc = mdb_cursor_get(cursor, &key, &idVal, MDB_NEXT_DUP)) {
        const std::int64_t id = idOf(idVal);
        IdKey k(id);
        MDB_val dataKey = k.val();
        MDB_val record{};
        const int got = mdb_get(txn, e.data, &dataKey, &record);
        // An index entry whose record is gone is passed over.
        if (got == MDB_NOTFOUND)
            continue;
        if (got != MDB_SUCCESS)
            return got;
        // A holder whose checksum fails makes checkedView throw out of this function.
        const RecordView view = checkedView(e, id, record);
        const std::string_view text = view.getStringUtf8(pid);
        // A stored text is folded only when folded has letter case. each returning false stops the
        // walk early with success.
        if ((direct ? text == folded : (foldUtf8(text, stored), stored == folded)) && !each(id, view))
            return MDB_SUCCESS;
    }
    return rc == MDB_NOTFOUND ? MDB_SUCCESS : rc;
}

int probeTexts(MDB_txn *txn, const EntityInfo &e, const IndexInfo &index, const FoldedTexts &folded,
               const std::function<void(std::size_t, std::int64_t)> &found, std::size_t loneUnread)
{
    ScopedCursor scoped;
    const int rc = scoped.open(txn, index.dbi);
    if (rc != MDB_SUCCESS)
        return rc;
    // The values are walked in the order of their keys in the index, so that each probe lands on
    // pages the one before has just read, not anywhere in the tree. The index compares its keys
    // byte by byte: read as a big-endian number, a key sorts as the index sorts it.
    std::vector<std::pair<std::uint64_t, std::size_t>> order(folded.size());
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const std::uint64_t hash = folded.hash(i);
        unsigned char bytes[sizeof hash];
        std::memcpy(bytes, &hash, sizeof hash);
        std::uint64_t sortKey = 0;
        for (const unsigned char b : bytes)
            sortKey = (sortKey << 8) | b;
        // Example: a hash whose first byte in memory is 01 sorts before one whose first byte is
        // 02, as the index sorts them.
        order[i] = {sortKey, i};
    }
    std::sort(order.begin(), order.end());
    for (const auto &entry : order) {
        const std::size_t i = entry.second;
        std::uint64_t hash = folded.hash(i);
        // A value at a position below loneUnread whose hash one id holds is reported without
        // reading that record, so its text is not compared. With more holders, or past loneUnread,
        // the holders are walked and only matching texts are reported.
        if (i < loneUnread) {
            MDB_val key{sizeof hash, &hash};
            MDB_val idVal{};
            int got = mdb_cursor_get(scoped.get(), &key, &idVal, MDB_SET_KEY);
            // No holder: nothing is reported for that value.
            if (got == MDB_NOTFOUND)
                continue;
            std::size_t holders = 0;
            if (got == MDB_SUCCESS)
                got = mdb_cursor_count(scoped.get(), &holders);
            if (got != MDB_SUCCESS)
                return got;
            if (holders == 1) {
                found(i, idOf(idVal));
                continue;
            }
        }
        // found may be called several times for one position, once per matching holder. The walk
        // positions the cursor on the hash again itself.
        const int walked = walkTextHolders(txn, e, index, scoped.get(), folded[i], hash,
                                           [&](std::int64_t id, const RecordView &) {
                                               found(i, id);
                                               return true;
                                           });
        if (walked != MDB_SUCCESS)
            return walked;
    }
    return MDB_SUCCESS;
}

namespace
{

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
            // Only 8-byte keys and values are taken; a value equal to the id's bytes marks one of
            // its entries.
            if (v.mv_size == 8 && k.mv_size == 8 && std::memcmp(v.mv_data, key.bytes, 8) == 0) {
                std::uint64_t h;
                // The key is copied byte for byte and used as a key again, so its byte order does
                // not matter here.
                std::memcpy(&h, k.mv_data, 8);
                hashes.push_back(h);
            }
            rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT);
        }
        mdb_cursor_close(cursor);
        if (rc != MDB_NOTFOUND)
            return rc;
        // The keys are collected first and deleted after the cursor is closed, so nothing is
        // deleted under the walk. Each index is read in full, so the cost grows with its size.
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
bool oldIndexHashes(const MDB_val &old, const EntityInfo &e, std::int64_t id,
                    std::vector<std::uint64_t> &hashes, std::vector<std::string> &folded)
{
    hashes.clear();
    folded.resize(e.indexes.size());
    // On false, hashes may hold the entries of the indexes read before the failure; callers do not
    // use them then.
    try {
        const RecordView view = checkedView(e, id, old);
        for (std::size_t i = 0; i < e.indexes.size(); ++i)
            hashes.push_back(indexHash(view, *e.indexes[i].property, folded[i]));
        return true;
    } catch (const RecordError &) {
        return false;
    }
}

} // namespace

Result<std::int64_t> putOne(MDB_txn *txn, const EntityInfo &e, Sequence &seq, std::int64_t id,
                            QByteArray &record, PutMode mode, PutScratch &scratch, int sameText)
{
    // Both bounds are checked before any read, so negative ids and ids past kLargestId never reach
    // the database.
    if (id < 0)
        return makeError(errors::kId, QStringLiteral("%1: an id cannot be negative.").arg(entityName(e)));
    if (id > kLargestId)
        return makeError(
            errors::kId,
            QStringLiteral("%1: id %2 is past any id the store gives.").arg(entityName(e)).arg(id));
    // The cursor that finds the stored record stays on it for the write over it, which then
    // needs no second search of the tree.
    MDB_cursor *records = nullptr;
    MDB_val old{};
    bool exists = false;
    if (id != 0) {
        // The cursor comes from scratch, so a batch can reuse it from record to record.
        int rc = scratch.recordCursor(txn, e.data, records);
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
        IdKey key(id);
        MDB_val k = key.val();
        rc = mdb_cursor_get(records, &k, &old, MDB_SET_KEY);
        if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND)
            return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
        // For id 0 exists stays false: a new record looks nothing up.
        exists = rc == MDB_SUCCESS;
    }
    // Put takes both cases. Insert with id 0 goes on to make a new record, while Update with id 0
    // is always refused as not stored.
    if (mode == PutMode::Insert && exists)
        return makeError(errors::kExists,
                         QStringLiteral("%1: object %2 is stored already.").arg(entityName(e)).arg(id));
    if (mode == PutMode::Update && !exists)
        return makeError(errors::kNotFound,
                         QStringLiteral("%1: object %2 is not stored.").arg(entityName(e)).arg(id));
    // The index of `sameText`, whose folded texts the old and the new record must share.
    std::optional<std::size_t> sameAt;
    // sameText applies only to a record given an id; a new record skips the check, unknown
    // property included.
    if (sameText != 0 && id != 0) {
        const auto at = std::find_if(e.indexes.begin(), e.indexes.end(),
                                     [sameText](const IndexInfo &i) { return i.property->id == sameText; });
        if (at == e.indexes.end())
            return makeError(
                errors::kQuery,
                QStringLiteral("%1 keeps no index on property %2.").arg(entityName(e)).arg(sameText));
        sameAt = std::size_t(at - e.indexes.begin());
    }
    const auto otherText = [&] {
        return makeError(errors::kOtherText,
                         QStringLiteral("%1: object %2 does not hold the %3 of the record written over it.")
                             .arg(entityName(e))
                             .arg(id)
                             .arg(QString::fromLatin1(e.indexes[*sameAt].property->name)));
    };
    // A given id that is not stored has no text to compare with, so it is refused.
    if (sameAt && !exists)
        return otherText();

    if (const int rc = seq.load(txn); rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("read the id sequence"));
    const bool fresh = id == 0;
    if (id == 0) {
        if (seq.last >= kLargestId) {
            // Nothing more can be saved in this box: the cashier is told what it means and what to
            // do, the log which box it is.
            qCWarning(lcStore).noquote()
                << QStringLiteral("%1: every id the store gives is taken.").arg(entityName(e));
            return makeError(errors::kId, language(QStringLiteral("store_ids_used_up")));
        }
        // Example: last 41 gives id 42, written into the record's id slot before its bytes are
        // hashed and checksummed.
        id = seq.last + 1;
        if (!setRecordId(record, id))
            return makeError(errors::kRecord,
                             QStringLiteral("%1: the record has no id field.").arg(entityName(e)));
        seq.last = id;
    } else if (id > seq.last) {
        // A given id past last raises it, so a later new record of the same batch goes past it:
        // with last 10, ids 50 then 0 give 50 and 51.
        seq.last = id;
    }

    // A record stored already with exactly these bytes keeps its index entries as they are:
    // writing it again would change nothing but dirty its pages, which the commit then writes.
    // A stored record whose checksum fails is written over.
    if (exists && old.mv_size == static_cast<std::size_t>(record.size()) + kChecksumBytes &&
        std::memcmp(old.mv_data, record.constData(), old.mv_size - kChecksumBytes) == 0) {
        std::uint32_t kept = 0;
        std::memcpy(&kept, static_cast<const char *>(old.mv_data) + record.size(), sizeof kept);
        if (kept == recordChecksum(e.def->id, IdKey(id), record.constData(), std::size_t(record.size())))
            return id;
    }

    // The view reads the record after setRecordId, so a new record's id slot is already filled.
    const RecordView view(record.constData(), static_cast<std::size_t>(record.size()));
    std::vector<std::uint64_t> &oldHashes = scratch.oldHashes;
    std::vector<std::uint64_t> &newHashes = scratch.newHashes;
    newHashes.clear();
    scratch.newFolded.resize(e.indexes.size());
    for (std::size_t i = 0; i < e.indexes.size(); ++i)
        newHashes.push_back(indexHash(view, *e.indexes[i].property, scratch.newFolded[i]));
    // An old record that cannot be read keeps no say: its index entries are dropped by a walk.
    const bool oldReadable = exists && oldIndexHashes(old, e, id, oldHashes, scratch.oldFolded);
    // Nor is it known to hold the text of `sameText`.
    if (sameAt && !(oldReadable && scratch.oldFolded[*sameAt] == scratch.newFolded[*sameAt]))
        return otherText();
    for (std::size_t i = 0; i < e.indexes.size(); ++i) {
        const IndexInfo &index = e.indexes[i];
        const int pid = index.property->id;
        const std::string &folded = scratch.newFolded[i];
        // No check is needed for a non-unique index, nor for a unique value the readable old
        // record already held (same hash and same folded text).
        if (!index.unique || (oldReadable && oldHashes[i] == newHashes[i] && scratch.oldFolded[i] == folded))
            continue;
        std::vector<std::int64_t> &holders = scratch.holders;
        holders.clear();
        if (const int rc = probe(txn, index.dbi, newHashes[i], holders); rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read an index"));
        std::string &candidateText = scratch.otherText;
        // Holders share the hash, not always the text. The record itself, a holder whose record is
        // gone and an unreadable one are passed over; only equal folded text clashes.
        for (const std::int64_t other : holders) {
            if (other == id)
                continue;
            IdKey key(other);
            MDB_val k = key.val();
            MDB_val otherRecord{};
            if (mdb_get(txn, e.data, &k, &otherRecord) != MDB_SUCCESS)
                continue;
            try {
                indexText(checkedView(e, other, otherRecord), *index.property, candidateText);
            } catch (const RecordError &) {
                continue; // a holder that cannot be read holds nothing that can be compared
            }
            // Example: if object 8's text and the new one fold alike, the put fails naming object
            // 8, and nothing has been written yet.
            if (candidateText == folded)
                return makeError(errors::kUnique,
                                 QStringLiteral("%1.%2: the value \"%3\" is held by object %4 already.")
                                     .arg(entityName(e), QString::fromLatin1(index.property->name),
                                          QString::fromUtf8(view.getStringUtf8(pid)))
                                     .arg(other));
        }
    }

    IdKey key(id);
    // Nothing has written to the records since the cursor found the old one: it is still there.
    int rc = writeRecord(txn, e, exists ? records : nullptr, key, record, fresh);
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("write %1").arg(entityName(e)));
    // An unreadable old record's entries are unknown, so all of them are found by walking every
    // index.
    if (exists && !oldReadable && (rc = dropIndexEntries(txn, e, id)) != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("update an index"));
    for (std::size_t i = 0; i < e.indexes.size(); ++i) {
        // Unchanged hash: the pair (hash, id) is already in the index.
        if (oldReadable && oldHashes[i] == newHashes[i])
            continue;
        MDB_val value = key.val();
        if (oldReadable) {
            MDB_val hk{sizeof(std::uint64_t), &oldHashes[i]};
            rc = mdb_del(txn, e.indexes[i].dbi, &hk, &value);
            // An old entry that is already missing needs no delete.
            if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND)
                return mdbError(rc, QStringLiteral("update an index"));
        }
        MDB_val hk{sizeof(std::uint64_t), &newHashes[i]};
        rc = mdb_put(txn, e.indexes[i].dbi, &hk, &value, MDB_NODUPDATA);
        // With MDB_NODUPDATA, MDB_KEYEXIST means the pair is already present; it is left as it is.
        if (rc != MDB_SUCCESS && rc != MDB_KEYEXIST)
            return mdbError(rc, QStringLiteral("update an index"));
    }
    return id;
}

Result<bool> removeOne(MDB_txn *txn, const EntityInfo &e, MDB_dbi meta, std::int64_t id)
{
    IdKey key(id);
    MDB_val k = key.val();
    MDB_val old{};
    int rc = mdb_get(txn, e.data, &k, &old);
    // An id that is not stored gives false, not an error.
    if (rc == MDB_NOTFOUND)
        return false;
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
    // The record of the box's last key takes the only trace of the highest id with it: the mark
    // keeps it. The old record is read again after that write, which may have moved pages.
    std::int64_t lastKey = 0;
    if ((rc = lastStoredId(txn, e.data, lastKey)) != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
    if (lastKey == id) {
        if ((rc = keepIdMark(txn, e, meta, id)) != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("write the id mark"));
        if ((rc = mdb_get(txn, e.data, &k, &old)) != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
    }
    std::vector<std::uint64_t> hashes;
    std::vector<std::string> folded;
    // A damaged record's entries are dropped by a walk and hashes are cleared, so the loop below
    // deletes nothing.
    if (!oldIndexHashes(old, e, id, hashes, folded)) {
        if ((rc = dropIndexEntries(txn, e, id)) != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("update an index"));
        hashes.clear();
    }
    // hashes[i] belongs to e.indexes[i], as oldIndexHashes fills them in index order.
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        MDB_val hk{sizeof(std::uint64_t), &hashes[i]};
        MDB_val value = key.val();
        rc = mdb_del(txn, e.indexes[i].dbi, &hk, &value);
        if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND)
            return mdbError(rc, QStringLiteral("update an index"));
    }
    // The record goes last, after its index entries.
    rc = mdb_del(txn, e.data, &k, nullptr);
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("remove from %1").arg(entityName(e)));
    return true;
}

VoidResult buildIndex(MDB_txn *txn, const EntityInfo &e, const IndexInfo &index, std::int64_t &skipped)
{
    // Whatever the index's database held before (an index id given up by an older model) goes.
    int rc = mdb_drop(txn, index.dbi, 0);
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("empty an index"));
    MDB_cursor *cursor = nullptr;
    if ((rc = mdb_cursor_open(txn, e.data, &cursor)) != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
    // For a unique index: the first holder of each folded text.
    std::unordered_map<std::string, std::int64_t> holders;
    std::string folded;
    MDB_val k{};
    MDB_val v{};
    for (rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc == MDB_SUCCESS;
         rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
        const std::int64_t id = idOf(k);
        std::uint64_t hash = 0;
        try {
            // Records come in id order, so for a unique index the holder kept in holders is the
            // lowest id with that text.
            hash = indexHash(checkedView(e, id, v), *index.property, folded);
        } catch (const RecordError &) {
            // skipped is only increased here, never reset. A damaged record is left out of the
            // index.
            ++skipped;
            continue;
        }
        if (index.unique) {
            // Example: if objects 3 and 8 fold to the same text, 8 finds 3's entry and the build
            // fails naming 3 and 8.
            const auto [held, fresh] = holders.emplace(folded, id);
            if (!fresh) {
                // The cursor is closed on every return path.
                mdb_cursor_close(cursor);
                return makeError(
                    errors::kModel,
                    QStringLiteral("%1.%2 cannot become unique: objects %3 and %4 hold the same value.")
                        .arg(entityName(e), QString::fromLatin1(index.property->name))
                        .arg(held->second)
                        .arg(id));
            }
        }
        IdKey key(id);
        MDB_val hk{sizeof hash, &hash};
        MDB_val value = key.val();
        const int put = mdb_put(txn, index.dbi, &hk, &value, MDB_NODUPDATA);
        if (put != MDB_SUCCESS && put != MDB_KEYEXIST) {
            mdb_cursor_close(cursor);
            return mdbError(put, QStringLiteral("build an index"));
        }
    }
    mdb_cursor_close(cursor);
    // The walk must end on MDB_NOTFOUND; any other code is a read failure.
    if (rc != MDB_NOTFOUND)
        return mdbError(rc, QStringLiteral("read %1").arg(entityName(e)));
    return {};
}

} // namespace zelu::store
