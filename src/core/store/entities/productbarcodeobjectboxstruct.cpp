/*
 * Maps a product to JSON and to store records through one field table. The table drives the JSON
 * pair, the record writer and reader, and a reader that fills only chosen texts. Property ids run
 * from 1 to 25 and then 28. barcode has a unique hash index and guid_fixed a plain hash index, and
 * six properties get query handles for ProductBarcodeObjectBoxStruct_.
 */
#include "productbarcodeobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &ProductBarcodeObjectBoxStruct::id),
    json::stored(2, "barcode", &ProductBarcodeObjectBoxStruct::barcode, store::uniqueHashIndex(13)),
    json::stored(3, "names", &ProductBarcodeObjectBoxStruct::names),
    json::stored(4, "name_all", &ProductBarcodeObjectBoxStruct::name_all),
    json::stored(5, "guid_fixed", &ProductBarcodeObjectBoxStruct::guid_fixed, store::hashIndex(23)),
    json::stored(6, "item_guid", &ProductBarcodeObjectBoxStruct::item_guid),
    json::stored(7, "descriptions", &ProductBarcodeObjectBoxStruct::descriptions),
    json::stored(8, "item_code", &ProductBarcodeObjectBoxStruct::item_code),
    json::stored(9, "item_unit_code", &ProductBarcodeObjectBoxStruct::item_unit_code),
    json::stored(10, "unit_code", &ProductBarcodeObjectBoxStruct::unit_code),
    json::stored(11, "unit_names", &ProductBarcodeObjectBoxStruct::unit_names),
    json::stored(12, "prices", &ProductBarcodeObjectBoxStruct::prices),
    json::stored(13, "new_line", &ProductBarcodeObjectBoxStruct::new_line),
    json::stored(14, "product_count", &ProductBarcodeObjectBoxStruct::product_count),
    json::stored(15, "options_json", &ProductBarcodeObjectBoxStruct::options_json),
    json::stored(16, "images_url", &ProductBarcodeObjectBoxStruct::images_url),
    json::stored(17, "image_or_color", &ProductBarcodeObjectBoxStruct::image_or_color),
    json::stored(18, "color_select", &ProductBarcodeObjectBoxStruct::color_select),
    json::stored(19, "color_select_hex", &ProductBarcodeObjectBoxStruct::color_select_hex),
    json::stored(20, "vat_type", &ProductBarcodeObjectBoxStruct::vat_type),
    json::stored(21, "isalacarte", &ProductBarcodeObjectBoxStruct::isalacarte),
    json::stored(22, "is_except_vat", &ProductBarcodeObjectBoxStruct::is_except_vat),
    json::stored(23, "ordertypes", &ProductBarcodeObjectBoxStruct::ordertypes),
    json::stored(24, "issplitunitprint", &ProductBarcodeObjectBoxStruct::issplitunitprint),
    json::stored(25, "food_type", &ProductBarcodeObjectBoxStruct::food_type),
    json::stored(28, "is_resterant_use_stock", &ProductBarcodeObjectBoxStruct::is_resterant_use_stock),
};

} // namespace

// Supplies toJson, fromJson, writeProductBarcodeRecord and readProductBarcodeRecord from the
// table.
ZELU_ENTITY_FROM_FIELDS(ProductBarcodeObjectBoxStruct, writeProductBarcodeRecord, readProductBarcodeRecord,
                        fieldTable)

ProductBarcodeObjectBoxStruct
readProductBarcodeRecordTexts(const store::RecordView &view,
                              std::span<QString ProductBarcodeObjectBoxStruct::*const> texts)
{
    // The product is default-constructed, so a text left out of the span stays an empty QString
    // rather than taking its stored value.
    ProductBarcodeObjectBoxStruct out;
    // texts is a span of member pointers. Passing {&ProductBarcodeObjectBoxStruct::barcode,
    // &ProductBarcodeObjectBoxStruct::names} reads those two texts, while name_all, prices and the
    // other texts stay empty. An empty span reads no text at all.
    store::readFieldsWithTexts(view, out, fieldTable, texts);
    return out;
}

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(ProductBarcodeObjectBoxStruct, barcode, fieldTable)
ZELU_QUERY_HANDLE(ProductBarcodeObjectBoxStruct, name_all, fieldTable)
ZELU_QUERY_HANDLE(ProductBarcodeObjectBoxStruct, guid_fixed, fieldTable)
ZELU_QUERY_HANDLE(ProductBarcodeObjectBoxStruct, item_code, fieldTable)
ZELU_QUERY_HANDLE(ProductBarcodeObjectBoxStruct, isalacarte, fieldTable)
ZELU_QUERY_HANDLE(ProductBarcodeObjectBoxStruct, is_resterant_use_stock, fieldTable)

} // namespace zelu
