/*
 * Binds the live table state to the store and to JSON through one field table of 34 entries, one
 * per field. Property ids run 1 to 34 in the struct's order, and the JSON keys are the field names
 * as written. guidfixed carries a unique hash index. The record writer and reader are built from
 * this table. Six query handles give typed conditions on the number, main number, open time,
 * delivery number and the two delivery flags, so finding a table by number or delivery orders by
 * state needs no hand-written property ids.
 */
#include "tableprocessobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &TableProcessObjectBoxStruct::id),
    json::stored(2, "guidfixed", &TableProcessObjectBoxStruct::guidfixed, store::uniqueHashIndex(19)),
    json::stored(3, "number", &TableProcessObjectBoxStruct::number),
    json::stored(4, "number_main", &TableProcessObjectBoxStruct::number_main),
    json::stored(5, "names", &TableProcessObjectBoxStruct::names),
    json::stored(6, "zone", &TableProcessObjectBoxStruct::zone),
    json::stored(7, "table_status", &TableProcessObjectBoxStruct::table_status),
    json::stored(8, "order_count", &TableProcessObjectBoxStruct::order_count),
    json::stored(9, "amount", &TableProcessObjectBoxStruct::amount),
    json::stored(10, "order_success", &TableProcessObjectBoxStruct::order_success),
    json::stored(11, "table_open_datetime", &TableProcessObjectBoxStruct::table_open_datetime),
    json::stored(12, "qr_code", &TableProcessObjectBoxStruct::qr_code),
    json::stored(13, "man_count", &TableProcessObjectBoxStruct::man_count),
    json::stored(14, "woman_count", &TableProcessObjectBoxStruct::woman_count),
    json::stored(15, "child_count", &TableProcessObjectBoxStruct::child_count),
    json::stored(16, "table_al_la_crate_mode", &TableProcessObjectBoxStruct::table_al_la_crate_mode),
    json::stored(17, "buffet_code", &TableProcessObjectBoxStruct::buffet_code),
    json::stored(18, "customer_code_or_telephone", &TableProcessObjectBoxStruct::customer_code_or_telephone),
    json::stored(19, "customer_name", &TableProcessObjectBoxStruct::customer_name),
    json::stored(20, "customer_address", &TableProcessObjectBoxStruct::customer_address),
    json::stored(21, "delivery_code", &TableProcessObjectBoxStruct::delivery_code),
    json::stored(22, "delivery_ticket_number", &TableProcessObjectBoxStruct::delivery_ticket_number),
    json::stored(23, "delivery_number", &TableProcessObjectBoxStruct::delivery_number),
    json::stored(24, "remark", &TableProcessObjectBoxStruct::remark),
    json::stored(25, "open_by_staff_code", &TableProcessObjectBoxStruct::open_by_staff_code),
    json::stored(26, "make_food_immediately", &TableProcessObjectBoxStruct::make_food_immediately),
    json::stored(27, "is_delivery", &TableProcessObjectBoxStruct::is_delivery),
    json::stored(28, "delivery_cook_success", &TableProcessObjectBoxStruct::delivery_cook_success),
    json::stored(29, "delivery_cook_success_datetime",
                 &TableProcessObjectBoxStruct::delivery_cook_success_datetime),
    json::stored(30, "delivery_send_success", &TableProcessObjectBoxStruct::delivery_send_success),
    json::stored(31, "delivery_send_success_datetime",
                 &TableProcessObjectBoxStruct::delivery_send_success_datetime),
    json::stored(32, "delivery_status", &TableProcessObjectBoxStruct::delivery_status),
    json::stored(33, "table_child_count", &TableProcessObjectBoxStruct::table_child_count),
    json::stored(34, "detail_discount_formula", &TableProcessObjectBoxStruct::detail_discount_formula),
};

} // namespace

// Stored records are read by property id, so an entry's number must not change or be reused once
// records exist; a new field goes at the end as id 35. The keys in the table are the JSON names of
// the fields, and the header's reader requires every one of them.
ZELU_ENTITY_FROM_FIELDS(TableProcessObjectBoxStruct, writeTableProcessRecord, readTableProcessRecord,
                        fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(TableProcessObjectBoxStruct, number, fieldTable)
ZELU_QUERY_HANDLE(TableProcessObjectBoxStruct, number_main, fieldTable)
ZELU_QUERY_HANDLE(TableProcessObjectBoxStruct, table_open_datetime, fieldTable)
ZELU_QUERY_HANDLE(TableProcessObjectBoxStruct, delivery_number, fieldTable)
ZELU_QUERY_HANDLE(TableProcessObjectBoxStruct, is_delivery, fieldTable)
ZELU_QUERY_HANDLE(TableProcessObjectBoxStruct, delivery_send_success, fieldTable)

} // namespace zelu
