#pragma once

#include "box.h"
#include "common/result.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zelu::store
{

struct EntityDef;

struct StoreOptions {
    // The map the store starts with, in bytes; 0: 1 GiB (256 MiB on 32-bit). A write that finds it
    // full doubles it, up to maxMapSize, and runs again. maxMapSize 0: 1 TiB (1 GiB on 32-bit)
    // when mapSize is 0, else mapSize itself (a store of a fixed size).
    std::size_t mapSize = 0;
    std::size_t maxMapSize = 0;
    // Free disk below this is told to the low-disk handler; 0: 256 MiB.
    std::int64_t diskMargin = 0;
};

// The terminal's object store: an LMDB environment in one directory, with one box per entity of
// the model it is opened with (and of any entity registered with registerExtraEntity() before
// opening). Records persist across runs. All calls are synchronous and belong to one thread.
class Store
{
public:
    // Opens (creating when missing) the store in `directory` with the entities of `model` (the
    // terminal's is zelu::terminalModel()), which must outlive the store. A store written with an earlier
    // model opens with every record when the model only added to it (a box, a property past a
    // box's last id, an index, which is then built from the stored records in the opening
    // transaction) or gave a property or an index up. Errors: "store.open" (the directory or
    // environment cannot be opened), "store.corrupt" (the files are not a readable store),
    // "store.model" (another format, or a model that changed a property's type or meaning,
    // dropped a box of the model, or made unique an index whose values repeat), "store.full".
    static Result<std::unique_ptr<Store>> open(const QString &directory, const std::vector<EntityDef> &model,
                                               const StoreOptions &options = {});
    // The same with the boxes named: `entities` in place of the model and the registered extra
    // entities; the definitions must outlive the store. For tests of a store following a model
    // that changed between two runs.
    static Result<std::unique_ptr<Store>> openWithEntities(const QString &directory,
                                                           const std::vector<const EntityDef *> &entities,
                                                           const StoreOptions &options = {});
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    template <class T> Box<T> box() { return Box<T>(this); }

    // Runs `work` in one write transaction: every box call made inside joins it, and it is
    // committed when work returns success. A failed Result or an exception from work aborts
    // everything written inside (the exception is turned into a "store.aborted" error). Calls
    // may nest; an inner one commits into the outer.
    VoidResult runInWriteTransaction(const std::function<VoidResult()> &work);

    // Empties every box in one transaction.
    VoidResult removeAllObjects();

    QString directory() const;
    bool inWriteTransaction() const;

    // Reads every record of every box, every index entry and the store's own values once, as a
    // check of the files: a page or record that is damaged, a record under a key it does not
    // name, or a box walk that meets more entries than the box counts. Errors: "store.corrupt"
    // (with what was found where; the damage is noted as setDamageHandler() says, without calling
    // the handler), "store.record", or those of a read.
    VoidResult verify();

    // A record that fails its checksum or does not read, as findDamagedRecords() lists it.
    struct RecordProblem {
        int entityId = 0;
        std::int64_t id = 0;
        QString why;
    };
    // The walk of verify(), listing each record that does not read and going on past it: only
    // damage to the store's own structure (pages, keys, counts, indexes) fails, with "store.corrupt".
    Result<std::vector<RecordProblem>> findDamagedRecords();
    // Takes the listed records out of their boxes in one transaction: the stored bytes of each
    // are first kept as "<keepFolder>/<box>-<id>.record" for support, then the record goes and the
    // indexes of its box are built anew from the records that remain. Nothing is removed when a
    // file cannot be written.
    VoidResult setAsideRecords(const std::vector<RecordProblem> &records, const QString &keepFolder);
    // Copies into `target` (an empty store of the same model) every record of this store that
    // reads, under its own id, box by box from (fromEntity, fromId) on, committing every `batch`
    // records. Each box is walked in the order its tree holds the keys, not over a range of ids,
    // so a damaged key costs its record and nothing more. The ids in `skip` ("<entity>:<id>")
    // are left out. `progress` is told each record before it is read and, with `saved` true, the
    // last one of each commit. Returns the number of records copied; `unread`, when given, is
    // raised by the records that were there but did not come over: a record that does not read,
    // one left out by `skip` or refused by the new store, a box whose walk stopped on a page
    // that does not read, and, for a box walked from its start, the entries it counts that its
    // tree no longer shows. Zero means every record the store holds came over. Errors: those of
    // the new store's writes.
    Result<std::int64_t>
    copyReadableRecords(Store &target, int fromEntity, std::int64_t fromId, const QStringList &skip,
                        int batch,
                        const std::function<void(int entityId, std::int64_t id, bool saved)> &progress,
                        std::int64_t *unread = nullptr);

    // A number that changes whenever the records of box `entityId` may have changed: at every
    // write call on the box, done or refused, at every transaction undone and at every change of
    // the store as a whole. It never takes a value it had before, in this store or in any other
    // store of the process, so whoever keeps something worked out from a box knows it still
    // stands for what the box holds while the number is unchanged.
    std::uint64_t boxRevision(int entityId) const;
    // The ids of the records of box `entityId` written or removed since boxRevision() gave
    // `revision`, a record written twice named twice; none when that cannot be told any more (a
    // write call failed or undone since, the box emptied, a change of the whole store, or more
    // write calls since than the store remembers), and the reader must then read what it needs
    // again.
    std::optional<std::vector<std::int64_t>> changedSince(int entityId, std::uint64_t revision) const;

    // No more writes, as after a damaged page: each is refused with "store.damaged".
    void stopWrites();

    // Small values the store keeps for its users beside the boxes (a running number and the
    // like), read and written in the same transactions as the boxes; removeAllObjects() drops
    // them too. Errors: those of the store's reads and writes.
    Result<std::optional<QByteArray>> keptValue(const QString &key);
    VoidResult setKeptValue(const QString &key, const QByteArray &value);

    // Damage found while running. A damaged page ("store.corrupt") stops every later write with
    // "store.damaged", so nothing more goes into a store that cannot be trusted; a record that
    // does not read ("store.record") leaves the store writable. Either way a file named
    // kDamageMarker is left in the store's folder (the next start moves such a store aside) and
    // the handler is called once, with the first error.
    static constexpr const char *kDamageMarker = "damaged";
    // Called with the free bytes of the store's disk when they fall below the margin of the
    // options: at opening, after the map grew and every few dozen writes; once until the disk has
    // room again. A write the full disk refuses fails alone ("store.full"); what was saved stays.
    void setLowDiskHandler(std::function<void(std::int64_t freeBytes)> handler);
    std::size_t mapSize() const; // the map as it is now
    void setDamageHandler(std::function<void(const Error &)> handler);
    bool damaged() const;

    struct Impl;
    Impl &impl() { return *d; }

private:
    explicit Store(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace zelu::store
