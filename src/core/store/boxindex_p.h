#pragma once

// Inside of the store: how a box keeps its records, ids and indexes in one LMDB transaction.
// Shared by the box facade, the query evaluation and the store's opening; not for use elsewhere.

#include "boxcore.h"
#include "storeimpl_p.h"
#include "textfold.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelu::store
{

// Ids are keys of 8 big-endian bytes, so LMDB's byte order is id order.
struct IdKey {
    unsigned char bytes[8];
    explicit IdKey(std::int64_t id);
    MDB_val val() { return MDB_val{sizeof bytes, bytes}; }
};

std::int64_t idOf(const MDB_val &key);

// A stored record is the record's bytes followed by 4 bytes of CRC-32C (little-endian) over the
// entity id (4 bytes), the id key (8 bytes) and the record's bytes, so a record that changed, moved
// under another key or into another box fails the check.
constexpr std::size_t kChecksumBytes = 4;
std::uint32_t recordChecksum(int entityId, const IdKey &key, const char *data, std::size_t size);

// Thrown by checkedView() for a record whose checksum fails: damage of the store's files, which the
// store reports as "store.corrupt" (RecordError of a record that passes is "store.record").
class RecordDamage : public RecordError
{
public:
    using RecordError::RecordError;
};

// The record stored under `id` in the box, its checksum checked; throws RecordDamage when it fails.
RecordView checkedView(const EntityInfo &e, std::int64_t id, const MDB_val &stored);

// Reads every property of a record as its type says, so that a text that is not UTF-8 or a date
// out of range shows here, as a RecordError, and not in a later read.
void readWholeRecord(const EntityDef &def, const RecordView &view);

// Writes `record` with its checksum under `key`: through `cursor` over the record it is on
// (MDB_CURRENT) when one is given, else appended (`fresh`) or put.
int writeRecord(MDB_txn *txn, const EntityInfo &e, MDB_cursor *cursor, IdKey &key, const QByteArray &record,
                bool fresh);

inline QString entityName(const EntityInfo &e)
{
    return QString::fromLatin1(e.def->name);
}

// The last id given out in a box, read once per call: the greater of the box's last key and the
// id mark kept in the meta database. An id is never given out twice, also after the records that
// held the highest ids were removed: a removal that takes away the box's last key raises the mark
// to it (keepIdMark) in its own transaction. An append therefore writes no mark, only its record
// and its index entries; a mark left by an older store, ahead of every key, still holds.
struct Sequence {
    const EntityInfo &entity;
    MDB_dbi meta;
    std::int64_t last = 0;
    bool loaded = false;

    int load(MDB_txn *txn);
};

// The largest id a box gives out or takes: more records than a till stores in its life many
// times over (one a second for millions of years). A key or an id mark past it can only be
// damage: it is never taken as the last id given, so that the next id is never more than one
// past it and id + 1 never wraps.
constexpr std::int64_t kLargestId = std::int64_t(1) << 48;

// The greatest id stored in `dbi` (a box's records), 0 for an empty box. Keys that are no id
// the store gives (past kLargestId, or not 8 bytes: damage) are passed over.
int lastStoredId(MDB_txn *txn, MDB_dbi dbi, std::int64_t &id);
// Raises the box's id mark to `id` when it is below it (before the record of `id`, or all
// records, go); an id past kLargestId leaves the mark as it is.
int keepIdMark(MDB_txn *txn, const EntityInfo &e, MDB_dbi meta, std::int64_t id);
// Keeps the box's last key in its id mark, before the box is emptied.
int keepIdMarkOfBox(MDB_txn *txn, const EntityInfo &e, MDB_dbi meta);

// The text an index keeps for a flag: "1" for true, "0" for false.
std::string_view boolIndexText(bool value);

// The index key of a record's field: a text folded (absent reads as "", like the record reader
// does), a flag as its boolIndexText (absent reads as false). `scratch` receives that text.
std::uint64_t indexHash(const RecordView &view, const PropertyDef &property, std::string &scratch);

// Appends the ids under one key of an index, ascending.
int probe(MDB_txn *txn, MDB_dbi dbi, std::uint64_t hash, std::vector<std::int64_t> &ids);

// Calls found(i, id) for each record whose text under `index` folds to folded[i] (the folded
// form of a value): the ids of one value ascending, the values in the order of their index keys
// (not the order given); hash collisions are weeded out against the stored text, except that the
// only id under the key of one of the first `loneUnread` values is named without reading its
// record.
int probeTexts(MDB_txn *txn, const EntityInfo &e, const IndexInfo &index, const FoldedTexts &folded,
               const std::function<void(std::size_t, std::int64_t)> &found, std::size_t loneUnread = 0);

// Calls each(id, record) for the records whose text under `index` folds to `folded` (whose index
// key is `hash`, its hashFolded), ids ascending, until it answers false; `cursor` is open on the
// index. MDB_SUCCESS when the holders ran out or `each` stopped, else the LMDB error.
int walkTextHolders(MDB_txn *txn, const EntityInfo &e, const IndexInfo &index, MDB_cursor *cursor,
                    std::string_view folded, std::uint64_t hash,
                    const std::function<bool(std::int64_t, const RecordView &)> &each);

// Working room of putOne, kept by the caller across a run of puts so that storing thousands of
// records does not allocate it anew for each.
struct PutScratch {
    PutScratch() = default;
    PutScratch(const PutScratch &) = delete;
    PutScratch &operator=(const PutScratch &) = delete;

    // A cursor on the box's records, opened at the first use in `txn`; the scratch must not
    // outlive that transaction.
    int recordCursor(MDB_txn *txn, MDB_dbi dbi, MDB_cursor *&cursor)
    {
        if (!m_records.get() || mdb_cursor_txn(m_records.get()) != txn ||
            mdb_cursor_dbi(m_records.get()) != dbi) {
            m_records.reset();
            if (const int rc = m_records.open(txn, dbi); rc != MDB_SUCCESS)
                return rc;
        }
        cursor = m_records.get();
        return MDB_SUCCESS;
    }

    std::vector<std::string> newFolded; // the new record's texts under the indexes
    std::string otherText;              // a holder's text under a unique index
    std::vector<std::uint64_t> oldHashes;
    std::vector<std::uint64_t> newHashes;
    std::vector<std::string> oldFolded;
    std::vector<std::int64_t> holders;

private:
    ScopedCursor m_records;
};

// Stores one record with its index entries; `id` 0 takes the next id of `seq`. An index entry
// whose key the record keeps is left as it is; a record stored already byte for byte is not
// written again. `sameText`: see BoxCore::putMany (0: none).
Result<std::int64_t> putOne(MDB_txn *txn, const EntityInfo &e, Sequence &seq, std::int64_t id,
                            QByteArray &record, PutMode mode, PutScratch &scratch, int sameText = 0);

// Removes one record with its index entries; false when it was not stored. `meta` takes the id
// mark when the record held the box's last key.
Result<bool> removeOne(MDB_txn *txn, const EntityInfo &e, MDB_dbi meta, std::int64_t id);

// Fills an index afresh from the box's records (after a model added it). A record too damaged to
// read is left out of it, as a put would leave it; a unique index over two records holding the
// same text is refused with "store.model". `skipped` counts the records left out.
VoidResult buildIndex(MDB_txn *txn, const EntityInfo &e, const IndexInfo &index, std::int64_t &skipped);

} // namespace zelu::store
