#pragma once

// Inside of the store, shared by store.cpp and boxcore.cpp; not for use elsewhere.

#include "model.h"
#include "store.h"
#include "storeerrors.h"

#include <lmdb.h>

#include <QString>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zelu::store
{

// A cursor closed when it goes out of scope, also when a visitor throws on a damaged record: a
// cursor of a read transaction is never freed by LMDB itself.
class ScopedCursor
{
public:
    ScopedCursor() = default;
    ScopedCursor(const ScopedCursor &) = delete;
    ScopedCursor &operator=(const ScopedCursor &) = delete;
    ~ScopedCursor()
    {
        if (m_cursor)
            mdb_cursor_close(m_cursor);
    }
    int open(MDB_txn *txn, MDB_dbi dbi) { return mdb_cursor_open(txn, dbi, &m_cursor); }
    void reset()
    {
        if (m_cursor)
            mdb_cursor_close(m_cursor);
        m_cursor = nullptr;
    }
    MDB_cursor *get() const { return m_cursor; }

private:
    MDB_cursor *m_cursor = nullptr;
};

struct IndexInfo {
    const PropertyDef *property = nullptr;
    bool unique = false;
    MDB_dbi dbi = 0;
};

// One box: its records keyed by id, and one LMDB database per index (hash of the folded text ->
// ids, sorted duplicates).
struct EntityInfo {
    const EntityDef *def = nullptr;
    MDB_dbi data = 0;
    std::vector<IndexInfo> indexes;
    std::vector<const PropertyDef *> byId; // by property id; null for retired ids
    QByteArray sequenceKey;                // the meta key that holds the last id given out

    const PropertyDef *property(int propertyId) const
    {
        return propertyId >= 0 && propertyId < static_cast<int>(byId.size())
                   ? byId[static_cast<std::size_t>(propertyId)]
                   : nullptr;
    }
};

Error mdbError(int rc, const QString &what);
// How many times an LMDB call found the map full in this process: a write that saw it go up
// ran out of map, not of disk.
std::uint64_t &mapFullCount();
Error exceptionError(const std::exception_ptr &e);
// The refusal of a write once saving has stopped (errors::kDamaged), in the cashier's words.
Error damagedError();

struct Store::Impl {
    QString directory;
    MDB_env *env = nullptr;
    MDB_dbi meta = 0;
    std::map<int, EntityInfo> entities;
    std::vector<MDB_txn *> writeStack; // outermost first; the last one takes every call
    // Per entry of writeStack: why a call that joined that transaction failed after it had
    // begun writing. Such a transaction holds half a change and is never committed.
    std::vector<std::optional<Error>> halfWritten;
    MDB_txn *readTxn = nullptr; // kept and renewed, so a read costs no allocation
    int readDepth = 0;
    bool damaged = false;  // a damaged page was met: no more writes
    bool reported = false; // the damage handler has been called
    std::function<void(const Error &)> onDamage;
    std::size_t maxMapSize = 0;  // the map grows up to this
    std::int64_t diskMargin = 0; // free disk below this is told to onLowDisk
    std::function<void(std::int64_t freeBytes)> onLowDisk;
    bool lowDiskTold = false;
    unsigned commitsSinceDiskCheck = 0;
    // What Store::boxRevision() answers: the revision clock's value at the last write call on
    // each box, and at the last change of the store as a whole (its opening, an emptying, a
    // transaction undone).
    std::map<int, std::uint64_t> boxChanged;
    std::uint64_t wholeChanged = nextRevision();
    // The last write calls on each box, with the ids each one wrote once it is done (a call that
    // failed, or is still running, names none): what Store::changedSince() answers from.
    struct BoxChange {
        std::uint64_t revision = 0;
        std::vector<std::int64_t> ids;
        bool done = false;
    };
    struct BoxChanges {
        std::deque<BoxChange> last;
        std::uint64_t forgotten = 0; // the revision of the latest call no longer in `last`
    };
    std::map<int, BoxChanges> boxChanges;
    static constexpr std::size_t kKeptChanges = 64;

    // A value of the process's revision clock, later than every one given before.
    static std::uint64_t nextRevision();
    // A write call on the box begins; its revision, to name its ids by once it is done.
    std::uint64_t noteBoxChange(int entityId);
    void noteChangedIds(int entityId, std::uint64_t revision, std::vector<std::int64_t> ids);
    void noteWholeChange() { wholeChanged = nextRevision(); }

    // Doubles the map (up to maxMapSize) with no transaction open; false when it cannot grow.
    bool growMap();
    // Tells onLowDisk when the disk has less than diskMargin left, once until it has more again.
    void checkDisk();

    // Lets go of the pages of the store's file that this process has mapped in. Every record read
    // leaves its page in the process's resident memory until it is unmapped, so a day of lookups
    // across a large catalogue and a growing bill history would keep adding to it; the pages stay
    // in the system's file cache, and the next read of one maps it again without touching the
    // disk. Safe with transactions open: their pointers read the same bytes once mapped again.
    void releaseMappedPages();

    // True when the store's disk has (almost) no room left.
    bool diskIsFull() const;

    // Looks at a failed call's error for signs of damage (see Store::setDamageHandler).
    void noteFailure(const Error &error);

    ~Impl();

    const EntityInfo *entity(int entityId) const
    {
        const auto it = entities.find(entityId);
        return it == entities.end() ? nullptr : &it->second;
    }

    // Runs f(txn) where it can read: the innermost write transaction when one is running,
    // otherwise a read transaction. Exceptions thrown by f become errors.
    template <class F> auto read(F &&f) -> decltype(f(static_cast<MDB_txn *>(nullptr)))
    {
        using R = decltype(f(static_cast<MDB_txn *>(nullptr)));
        if (!writeStack.empty())
            return guarded<R>(f, writeStack.back());
        if (readDepth > 0)
            return guarded<R>(f, readTxn);
        const int rc = readTxn ? mdb_txn_renew(readTxn) : mdb_txn_begin(env, nullptr, MDB_RDONLY, &readTxn);
        if (rc != MDB_SUCCESS)
            return R(mdbError(rc, QStringLiteral("begin read")));
        ++readDepth;
        R r = guarded<R>(f, readTxn);
        --readDepth;
        mdb_txn_reset(readTxn);
        if (!r)
            noteFailure(r.error());
        return r;
    }

    // How a write call stands to a write transaction already running.
    enum class Nesting {
        // In a transaction nested in the running one: a failure undoes only this call's writes.
        Own,
        // Straight in the running one, for a call that refuses before its first write (a taken
        // unique value, a stored or missing id) and can otherwise fail only part-way through
        // LMDB: such a failure leaves the running transaction unable to commit. A nested LMDB
        // transaction copies every page it touches once more and merges them back on commit;
        // for one record that is more work than the record itself.
        Join,
    };

    // Runs f(txn) in a write transaction of its own, nested in the running one if any, and
    // commits it when f succeeds; aborts it on a failed Result or an exception.
    template <class F>
    auto write(F &&f, Nesting nesting = Nesting::Own) -> decltype(f(static_cast<MDB_txn *>(nullptr)))
    {
        using R = decltype(f(static_cast<MDB_txn *>(nullptr)));
        if (readDepth > 0 && writeStack.empty())
            return R(makeError(errors::kStore, QStringLiteral("A write was started inside a read.")));
        if (damaged)
            return R(damagedError());
        if (nesting == Nesting::Join && !writeStack.empty()) {
            R r = guarded<R>(f, writeStack.back());
            if (!r) {
                const QString &code = r.error().code;
                if (code != errors::kUnique && code != errors::kExists && code != errors::kNotFound &&
                    code != errors::kId && !halfWritten.back())
                    halfWritten.back() = r.error();
                noteFailure(r.error());
            }
            return r;
        }
        // The outermost write that finds the map full is undone, the map grown and the write run
        // again; nothing of it was kept, so running it again is running it once.
        for (;;) {
            const std::uint64_t mapFullBefore = mapFullCount();
            const bool outermost = writeStack.empty();
            R r = writeOnce(f);
            if (r || !outermost || r.error().code != errors::kFull || mapFullCount() == mapFullBefore ||
                !growMap())
                return r;
        }
    }

private:
    template <class F> auto writeOnce(F &f) -> decltype(f(static_cast<MDB_txn *>(nullptr)))
    {
        using R = decltype(f(static_cast<MDB_txn *>(nullptr)));
        MDB_txn *txn = nullptr;
        int rc = mdb_txn_begin(env, writeStack.empty() ? nullptr : writeStack.back(), 0, &txn);
        if (rc != MDB_SUCCESS)
            return R(mdbError(rc, QStringLiteral("begin write")));
        writeStack.push_back(txn);
        halfWritten.emplace_back();
        R r = guarded<R>(f, txn);
        writeStack.pop_back();
        const std::optional<Error> half = std::move(halfWritten.back());
        halfWritten.pop_back();
        // A work that turned the full map met on the way into an error of its own still ran out
        // of map: it is told as such, so that the outermost write grows the map and runs again.
        if (half && (r || half->code == errors::kFull))
            r = R(makeError(half->code,
                            QStringLiteral("A change failed part-way, so nothing of this transaction "
                                           "was saved: %1")
                                .arg(half->message)));
        if (!r) {
            mdb_txn_abort(txn);
            noteWholeChange();
            noteFailure(r.error());
            return r;
        }
        if (damaged) {
            // Damage met inside this transaction: nothing of it reaches the store.
            mdb_txn_abort(txn);
            noteWholeChange();
            return R(damagedError());
        }
        const bool outermost = writeStack.empty();
        rc = mdb_txn_commit(txn);
        // A disk that fills while LMDB writes its pages may come back as an I/O error.
        if (rc == EIO && diskIsFull())
            rc = ENOSPC;
        if (rc != MDB_SUCCESS) {
            noteWholeChange();
            R failed(mdbError(rc, QStringLiteral("commit")));
            noteFailure(failed.error());
            return failed;
        }
        if (outermost && ++commitsSinceDiskCheck >= kCommitsPerDiskCheck) {
            checkDisk();
            releaseMappedPages();
        }
        return r;
    }

    static constexpr unsigned kCommitsPerDiskCheck = 64;

    template <class R, class F> static R guarded(F &f, MDB_txn *txn)
    {
        try {
            return f(txn);
        } catch (...) {
            return R(exceptionError(std::current_exception()));
        }
    }
};

} // namespace zelu::store
