#include "posprocess.h"
#include "store/storeerrors.h"

#include "moneyround.h"

#include "common/discountformula.h"
#include "common/log.h"
#include "model/pricedatamodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/posloghelper.h"

#include <QSet>

#include <algorithm>

namespace zelu
{

namespace
{

enum Command : std::int64_t {
    AddItem = 1,
    QtyPlusOne = 2,
    QtyMinusOne = 3,
    SetQty = 4,
    SetPrice = 5,
    LineDiscount = 6,
    Remark = 8,
    VoidLine = 9,
    AddOption = 101,
};

// A product whose options text is broken is reported once per process, not on every replay.
void reportBadOptions(const QString &barcode, const QString &problem)
{
    static QSet<QString> reported;
    if (reported.contains(barcode))
        return;
    reported.insert(barcode);
    qCWarning(lcOrder).noquote() << "product" << barcode
                                 << "has unreadable options, sold without options:" << problem;
}

// Whether an options text lets rows merge depends on the text alone. Checking it means reading
// the whole JSON text, the dearest step of a replay, so the answers are kept by text for the
// life of the process (the store shares the text's data; the table is emptied when it grows
// past what a catalogue's distinct options texts need).
bool mayMergeCached(const QString &barcode, const QString &optionsJson)
{
    static QHash<QString, bool> known;
    const auto it = known.constFind(optionsJson);
    if (it != known.constEnd())
        return *it;
    QString problem;
    const bool mayMerge = productMayMerge(optionsJson, &problem);
    if (!problem.isEmpty())
        reportBadOptions(barcode, problem);
    if (known.size() >= 20000)
        known.clear();
    known.insert(optionsJson, mayMerge);
    return mayMerge;
}

} // namespace

void sortLogRows(std::vector<PosLogObjectBoxStruct> &rows)
{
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

bool productMayMerge(const QString &optionsJson, QString *problem)
{
    if (optionsJson == QLatin1String("null"))
        return false;
    if (optionsJson.isEmpty())
        return true;
    // Only whether the text is JSON and whether it opens an empty collection matter, so the
    // text is checked without building it.
    const QByteArray text = optionsJson.toUtf8();
    if (!Json::accept(text.constBegin(), text.constEnd())) {
        if (problem)
            *problem = QStringLiteral("options text is not JSON");
        return true;
    }
    const QByteArray trimmed = text.trimmed();
    const char open = trimmed.front();
    if (open != '[' && open != '{') {
        if (problem)
            *problem = QStringLiteral("options text is not a list of option groups");
        return true;
    }
    const QByteArray inner = trimmed.mid(1, trimmed.size() - 2).trimmed();
    return inner.isEmpty();
}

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

Result<PosProcess::ProductFacts> PosProcess::productFacts(const QString &barcode,
                                                          const ProductLookup &products)
{
    const auto known = m_products.constFind(barcode);
    if (known != m_products.constEnd())
        return *known;
    ProductFacts facts; // the blank product: no options, no picture, food type 1
    Result<std::optional<ProductBarcodeObjectBoxStruct>> found = products(barcode);
    if (!found)
        return found.error();
    if (found->has_value()) {
        const ProductBarcodeObjectBoxStruct &product = **found;
        facts.mayMerge = mayMergeCached(barcode, product.options_json);
        facts.imagesUrl = product.images_url;
        facts.foodType = product.food_type;
    }
    m_products.insert(barcode, facts);
    return facts;
}

Result<PosProcessModel> PosProcess::process(const ProcessArgs &args)
{
    Result<std::vector<PosLogObjectBoxStruct>> rows = selectOpenRows(args.holdCode, args.docMode);
    if (!rows)
        return rows.error();
    const ProductLookup lookup = [](const QString &barcode) {
        return productBarcodeHelper().selectByBarcodeFirst(barcode);
    };
    return replay(std::move(rows).value(), args, lookup, currentVatSetting());
}

Result<std::vector<PosLogObjectBoxStruct>> selectOpenRows(const QString &holdCode, std::int64_t docMode)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return makeError(store::errors::kClosed, QStringLiteral("the local store is not open"));
    using P = PosLogObjectBoxStruct_;
    auto rows = store->box<PosLogObjectBoxStruct>()
                    .query(P::hold_code.equals(holdCode) && P::is_void.equals(0) &&
                           P::doc_mode.equals(docMode) && P::success.equals(0))
                    .order(P::log_date_time)
                    .build()
                    .find();
    if (!rows)
        return rows.error();
    sortLogRows(*rows);
    return rows;
}

Result<PosProcessModel> PosProcess::replay(std::vector<PosLogObjectBoxStruct> rows, const ProcessArgs &args,
                                           const ProductLookup &products, const VatSetting &vat)
{
    m_order = PosProcessModel();
    m_result = PosProcessResultModel();
    m_lineCounter = 0;
    m_lineByGuid.clear();
    m_products.clear();
    sortLogRows(rows);

    for (const PosLogObjectBoxStruct &row : rows) {
        m_result.commandCode = row.command_code;
        if (row.command_code == AddItem) {
            Result<ProductFacts> product = productFacts(row.barcode, products);
            if (!product)
                return product.error();
            addItem(row, *product);
            continue;
        }
        switch (row.command_code) {
        case QtyPlusOne:
        case QtyMinusOne:
        case SetQty:
        case SetPrice:
        case Remark:
        case VoidLine:
        case AddOption:
            break;
        default:
            continue; // a line discount waits for its own pass; other codes mean nothing here
        }
        const int index = findByGuid(row.guid_ref);
        if (index < 0)
            continue;
        PosProcessDetailModel &line = m_order.details[std::size_t(index)];
        switch (row.command_code) {
        case QtyPlusOne:
            line.qty += 1;
            break;
        case QtyMinusOne:
            line.qty -= 1;
            break;
        case SetQty:
            line.qty = row.qty;
            break;
        case SetPrice:
            line.price = row.price;
            break;
        case Remark:
            line.remark = row.remark;
            break;
        case VoidLine:
            line.is_void = true;
            break;
        case AddOption:
            attachOption(row, index);
            continue;
        }
        processCalc(index);
    }

    for (const PosLogObjectBoxStruct &row : rows) {
        if (row.command_code == LineDiscount)
            applyLineDiscount(row);
    }

    // Promotions: the terminal keeps none (the back office sends none to the store), so there
    // is nothing to apply; total_discount_from_promotion and both promotion lists stay empty.

    dropEmptyLines();
    processSummery(m_order, args.cashRoundAmount, args.detailDiscountFormula, args.discountFoodOnly, vat);
    return m_order;
}

void PosProcess::addItem(const PosLogObjectBoxStruct &row, const ProductFacts &product)
{
    if (product.mayMerge) {
        const int last = findByBarCodeAndPrice(row.barcode, row.price, true);
        if (last >= 0) {
            PosProcessDetailModel &line = m_order.details[std::size_t(last)];
            m_result.lineGuid = line.guid;
            line.qty += row.qty;
            processCalc(last);
            return;
        }
    }
    PosProcessDetailModel line;
    line.guid = row.guid_auto_fixed;
    line.index = m_lineCounter++;
    line.barcode = row.barcode;
    line.item_code = row.code;
    line.item_name = row.name;
    line.unit_code = row.unit_code;
    line.unit_name = row.unit_name;
    line.qty = row.qty;
    line.price = row.price;
    line.price_original = row.price;
    line.total_amount = roundFixed2(row.price * row.qty);
    line.image_url = product.imagesUrl;
    line.price_exclude_vat_type = row.price_exclude_vat_type;
    line.is_except_vat = row.is_except_vat;
    line.food_type = product.foodType;
    m_result.lineGuid = line.guid;
    if (!m_lineByGuid.contains(line.guid)) // commands address the first line of a guid
        m_lineByGuid.insert(line.guid, int(m_order.details.size()));
    m_order.details.push_back(std::move(line));
}

void PosProcess::attachOption(const PosLogObjectBoxStruct &row, int lineIndex)
{
    PosProcessDetailModel &line = m_order.details[std::size_t(lineIndex)];
    PosProcessDetailExtraModel option;
    option.guid_auto_fixed = row.guid_auto_fixed;
    option.guid_code_or_ref = row.guid_code_ref;
    option.index = std::int64_t(line.extra.size()) + 1;
    option.barcode = row.barcode;
    option.item_code = row.code;
    option.item_name = row.name;
    option.unit_code = row.unit_code;
    option.unit_name = row.unit_name;
    option.qty = row.qty;
    option.qty_fixed = row.qty_fixed;
    option.price = row.price;
    option.total_amount = roundFixed2(roundFixed2(row.price) * line.qty);
    option.is_void = line.is_void;
    option.price_exclude_vat_type = row.price_exclude_vat_type;
    option.is_except_vat = row.is_except_vat;
    line.extra.push_back(std::move(option));
}

void PosProcess::applyLineDiscount(const PosLogObjectBoxStruct &row)
{
    const int index = findByGuid(row.guid_ref);
    if (index < 0)
        return;
    PosProcessDetailModel &line = m_order.details[std::size_t(index)];
    line.discount_text = row.discount_text;
    double options = 0;
    for (const PosProcessDetailExtraModel &option : line.extra)
        options += option.total_amount;
    const double gross = line.qty * line.price + options;
    // A line discount is never negative and never more than the line it discounts.
    line.discount = limitDiscount(calcDiscountFormula(line.discount_text, gross), gross);
    processCalc(index);
}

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

void PosProcess::dropEmptyLines()
{
    auto &details = m_order.details;
    details.erase(std::remove_if(details.begin(), details.end(),
                                 [](const PosProcessDetailModel &line) { return line.qty == 0; }),
                  details.end());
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

int PosProcess::findByBarCodeAndPrice(const QString &barcode, double price, bool lastLineOnly) const
{
    const auto matches = [&](const PosProcessDetailModel &line) {
        return line.barcode == barcode && line.price == price && !line.is_void;
    };
    const auto &details = m_order.details;
    if (lastLineOnly)
        return (!details.empty() && matches(details.back())) ? int(details.size()) - 1 : -1;
    for (std::size_t i = 0; i < details.size(); ++i) {
        if (matches(details[i]))
            return int(i);
    }
    return -1;
}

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
