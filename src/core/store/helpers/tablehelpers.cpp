/*
 * Lists all product barcode status records from the box, with the query ordered by barcode.
 */
#include "tablehelpers.h"

namespace zelu {

ListResult<ProductBarcodeStatusObjectBoxStruct> ProductBarcodeStatusHelper::getAll() const
{
    return query().andThen(
        [](auto q) { return q.order(ProductBarcodeStatusObjectBoxStruct_::barcode).build().find(); });
}

} // namespace zelu
