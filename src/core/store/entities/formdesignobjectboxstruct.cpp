/*
 * Maps a form design to store property ids 1 to 13 and to JSON keys through one field table, with
 * unique hash indexes on guid_fixed and code. The macro at the end builds the record writer, the
 * reader and the JSON conversion from that table. The detail texts are carried as plain strings
 * and are not parsed on the way in or out.
 */
#include "formdesignobjectboxstruct.h"

#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &FormDesignObjectBoxStruct::id),
    json::stored(2, "guid_fixed", &FormDesignObjectBoxStruct::guid_fixed, store::uniqueHashIndex(6)),
    json::stored(3, "code", &FormDesignObjectBoxStruct::code, store::uniqueHashIndex(7)),
    json::stored(4, "form_code", &FormDesignObjectBoxStruct::form_code),
    json::stored(5, "sum_by_type", &FormDesignObjectBoxStruct::sum_by_type),
    json::stored(6, "sum_by_barcode", &FormDesignObjectBoxStruct::sum_by_barcode),
    json::stored(7, "print_logo", &FormDesignObjectBoxStruct::print_logo),
    json::stored(8, "print_prompt_pay", &FormDesignObjectBoxStruct::print_prompt_pay),
    json::stored(9, "names_json", &FormDesignObjectBoxStruct::names_json),
    json::stored(10, "detail_json", &FormDesignObjectBoxStruct::detail_json),
    json::stored(11, "detail_extra_json", &FormDesignObjectBoxStruct::detail_extra_json),
    json::stored(12, "detail_total_json", &FormDesignObjectBoxStruct::detail_total_json),
    json::stored(13, "detail_footer_json", &FormDesignObjectBoxStruct::detail_footer_json),
};

} // namespace

// No query handle is declared for this entity, since the store only clears its box.
ZELU_ENTITY_FROM_FIELDS(FormDesignObjectBoxStruct, writeFormDesignRecord, readFormDesignRecord, fieldTable)

} // namespace zelu
