#include "billbounds.h"

#include "moneyround.h"
#include "processsummery.h"
#include "productfacts.h"
#include "replayrows.h"

#include "common/entrybounds.h"
#include "common/log.h"
#include "common/translation.h"
#include "store/storeopen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelu
{

namespace
{

bool withinAmountBound(double baht)
{
    const std::optional<qint64> satang = satangOf(baht);
    return satang && *satang <= maxAmountSatang && *satang >= -maxAmountSatang;
}

Error orderRefused(const QString &key, const QString &what, double value)
{
    qCInfo(lcOrder).noquote() << "order past the bounds:" << what << QString::number(value, 'f', 3);
    return makeError(QStringLiteral("bounds.order"), language(key));
}

VoidResult checkLineBounds(const PosProcessDetailModel &line)
{
    if (!std::isfinite(line.qty) || std::fabs(line.qty) > maxQuantity)
        return orderRefused(QStringLiteral("quantity_too_large"), QStringLiteral("qty of ") + line.barcode,
                            line.qty);
    for (const double amount : {line.price, line.total_amount, line.total_amount_with_extra, line.discount})
        if (!withinAmountBound(amount))
            return orderRefused(QStringLiteral("line_amount_too_large"),
                                QStringLiteral("line ") + line.barcode, amount);
    // Its quantity times its prices, whatever its sums say: a remote terminal's order comes with
    // sums of its own making.
    std::optional<qint64> gross = lineSatang(line.qty, line.price);
    for (const PosProcessDetailExtraModel &option : line.extra)
        if (!option.is_void)
            gross = addSatang(gross, lineSatang(line.qty, option.price));
    if (!gross || *gross > maxAmountSatang || *gross < -maxAmountSatang)
        return orderRefused(QStringLiteral("line_amount_too_large"),
                            QStringLiteral("qty x price of ") + line.barcode, line.qty * line.price);
    // The line with its options, summed here: the line's own sum may predate its last option.
    std::optional<qint64> withOptions = satangOf(line.total_amount);
    for (const PosProcessDetailExtraModel &option : line.extra) {
        if (option.is_void)
            continue;
        if (!withinAmountBound(option.price) || !withinAmountBound(option.total_amount))
            return orderRefused(QStringLiteral("line_amount_too_large"),
                                QStringLiteral("option ") + option.barcode, option.total_amount);
        withOptions = addSatang(withOptions, satangOf(option.total_amount));
    }
    if (!withOptions || !withinAmountBound(fromSatang(*withOptions)))
        return orderRefused(QStringLiteral("line_amount_too_large"),
                            QStringLiteral("line with options ") + line.barcode,
                            withOptions ? fromSatang(*withOptions) : qQNaN());
    return {};
}

} // namespace

bool cashRoundingAhead(const QString &holdCode)
{
    return payTotalMoneyRoundMode() == 1 || holdCode.startsWith(QStringLiteral("T-"));
}

VoidResult checkOrderBounds(const PosProcessModel &order, bool cashRounding)
{
    for (const PosProcessDetailModel &line : order.details)
        if (!line.is_void)
            if (VoidResult r = checkLineBounds(line); !r)
                return r;
    const double totals[] = {order.total_amount,
                             order.total_amount_pay,
                             order.detail_total_amount_before_discount,
                             order.detail_total_discount,
                             order.total_vat_amount,
                             order.total_item_vat_amount,
                             order.total_item_except_vat_amount,
                             order.amount_before_calc_vat,
                             order.amount_after_calc_vat,
                             order.amount_except_vat};
    for (const double total : totals)
        if (!withinAmountBound(total))
            return orderRefused(QStringLiteral("order_total_too_large"), QStringLiteral("total"), total);
    // Cash rounding takes .88 and above up to the next baht: the bill's amount to pay is then
    // the rounded one.
    if (cashRounding && !withinAmountBound(roundMoneyForPay(order.total_amount)))
        return orderRefused(QStringLiteral("order_total_too_large"), QStringLiteral("rounded total"),
                            order.total_amount);
    return {};
}

namespace
{

Result<std::vector<ReplayRow>> storedRows(const ProcessArgs &args)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    return selectReplayRows(*store, args.holdCode, args.docMode);
}

Result<PosProcessModel> replayed(const ProcessArgs &args, std::vector<ReplayRow> rows)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    PosProcess process;
    return process.replayRows(std::move(rows), args, productFactsCache().lookup(*store), currentVatSetting());
}

// A change that may take away (a void, a -1, an option taken off) is refused only when it takes an
// order within the bounds past them: a negative option ("no egg -5") voided or taken off raises
// its line and the bill. An order already past them may always be brought down.
VoidResult keepsBoundsFrom(const ProcessArgs &args, const std::vector<ReplayRow> &before,
                           std::vector<ReplayRow> after)
{
    Result<PosProcessModel> changed = replayed(args, std::move(after));
    if (!changed)
        return changed.error();
    const bool rounding = cashRoundingAhead(args.holdCode);
    VoidResult kept = checkOrderBounds(*changed, rounding);
    if (kept)
        return kept;
    Result<PosProcessModel> was = replayed(args, before);
    if (!was)
        return was.error();
    return checkOrderBounds(*was, rounding) ? kept : VoidResult{};
}

} // namespace

Result<PosProcessModel> orderWithRow(const ProcessArgs &args, const PosLogObjectBoxStruct &row)
{
    Result<std::vector<ReplayRow>> rows = storedRows(args);
    if (!rows)
        return rows.error();
    ReplayRow added = replayRowOf(row);
    // After every stored row, even one stored in the same millisecond.
    added.id = std::numeric_limits<std::int64_t>::max();
    rows->push_back(std::move(added));
    return replayed(args, std::move(rows).value());
}

VoidResult checkRowKeepsBounds(const ProcessArgs &args, const PosLogObjectBoxStruct &row)
{
    switch (row.command_code) {
    case LogCommand::AddItem:
    case LogCommand::QtyPlusOne:
    case LogCommand::SetQty:
    case LogCommand::SetPrice:
    case LogCommand::LineDiscount:
    case LogCommand::AddOption:
        break;
    case LogCommand::QtyMinusOne:
    case LogCommand::VoidLine: {
        Result<std::vector<ReplayRow>> before = storedRows(args);
        if (!before)
            return before.error();
        std::vector<ReplayRow> after = *before;
        ReplayRow added = replayRowOf(row);
        added.id = std::numeric_limits<std::int64_t>::max();
        after.push_back(std::move(added));
        return keepsBoundsFrom(args, *before, std::move(after));
    }
    default:
        return {};
    }
    Result<PosProcessModel> order = orderWithRow(args, row);
    if (!order)
        return order.error();
    if (VoidResult kept = checkOrderBounds(*order, cashRoundingAhead(args.holdCode)); !kept)
        return kept;
    // No sold line below 0 either: a negative option ("no egg -5") may bring its line down, not
    // past 0, whether the option comes last or the line is repriced under it.
    for (const PosProcessDetailModel &line : order->details) {
        // The line the row acts on or adds; another line's sign is not this row's doing.
        if (line.is_void || (line.guid != row.guid_ref && line.guid != row.guid_auto_fixed))
            continue;
        std::optional<qint64> gross = lineSatang(line.qty, line.price);
        for (const PosProcessDetailExtraModel &option : line.extra)
            if (!option.is_void)
                gross = addSatang(gross, lineSatang(line.qty, option.price));
        if (gross && *gross < 0)
            return orderRefused(QStringLiteral("line_amount_negative"),
                                QStringLiteral("line ") + line.barcode, fromSatang(*gross));
    }
    return {};
}

VoidResult checkOptionRemovalKeepsBounds(const ProcessArgs &args, const QString &choiceGuid,
                                         const QString &lineGuid)
{
    Result<std::vector<ReplayRow>> before = storedRows(args);
    if (!before)
        return before.error();
    // The row the removal takes: the first stored of that choice on that line.
    std::vector<ReplayRow> after = *before;
    auto first = after.end();
    for (auto it = after.begin(); it != after.end(); ++it)
        if (it->commandCode == LogCommand::AddOption && it->guidCodeRef == choiceGuid &&
            it->guidRef == lineGuid && (first == after.end() || it->id < first->id))
            first = it;
    if (first == after.end())
        return {};
    after.erase(first);
    return keepsBoundsFrom(args, *before, std::move(after));
}

VoidResult checkJoinedOrdersKeepBounds(const QStringList &holdCodes,
                                       const std::vector<PosLogObjectBoxStruct> &moreRows)
{
    std::vector<ReplayRow> joined;
    ProcessArgs args{.cashRoundAmount = false,
                     .detailDiscountFormula = QString(),
                     .discountFoodOnly = false,
                     .docMode = 1,
                     .holdCode = QString()};
    for (const QString &holdCode : holdCodes) {
        args.holdCode = holdCode;
        Result<std::vector<ReplayRow>> rows = storedRows(args);
        if (!rows)
            return rows.error();
        joined.insert(joined.end(), std::make_move_iterator(rows->begin()),
                      std::make_move_iterator(rows->end()));
    }
    for (const PosLogObjectBoxStruct &row : moreRows) {
        ReplayRow added = replayRowOf(row);
        // After every stored row, even one stored in the same millisecond; among themselves in
        // the order given (an option after its line).
        added.id = std::numeric_limits<std::int64_t>::max();
        joined.push_back(std::move(added));
    }
    Result<PosProcessModel> order = replayed(args, std::move(joined));
    if (!order)
        return order.error();
    return checkOrderBounds(*order, cashRoundingAhead(args.holdCode));
}

VoidResult checkArgsKeepBounds(const ProcessArgs &before, const ProcessArgs &after)
{
    Result<std::vector<ReplayRow>> rows = storedRows(after);
    if (!rows)
        return rows.error();
    Result<PosProcessModel> changed = replayed(after, *rows);
    if (!changed)
        return changed.error();
    const bool rounding = cashRoundingAhead(after.holdCode);
    VoidResult kept = checkOrderBounds(*changed, rounding);
    if (kept)
        return kept;
    Result<PosProcessModel> was = replayed(before, std::move(rows).value());
    if (!was)
        return was.error();
    return checkOrderBounds(*was, rounding) ? kept : VoidResult{};
}

namespace
{

bool sameFigure(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

int soldOptions(const PosProcessDetailModel &line)
{
    int n = 0;
    for (const PosProcessDetailExtraModel &option : line.extra)
        n += option.is_void ? 0 : 1;
    return n;
}

} // namespace

VoidResult checkCopyHoldsStoredOrder(const PosHoldProcessModel &copy, int docMode)
{
    const ProcessArgs args{.cashRoundAmount = false,
                           .detailDiscountFormula = QString(),
                           .discountFoodOnly = false,
                           .docMode = docMode,
                           .holdCode = copy.code};
    Result<std::vector<ReplayRow>> rows = storedRows(args);
    if (!rows)
        return rows.error();
    Result<PosProcessModel> stored = replayed(args, std::move(rows).value());
    if (!stored)
        return stored.error();
    for (const PosProcessDetailModel &line : stored->details) {
        const auto found = std::find_if(copy.posProcess.details.cbegin(), copy.posProcess.details.cend(),
                                        [&](const PosProcessDetailModel &d) { return d.guid == line.guid; });
        const bool same = found != copy.posProcess.details.cend() && found->is_void == line.is_void &&
                          (line.is_void || (sameFigure(found->qty, line.qty) && sameFigure(found->price, line.price) &&
                                            found->discount_text == line.discount_text &&
                                            soldOptions(*found) == soldOptions(line)));
        if (!same) {
            qCInfo(lcOrder).noquote() << "copy of" << copy.code << "lacks line" << line.guid << line.barcode
                                      << "as stored here";
            return makeError(QStringLiteral("order.stale"),
                             language(QStringLiteral("remote_copy_stale")).arg(copy.code.left(40)));
        }
    }
    return {};
}

} // namespace zelu
