#pragma once

#include "store/entities/bankobjectboxstruct.h"
#include "store/entities/buffetmodeobjectboxstruct.h"
#include "store/entities/employeeobjectboxstruct.h"
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/helpers/entityhelper.h"

#include <array>
#include <span>

namespace zelu {

// Sellable items by barcode.
class ProductBarcodeHelper : public KeyedEntityHelper<ProductBarcodeObjectBoxStruct, ProductBarcodeObjectBoxStruct_::guid_fixed>
{
public:
    using KeyedEntityHelper::KeyedEntityHelper;
    // The product search: every word (split as Thai text is split) must be in the item code,
    // the barcode or the names; at most 50 products.
    ListResult<ProductBarcodeObjectBoxStruct> selectByCodeNameBarCode(const QString &text) const;
    // The first product with the barcode. It comes back with `issplitunitprint` set, whatever is
    // stored, so kitchen tickets split its lines by unit; the stored product is not changed.
    FirstResult<ProductBarcodeObjectBoxStruct> selectByBarcodeFirst(const QString &barcode) const;
    // The same product with only the named texts read, the others left empty; numbers and flags
    // are all there. Most callers need a few of the product's sixteen texts (kLineTexts).
    FirstResult<ProductBarcodeObjectBoxStruct>
    selectByBarcodeFirst(const QString &barcode,
                         std::span<QString ProductBarcodeObjectBoxStruct::*const> texts) const;
    // The texts an order line takes from its product.
    static constexpr std::array<QString ProductBarcodeObjectBoxStruct::*, 6> kLineTexts{
        &ProductBarcodeObjectBoxStruct::barcode,   &ProductBarcodeObjectBoxStruct::names,
        &ProductBarcodeObjectBoxStruct::unit_code, &ProductBarcodeObjectBoxStruct::unit_names,
        &ProductBarcodeObjectBoxStruct::prices,    &ProductBarcodeObjectBoxStruct::images_url};
    // Each product whose barcode is in the list, once.
    ListResult<ProductBarcodeObjectBoxStruct> selectByBarcodeList(const QStringList &barcodes) const;
};

// The product category tree.
class ProductCategoryHelper : public KeyedEntityHelper<ProductCategoryObjectBoxStruct, ProductCategoryObjectBoxStruct_::guid_fixed>
{
public:
    using KeyedEntityHelper::KeyedEntityHelper;
    ListResult<ProductCategoryObjectBoxStruct> selectByCategoryParentGuid() const; // the top level
    FirstResult<ProductCategoryObjectBoxStruct> selectByCategoryGuidFindFirst(const QString &guid) const
    {
        return first(ProductCategoryObjectBoxStruct_::guid_fixed, guid);
    }
    ListResult<ProductCategoryObjectBoxStruct> selectByParentCategoryGuidOrderByXorder(const QString &parentGuid) const;
};

// Employees who may sign in.
class EmployeeHelper : public EntityHelper<EmployeeObjectBoxStruct>
{
public:
    using EntityHelper::EntityHelper;
    using EntityHelper::deleteAll;
    using EntityHelper::insertMany;
    // A word of blanks lists every employee; otherwise those whose code or name contains the
    // trimmed word, letters compared without regard to case.
    ListResult<EmployeeObjectBoxStruct> select(const QString &word) const;
    FirstResult<EmployeeObjectBoxStruct> selectByCode(const QString &code) const
    {
        return first(EmployeeObjectBoxStruct_::code, code);
    }
};

class BankHelper : public KeyedEntityHelper<BankObjectBoxStruct, BankObjectBoxStruct_::guidfixed>
{
public:
    using KeyedEntityHelper::KeyedEntityHelper;
    FirstResult<BankObjectBoxStruct> selectByCode(const QString &code) const
    {
        return first(BankObjectBoxStruct_::code, code);
    }
    ListResult<BankObjectBoxStruct> selectAll() const { return getAll(); } // ascending id
};

using KitchenHelper = ListedKeyedEntityHelper<KitchenObjectBoxStruct, KitchenObjectBoxStruct_::guidfixed>;
using BuffetModeHelper =
    ListedKeyedEntityHelper<BuffetModeObjectBoxStruct, BuffetModeObjectBoxStruct_::guid_fixed>;

inline ProductBarcodeHelper &productBarcodeHelper()
{
    return appWideHelper<ProductBarcodeHelper>();
}
inline EmployeeHelper &employeeHelper()
{
    return appWideHelper<EmployeeHelper>();
}

} // namespace zelu
