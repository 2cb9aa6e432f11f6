#pragma once

#include "posprocess.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zelu
{

// A remote terminal as a recompute sees it: the hold it shows and whether that hold's computed
// order is up to date. The local network service keeps the device list.
struct RemoteTerminalState {
    std::optional<QString> holdCodeActive;
    std::optional<std::int64_t> docModeActive;
    bool processSuccess = false;
};

// What a recompute hands on to its neighbours. The local network service and the sale screen
// set these; an unset hook is skipped.
struct OrderHooks {
    // The remote terminals, in the service's list order.
    std::function<std::vector<RemoteTerminalState>()> remoteTerminals;
    // Marks the terminal at that position of the list up to date (processSuccess true).
    std::function<void(std::size_t position)> markRemoteProcessed;
    // Recounts the in-order badges of the product cards on show from a computed order.
    std::function<void(const PosProcessModel &order)> recountProductBadges;
    // Start the pushes of the active order to customer displays ("process") and of each remote
    // terminal's shown order ("process_result"); neither is waited for.
    std::function<void()> sendProcessToCustomerDisplay;
    std::function<void()> sendProcessToRemote;
    // Start the "pay_screen" push of the active order to every registered customer display,
    // connected or not, when the payment screen opens; not waited for.
    std::function<void()> sendPayScreenToCustomerDisplay;
    // The cashier changed a table's order at the sale screen (a void, a quantity) or cleared it
    // (`cleared`): the table's figures that devices read are counted again.
    std::function<void(const QString &tableNumber, bool cleared)> tableOrderChanged;
};

OrderHooks &orderHooks();

// The one way an open order is recomputed and published: replays the hold's log into the
// entry's computed order, recounts the badges, replays the holds that remote terminals show and
// that are out of date (with no bill discount), marks those terminals up to date and starts the
// pushes. Synchronous: it runs to its end before anything else touches the store, and an entry
// never takes a computed order older than the one it holds. A failed replay ends the call with
// that failure: entries stored before it keep their new orders, terminals not yet handled stay
// out of date and nothing is pushed. For a code that names no entry nothing is replayed and the
// result is empty, but the terminals and pushes are still handled.
Result<PosProcessResultModel> posCompileProcess(const ProcessArgs &args);

// posCompileProcess after rows were written that act on a few lines of the order only, each a
// staff device's line of its own: `lines` holds every open row of each, its add-item row first.
// The entry's order is then computed from the one kept for it with only those lines replayed
// (keptOrderWithLines), and the whole log replayed wherever that cannot be told for sure; either
// way the entry, the remote terminals and the pushes are as after posCompileProcess.
Result<PosProcessResultModel> posCompileLines(const ProcessArgs &args,
                                              const std::vector<std::vector<PosLogObjectBoxStruct>> &lines);

} // namespace zelu
