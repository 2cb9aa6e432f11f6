#include "billbounds.h"


#include "linecommand.h"
#include "moneyround.h"
#include "processsummery.h"
#include "productfacts.h"
#include "replayrows.h"

#include "common/entrybounds.h"
#include "common/log.h"
#include "common/translation.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/store.h"
#include "store/storeopen.h"
#include "store/textfold.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>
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
    std::optional<qint64> gross = itemSatang(line.qty, line.price);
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

// The computed order the till holds for one hold and document mode, as its last replay left it,
// and what it was made from.
struct KeptOrder {
    store::Store *store = nullptr;
    std::uint64_t logRevision = 0;
    std::uint64_t productRevision = 0;
    std::int64_t lastLogMillis = 0;
    bool lastLineFromDevice = false; // no added item joins the last line
    PosProcessModel order;
    std::vector<std::int64_t> rowIds; // of the rows it was made from, ascending
    std::int64_t linesMade = 0;       // lines their add-item rows started, dropped ones included
    std::uint64_t generation = 0;     // names this order among every order kept (nextGeneration)
    QHash<QString, int> lineOf; // position by guid; -1 for a guid two lines carry
    // Every line the replay made is there (none dropped at 0), no line or option takes off
    // (nothing below 0) and every line is well within its bounds: only then do the order's sums
    // bound every figure of the bill, whatever its discount.
    bool plain = false;
};

// Every order kept is named by a number of its own, never given twice.
std::uint64_t nextGeneration()
{
    static std::uint64_t last = 0;
    return ++last;
}

QHash<QString, KeptOrder> &keptOrders()
{
    static QHash<QString, KeptOrder> kept;
    return kept;
}

QString keptKey(const QString &holdCode, std::int64_t docMode)
{
    return holdCode + QLatin1Char('\x1f') + QString::number(docMode);
}

std::uint64_t logRevision(store::Store &store)
{
    return store.boxRevision(store::Binding<PosLogObjectBoxStruct>::entityId);
}

std::uint64_t productRevision(store::Store &store)
{
    return store.boxRevision(store::Binding<ProductBarcodeObjectBoxStruct>::entityId);
}

// More than the satang roundings of the few figures a change touches and the order of the sums can
// move a figure by, and more than cash rounding adds: a change judged on the kept sums is taken
// only with this much to spare, else the order is replayed.
constexpr double kSpare = 5.0;
const double kAmountBound = fromSatang(maxAmountSatang);

// What a line adds to the order's sums before the bill discount: its net amount and its options.
double shareOf(const PosProcessDetailModel &line)
{
    if (line.is_void)
        return 0.0;
    double share = line.total_amount - line.discount;
    for (const PosProcessDetailExtraModel &option : line.extra)
        if (!option.is_void)
            share += option.total_amount;
    return share;
}

// No piece of the line below 0, nor its quantity or prices: its share goes into the VAT-able,
// exempt, food and drink sums as it is, and it passes the sign check of the line a row acts on.
bool takesNothingOff(const PosProcessDetailModel &line)
{
    if (line.is_void)
        return true;
    if (!(line.qty >= 0) || !(line.price >= 0) || !(line.total_amount - line.discount >= 0))
        return false;
    for (const PosProcessDetailExtraModel &option : line.extra)
        if (!option.is_void && (!(option.price >= 0) || !(option.total_amount >= 0)))
            return false;
    return true;
}

// checkLineBounds passes for the line, with kSpare to spare on every amount it weighs.
bool wellWithinLineBounds(const PosProcessDetailModel &line)
{
    if (line.is_void)
        return true;
    if (!std::isfinite(line.qty) || std::fabs(line.qty) > maxQuantity)
        return false;
    double prices = std::fabs(line.price);
    double withOptions = std::fabs(line.total_amount);
    double most = std::max({std::fabs(line.price), std::fabs(line.total_amount), std::fabs(line.total_amount_with_extra),
                            std::fabs(line.discount)});
    for (const PosProcessDetailExtraModel &option : line.extra) {
        if (option.is_void)
            continue;
        prices += std::fabs(option.price);
        withOptions += std::fabs(option.total_amount);
        most = std::max({most, std::fabs(option.price), std::fabs(option.total_amount)});
    }
    most = std::max({most, withOptions, std::fabs(line.qty) * prices});
    return std::isfinite(most) && most + kSpare <= kAmountBound;
}

// Every figure checkOrderBounds weighs is within the bound, cash rounding included, for an order
// whose lines take nothing off and whose sum before the bill discount is `amount`: the VAT-able
// and exempt sums, the bill discount and its share are each at most that sum, the VAT at most
// the rate of it. A rate below 0 is left to the replay: inside the prices it makes the amount
// before VAT many times the bill.
bool wellWithinOrderBounds(double amount)
{
    const VatSetting vat = currentVatSetting();
    const double rate = vat.isvatregister ? vat.vatrate : 0.0;
    if (!(rate >= 0.0))
        return false;
    const double most = std::fabs(amount) * (1.0 + rate / 100.0) + kSpare;
    return std::isfinite(most) && most <= kAmountBound;
}

// The line's options follow its quantity and its amounts are formed again, as the replay does.
void recalcLine(PosProcessDetailModel &line)
{
    double options = 0;
    for (PosProcessDetailExtraModel &option : line.extra) {
        option.qty = line.qty;
        option.total_amount = option.qty * option.price;
        options += option.total_amount;
    }
    line.total_amount = roundFixed2(line.qty * line.price);
    line.total_amount_with_extra = line.total_amount + options;
}

// The line discount taken again from the line as it now stands, as the replay's last pass does.
void rediscountLine(PosProcessDetailModel &line)
{
    if (line.discount_text.isEmpty())
        return;
    line.discount = lineDiscountOf(line);
    recalcLine(line);
}

// The kept order of the hold while it still stands for the store; null when there is none, it
// is not plain, or the store's rows or catalogue changed since it was made.
const KeptOrder *standingOrder(const QString &holdCode, std::int64_t docMode)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return nullptr;
    const auto kept = keptOrders().constFind(keptKey(holdCode, docMode));
    if (kept == keptOrders().constEnd() || !kept->plain || kept->store != store ||
        kept->logRevision != logRevision(*store) || kept->productRevision != productRevision(*store))
        return nullptr;
    return &*kept;
}

// The line of the kept order a row addresses by guid, as the replay finds it; null when there is
// none or two lines carry the guid.
const PosProcessDetailModel *keptLine(const KeptOrder &kept, const QString &guid)
{
    const int at = kept.lineOf.value(guid, -1);
    return at < 0 ? nullptr : &kept.order.details[std::size_t(at)];
}

// Whether the order, with `before` (a line of the kept order, or none) become `after` (or none),
// is surely within the bounds.
bool changeWellWithin(const KeptOrder &kept, const PosProcessDetailModel *before, const PosProcessDetailModel *after)
{
    double amount = kept.order.detail_total_amount_before_discount;
    if (before)
        amount -= shareOf(*before);
    if (after) {
        if (!takesNothingOff(*after) || !wellWithinLineBounds(*after))
            return false;
        amount += shareOf(*after);
    }
    return wellWithinOrderBounds(amount);
}

// Whether the order of args with `row` replayed after every stored row is surely within the bounds
// and leaves no line the row acts on below 0, judged on the kept order alone. False is no refusal:
// the caller then replays the order.
bool rowSurelyKeepsBounds(const ProcessArgs &args, const PosLogObjectBoxStruct &row)
{
    const KeptOrder *kept = standingOrder(args.holdCode, args.docMode);
    // A row logged before the last stored row would be replayed among them, not after them.
    if (!kept || row.log_date_time.millis() < kept->lastLogMillis)
        return false;
    const std::vector<PosProcessDetailModel> &lines = kept->order.details;
    if (row.command_code == LogCommand::AddItem) {
        Result<ProductFacts> facts = productFactsCache().lookup(*kept->store)(row.barcode);
        if (!facts)
            return false;
        if (facts->mayMerge && !kept->lastLineFromDevice && row.extra_code != kDeviceLineMark &&
            !lines.empty() && lines.back().barcode == row.barcode && lines.back().price == row.price &&
            !lines.back().is_void) {
            PosProcessDetailModel merged = lines.back();
            merged.qty += row.qty;
            recalcLine(merged);
            rediscountLine(merged);
            return changeWellWithin(*kept, &lines.back(), &merged);
        }
        PosProcessDetailModel added;
        added.guid = row.guid_auto_fixed;
        added.qty = row.qty;
        added.price = row.price;
        added.total_amount = roundFixed2(row.price * row.qty);
        added.total_amount_with_extra = added.total_amount;
        return changeWellWithin(*kept, nullptr, &added);
    }
    const PosProcessDetailModel *line = keptLine(*kept, row.guid_ref);
    if (!line)
        return false;
    PosProcessDetailModel changed = *line;
    if (applyLineCommand(changed, row.command_code, row.qty, row.price)) {
        recalcLine(changed);
        rediscountLine(changed);
        return changeWellWithin(*kept, line, &changed);
    }
    switch (row.command_code) {
    case LogCommand::LineDiscount:
        changed.discount_text = row.discount_text;
        break;
    case LogCommand::AddOption: {
        PosProcessDetailExtraModel option;
        option.guid_code_or_ref = row.guid_code_ref;
        option.qty = row.qty;
        option.price = row.price;
        option.total_amount = roundFixed2(roundFixed2(row.price) * changed.qty);
        option.is_void = changed.is_void;
        option.is_except_vat = row.is_except_vat;
        changed.extra.push_back(std::move(option));
        rediscountLine(changed);
        return changeWellWithin(*kept, line, &changed);
    }
    default:
        return false;
    }
    recalcLine(changed);
    rediscountLine(changed);
    return changeWellWithin(*kept, line, &changed);
}

} // namespace

namespace
{

// Lines are numbered as the replay makes them: a gap is a line dropped at quantity 0, which a
// later row may bring back and an added item may merge into.
bool plainOrder(const PosProcessModel &order)
{
    const std::vector<PosProcessDetailModel> &details = order.details;
    if (!details.empty() && details.back().index != std::int64_t(details.size()) - 1)
        return false;
    return std::all_of(details.cbegin(), details.cend(), [](const PosProcessDetailModel &line) {
        return takesNothingOff(line) && wellWithinLineBounds(line);
    });
}

// Where each line of the kept order is, and whether the order is plain.
void indexKeptLines(KeptOrder &kept)
{
    const std::vector<PosProcessDetailModel> &details = kept.order.details;
    kept.lineOf.clear();
    kept.lineOf.reserve(qsizetype(details.size()));
    for (std::size_t i = 0; i < details.size(); ++i) {
        const auto known = kept.lineOf.find(details[i].guid);
        if (known == kept.lineOf.end())
            kept.lineOf.insert(details[i].guid, int(i));
        else
            *known = -1;
    }
    kept.plain = plainOrder(kept.order);
}

} // namespace

void keepComputedOrder(const ProcessArgs &args, const PosProcessModel &order,
                       const PosProcessResultModel &replay)
{
    keepComputedOrder(args, PosProcessModel(order), replay);
}

void keepComputedOrder(const ProcessArgs &args, PosProcessModel &&order, const PosProcessResultModel &replay)
{
    const std::int64_t lastLogMillis = replay.lastLogMillis;
    store::Store *store = objectBoxStore();
    if (!store)
        return;
    KeptOrder &kept = keptOrders()[keptKey(args.holdCode, args.docMode)];
    kept.store = store;
    kept.logRevision = logRevision(*store);
    kept.productRevision = productRevision(*store);
    kept.lastLogMillis = lastLogMillis;
    kept.lastLineFromDevice = replay.lastLineFromDevice;
    kept.order = std::move(order);
    kept.rowIds = replay.rowIds;
    kept.linesMade = replay.linesMade;
    kept.generation = nextGeneration();
    indexKeptLines(kept);
}

namespace
{

// The kept order of the hold while it stands for the store as it is, plain or not; null otherwise.
KeptOrder *keptForStore(const QString &holdCode, std::int64_t docMode)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return nullptr;
    const auto kept = keptOrders().find(keptKey(holdCode, docMode));
    if (kept == keptOrders().end() || kept->store != store || kept->logRevision != logRevision(*store) ||
        kept->productRevision != productRevision(*store))
        return nullptr;
    return &*kept;
}

} // namespace

std::optional<bool> ComputedOrder::billsLine(const QString &guid) const
{
    const auto bills = [](const PosProcessDetailModel &d) { return !d.is_void && d.qty != 0; };
    const int at = lineOf->value(guid, -2);
    if (at >= 0)
        return bills(order->details[std::size_t(at)]);
    if (at == -2)
        return std::nullopt;
    const auto last = std::find_if(order->details.crbegin(), order->details.crend(),
                                   [&](const PosProcessDetailModel &d) { return d.guid == guid; });
    return bills(*last);
}

Result<ComputedOrder> computedOrderNow(const QString &holdCode, std::int64_t docMode)
{
    const KeptOrder *kept = keptForStore(holdCode, docMode);
    if (!kept) {
        const ProcessArgs args{.docMode = docMode, .holdCode = holdCode};
        PosProcess process;
        Result<PosProcessModel> order = process.process(args);
        if (!order)
            return order.error();
        keepComputedOrder(args, std::move(order).value(), process.result());
        kept = keptForStore(holdCode, docMode);
        if (!kept)
            return storeNotOpen();
    }
    return ComputedOrder{.order = &kept->order, .lineOf = &kept->lineOf};
}

Result<std::optional<OrderWithLines>>
keptOrderWithLines(const ProcessArgs &args, const std::vector<std::vector<PosLogObjectBoxStruct>> &lines)
{
    const std::optional<OrderWithLines> none;
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    const auto found = keptOrders().find(keptKey(args.holdCode, args.docMode));
    if (found == keptOrders().end() || found->store != store ||
        found->productRevision != productRevision(*store))
        return none;
    KeptOrder &kept = *found;
    std::optional<std::vector<std::int64_t>> changed =
        store->changedSince(store::Binding<PosLogObjectBoxStruct>::entityId, kept.logRevision);
    if (!changed)
        return none;
    std::sort(changed->begin(), changed->end());
    changed->erase(std::unique(changed->begin(), changed->end()), changed->end());
    const std::string hold = store::foldText(args.holdCode);
    const auto ofTheOrder = [&](const PosLogObjectBoxStruct &r) {
        return r.is_void == 0 && r.success == 0 && r.doc_mode == args.docMode &&
               store::foldText(r.hold_code) == hold;
    };
    // Each line a staff device's, of its own rows, all open rows of the order.
    std::vector<std::int64_t> lineRowIds;
    for (const std::vector<PosLogObjectBoxStruct> &rows : lines) {
        if (rows.empty() || rows.front().command_code != LogCommand::AddItem ||
            rows.front().extra_code != kDeviceLineMark)
            return none;
        for (const PosLogObjectBoxStruct &r : rows) {
            if (!ofTheOrder(r) || (&r != &rows.front() && (r.command_code == LogCommand::AddItem ||
                                                           r.guid_ref != rows.front().guid_auto_fixed)))
                return none;
            lineRowIds.push_back(r.id);
        }
    }
    std::sort(lineRowIds.begin(), lineRowIds.end());
    const auto isLineRow = [&](std::int64_t id) {
        return std::binary_search(lineRowIds.cbegin(), lineRowIds.cend(), id);
    };
    const auto wasKept = [&](std::int64_t id) {
        return std::binary_search(kept.rowIds.cbegin(), kept.rowIds.cend(), id);
    };
    // No row the kept order was made from changed since (a row taken off, billed, moved to another
    // order or keyed again), the lines' rows are those it was made from and rows written since,
    // and every other row written since is of another order.
    const auto isChanged = [&](std::int64_t id) {
        return std::binary_search(changed->cbegin(), changed->cend(), id);
    };
    for (const std::int64_t id : lineRowIds)
        if (!wasKept(id) && !isChanged(id))
            return none;
    std::vector<std::int64_t> others;
    for (const std::int64_t id : *changed) {
        if (wasKept(id))
            return none;
        if (!isLineRow(id))
            others.push_back(id);
    }
    if (!others.empty()) {
        auto records = store->box<PosLogObjectBoxStruct>().getMany(others);
        if (!records)
            return records.error();
        for (const std::optional<PosLogObjectBoxStruct> &r : *records)
            if (r && ofTheOrder(*r))
                return none;
    }

    // Each line replayed from its own rows, where the kept order has it or after all of it.
    const VatSetting vat = currentVatSetting();
    const FactsLookup facts = productFactsCache().lookup(*store);
    const std::vector<PosProcessDetailModel> &details = kept.order.details;
    OrderWithLines made;
    made.madeFrom = kept.generation;
    LinesChange &change = made.change;
    struct Added {
        const PosLogObjectBoxStruct *add = nullptr;
        std::optional<PosProcessDetailModel> line;
    };
    std::vector<Added> added;
    std::int64_t lastLogMillis = kept.lastLogMillis;
    QSet<QString> replayed;
    for (const std::vector<PosLogObjectBoxStruct> &rows : lines) {
        std::vector<ReplayRow> own;
        own.reserve(rows.size());
        for (const PosLogObjectBoxStruct &r : rows) {
            own.push_back(replayRowOf(r));
            lastLogMillis = std::max<std::int64_t>(lastLogMillis, r.log_date_time.millis());
        }
        PosProcess process;
        Result<PosProcessModel> replay = process.replayRows(std::move(own), args, facts, vat);
        if (!replay)
            return replay.error();
        std::optional<PosProcessDetailModel> line;
        if (!replay->details.empty())
            line = std::move(replay->details.front());
        const QString &key = rows.front().guid_auto_fixed;
        if (replayed.contains(key))
            return none; // one line named twice
        replayed.insert(key);
        const int at = kept.lineOf.value(key, -2);
        if (at == -1)
            return none;
        if (at >= 0) {
            if (line) {
                line->index = details[std::size_t(at)].index;
                change.replaced.emplace_back(std::size_t(at), std::move(*line));
            } else {
                change.gone.push_back(std::size_t(at));
            }
        } else if (wasKept(rows.front().id)) {
            // A line the kept order dropped at 0: brought back, its place is not known here.
            if (line)
                return none;
        } else {
            if (rows.front().log_date_time.millis() < kept.lastLogMillis)
                return none;
            added.push_back({&rows.front(), std::move(line)});
        }
    }
    std::sort(change.gone.begin(), change.gone.end());
    // New lines in log order: the log time, ties by store id; numbered as the replay numbers them.
    std::sort(added.begin(), added.end(), [](const Added &a, const Added &b) {
        const std::int64_t ma = a.add->log_date_time.millis();
        const std::int64_t mb = b.add->log_date_time.millis();
        return ma != mb ? ma < mb : a.add->id < b.add->id;
    });
    std::int64_t linesMade = kept.linesMade;
    for (Added &a : added) {
        if (a.line) {
            a.line->index = linesMade;
            change.added.push_back(std::move(*a.line));
        }
        ++linesMade;
    }
    // Whether the order's last line is a staff device's, as the replay tells it.
    bool lastLineFromDevice = false;
    if (!change.added.empty()) {
        lastLineFromDevice = true;
    } else if (details.size() > change.gone.size()) {
        std::size_t last = details.size() - 1;
        for (auto gone = change.gone.crbegin(); gone != change.gone.crend() && *gone == last; ++gone)
            --last;
        if (replayed.contains(details[last].guid))
            lastLineFromDevice = true;
        else if (last == details.size() - 1)
            lastLineFromDevice = kept.lastLineFromDevice;
        else
            return none;
    }

    // The kept order changed as a replay would make it; where each line is changes only with a
    // line gone or added.
    std::vector<PosProcessDetailModel> now = std::move(kept.order.details);
    const std::size_t before = now.size() - change.gone.size();
    change.applyTo(now);
    PosProcessModel order;
    order.details = std::move(now);
    processSummery(order, args.cashRoundAmount, args.detailDiscountFormula, args.discountFoodOnly, vat);
    now = std::move(order.details);
    made.sums = order;
    order.details = std::move(now);
    made.result.lastLogMillis = lastLogMillis;
    made.result.lastLineFromDevice = lastLineFromDevice;
    made.result.linesMade = linesMade;
    made.result.rowIds.reserve(kept.rowIds.size() + lineRowIds.size());
    std::set_union(kept.rowIds.cbegin(), kept.rowIds.cend(), lineRowIds.cbegin(), lineRowIds.cend(),
                   std::back_inserter(made.result.rowIds));
    kept.order = std::move(order);
    kept.lastLogMillis = lastLogMillis;
    kept.lastLineFromDevice = lastLineFromDevice;
    kept.rowIds = made.result.rowIds;
    kept.linesMade = linesMade;
    kept.generation = nextGeneration();
    if (!change.gone.empty()) {
        indexKeptLines(kept);
    } else {
        // Still plain when it was and every line replayed is: no gap in the lines' numbers, none
        // taking off, each well within its bounds.
        const std::vector<PosProcessDetailModel> &lines_ = kept.order.details;
        bool plain = kept.plain && (lines_.empty() || lines_.back().index == std::int64_t(lines_.size()) - 1);
        for (std::size_t i = before; i < lines_.size(); ++i) {
            const auto known = kept.lineOf.find(lines_[i].guid);
            if (known == kept.lineOf.end())
                kept.lineOf.insert(lines_[i].guid, int(i));
            else
                *known = -1;
        }
        for (const QString &key : replayed)
            if (const int at = kept.lineOf.value(key, -1); plain && at >= 0)
                plain =
                    takesNothingOff(lines_[std::size_t(at)]) && wellWithinLineBounds(lines_[std::size_t(at)]);
        kept.plain = plain;
    }
    kept.store = store;
    kept.logRevision = logRevision(*store);
    kept.productRevision = productRevision(*store);
    made.order = &kept.order;
    return std::optional<OrderWithLines>(std::move(made));
}

void LinesChange::applyTo(std::vector<PosProcessDetailModel> &lines) const
{
    for (const auto &[at, line] : replaced)
        lines[at] = line;
    if (!gone.empty()) {
        std::size_t stays = 0;
        auto next = gone.cbegin();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (next != gone.cend() && *next == i) {
                ++next;
                continue;
            }
            if (stays != i)
                lines[stays] = std::move(lines[i]);
            ++stays;
        }
        lines.resize(stays);
    }
    lines.insert(lines.end(), added.cbegin(), added.cend());
}

std::uint64_t keptGeneration(const QString &holdCode, std::int64_t docMode)
{
    const KeptOrder *kept = keptForStore(holdCode, docMode);
    return kept ? kept->generation : 0;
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

bool orderSurelyWithinBounds(double amount)
{
    return wellWithinOrderBounds(amount);
}

Result<std::optional<OrderWeight>> standingOrderWeight(const QString &holdCode, std::int64_t docMode,
                                                       std::int64_t addedAt)
{
    const KeptOrder *kept = standingOrder(holdCode, docMode);
    if (!kept) {
        store::Store *store = objectBoxStore();
        if (!store)
            return storeNotOpen();
        // None kept, or not for the store as it is: the order computed once now serves the checks
        // of every change until its rows change.
        const ProcessArgs args{.docMode = docMode, .holdCode = holdCode};
        PosProcess process;
        Result<PosProcessModel> order = process.process(args);
        if (!order)
            return order.error();
        keepComputedOrder(args, *order, process.result());
        kept = standingOrder(holdCode, docMode);
    }
    if (!kept || kept->lastLogMillis > addedAt)
        return std::optional<OrderWeight>();
    OrderWeight weight{.amount = kept->order.detail_total_amount_before_discount};
    if (!kept->order.details.empty()) {
        const PosProcessDetailModel &last = kept->order.details.back();
        weight.lastLineQty = std::fabs(last.qty);
        weight.lastLine = std::max({std::fabs(last.price), std::fabs(last.total_amount),
                                    std::fabs(last.total_amount_with_extra), std::fabs(last.discount),
                                    std::fabs(last.qty * last.price)});
        for (const PosProcessDetailExtraModel &option : last.extra)
            if (!option.is_void) {
                weight.lastOptions += std::fabs(option.price);
                weight.lastLine += std::fabs(option.total_amount);
            }
    }
    return std::optional<OrderWeight>(weight);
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
        if (rowSurelyKeepsBounds(args, row))
            return {};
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
    if (rowSurelyKeepsBounds(args, row))
        return {};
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
        std::optional<qint64> gross = itemSatang(line.qty, line.price);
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
    if (const KeptOrder *kept = standingOrder(args.holdCode, args.docMode)) {
        if (const PosProcessDetailModel *line = keptLine(*kept, lineGuid)) {
            const auto isChoice = [&](const PosProcessDetailExtraModel &option) {
                return option.guid_code_or_ref == choiceGuid;
            };
            // One option of that choice on the line: the one the removal takes.
            if (std::count_if(line->extra.begin(), line->extra.end(), isChoice) == 1) {
                PosProcessDetailModel changed = *line;
                std::erase_if(changed.extra, isChoice);
                recalcLine(changed);
                rediscountLine(changed);
                if (changeWellWithin(*kept, line, &changed))
                    return {};
            }
        }
    }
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
        // A stored row as it is about to be rewritten (a line's quantity grown where it stands)
        // takes the stored one's place.
        if (row.id != 0) {
            const auto stored = std::find_if(joined.begin(), joined.end(),
                                             [&](const ReplayRow &r) { return r.id == row.id; });
            if (stored != joined.end()) {
                *stored = std::move(added);
                continue;
            }
        }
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
    // Whatever the bill discount, the figures of a plain order stay within its sums.
    if (const KeptOrder *kept = standingOrder(after.holdCode, after.docMode))
        if (wellWithinOrderBounds(kept->order.detail_total_amount_before_discount))
            return {};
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
