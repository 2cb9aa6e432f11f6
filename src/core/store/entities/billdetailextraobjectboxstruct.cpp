/*
 * Converts one bill-line option to and from JSON through a single field table, and a whole list to
 * and from the text kept in a bill line's extra_json. Writing and reading share the table, so keys
 * and their order stay in step. readExtra does the reading: fromJson wraps it in json::guard under
 * the struct's name, and listFromJsonText applies it to each element.
 */
#include "billdetailextraobjectboxstruct.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

// The fields of the record, in JSON key order.
constexpr auto fieldTable = ZELU_JSON_FIELDS(
    BillDetailExtraObjectBoxStruct, (barcode), (item_code), (item_name), (unit_code), (unit_name), (qty),
    (price), (total_amount), (is_except_vat), (vat_type), (price_exclude_vat));

BillDetailExtraObjectBoxStruct readExtra(const Json &o)
{
    // A value that is not an object is turned away before any field is read.
    json::requireObject(o, "option");
    BillDetailExtraObjectBoxStruct e;
    json::readFieldsInto(o, e, fieldTable);
    return e;
}

} // namespace

Json BillDetailExtraObjectBoxStruct::toJson() const
{
    return json::writeFields(*this, fieldTable);
}

Result<BillDetailExtraObjectBoxStruct> BillDetailExtraObjectBoxStruct::fromJson(const Json &value)
{
    return json::guard("BillDetailExtraObjectBoxStruct", [&] { return readExtra(value); });
}

QString BillDetailExtraObjectBoxStruct::listToJsonText(const QList<BillDetailExtraObjectBoxStruct> &list)
{
    return json::listToText(list);
}

Result<QList<BillDetailExtraObjectBoxStruct>>
BillDetailExtraObjectBoxStruct::listFromJsonText(const QString &text)
{
    return json::listFromText<QList<BillDetailExtraObjectBoxStruct>>(text, "extra_json", readExtra);
}

} // namespace zelu
