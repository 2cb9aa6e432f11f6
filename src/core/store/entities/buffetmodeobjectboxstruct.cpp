#include "buffetmodeobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &BuffetModeObjectBoxStruct::id),
    json::stored(2, "guid_fixed", &BuffetModeObjectBoxStruct::guid_fixed, store::uniqueHashIndex(3)),
    json::stored(3, "code", &BuffetModeObjectBoxStruct::code, store::uniqueHashIndex(4)),
    json::stored(4, "names", &BuffetModeObjectBoxStruct::names),
    json::stored(5, "adult_price", &BuffetModeObjectBoxStruct::adult_price),
    json::stored(6, "child_price", &BuffetModeObjectBoxStruct::child_price),
    json::stored(7, "max_minute", &BuffetModeObjectBoxStruct::max_minute),
};

} // namespace

ZELU_ENTITY_FROM_FIELDS(BuffetModeObjectBoxStruct, writeBuffetModeRecord, readBuffetModeRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(BuffetModeObjectBoxStruct, guid_fixed, fieldTable)

} // namespace zelu
