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
    }
    if (orderHooks().recountProductBadges)
        orderHooks().recountProductBadges(hold.posProcess);
    return process.result();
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
    return result;
}

} // namespace zelu
