/*
 * Maps a saved bill line to its store record and its JSON through one field table, where each
 * entry pairs a property id with its JSON key and member. doc_number carries a hash index, so the
 * lines of one bill are found by that property. None of the entries has a Rule, so every key is
 * required when reading.
 */
#include "billdetailobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &BillDetailObjectBoxStruct::id),
    json::stored(2, "doc_mode", &BillDetailObjectBoxStruct::doc_mode),
    json::stored(3, "doc_number", &BillDetailObjectBoxStruct::doc_number, store::hashIndex(25)),
    json::stored(4, "line_number", &BillDetailObjectBoxStruct::line_number),
    json::stored(5, "barcode", &BillDetailObjectBoxStruct::barcode),
    json::stored(6, "item_code", &BillDetailObjectBoxStruct::item_code),
    json::stored(7, "item_name", &BillDetailObjectBoxStruct::item_name),
    json::stored(8, "unit_code", &BillDetailObjectBoxStruct::unit_code),
    json::stored(9, "unit_name", &BillDetailObjectBoxStruct::unit_name),
    json::stored(10, "sku", &BillDetailObjectBoxStruct::sku),
    json::stored(11, "qty", &BillDetailObjectBoxStruct::qty),
    json::stored(12, "price", &BillDetailObjectBoxStruct::price),
    json::stored(13, "discount_text", &BillDetailObjectBoxStruct::discount_text),
    json::stored(14, "discount", &BillDetailObjectBoxStruct::discount),
    json::stored(15, "total_amount", &BillDetailObjectBoxStruct::total_amount),
    json::stored(16, "is_except_vat", &BillDetailObjectBoxStruct::is_except_vat),
    json::stored(17, "extra_json", &BillDetailObjectBoxStruct::extra_json),
    json::stored(18, "vat_type", &BillDetailObjectBoxStruct::vat_type),
    json::stored(19, "price_exclude_vat", &BillDetailObjectBoxStruct::price_exclude_vat),
    json::stored(20, "food_type", &BillDetailObjectBoxStruct::food_type),
};

} // namespace

// The table and the names given here tie the record writer and reader declared in the header to
// the same ids and keys as the JSON form. Only doc_number and line_number get query handles, so
// they are the only properties of a line that a condition can name.
ZELU_ENTITY_FROM_FIELDS(BillDetailObjectBoxStruct, writeBillDetailRecord, readBillDetailRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(BillDetailObjectBoxStruct, doc_number, fieldTable)
ZELU_QUERY_HANDLE(BillDetailObjectBoxStruct, line_number, fieldTable)

} // namespace zelu
