#pragma once

#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/entities/tableobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/helpers/entityhelper.h"

#include "model/promotiontempmodel.h"

namespace zelu {

// The restaurant tables of the back office.
using TableHelper = ListedKeyedEntityHelper<TableObjectBoxStruct, TableObjectBoxStruct_::guidfixed>;

// The live state of every table and delivery order.
class TableProcessHelper : public EntityHelper<TableProcessObjectBoxStruct>
{
public:
    using EntityHelper::EntityHelper;
    using EntityHelper::getAll;
};

// Ordering status and stock balance per barcode.
class ProductBarcodeStatusHelper : public EntityHelper<ProductBarcodeStatusObjectBoxStruct>
{
public:
    using EntityHelper::EntityHelper;
    using EntityHelper::insertMany;
    // Ascending by barcode, letters compared without regard to case.
    ListResult<ProductBarcodeStatusObjectBoxStruct> getAll() const;
    FirstResult<ProductBarcodeStatusObjectBoxStruct> selectByBarcodeFirst(const QString &barcode) const
    {
        return first(ProductBarcodeStatusObjectBoxStruct_::barcode, barcode);
    }
};

// The store keeps no promotions: every select answers an empty list.
class PromotionTempHelper
{
public:
    std::vector<PromotionTempModel> select(const QString &condition = {}) const
    {
        Q_UNUSED(condition);
        return {};
    }
};

inline PromotionTempHelper &promotionTempHelper()
{
    return appWideHelper<PromotionTempHelper>();
}

} // namespace zelu
