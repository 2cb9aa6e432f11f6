#pragma once

// Reads the records of a store's data file page by page, without LMDB: for a store LMDB refuses
// to open or cannot walk (cut short, its header pages overwritten, a branch page lost). Every
// record it hands out has passed the same checks as a read through the store (its checksum over
// box, id and bytes, and every property reads whole), so damage never becomes a record.

#include "common/result.h"
#include "model.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace zelu::store
{

// Where a version of a record was found, best first. Of the versions of one record, one of the
// best place is taken.
enum class ScanPlace {
    NewestTree, // reached from the newest header page that reads (or, when none reads, from
                // the copy of the main database whose trees read whole)
    OlderTree,  // reached from the other header page
    LoosePage,  // on a page no tree reaches and no free list names (its parent page was lost)
    FreedPage,  // on a page the free list names: a version the store had already replaced
};

struct ScannedRecord {
    int entityId = 0;
    std::int64_t id = 0;
    QByteArrayView bytes; // the record without its checksum; valid during the call only
    ScanPlace place = ScanPlace::LoosePage;
};

struct PageScanPolicy {
    // Whether records of this box may be taken from freed pages (only for boxes whose records
    // the terminal never removes: a freed page may hold a record removed on purpose since).
    std::function<bool(int entityId)> fromFreedPages;
    // Of two different versions of a record found in places of the same rank, whether
    // `candidate` is to be taken rather than `chosen`. Without it the first found stays.
    std::function<bool(int entityId, QByteArrayView candidate, QByteArrayView chosen)> prefer;
};

struct PageScanSummary {
    std::int64_t pages = 0;
    std::int64_t leafPages = 0;
    int headersRead = 0;                // header pages that read (0 to 2)
    std::int64_t records = 0;           // records handed out
    std::int64_t versionsDiffering = 0; // records found in differing versions of one rank
    std::int64_t freedLeftOut = 0;      // records found only on freed pages and left out
    std::int64_t boxesWhole = 0;        // boxes whose newest tree read without a missing page
};

// Scans the data file at `path` for records of the boxes in `entities` and calls `each` once per
// record (box, id), boxes and ids ascending. A box whose newest tree reads whole gives exactly
// the records of that tree; the others give what any page still holds. With no header page, a
// box's tree is found from the copies of the main database left in the file; only where that
// fails too can a record removed on purpose come back from a page not yet used again. Errors:
// "store.open" when the file cannot be read.
Result<PageScanSummary> scanDataFile(const QString &path, const std::vector<const EntityDef *> &entities,
                                     const PageScanPolicy &policy,
                                     const std::function<void(const ScannedRecord &)> &each);

} // namespace zelu::store
