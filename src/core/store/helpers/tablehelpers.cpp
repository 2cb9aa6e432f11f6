#include "tablehelpers.h"

namespace zelu {

ListResult<ProductBarcodeStatusObjectBoxStruct> ProductBarcodeStatusHelper::getAll() const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->query().order(ProductBarcodeStatusObjectBoxStruct_::barcode).build().find();
}

PromotionTempHelper &promotionTempHelper()
{
    static PromotionTempHelper helper;
    return helper;
}

} // namespace zelu
