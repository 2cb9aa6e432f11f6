#pragma once

#include "masterdatarecords.h"

#include "common/json.h"
#include "common/result.h"
#include "common/timestamp.h"
#include "store/entities/bankobjectboxstruct.h"
#include "store/entities/buffetmodeobjectboxstruct.h"
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/tableobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zelu::store
{
class Store;
}

namespace zelu::cloud
{

// The six master-data tables of the back office, in the order a run pulls them.
enum class MasterModule { Category, Product, Bank, Table, BuffetMode, Kitchen };

struct MasterModuleInfo {
    MasterModule module;
    QString serverName; // the module's name in the status reply, the page query and the page reply
    QString markKey;    // settings key of the mark up to which the module was pulled
    int pageSize;
};

const QList<MasterModuleInfo> &masterModules();
const MasterModuleInfo &moduleInfo(MasterModule module);

// A row of a page that was left out, with why. The rest of the page is stored without it.
struct SkippedRow {
    QString module; // server module name
    QString key;    // the row's "guidfixed" as far as it could be read
    QString reason;

    QString toString() const { return module + QStringLiteral(" ") + key + QStringLiteral(": ") + reason; }
};

// What one page did to the store.
struct PageOutcome {
    qint64 removed = 0; // rows named as removed
    qint64 stored = 0;  // rows of the page now stored as it has them
    qint64 written = 0; // of them, the rows that were new or differed and were written
    qint64 deleted = 0; // stored rows taken away (named as removed, or a key stored twice)
    QList<SkippedRow> skipped;

    // Whether the page brought any row (the end of a module's change set brings none).
    bool isEmpty() const { return removed == 0 && stored == 0 && skipped.isEmpty(); }
    // Whether the page changed the store.
    bool changedStore() const { return written > 0 || deleted > 0; }
};

// Applies one page, given as the module's member of the page reply (the object with the lists
// "remove" and "new"). The whole page is one write transaction: its removals by key, its
// inserts and its follow-ups (a category's children counts, the stock-status rows of its
// a-la-carte products) are stored together or not at all. A row that does not read, or lacks
// what its stored form needs, is skipped and listed; a row repeated in the page is stored once,
// in its last form; a product whose barcode is held by another stored product takes it over.
// Errors: "json" when the member or its two lists are missing or of the wrong kind; the store's
// errors when it refuses the write (nothing of the page is then stored). A row stored already
// exactly as the page has it is not written again, and only a page that changed the store
// resets the pull's back-off (appState().syncInterval).
Result<PageOutcome> applyMasterPage(store::Store &store, MasterModule module, const Json &pageMember);

// Gives every stored table without a table-state row (matched by number) a free one.
Result<qint64> completeTableStates(store::Store &store, const Timestamp &now = Timestamp::now());
// Gives every a-la-carte product without a stock-status row (matched by barcode) one.
Result<qint64> completeStockStatus(store::Store &store);

// The same, a batch of products at a time, so a big catalogue does not hold the event loop:
// each step() completes the next batch of products in id order in its own write, against the
// rows stored at that moment. Stopped half way, the products done keep their rows and the rest
// get theirs at the next completion.
class StockStatusCompletion
{
public:
    // From the first product on. Errors: those of the store's read.
    VoidResult start(store::Store &store);
    // Completes up to `batch` more products; true once every product is done. Errors: the
    // store's; the batch is then not written.
    Result<bool> step(store::Store &store, int batch);
    bool done() const { return m_done; }
    qint64 made() const { return m_made; }
    int steps() const { return m_steps; }

private:
    std::int64_t m_next = 0; // the id to go on from
    bool m_done = false;
    qint64 m_made = 0;
    int m_steps = 0;
};
// Sets each category's children count from the stored tree (categories without children keep
// theirs).
VoidResult recountCategoryChildren(store::Store &store);

// The stored forms of the records; an Error for a record that lacks what the form needs. Given
// the row's page JSON that the record was read from, the product's inner lists are written from
// it directly (the same text, faster).
Result<ProductBarcodeObjectBoxStruct> productRowOf(const SyncProductBarcodeModel &record,
                                                   const Json *pageRow = nullptr);
Result<ProductCategoryObjectBoxStruct> categoryRowOf(const SyncCategoryModel &record);
BankObjectBoxStruct bankRowOf(const SyncBankModel &record);
TableObjectBoxStruct tableRowOf(const SyncTableModel &record);
Result<BuffetModeObjectBoxStruct> buffetModeRowOf(const SyncBuffetModeModel &record);
KitchenObjectBoxStruct kitchenRowOf(const SyncKitchenModel &record);
TableProcessObjectBoxStruct freeTableStateOf(const TableObjectBoxStruct &table, const Timestamp &now);

struct ApplyHooks {
    // Called inside a page's transaction after its writes; a failure aborts the page as a store
    // failure would (tests stop a page half-way with it).
    std::function<VoidResult(MasterModule)> beforeCommit;
    // Called after a product page was committed, with the rows written (the sale screen
    // refreshes the names and pictures of the categories it shows).
    std::function<void(const std::vector<ProductBarcodeObjectBoxStruct> &)> productsApplied;
    // Called after a product page was committed, with the keys the page named as removed and
    // the rows it wrote (a product it removed to free a barcode holds one of theirs); the order
    // engine forgets what it keeps in memory of those products.
    std::function<void(const QStringList &removedKeys,
                       const std::vector<ProductBarcodeObjectBoxStruct> &written)>
        productsChanged;
    // Called after a category page that removed or wrote categories was committed (the sale
    // screen rebuilds its category rows and the page it shows).
    std::function<void()> categoriesApplied;
    // Called after a kitchen page that removed or wrote kitchens was committed (the printer list
    // takes the kitchens' printers from then on, on a new data folder from the first pull).
    std::function<void()> kitchensApplied;
};

ApplyHooks &applyHooks();

} // namespace zelu::cloud
