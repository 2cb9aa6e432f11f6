#include "tableobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &TableObjectBoxStruct::id),
    json::stored(2, "guidfixed", &TableObjectBoxStruct::guidfixed, store::uniqueHashIndex(18)),
    json::stored(3, "number", &TableObjectBoxStruct::number),
    json::stored(4, "numberMain", &TableObjectBoxStruct::numberMain),
    json::stored(5, "names", &TableObjectBoxStruct::names),
    json::stored(6, "zone", &TableObjectBoxStruct::zone),
};

} // namespace

Json TableObjectBoxStruct::toJson() const
{
    return json::writeFields(*this, fieldTable);
}

ZELU_RECORD_FROM_FIELDS(TableObjectBoxStruct, writeTableRecord, readTableRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(TableObjectBoxStruct, guidfixed, fieldTable)

} // namespace zelu
