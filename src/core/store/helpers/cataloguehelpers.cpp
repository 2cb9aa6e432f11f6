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
    auto b = box();
    if (!b)
        return b.error();
    std::vector<store::Condition> pieces;
    const QStringList words = wordSplit(text);
    for (const QString &p : words)
        pieces.push_back(ProductBarcodeObjectBoxStruct_::item_code.contains(p) ||
                         ProductBarcodeObjectBoxStruct_::barcode.contains(p) ||
                         ProductBarcodeObjectBoxStruct_::name_all.contains(p));
    return b->query(store::Condition::all(pieces)).build().offset(0).limit(50).find();
}

FirstResult<ProductBarcodeObjectBoxStruct> ProductBarcodeHelper::selectByBarcodeFirst(const QString &barcode) const
{
    // A scan at the till: straight through the barcode index, no query built.
    store::Store *s = currentStore();
    if (!s)
        return makeError(store::errors::kClosed, QStringLiteral("the local store is not open"));
    auto found = store::firstWithText(*s, ProductBarcodeObjectBoxStruct_::barcode, barcode);
    if (found && found->has_value())
        (*found)->issplitunitprint = true;
    return found;
}

FirstResult<ProductBarcodeObjectBoxStruct> ProductBarcodeHelper::selectByBarcodeFirst(
    const QString &barcode, std::span<QString ProductBarcodeObjectBoxStruct::*const> texts) const
{
    store::Store *s = currentStore();
    if (!s)
        return makeError(store::errors::kClosed, QStringLiteral("the local store is not open"));
    std::optional<ProductBarcodeObjectBoxStruct> out;
    const Result<bool> found =
        store::firstWithText(*s, store::Binding<ProductBarcodeObjectBoxStruct>::entityId,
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
    if (barcodes.isEmpty())
        return std::vector<ProductBarcodeObjectBoxStruct>{};
    auto b = box();
    if (!b)
        return b.error();
    std::vector<store::Condition> any;
    for (const QString &code : barcodes)
        any.push_back(ProductBarcodeObjectBoxStruct_::barcode.equals(code));
    return b->query(store::Condition::any(any)).build().find();
}

ListResult<ProductCategoryObjectBoxStruct> ProductCategoryHelper::selectByCategoryParentGuid() const
{
    return selectByParentCategoryGuidOrderByXorder(QString());
}

ListResult<ProductCategoryObjectBoxStruct>
ProductCategoryHelper::selectByParentCategoryGuidOrderByXorder(const QString &parentGuid) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->query(ProductCategoryObjectBoxStruct_::parent_guid_fixed.equals(parentGuid))
        .order(ProductCategoryObjectBoxStruct_::xorder)
        .build()
        .find();
}

ListResult<EmployeeObjectBoxStruct> EmployeeHelper::select(const QString &word) const
{
    const QString w = word.trimmed();
    if (w.isEmpty())
        return getAll();
    auto b = box();
    if (!b)
        return b.error();
    return b->query(EmployeeObjectBoxStruct_::code.contains(w) || kEmployeeName.contains(w)).build().find();
}

ProductBarcodeHelper &productBarcodeHelper()
{
    static ProductBarcodeHelper helper;
    return helper;
}

EmployeeHelper &employeeHelper()
{
    static EmployeeHelper helper;
    return helper;
}

} // namespace zelu
