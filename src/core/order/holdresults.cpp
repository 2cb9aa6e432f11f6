/*
 * Keeps the terminal's open orders for the life of the process, in a deque of hold entries.
 * loadPosHoldProcess fills it with 50 numbered slots and their log counts, adds one table entry
 * per table-state row, then restores kept payments. installOrderEngine hooks that load, the
 * bill-wholeness check and product-cache drops into the store and master-data apply. A separate
 * record numbers each order that leaves a slot, so a screen can ask what happened to its slot
 * since it last looked. The buffet package list lives here too.
 */
#include "holdresults.h"

#include "billwhole.h"
#include "productfacts.h"
#include "takentenders.h"

#include "cloud/masterdataapply.h"
#include "common/log.h"
#include "store/helpers/posloghelper.h"
#include "store/helpers/tablehelpers.h"
#include "store/storeopen.h"

#include <QHash>

namespace zelu
{

namespace
{

// Slot codes are "0" to "49".
constexpr int kHoldSlots = 50;

// A table order per table-state row ("T-" and its number), an existing entry of that code
// refreshed from the row.
void loadTableHolds();

} // namespace

std::deque<PosHoldProcessModel> &posHoldProcessResult()
{
    static std::deque<PosHoldProcessModel> list;
    return list;
}

void loadPosHoldProcess()
{
    auto &list = posHoldProcessResult();
    // Slots are created only on the first load; a later load refreshes their counts and the table
    // entries without adding a second set.
    if (list.empty()) {
        for (int i = 0; i < kHoldSlots; ++i)
            list.emplace_back(QString::number(i));
    }
    for (int i = 0; i < kHoldSlots; ++i) {
        PosHoldProcessModel &slot = list[std::size_t(i)];
        const Result<std::int64_t> count = posLogHelper().holdCount(slot.code);
        // On a failed count the slot keeps its previous logCount.
        if (count)
            slot.logCount = *count;
        else
            qCWarning(lcOrder).noquote()
                << "row count of hold" << slot.code << "failed:" << count.error().toString();
    }

    loadTableHolds();
    // Payments taken for open orders before the restart join them again.
    restoreTenders();
}

namespace
{

void loadTableHolds()
{
    auto &list = posHoldProcessResult();
    const Result<std::vector<TableProcessObjectBoxStruct>> tables = TableProcessHelper().getAll();
    // With the table states unreadable, existing table entries stay as they were and
    // restoreTenders still runs afterwards.
    if (!tables) {
        qCWarning(lcOrder).noquote() << "table states could not be read:" << tables.error().toString();
        return;
    }
    for (const TableProcessObjectBoxStruct &table : *tables) {
        // Example: table "5" becomes hold code "T-5", looked up by exact match.
        const QString code = QStringLiteral("T-") + table.number;
        const int index = findPosHoldProcessResultIndex(code);
        if (index < 0) {
            list.emplace_back(code, PosHoldOptions{.holdType = 2,
                                                   .tableNumber = table.number,
                                                   .isDelivery = table.is_delivery,
                                                   .customerCode = table.customer_code_or_telephone,
                                                   .customerName = table.customer_name,
                                                   .customerPhone = table.customer_code_or_telephone});
            continue;
        }
        // An existing entry keeps its computed order and log count; only its type, table and
        // customer fields are refreshed, code and phone both taken from
        // customer_code_or_telephone.
        PosHoldProcessModel &hold = list[std::size_t(index)];
        hold.holdType = 2;
        hold.tableNumber = table.number;
        hold.customerCode = table.customer_code_or_telephone;
        hold.customerPhone = table.customer_code_or_telephone;
        hold.customerName = table.customer_name;
        hold.isDelivery = table.is_delivery;
    }
}

} // namespace

void installOrderEngine()
{
    afterStoreOpened() = loadPosHoldProcess;
    // Uses the default cap of 20 named bills.
    billsNotWholeHook() = [](store::Store &store) { return billsNotWhole(store); };
    cloud::applyHooks().productsChanged = [](const QStringList &removedKeys,
                                             const std::vector<ProductBarcodeObjectBoxStruct> &written) {
        productFactsCache().drop(removedKeys, written);
    };
}

int findPosHoldProcessResultIndex(const QString &code)
{
    const auto &list = posHoldProcessResult();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].code == code)
            return int(i);
    }
    return -1;
}

int findActiveLineIndex(const QString &code)
{
    const int index = findPosHoldProcessResultIndex(code);
    if (index < 0)
        return -1;
    const PosHoldProcessModel &hold = posHoldProcessResult()[std::size_t(index)];
    const auto &details = hold.posProcess.details;
    for (std::size_t i = 0; i < details.size(); ++i) {
        if (details[i].guid == hold.activeLineGuid)
            return int(i);
    }
    return -1;
}

std::vector<BuffetModeObjectBoxStruct> &buffetModeLists()
{
    static std::vector<BuffetModeObjectBoxStruct> list;
    return list;
}

int findBuffetModeIndex(const QString &code)
{
    const auto &list = buffetModeLists();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].code == code)
            return int(i);
    }
    return -1;
}

namespace
{

struct Departures {
    // Sequence number of the latest departure of any hold; 0 until one is noted.
    std::uint64_t last = 0;
    // By hold code as the store matches table numbers (letter case aside), the latest last; a
    // few are kept, as a screen looks only at those since it last showed the slot.
    QHash<QString, std::vector<HoldDeparture>> byHold;
};

Departures &departures()
{
    static Departures d;
    return d;
}

} // namespace

void noteOrderLeftHold(const QString &holdCode, const QString &wentTo, const QString &notice)
{
    Departures &d = departures();
    // The case-folded key makes "t-5" and "T-5" share one history.
    std::vector<HoldDeparture> &list = d.byHold[holdCode.toCaseFolded()];
    // Pre-increment makes the first departure 1, leaving 0 to mean none.
    list.push_back(HoldDeparture{++d.last, wentTo, notice});
    constexpr std::size_t kept = 8;
    // Only the 8 latest stay; when older ones were dropped, holdDepartureAfter returns the oldest
    // one still kept.
    if (list.size() > kept)
        list.erase(list.begin(), list.end() - kept);
    if (wentTo.isEmpty())
        qCInfo(lcOrder).noquote() << "order of" << holdCode << "ended outside the sale screen";
    else
        qCInfo(lcOrder).noquote() << "order of" << holdCode << "went to" << wentTo;
}

std::uint64_t lastHoldDeparture()
{
    return departures().last;
}

HoldDeparture holdDepartureAfter(const QString &holdCode, std::uint64_t since)
{
    const auto found = departures().byHold.constFind(holdCode.toCaseFolded());
    if (found == departures().byHold.constEnd())
        return {};
    // Entries are appended in rising sequence, so the first one past `since` is the earliest; e.g.
    // sequences 3, 7, 9 with since 5 give 7.
    for (const HoldDeparture &d : *found)
        if (d.sequence > since)
            return d;
    return {};
}

} // namespace zelu
