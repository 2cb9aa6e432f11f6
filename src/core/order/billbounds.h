#pragma once

#include "posholdprocessmodel.h"
#include "posprocess.h"
#include "posprocessmodel.h"

#include "common/result.h"
#include "store/entities/poslogobjectboxstruct.h"

#include <QHash>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zelu
{

// The bounds an order keeps whatever path builds it (the sale screen, a remote terminal, a
// staff device's table): every sold line within 9,999 units, its price and amounts within
// 9,999,999.99; the order's totals, VAT included, within 9,999,999.99 too, and with
// `cashRounding` its amount to pay after cash rounding as well, so that the rounding of its
// payment cannot take the bill past the bound. The refusal's message is translated for the
// cashier (code "bounds.order"); the figure goes to the log.
VoidResult checkOrderBounds(const PosProcessModel &order, bool cashRounding);

// Whether the bill of an open order may yet be cash-rounded: when the payment page rounds
// (payTotalMoneyRoundMode 1), and always for a table, whose close from a staff device rounds.
bool cashRoundingAhead(const QString &holdCode);

// The open order of args.holdCode and args.docMode as it would be with `row` added to its log
// after every row stored: the store's rows and the row replayed together, nothing written.
Result<PosProcessModel> orderWithRow(const ProcessArgs &args, const PosLogObjectBoxStruct &row);

// Keeps `order`, a replay of args.holdCode and args.docMode just made from the store (`replay`
// tells when its last row was logged and whether its last line may be joined), as what the
// bounds of the next change of that order are judged against: the change is then weighed against
// the order's totals and the one line it touches instead of a replay of every row. The kept order
// stands while the store's command rows and catalogue are as they were when it was made; once
// either changed, the checks below replay.
void keepComputedOrder(const ProcessArgs &args, const PosProcessModel &order,
                       const PosProcessResultModel &replay);
void keepComputedOrder(const ProcessArgs &args, PosProcessModel &&order, const PosProcessResultModel &replay);

// The open order of `holdCode` and `docMode` as a replay of its log computes it now: the order kept
// for it (keepComputedOrder) while that stands for the store, else replayed from the store and
// kept. Its lines are the replay's; its sums are those of the arguments it was computed with. It
// stays valid until the next recompute or write of the store.
struct ComputedOrder {
    const PosProcessModel *order = nullptr;
    const QHash<QString, int> *lineOf =
        nullptr; // position of each line by guid; -1 for a guid two lines carry
    // Whether the order bills its line of that guid (not void, of a quantity; of two such lines the
    // last); none when it has no line of it.
    std::optional<bool> billsLine(const QString &guid) const;
};
Result<ComputedOrder> computedOrderNow(const QString &holdCode, std::int64_t docMode);

// How the lines of an order change when a few of them are replayed again: lines replaced where
// they stand, lines gone (dropped at 0) and lines added after all of them.
struct LinesChange {
    std::vector<std::pair<std::size_t, PosProcessDetailModel>> replaced; // by position
    std::vector<std::size_t> gone;                                       // positions, ascending
    std::vector<PosProcessDetailModel> added;
    // Makes the lines it was worked out on what they are now.
    void applyTo(std::vector<PosProcessDetailModel> &lines) const;
};
struct OrderWithLines {
    const PosProcessModel *order = nullptr;
    PosProcessResultModel result;
    // The kept order it was made from (keptGeneration) and how that order's lines changed: a copy
    // of that order becomes this one by the change and this one's sums (`sums`, the order but
    // for its lines).
    std::uint64_t madeFrom = 0;
    LinesChange change;
    PosProcessModel sums;
};

// The open order of args.holdCode and args.docMode after rows were written that act on a few lines
// only, computed from the order kept for it (keepComputedOrder) without replaying its log: each of
// `lines` holds every open row of one line, its add-item row first, and is a staff device's line
// (that row marked kDeviceLineMark), which no other row joins nor it another line. Its rows alone
// make it then, so only those lines are replayed, each where the kept order has it or, new, after
// all of it; the order's sums are formed again over its lines. This holds when every row of the
// log written since the order was kept is a row of one of `lines` or of another order. None when
// that cannot be told (nothing kept, the catalogue changed since, another row of the order changed,
// a line the kept order dropped at 0 brought back): the caller replays the log. The order made is
// kept in place of the one it was made from (`order` points to it, valid as computedOrderNow's).
// The result's lineGuid, commandCode and joinedInto are not a replay's.
Result<std::optional<OrderWithLines>>
keptOrderWithLines(const ProcessArgs &args, const std::vector<std::vector<PosLogObjectBoxStruct>> &lines);
// A number naming the order kept for the hold and document mode while it stands for the store (0
// when none does): every order kept, or changed by keptOrderWithLines, is named anew.
std::uint64_t keptGeneration(const QString &holdCode, std::int64_t docMode);

// What the bounds weigh of a hold's order for rows added after every stored one, without
// replaying it: the kept order of the hold (computed again from the store when none stands). None
// when the order cannot be weighed so (a line dropped at 0 or taking off, a line near its bounds,
// a row logged after `addedAt`); the caller then replays. Errors: those of the replay.
struct OrderWeight {
    double amount = 0.0;      // the order's sum before the bill discount
    double lastLine = 0.0;    // the largest figure of its last line, which an added item may join
    double lastLineQty = 0.0; // that line's quantity
    double lastOptions = 0.0; // and the prices of its options, which grow with it
};
Result<std::optional<OrderWeight>> standingOrderWeight(const QString &holdCode, std::int64_t docMode,
                                                       std::int64_t addedAt);
// Whether every figure checkOrderBounds weighs is within the bounds, with room to spare and cash
// rounding included, for an order none of whose lines or options takes off and whose sum before
// the bill discount, and every figure of each line, is at most `amount`.
bool orderSurelyWithinBounds(double amount);

// Whether a command row may join its order's log: a row that adds to the order (an item, +1, a
// quantity, a price, a line discount, an option) is refused when the order it leads to breaks
// the bounds above, with the rounding its bill may yet get (cashRoundingAhead). A void or a -1
// is refused only when it takes an order within the bounds past them (a line brought below 0 by
// a negative option, voided); an order already past them may always be brought down.
VoidResult checkRowKeepsBounds(const ProcessArgs &args, const PosLogObjectBoxStruct &row);

// Whether taking the option `choiceGuid` off the line `lineGuid` (its first stored row, as the
// sale screen takes it off) keeps the order within the bounds: a negative option taken off
// raises the line and the bill. Judged as a void is.
VoidResult checkOptionRemovalKeepsBounds(const ProcessArgs &args, const QString &choiceGuid,
                                         const QString &lineGuid);

// Whether the open orders (document mode 1) of `holdCodes`, joined into the last one as a move or a
// merge of tables joins them, keep the bounds above with the rounding the last one's bill may get:
// the rows the till added to a table count as much as the lines its devices sent. `moreRows`, not
// stored (a staff device's lines the order has not taken yet), are replayed after the stored rows;
// one with the id of a stored row replaces that row where it stands.
VoidResult checkJoinedOrdersKeepBounds(const QStringList &holdCodes,
                                       const std::vector<PosLogObjectBoxStruct> &moreRows = {});

// Whether the order of `after`'s hold, computed with `after` (another bill discount), keeps the
// bounds where computed with `before` it did: taking a bill discount off raises the bill and its
// VAT. An order already past them may always be changed.
VoidResult checkArgsKeepBounds(const ProcessArgs &before, const ProcessArgs &after);

// Whether a copy of the open order `copy.code` (a remote terminal's) holds every line this
// terminal's stored rows of `docMode` make, as they make it: each line there, voided or not as
// here, and a sold line with the same quantity, price, discount and sold options. A copy made
// before a row stored here (a line the cashier added at this till since) is refused with code
// "order.stale" and a translated message; a copy with lines of its own beside them is not this
// check's business.
VoidResult checkCopyHoldsStoredOrder(const PosHoldProcessModel &copy, int docMode);

} // namespace zelu
