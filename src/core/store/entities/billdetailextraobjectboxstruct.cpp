#include "billdetailextraobjectboxstruct.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::field("barcode", &BillDetailExtraObjectBoxStruct::barcode),
    json::field("item_code", &BillDetailExtraObjectBoxStruct::item_code),
    json::field("item_name", &BillDetailExtraObjectBoxStruct::item_name),
    json::field("unit_code", &BillDetailExtraObjectBoxStruct::unit_code),
    json::field("unit_name", &BillDetailExtraObjectBoxStruct::unit_name),
    json::field("qty", &BillDetailExtraObjectBoxStruct::qty),
    json::field("price", &BillDetailExtraObjectBoxStruct::price),
    json::field("total_amount", &BillDetailExtraObjectBoxStruct::total_amount),
    json::field("is_except_vat", &BillDetailExtraObjectBoxStruct::is_except_vat),
    json::field("vat_type", &BillDetailExtraObjectBoxStruct::vat_type),
    json::field("price_exclude_vat", &BillDetailExtraObjectBoxStruct::price_exclude_vat),
};

BillDetailExtraObjectBoxStruct readExtra(const Json &o)
{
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
