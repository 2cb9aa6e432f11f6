#include "storeopen_p.h"

#include "boxcore.h"
#include "pagescan.h"
#include "record.h"
#include "storeerrors.h"
#include "storeopen.h"
#include "storeopenlock.h"

#include "common/log.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <tuple>

// The work of the store's children: the check of a store, the copy of what reads of a damaged
// store into a new one, the page scan, and the takeover from a store kept aside. Each also runs
// in the terminal itself when no child can be started.

namespace zelu
{

namespace
{

// Of two versions of a bill found where neither can be told the newer, the one not yet sent is
// taken: sent again, the back office has it twice under one key; taken as sent, it never goes.
// Which one that is, the layer that knows bills tells (scanPreferenceHook()).
bool preferUnsentBill(int entityId, QByteArrayView candidate, QByteArrayView chosen)
{
    const auto &prefer = scanPreferenceHook();
    return prefer && prefer(entityId, candidate, chosen);
}

// How a page scan reads a store set aside. Bills and their lines are never removed by the
// till's work, so a version on a freed page is an older state of a bill, never one taken away on
// purpose.
store::PageScanPolicy scanPolicy()
{
    store::PageScanPolicy policy;
    policy.fromFreedPages = [](int entityId) {
        return entityId == kBillEntityId || entityId == kBillLineEntityId;
    };
    policy.prefer = preferUnsentBill;
    return policy;
}

// Records a page scan finds, written into the target store in batches, each batch one write
// transaction. `put` writes one record and fails only for a write the store could not make;
// `committed` is told after each full batch. The first failure stops the rest.
class ScanBatches
{
public:
    using Put = std::function<VoidResult(int entityId, std::int64_t id, const QByteArray &record)>;

    ScanBatches(store::Store &target, Put put, std::function<void()> committed)
        : m_target(target), m_put(std::move(put)), m_committed(std::move(committed))
    {
    }

    void add(int entityId, std::int64_t id, QByteArray record)
    {
        if (m_failed)
            return;
        m_pending.emplace_back(entityId, id, std::move(record));
        if (m_pending.size() >= 500)
            commit(true);
    }

    // Writes what is left, without telling `committed`; the first failure of any batch, if one
    // failed.
    VoidResult finish()
    {
        if (!m_failed)
            commit(false);
        if (m_failed)
            return *m_failed;
        return {};
    }

private:
    void commit(bool tell)
    {
        const VoidResult done = m_target.runInWriteTransaction([&]() -> VoidResult {
            for (const auto &[entityId, id, record] : m_pending)
                if (VoidResult put = m_put(entityId, id, record); !put)
                    return put;
            return {};
        });
        m_pending.clear();
        if (!done)
            m_failed = done.error();
        else if (tell && m_committed)
            m_committed();
    }

    store::Store &m_target;
    Put m_put;
    std::function<void()> m_committed;
    std::vector<std::tuple<int, std::int64_t, QByteArray>> m_pending;
    std::optional<Error> m_failed;
};

} // namespace

CheckVerdict checkHere(const QString &folder, const std::vector<store::EntityDef> &model,
                       QStringList *everyRecord)
{
    CheckVerdict verdict;
    Result<std::unique_ptr<store::Store>> opened = store::Store::open(folder, model);
    if (!opened) {
        const QString &code = opened.error().code;
        verdict.unreadable = code == store::errors::kCorrupt || code == store::errors::kModel ||
                             code == store::errors::kRecord;
        verdict.why = opened.error().message;
        return verdict;
    }
    store::Store &s = **opened;
    const auto found = s.findDamagedRecords();
    if (!found) {
        verdict.unreadable = true;
        verdict.why = found.error().message;
        return verdict;
    }
    if (found->empty())
        return verdict;
    if (VoidResult moved = s.setAsideRecords(*found, folder + QStringLiteral(".damaged-records")); !moved) {
        verdict.unreadable = true;
        verdict.why = moved.error().message;
        return verdict;
    }
    for (const store::Store::RecordProblem &p : *found) {
        const QString record = QStringLiteral("%1 %2: %3").arg(p.entityId).arg(p.id).arg(p.why);
        verdict.tookOut(record);
        if (everyRecord)
            *everyRecord << record;
    }
    return verdict;
}

// Takes into `target` the records a page scan of the store put aside at `aside` still finds, leaving
// those the target holds already (copied through LMDB, from the store's own tree). `committed` is
// told the records taken after each commit.
Result<std::int64_t> takeScannedRecords(const QString &aside, store::Store &target,
                                        const std::vector<store::EntityDef> &model,
                                        const std::function<void(std::int64_t)> &committed)
{
    std::vector<const store::EntityDef *> entities;
    for (const store::EntityDef &e : model)
        entities.push_back(&e);
    for (const store::EntityDef *e : store::extraEntityList())
        entities.push_back(e);
    std::int64_t taken = 0;
    ScanBatches batches(
        target,
        [&](int entityId, std::int64_t id, const QByteArray &record) -> VoidResult {
            const Result<std::int64_t> put =
                store::BoxCore(&target, entityId).put(id, record, store::PutMode::Insert);
            if (put)
                ++taken;
            else if (put.error().code == store::errors::kFull || put.error().code == store::errors::kStore)
                return put.error();
            else if (put.error().code != store::errors::kExists)
                qCWarning(lcStore).noquote() << "Not taken over:" << put.error().toString();
            return {};
        },
        [&] {
            if (committed)
                committed(taken);
        });
    const auto scanned = store::scanDataFile(
        aside + QStringLiteral("/data.mdb"), entities, scanPolicy(),
        [&](const store::ScannedRecord &r) { batches.add(r.entityId, r.id, r.bytes.toByteArray()); });
    if (!scanned)
        return scanned.error();
    const VoidResult written = batches.finish();
    qCInfo(lcStore).noquote()
        << QStringLiteral("Page scan of %1: %2 pages, %3 leaf pages, %4 header page(s) read, %5 record(s) "
                          "found, %6 taken, %7 found in differing versions, %8 only on freed pages left out.")
               .arg(aside)
               .arg(scanned->pages)
               .arg(scanned->leafPages)
               .arg(scanned->headersRead)
               .arg(scanned->records)
               .arg(taken)
               .arg(scanned->versionsDiffering)
               .arg(scanned->freedLeftOut);
    if (!written)
        return written.error();
    return taken;
}

// A write the new store refused (a full disk, a file past the size the system allows, a failing
// disk): the recovery cannot be complete, whatever it read.
bool isWriteFailure(const Error &e)
{
    return e.code == store::errors::kFull || e.code == store::errors::kStore ||
           e.code == store::errors::kOpen;
}

// Takes into `target` (the store in place) the records of the boxes of takeoverBoxes() that a
// page scan of the store kept aside at `aside` finds and the target lacks, a record being known by
// its key (a bill by its number), not by its id: the store in place has given ids since, so a
// record keeps its own id only where that is free. `committed` is told the records and bills
// taken after each commit. Goes through the whole file, so a takeover that ends has taken every
// record of those boxes that still reads.
Result<Takeover> takeOverRecords(const QString &aside, store::Store &target,
                                 const std::vector<store::EntityDef> &model,
                                 const std::function<void(const Takeover &)> &committed)
{
    const std::vector<TakeoverBox> &boxes = takeoverBoxes();
    std::vector<const store::EntityDef *> entities;
    QHash<int, const TakeoverBox *> boxOf;
    for (const TakeoverBox &box : boxes)
        for (const store::EntityDef &e : model)
            if (e.id == box.entityId) {
                entities.push_back(&e);
                boxOf.insert(e.id, &box);
            }
    Takeover taken;
    if (entities.empty())
        return taken;
    const auto keyOf = [](const TakeoverBox &box, QByteArrayView bytes) {
        try {
            return box.key(store::RecordView(bytes.data(), std::size_t(bytes.size())));
        } catch (const std::exception &) {
            return QString(); // a record that does not read is not taken
        }
    };
    // The keys of what the store in place holds.
    QHash<int, QSet<QString>> held;
    for (const store::EntityDef *e : entities) {
        QSet<QString> &keys = held[e->id];
        const TakeoverBox &box = *boxOf.value(e->id);
        const VoidResult read =
            store::BoxCore(&target, e->id).getAll([&](std::int64_t, const store::RecordView &view) {
                keys.insert(box.key(view));
            });
        if (!read)
            return read.error();
    }
    ScanBatches batches(
        target,
        [&](int entityId, std::int64_t id, const QByteArray &record) -> VoidResult {
            store::BoxCore box(&target, entityId);
            Result<std::int64_t> put = box.put(id, record, store::PutMode::Insert);
            if (!put && put.error().code == store::errors::kExists)
                put = box.put(0, record, store::PutMode::Insert); // its id was given since
            if (put) {
                ++taken.records;
                taken.bills += entityId == kBillEntityId ? 1 : 0;
            } else if (isWriteFailure(put.error())) {
                return put.error();
            } else {
                qCWarning(lcStore).noquote() << "Not taken over:" << put.error().toString();
            }
            return {};
        },
        [&] {
            if (committed)
                committed(taken);
        });
    const auto scanned = store::scanDataFile(
        aside + QStringLiteral("/data.mdb"), entities, scanPolicy(), [&](const store::ScannedRecord &r) {
            const QString key = keyOf(*boxOf.value(r.entityId), r.bytes);
            if (key.isEmpty() || held[r.entityId].contains(key))
                return;
            held[r.entityId].insert(key);
            batches.add(r.entityId, r.id, r.bytes.toByteArray());
        });
    if (!scanned)
        return scanned.error();
    if (VoidResult written = batches.finish(); !written)
        return written.error();
    if (committed)
        committed(taken);
    return taken;
}

int runStoreChild(const QStringList &arguments, const std::vector<store::EntityDef> &model)
{
    const auto say = [](const QString &line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    const QStringList flags{QString::fromLatin1(kStoreCheckFlag), QString::fromLatin1(kStoreSalvageFlag),
                            QString::fromLatin1(kStoreScanFlag), QString::fromLatin1(kStoreTakeoverFlag)};
    if (arguments.size() < 2 || !flags.contains(arguments[0]))
        return -1;
    // A child works under its terminal's lock of the data folder; one started by anyone else
    // while a terminal runs there is refused. The folders of both stores it is given are taken:
    // a stranger may name the store to read apart from the terminal's store it writes.
    for (int i = 1; i < std::min<qsizetype>(arguments.size(), 3); ++i) {
        const FolderLockResult lock = joinDataFolderLock(QFileInfo(arguments[i]).absolutePath());
        if (lock == FolderLock::Busy) {
            say(QStringLiteral("refused another terminal runs on this data folder"));
            return 3;
        }
        if (lock == FolderLock::Unusable) {
            say(QStringLiteral("refused the data folder's lock %1 cannot be taken: %2")
                    .arg(lock.path, qt_error_string(lock.error)));
            return 3;
        }
    }
    // A file that may grow no further fails its write, as a full disk does, rather than ending
    // the child as if a damaged page had.
    std::signal(SIGXFSZ, SIG_IGN);
    const auto failure = [](const Error &e) {
        return (isWriteFailure(e) && e.code != store::errors::kOpen ? QStringLiteral("unwritable ")
                                                                    : QStringLiteral("failed ")) +
               e.code + u' ' + QString(e.message).replace(u'\n', u' ');
    };
    if (arguments.size() >= 2 && arguments[0] == QLatin1String(kStoreCheckFlag)) {
        QStringList records;
        const CheckVerdict verdict = checkHere(arguments[1], model, &records);
        for (const QString &record : records)
            say(QStringLiteral("record ") + record);
        say(verdict.unreadable ? QStringLiteral("verdict unreadable ") + verdict.why
                               : QStringLiteral("verdict healthy"));
        return 0;
    }
    if (arguments.size() >= 5 && arguments[0] == QLatin1String(kStoreSalvageFlag)) {
        auto from = store::Store::open(arguments[1], model);
        auto to = store::Store::open(arguments[2], model);
        if (!to) {
            say(QStringLiteral("unwritable ") + to.error().code + u' ' + to.error().message);
            return 2;
        }
        if (!from) {
            say(QStringLiteral("nothing ") + from.error().toString());
            return 0;
        }
        std::int64_t sinceSaved = 0;
        std::int64_t unread = 0;
        const auto copied = (*from)->copyReadableRecords(
            **to, arguments[3].toInt(), arguments[4].toLongLong(),
            arguments.size() > 5 ? arguments[5].split(u',', Qt::SkipEmptyParts) : QStringList(), 500,
            [&](int entityId, std::int64_t id, bool saved) {
                if (!saved) {
                    ++sinceSaved;
                    say(QStringLiteral("at %1 %2").arg(entityId).arg(id));
                    return;
                }
                say(QStringLiteral("saved %1 %2 %3").arg(entityId).arg(id).arg(sinceSaved));
                sinceSaved = 0;
            },
            &unread);
        say(QStringLiteral("unread %1").arg(unread));
        // Every error of the copy is one of the new store's writes.
        say(copied ? QStringLiteral("copied %1").arg(*copied)
                   : QStringLiteral("unwritable ") + copied.error().code + u' ' + copied.error().message);
        return copied ? 0 : 2;
    }
    if (arguments.size() >= 3 && arguments[0] == QLatin1String(kStoreScanFlag)) {
        auto to = store::Store::open(arguments[2], model);
        if (!to) {
            say(QStringLiteral("unwritable ") + to.error().code + u' ' + to.error().message);
            return 2;
        }
        const auto taken = takeScannedRecords(
            arguments[1], **to, model, [&](std::int64_t n) { say(QStringLiteral("taken %1").arg(n)); });
        say(taken ? QStringLiteral("scanned %1").arg(*taken) : failure(taken.error()));
        return taken ? 0 : 2;
    }
    if (arguments.size() >= 3 && arguments[0] == QLatin1String(kStoreTakeoverFlag)) {
        auto to = store::Store::open(arguments[2], model);
        if (!to) {
            say(failure(to.error()));
            return 2;
        }
        const auto taken = takeOverRecords(arguments[1], **to, model, [&](const Takeover &t) {
            say(QStringLiteral("taken %1 %2").arg(t.records).arg(t.bills));
        });
        if (taken)
            say(QStringLiteral("ended %1 %2").arg(taken->records).arg(taken->bills));
        else
            say(failure(taken.error()));
        return taken ? 0 : 2;
    }
    return -1;
}

} // namespace zelu
