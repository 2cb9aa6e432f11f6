/*
 * Builds the catalogue queries of the product, category and employee helpers on EntityHelper's
 * query and findWhere, each answering the store's error when no store is open. The product text
 * search turns every word into one condition over three fields and requires all of them. Barcode
 * look-ups go straight through the barcode index with store::firstWithText; the variant that reads
 * only some texts falls back to the full read when the store answers a query error.
 */
#include "cataloguehelpers.h"

#include "store/indexlookup.h"

#include "common/wordsplit.h"

namespace zelu {

namespace {
// The employee's name; searched by the employee search only.
const store::StringProperty<EmployeeObjectBoxStruct> kEmployeeName(7, 5);
} // namespace

ListResult<ProductBarcodeObjectBoxStruct> ProductBarcodeHelper::selectByCodeNameBarCode(const QString &text) const
{
    // One condition per word, each satisfied by any of the three fields; Condition::all then
    // demands every word, so "tea 500" needs both "tea" and "500" somewhere in the product.
    std::vector<store::Condition> wordConditions;
    const QStringList words = wordSplit(text);
    for (const QString &p : words)
        wordConditions.push_back(ProductBarcodeObjectBoxStruct_::item_code.contains(p) ||
                                 ProductBarcodeObjectBoxStruct_::barcode.contains(p) ||
                                 ProductBarcodeObjectBoxStruct_::name_all.contains(p));
    // Only the first page of 50 is read from the query.
    return query(store::Condition::all(wordConditions)).andThen([](const auto &q) {
        return q.build().offset(0).limit(50).find();
    });
}

FirstResult<ProductBarcodeObjectBoxStruct> ProductBarcodeHelper::selectByBarcodeFirst(const QString &barcode) const
{
    // A scan at the till: straight through the barcode index, no query built.
    auto s = openStore();
    if (!s)
        return s.error();
    auto found = store::firstWithText(**s, ProductBarcodeObjectBoxStruct_::barcode, barcode);
    // The flag is set only on a found product; an error or an empty answer passes through as it
    // came.
    if (found && found->has_value())
        (*found)->issplitunitprint = true;
    return found;
}

FirstResult<ProductBarcodeObjectBoxStruct> ProductBarcodeHelper::selectByBarcodeFirst(
    const QString &barcode, std::span<QString ProductBarcodeObjectBoxStruct::*const> texts) const
{
    auto s = openStore();
    if (!s)
        return s.error();
    std::optional<ProductBarcodeObjectBoxStruct> out;
    // The callback is the only writer of `out`, so `out` stays empty when no record has the
    // barcode.
    const Result<bool> found =
        store::firstWithText(**s, store::Binding<ProductBarcodeObjectBoxStruct>::entityId,
                             ProductBarcodeObjectBoxStruct_::barcode.propertyId(), barcode,
                             [&out, texts](std::int64_t, const store::RecordView &view) {
                                 out = readProductBarcodeRecordTexts(view, texts);
                             });
    if (!found) {
        // A store without the barcode index answers by the whole read's query.
        if (found.error().code == store::errors::kQuery)
            return selectByBarcodeFirst(barcode);
        return found.error();
    }
    if (out)
        out->issplitunitprint = true;
    return out;
}

ListResult<ProductBarcodeObjectBoxStruct> ProductBarcodeHelper::selectByBarcodeList(const QStringList &barcodes) const
{
    // An empty list answers an empty vector before any store is opened, so it never gives the
    // "store.closed" error.
    if (barcodes.isEmpty())
        return std::vector<ProductBarcodeObjectBoxStruct>{};
    std::vector<store::Condition> any;
    for (const QString &code : barcodes)
        any.push_back(ProductBarcodeObjectBoxStruct_::barcode.equals(code));
    // All barcodes go into one query joined by any, so a barcode repeated in the list still yields
    // its product once.
    return findWhere(store::Condition::any(any));
}

ListResult<ProductCategoryObjectBoxStruct> ProductCategoryHelper::selectByCategoryParentGuid() const
{
    // The top level is the child query with a null parent key.
    return selectByParentCategoryGuidOrderByXorder(QString());
}

ListResult<ProductCategoryObjectBoxStruct>
ProductCategoryHelper::selectByParentCategoryGuidOrderByXorder(const QString &parentGuid) const
{
    return query(ProductCategoryObjectBoxStruct_::parent_guid_fixed.equals(parentGuid)).andThen([](auto q) {
        return q.order(ProductCategoryObjectBoxStruct_::xorder).build().find();
    });
}

ListResult<EmployeeObjectBoxStruct> EmployeeHelper::select(const QString &word) const
{
    const QString w = word.trimmed();
    if (w.isEmpty())
        return getAll();
    // The name is matched through the file's own kEmployeeName property, the code through the
    // entity's code property.
    return findWhere(EmployeeObjectBoxStruct_::code.contains(w) || kEmployeeName.contains(w));
}

} // namespace zelu
