#pragma once

// What the store's opening shares with the work of its children (storeopenrecords.cpp): the
// check of a store, the copy of what a page scan finds, and the takeover from a store kept aside.

#include "model.h"
#include "store.h"

#include "common/result.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace zelu
{

constexpr int kBillLineEntityId = 2;
constexpr int kBillEntityId = 3;

// The start-up check of a store, as checkHere() or its child gives it: the records it took out
// and, when the store cannot be used at all, why.
struct CheckVerdict {
    bool unreadable = false;
    QString why;
    std::int64_t takenOut = 0; // records taken out
    QSet<int> boxes;           // the boxes they were taken from
    QStringList setAside;      // "<box> <id>: <why>" per record taken out, the first kMaxListed of them

    static constexpr int kMaxListed = 200;
    void tookOut(const QString &record)
    {
        ++takenOut;
        boxes.insert(record.section(u' ', 0, 0).toInt());
        if (setAside.size() < kMaxListed)
            setAside << record;
    }
};

// Opens and walks the store in `folder`, takes out the records that do not read (kept in
// "<folder>.damaged-records") and says whether the store can be used; `everyRecord` gets each
// record taken out.
CheckVerdict checkHere(const QString &folder, const std::vector<store::EntityDef> &model,
                       QStringList *everyRecord = nullptr);

// Takes into `target` the records a page scan of the store put aside at `aside` still finds, leaving
// those the target holds already (copied through LMDB, from the store's own tree). `committed` is
// told the records taken after each commit.
Result<std::int64_t> takeScannedRecords(const QString &aside, store::Store &target,
                                        const std::vector<store::EntityDef> &model,
                                        const std::function<void(std::int64_t)> &committed);

// A write the new store refused (a full disk, a file past the size the system allows, a failing
// disk): the recovery cannot be complete, whatever it read.
bool isWriteFailure(const Error &e);

// What a takeover from a store kept aside brought into the store in place.
struct Takeover {
    std::int64_t records = 0;
    std::int64_t bills = 0;
};

// Takes into `target` (the store in place) the records of the boxes of takeoverBoxes() that a
// page scan of the store kept aside at `aside` finds and the target lacks, a record being known by
// its key (a bill by its number), not by its id: the store in place has given ids since, so a
// record keeps its own id only where that is free. `committed` is told the records and bills
// taken after each commit. Goes through the whole file, so a takeover that ends has taken every
// record of those boxes that still reads.
Result<Takeover> takeOverRecords(const QString &aside, store::Store &target,
                                 const std::vector<store::EntityDef> &model,
                                 const std::function<void(const Takeover &)> &committed);

} // namespace zelu
