#include "poscompileprocess.h"

#include "billbounds.h"
#include "holdresults.h"

#include <QHash>

namespace zelu
{

namespace
{

// Recomputes are numbered as they start; an entry keeps the number of the one it holds, so a
// recompute that started earlier (one re-entered from a hook, say) cannot put back an older
// computed order.
struct Freshness {
    std::uint64_t started = 0;
    QHash<QString, std::uint64_t> stored;
};

Freshness &freshness()
{
    static Freshness f;
    return f;
}

// The kept order an entry's computed order was last stored from (keptGeneration), and where its
// lines then lay: while both still hold, the entry's lines are that order's, and a change of a few
// of them is made on the entry's own lines instead of a copy of the whole order.
struct StoredFrom {
    std::uint64_t generation = 0;
    const PosProcessDetailModel *lines = nullptr;
    std::size_t count = 0;
};

QHash<QString, StoredFrom> &storedFrom()
{
    static QHash<QString, StoredFrom> stored;
    return stored;
}

void noteStoredFrom(const PosHoldProcessModel &hold, const ProcessArgs &args)
{
    storedFrom()[hold.code] = StoredFrom{keptGeneration(args.holdCode, args.docMode),
                                         hold.posProcess.details.data(), hold.posProcess.details.size()};
}

// Replays one hold and stores its computed order in the entry at `index` unless a newer
// recompute of that entry has stored one meanwhile.
Result<PosProcessResultModel> replayInto(std::size_t index, const ProcessArgs &args)
{
    const std::uint64_t serial = ++freshness().started;
    PosProcess process;
    Result<PosProcessModel> order = process.process(args);
    if (!order)
        return order.error();
    PosHoldProcessModel &hold = posHoldProcessResult()[index];
    std::uint64_t &stored = freshness().stored[hold.code];
    if (serial > stored) {
        stored = serial;
        hold.posProcess = std::move(order).value();
        keepComputedOrder(args, hold.posProcess, process.result());
        noteStoredFrom(hold, args);
    }
    if (orderHooks().recountProductBadges)
        orderHooks().recountProductBadges(hold.posProcess);
    return process.result();
}

// Stores an order computed without a replay (and kept already) in the entry at `index`, as
// replayInto stores one.
PosProcessResultModel storeInto(std::size_t index, const ProcessArgs &args, OrderWithLines made)
{
    const std::uint64_t serial = ++freshness().started;
    PosHoldProcessModel &hold = posHoldProcessResult()[index];
    std::uint64_t &stored = freshness().stored[hold.code];
    if (serial > stored) {
        stored = serial;
        const StoredFrom from = storedFrom().value(hold.code);
        std::vector<PosProcessDetailModel> &lines = hold.posProcess.details;
        if (from.generation == made.madeFrom && from.generation != 0 && from.lines == lines.data() &&
            from.count == lines.size()) {
            // The entry holds the order it was made from: only its changed lines change, and its
            // sums become the new order's.
            made.change.applyTo(lines);
            PosProcessModel order = std::move(made.sums);
            order.details = std::move(lines);
            hold.posProcess = std::move(order);
        } else {
            hold.posProcess = *made.order;
        }
        noteStoredFrom(hold, args);
    }
    if (orderHooks().recountProductBadges)
        orderHooks().recountProductBadges(hold.posProcess);
    return std::move(made.result);
}

// What every recompute does once the entry's own order is computed: the remote terminals' orders
// out of date are replayed, and the pushes started.
VoidResult publishRecompute(const ProcessArgs &args)
{
    const OrderHooks &hooks = orderHooks();
    const std::vector<RemoteTerminalState> terminals =
        hooks.remoteTerminals ? hooks.remoteTerminals() : std::vector<RemoteTerminalState>();
    for (std::size_t i = 0; i < terminals.size(); ++i) {
        const RemoteTerminalState &terminal = terminals[i];
        if (terminal.processSuccess)
            continue;
        if (terminal.holdCodeActive && terminal.docModeActive && *terminal.holdCodeActive != args.holdCode) {
            const int shown = findPosHoldProcessResultIndex(*terminal.holdCodeActive);
            if (shown >= 0) {
                const ProcessArgs remote{.cashRoundAmount = args.cashRoundAmount,
                                         .detailDiscountFormula = QString(),
                                         .discountFoodOnly = args.discountFoodOnly,
                                         .docMode = *terminal.docModeActive,
                                         .holdCode = *terminal.holdCodeActive};
                Result<PosProcessResultModel> replayed = replayInto(std::size_t(shown), remote);
                if (!replayed)
                    return replayed.error();
            }
        }
        if (hooks.markRemoteProcessed)
            hooks.markRemoteProcessed(i);
    }

    if (hooks.sendProcessToCustomerDisplay)
        hooks.sendProcessToCustomerDisplay();
    if (hooks.sendProcessToRemote)
        hooks.sendProcessToRemote();
    return {};
}

} // namespace

OrderHooks &orderHooks()
{
    static OrderHooks hooks;
    return hooks;
}

Result<PosProcessResultModel> posCompileProcess(const ProcessArgs &args)
{
    PosProcessResultModel result;
    const int index = findPosHoldProcessResultIndex(args.holdCode);
    if (index >= 0) {
        Result<PosProcessResultModel> own = replayInto(std::size_t(index), args);
        if (!own)
            return own.error();
        result = own.value();
    }
    if (VoidResult published = publishRecompute(args); !published)
        return published.error();
    return result;
}

Result<PosProcessResultModel> posCompileLines(const ProcessArgs &args,
                                              const std::vector<std::vector<PosLogObjectBoxStruct>> &lines)
{
    const int index = findPosHoldProcessResultIndex(args.holdCode);
    if (index < 0)
        return posCompileProcess(args);
    Result<std::optional<OrderWithLines>> made = keptOrderWithLines(args, lines);
    if (!made)
        return made.error();
    if (!*made)
        return posCompileProcess(args);
    PosProcessResultModel result = storeInto(std::size_t(index), args, std::move(**made));
    if (VoidResult published = publishRecompute(args); !published)
        return published.error();
    return result;
}

} // namespace zelu
