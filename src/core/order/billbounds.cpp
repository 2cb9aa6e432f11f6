#include "billbounds.h"

#include "moneyround.h"
#include "processsummery.h"
#include "productfacts.h"
#include "replayrows.h"

#include "common/entrybounds.h"
#include "common/log.h"
#include "common/translation.h"
#include "store/storeopen.h"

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

Result<PosProcessModel> orderWithRow(const ProcessArgs &args, const PosLogObjectBoxStruct &row)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    Result<std::vector<ReplayRow>> rows = selectReplayRows(*store, args.holdCode, args.docMode);
    if (!rows)
        return rows.error();
    ReplayRow added = replayRowOf(row);
    // After every stored row, even one stored in the same millisecond.
    added.id = std::numeric_limits<std::int64_t>::max();
    rows->push_back(std::move(added));
    PosProcess process;
    return process.replayRows(std::move(rows).value(), args, productFactsCache().lookup(*store),
                              currentVatSetting());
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
    default:
        return {};
    }
    Result<PosProcessModel> order = orderWithRow(args, row);
    if (!order)
        return order.error();
    return checkOrderBounds(*order, cashRoundingAhead(args.holdCode));
}

} // namespace zelu
