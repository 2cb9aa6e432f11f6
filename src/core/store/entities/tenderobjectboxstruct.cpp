#include "tenderobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &TenderObjectBoxStruct::id),
    json::stored(2, "hold_code", &TenderObjectBoxStruct::hold_code, store::hashIndex(26)),
    json::stored(3, "kind", &TenderObjectBoxStruct::kind),
    json::stored(4, "line_json", &TenderObjectBoxStruct::line_json),
    json::stored(5, "amount", &TenderObjectBoxStruct::amount),
    json::stored(6, "taken_date_time", &TenderObjectBoxStruct::taken_date_time),
};

} // namespace

ZELU_ENTITY_FROM_FIELDS(TenderObjectBoxStruct, writeTenderRecord, readTenderRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(TenderObjectBoxStruct, hold_code, fieldTable)

} // namespace zelu
