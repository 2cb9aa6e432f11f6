/*
 * Describes how a shift record is stored and turned into JSON through one field table. Each entry
 * pairs a store property id (1 to 14) with a JSON key and a field, and guidfixed gets a unique
 * hash index. toJson, the record writer and reader, and the guidfixed and isSync query handles all
 * come from that table, so a field added or renumbered there changes storage, upload JSON and
 * queries together.
 */
#include "shiftobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &ShiftObjectBoxStruct::id),
    json::stored(2, "guidfixed", &ShiftObjectBoxStruct::guidfixed, store::uniqueHashIndex(16)),
    json::stored(3, "doctype", &ShiftObjectBoxStruct::doctype),
    json::stored(4, "docdate", &ShiftObjectBoxStruct::docdate),
    json::stored(5, "usercode", &ShiftObjectBoxStruct::usercode),
    json::stored(6, "username", &ShiftObjectBoxStruct::username),
    json::stored(7, "remark", &ShiftObjectBoxStruct::remark),
    json::stored(8, "amount", &ShiftObjectBoxStruct::amount),
    json::stored(9, "creditcard", &ShiftObjectBoxStruct::creditcard),
    json::stored(10, "promptpay", &ShiftObjectBoxStruct::promptpay),
    json::stored(11, "transfer", &ShiftObjectBoxStruct::transfer),
    json::stored(12, "cheque", &ShiftObjectBoxStruct::cheque),
    json::stored(13, "coupon", &ShiftObjectBoxStruct::coupon),
    json::stored(14, "isSync", &ShiftObjectBoxStruct::isSync),
};

} // namespace

Json ShiftObjectBoxStruct::toJson() const
{
    // Writes every entry of fieldTable, id included, under its key in table order.
    return json::writeFields(*this, fieldTable);
}

ZELU_RECORD_FROM_FIELDS(ShiftObjectBoxStruct, writeShiftRecord, readShiftRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(ShiftObjectBoxStruct, guidfixed, fieldTable)
ZELU_QUERY_HANDLE(ShiftObjectBoxStruct, isSync, fieldTable)

} // namespace zelu
