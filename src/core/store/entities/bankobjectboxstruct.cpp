#include "bankobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &BankObjectBoxStruct::id),
    json::stored(2, "guidfixed", &BankObjectBoxStruct::guidfixed, store::uniqueHashIndex(1)),
    json::stored(3, "code", &BankObjectBoxStruct::code),
    json::stored(4, "logo", &BankObjectBoxStruct::logo),
    json::stored(5, "names", &BankObjectBoxStruct::names),
};

} // namespace

ZELU_ENTITY_FROM_FIELDS(BankObjectBoxStruct, writeBankRecord, readBankRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(BankObjectBoxStruct, guidfixed, fieldTable)
ZELU_QUERY_HANDLE(BankObjectBoxStruct, code, fieldTable)

} // namespace zelu
