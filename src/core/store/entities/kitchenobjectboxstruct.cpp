#include "kitchenobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &KitchenObjectBoxStruct::id),
    json::stored(2, "guidfixed", &KitchenObjectBoxStruct::guidfixed, store::uniqueHashIndex(8)),
    json::stored(3, "code", &KitchenObjectBoxStruct::code),
    json::stored(4, "names", &KitchenObjectBoxStruct::names),
    json::stored(5, "products", &KitchenObjectBoxStruct::products),
    json::stored(6, "zones", &KitchenObjectBoxStruct::zones),
};

} // namespace

ZELU_ENTITY_FROM_FIELDS(KitchenObjectBoxStruct, writeKitchenRecord, readKitchenRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(KitchenObjectBoxStruct, guidfixed, fieldTable)

} // namespace zelu
