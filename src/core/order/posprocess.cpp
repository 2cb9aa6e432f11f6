/*
 * Replays an open order's command log into its computed order. Rows come from the store through
 * process or selectOpenRows, or from a caller through replay, and all of them end in replayRows.
 * replayRows resets every per-replay member and then works in stages: a first pass creates lines
 * and applies line commands through a guid index, a second pass applies line discounts, lines at
 * quantity 0 are dropped, and processSummery forms the totals. Product facts are looked up once
 * per barcode per replay. After the order is handed over, m_handedOver keeps enough of each line
 * for findByBarCodeAndPrice to keep answering.
 */
#include "posprocess.h"

#include "store/storeopen.h"

#include "linecommand.h"
#include "moneyround.h"

#include "common/log.h"
#include "model/pricedatamodel.h"
#include "store/helpers/posloghelper.h"

#include <algorithm>
#include <utility>

namespace zelu
{

void sortLogRows(std::vector<PosLogObjectBoxStruct> &rows)
{
    // Orders rows by stored milliseconds, then by id. Rows equal in both compare as equivalent, so
    // the stable sort below leaves them in the order given.
    const auto before = [](const PosLogObjectBoxStruct &a, const PosLogObjectBoxStruct &b) {
        const qint64 ma = a.log_date_time.millis();
        const qint64 mb = b.log_date_time.millis();
        if (ma != mb)
            return ma < mb;
        return a.id < b.id;
    };
    // The store hands them over in time order already; only ties may need their ids.
    if (std::is_sorted(rows.begin(), rows.end(), before))
        return;
    std::stable_sort(rows.begin(), rows.end(), before);
}

// One entry that fails to parse fails the whole list rather than being skipped; only a list whose
// every entry parses reaches salePrice.
Result<double> getProductPrice(const QString &prices)
{
    const Result<Json> decoded = json::parse(prices);
    if (!decoded)
        return makeError(QStringLiteral("json"), QStringLiteral("price list: ") + decoded.error().message);
    if (!decoded->is_array())
        return makeError(QStringLiteral("json"), QStringLiteral("price list: not a list"));
    QList<PriceDataModel> list;
    list.reserve(qsizetype(decoded->size()));
    for (const Json &entry : *decoded) {
        Result<PriceDataModel> price = PriceDataModel::fromJson(entry);
        if (!price)
            return makeError(QStringLiteral("json"), QStringLiteral("price list: ") + price.error().message);
        list.push_back(price.value());
    }
    return salePrice(list);
}

// Memoizes per barcode for one replay. A failed lookup is not stored, but replayRows stops at the
// first failure anyway. A product missing from the catalogue comes back from replay's lookup as a
// default ProductFacts and is cached like any other.
Result<ProductFacts> PosProcess::productFacts(const QString &barcode, const FactsLookup &facts)
{
    const auto known = m_products.constFind(barcode);
    if (known != m_products.constEnd())
        return *known;
    Result<ProductFacts> found = facts(barcode);
    if (!found)
        return found.error();
    m_products.insert(barcode, *found);
    return found;
}

Result<PosProcessModel> PosProcess::process(const ProcessArgs &args)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    Result<std::vector<ReplayRow>> rows = selectReplayRows(*store, args.holdCode, args.docMode);
    if (!rows)
        return rows.error();
    // Product facts come from the process-wide cache and VAT from the current configuration, so
    // two calls can differ when either changes between them.
    return replayRows(std::move(rows).value(), args, productFactsCache().lookup(*store), currentVatSetting());
}

Result<std::vector<PosLogObjectBoxStruct>> selectOpenRows(const QString &holdCode, std::int64_t docMode)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    using P = PosLogObjectBoxStruct_;
    auto rows = store->box<PosLogObjectBoxStruct>()
                    .query(P::hold_code.equals(holdCode) && P::is_void.equals(0) &&
                           P::doc_mode.equals(docMode) && P::success.equals(0))
                    .order(P::log_date_time)
                    .build()
                    .find();
    if (!rows)
        return rows.error();
    // The query orders by log time alone, which leaves rows with equal times in no set order; this
    // sort orders them by id.
    sortLogRows(*rows);
    return rows;
}

Result<PosProcessModel> PosProcess::replay(const std::vector<PosLogObjectBoxStruct> &rows, const ProcessArgs &args,
                                           const ProductLookup &products, const VatSetting &vat)
{
    std::vector<ReplayRow> reduced;
    reduced.reserve(rows.size());
    for (const PosLogObjectBoxStruct &row : rows)
        reduced.push_back(replayRowOf(row));
    // Captures products by reference, so the lookup is valid only for this call; replayRows uses
    // it only before it returns. A barcode the catalogue lacks yields default facts, not an error.
    const FactsLookup facts = [&products](const QString &barcode) -> Result<ProductFacts> {
        Result<std::optional<ProductBarcodeObjectBoxStruct>> found = products(barcode);
        if (!found)
            return found.error();
        return found->has_value() ? factsOf(**found) : ProductFacts();
    };
    return replayRows(std::move(reduced), args, facts, vat);
}

Result<PosProcessModel> PosProcess::replayRows(std::vector<ReplayRow> rows, const ProcessArgs &args,
                                               const FactsLookup &facts, const VatSetting &vat)
{
    // Resets all state, so one PosProcess can replay again. With m_finished false, the finders
    // look at the lines being built rather than the last handed-over order.
    m_order = PosProcessModel();
    m_result = PosProcessResultModel();
    m_lineCounter = 0;
    m_lineByGuid.clear();
    m_fromDevice.clear();
    m_products.clear();
    m_handedOver.clear();
    m_finished = false;
    sortReplayRows(rows);
    // Merged add-item rows create no line, so this count is an upper bound used only for
    // reserving.
    const auto adds = std::count_if(rows.begin(), rows.end(),
                                    [](const ReplayRow &row) { return row.commandCode == LogCommand::AddItem; });
    m_order.details.reserve(std::size_t(adds));
    m_lineByGuid.reserve(qsizetype(adds));

    for (const ReplayRow &row : rows) {
        // Set for every row, so after the loop it holds the code of the last row replayed,
        // whatever that row did.
        m_result.commandCode = row.commandCode;
        if (row.commandCode == LogCommand::AddItem) {
            Result<ProductFacts> product = productFacts(row.barcode, facts);
            if (!product)
                return product.error();
            addItem(row, *product);
            continue;
        }
        switch (row.commandCode) {
        case LogCommand::QtyPlusOne:
        case LogCommand::QtyMinusOne:
        case LogCommand::SetQty:
        case LogCommand::SetPrice:
        case LogCommand::Remark:
        case LogCommand::VoidLine:
        case LogCommand::AddOption:
            break;
        default:
            continue; // a line discount waits for its own pass; other codes mean nothing here
        }
        // Skips a row whose guid names no line, for instance the key of an add-item row that
        // joined an earlier line, since such keys never enter m_lineByGuid.
        const int index = findByGuid(row.guidRef);
        if (index < 0)
            continue;
        PosProcessDetailModel &line = m_order.details[std::size_t(index)];
        // Options are not followed by processCalc here, so the line's total_amount_with_extra
        // takes the option in only at the line's next recompute or at the later summary of option
        // amounts.
        if (row.commandCode == LogCommand::AddOption) {
            attachOption(row, index);
            continue;
        }
        if (row.commandCode == LogCommand::Remark)
            line.remark = row.remark;
        else
            applyLineCommand(line, row.commandCode, row.qty, row.price);
        processCalc(index);
    }

    // Runs after every quantity, price and option is final, so each discount is capped against the
    // line's final amount. For example, qty 2 at 50 with no options has a base of 100; a formula
    // result of 150 is limited to 100 and a result of -5 to 0.
    for (const ReplayRow &row : rows) {
        if (row.commandCode == LogCommand::LineDiscount)
            applyLineDiscount(row);
    }
    if (!rows.empty())
        m_result.lastLogMillis = rows.back().logMillis;

    // Promotions: the terminal keeps none (the back office sends none to the store), so there
    // is nothing to apply; total_discount_from_promotion and both promotion lists stay empty.

    dropEmptyLines();
    // Read after dropEmptyLines, so it describes the last line that survives.
    m_result.lastLineFromDevice = !m_fromDevice.empty() && m_fromDevice.back();
    processSummery(m_order, args.cashRoundAmount, args.detailDiscountFormula, args.discountFoodOnly, vat);
    // The order is handed over whole rather than copied; the finders keep what they need.
    m_handedOver.reserve(m_order.details.size());
    for (const PosProcessDetailModel &line : m_order.details)
        m_handedOver.push_back(LineKey{line.barcode, line.price, line.is_void});
    m_finished = true;
    // Leaves m_order empty; after this, order() returns a default model, not the finished one.
    return std::exchange(m_order, PosProcessModel());
}

void PosProcess::addItem(const ReplayRow &row, const ProductFacts &product)
{
    // A staff device's line stays a line of its own: its item joins no line, and none joins it.
    // The first item of an order merged onto this one joins nothing either.
    const bool joinable =
        !row.deviceLine && !row.joinedOrder && (m_fromDevice.empty() || !m_fromDevice.back());
    if (product.mayMerge && joinable) {
        const int last = findByBarCodeAndPrice(row.barcode, row.price, true);
        if (last >= 0) {
            PosProcessDetailModel &line = m_order.details[std::size_t(last)];
            m_result.lineGuid = line.guid;
            // Records the joining row's key against the line it joined; an empty key, or one equal
            // to the line's guid, is not recorded.
            if (!row.guidAutoFixed.isEmpty() && row.guidAutoFixed != line.guid)
                m_result.joinedInto.insert(row.guidAutoFixed, line.guid);
            line.qty += row.qty;
            processCalc(last);
            return;
        }
    }
    PosProcessDetailModel line;
    line.guid = row.guidAutoFixed;
    // The counter grows only for new lines and dropEmptyLines does not renumber, so the indexes of
    // surviving lines can have gaps.
    line.index = m_lineCounter++;
    line.barcode = row.barcode;
    line.item_code = row.code;
    line.item_name = row.name;
    line.unit_code = row.unitCode;
    line.unit_name = row.unitName;
    line.qty = row.qty;
    line.price = row.price;
    line.price_original = row.price;
    line.total_amount = roundFixed2(row.price * row.qty);
    line.image_url = product.imagesUrl;
    line.price_exclude_vat_type = row.priceExcludeVatType;
    line.is_except_vat = row.isExceptVat;
    line.food_type = product.foodType;
    m_result.lineGuid = line.guid;
    // When two add-item rows share a guid, the index keeps the first line, so commands never reach
    // the later one.
    if (!m_lineByGuid.contains(line.guid)) // commands address the first line of a guid
        m_lineByGuid.insert(line.guid, int(m_order.details.size()));
    m_order.details.push_back(std::move(line));
    // m_fromDevice stays parallel to details; dropEmptyLines compacts both together.
    m_fromDevice.push_back(row.deviceLine);
}

void PosProcess::attachOption(const ReplayRow &row, int lineIndex)
{
    PosProcessDetailModel &line = m_order.details[std::size_t(lineIndex)];
    PosProcessDetailExtraModel option;
    option.guid_auto_fixed = row.guidAutoFixed;
    option.guid_code_or_ref = row.guidCodeRef;
    // 1-based, counting the options already on the line.
    option.index = std::int64_t(line.extra.size()) + 1;
    option.barcode = row.barcode;
    option.item_code = row.code;
    option.item_name = row.name;
    option.unit_code = row.unitCode;
    option.unit_name = row.unitName;
    option.qty = row.qty;
    option.qty_fixed = row.qtyFixed;
    option.price = row.price;
    // The quantity and amount set here hold only until the line's next processCalc, which sets the
    // option's quantity to the line's and recomputes the amount as qty × price.
    option.total_amount = roundFixed2(roundFixed2(row.price) * line.qty);
    option.is_void = line.is_void;
    option.price_exclude_vat_type = row.priceExcludeVatType;
    option.is_except_vat = row.isExceptVat;
    line.extra.push_back(std::move(option));
}

void PosProcess::applyLineDiscount(const ReplayRow &row)
{
    const int index = findByGuid(row.guidRef);
    if (index < 0)
        return;
    PosProcessDetailModel &line = m_order.details[std::size_t(index)];
    line.discount_text = row.discountText;
    // A line discount is never negative and never more than the line it discounts.
    line.discount = lineDiscountOf(line);
    processCalc(index);
}

// For example, a line of qty 3 at 20 with one option priced 5 gets option qty 3 and amount 15, a
// line total of 60 and 75 with extra.
void PosProcess::processCalc(int index)
{
    if (index < 0 || std::size_t(index) >= m_order.details.size())
        return;
    PosProcessDetailModel &line = m_order.details[std::size_t(index)];
    double options = 0;
    for (PosProcessDetailExtraModel &option : line.extra) {
        option.qty = line.qty;
        option.total_amount = option.qty * option.price;
        options += option.total_amount;
    }
    line.total_amount = roundFixed2(line.qty * line.price);
    line.total_amount_with_extra = line.total_amount + options;
}

// Compacts in place and keeps the order of the lines. The test is exactly qty == 0, so a negative
// quantity stays. The guid index is rebuilt because positions shift: with quantities 1, 0, 2, the
// third line's guid now maps to position 1.
void PosProcess::dropEmptyLines()
{
    auto &details = m_order.details;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < details.size(); ++i) {
        if (details[i].qty == 0)
            continue;
        if (kept != i) {
            details[kept] = std::move(details[i]);
            m_fromDevice[kept] = m_fromDevice[i];
        }
        ++kept;
    }
    details.resize(kept);
    m_fromDevice.resize(kept);
    m_lineByGuid.clear();
    for (std::size_t i = 0; i < details.size(); ++i) {
        if (!m_lineByGuid.contains(details[i].guid))
            m_lineByGuid.insert(details[i].guid, int(i));
    }
}

int PosProcess::findByGuid(const QString &guid) const
{
    return m_lineByGuid.value(guid, -1);
}

namespace
{

// The finder over the lines being built or over those of a handed-over order.
template <class Lines> int findLine(const Lines &lines, const QString &barcode, double price, bool lastLineOnly)
{
    // The price must match exactly as a double; a price that differs in any digit starts a line of
    // its own.
    const auto matches = [&](const auto &line) {
        return line.barcode == barcode && line.price == price && !line.is_void;
    };
    if (lastLineOnly)
        return (!lines.empty() && matches(lines.back())) ? int(lines.size()) - 1 : -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (matches(lines[i]))
            return int(i);
    }
    return -1;
}

} // namespace

int PosProcess::findByBarCodeAndPrice(const QString &barcode, double price, bool lastLineOnly) const
{
    // During a replay this searches the lines being built; once the replay is finished, it
    // searches the keys of the order that was handed over.
    return m_finished ? findLine(m_handedOver, barcode, price, lastLineOnly)
                      : findLine(m_order.details, barcode, price, lastLineOnly);
}

// For example, lines of barcode X with qty 2, qty 1 and a void qty 5 give X a count of 3; a
// product with no line gets 0.
void PosProcess::sumCategoryCount(const PosProcessModel &order,
                                  std::vector<ProductBarcodeObjectBoxStruct> &products)
{
    QHash<QString, double> counts;
    for (const PosProcessDetailModel &line : order.details) {
        if (!line.is_void)
            counts[line.barcode] += line.qty;
    }
    for (ProductBarcodeObjectBoxStruct &product : products)
        product.product_count = counts.value(product.barcode, 0.0);
}

} // namespace zelu
