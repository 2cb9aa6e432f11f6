/*
 * Maps a barcode's ordering status and stock to JSON and to store records through one field table.
 * barcode has a unique hash index and the only query handle.
 */
#include "productbarcodestatusobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &ProductBarcodeStatusObjectBoxStruct::id),
    json::stored(2, "barcode", &ProductBarcodeStatusObjectBoxStruct::barcode, store::uniqueHashIndex(14)),
    json::stored(3, "orderStatus", &ProductBarcodeStatusObjectBoxStruct::orderStatus),
    json::stored(4, "orderAutoStock", &ProductBarcodeStatusObjectBoxStruct::orderAutoStock),
    json::stored(5, "orderDisable", &ProductBarcodeStatusObjectBoxStruct::orderDisable),
    json::stored(6, "qtyStart", &ProductBarcodeStatusObjectBoxStruct::qtyStart),
    json::stored(7, "qtyBalance", &ProductBarcodeStatusObjectBoxStruct::qtyBalance),
    json::stored(8, "qtyMin", &ProductBarcodeStatusObjectBoxStruct::qtyMin),
};

} // namespace

// Supplies toJson, fromJson, writeProductBarcodeStatusRecord and readProductBarcodeStatusRecord
// from the table; fromJson reads "id" like any other key.
ZELU_ENTITY_FROM_FIELDS(ProductBarcodeStatusObjectBoxStruct, writeProductBarcodeStatusRecord,
                        readProductBarcodeStatusRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(ProductBarcodeStatusObjectBoxStruct, barcode, fieldTable)

} // namespace zelu
