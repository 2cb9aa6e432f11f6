#include "billdetailextraobjectboxstruct.h"

namespace zelu
{

namespace
{

BillDetailExtraObjectBoxStruct readExtra(const Json &o)
{
    json::requireObject(o, "option");
    BillDetailExtraObjectBoxStruct e;
    e.barcode = json::requireText(o, "barcode");
    e.item_code = json::requireText(o, "item_code");
    e.item_name = json::requireText(o, "item_name");
    e.unit_code = json::requireText(o, "unit_code");
    e.unit_name = json::requireText(o, "unit_name");
    e.qty = json::requireReal(o, "qty");
    e.price = json::requireReal(o, "price");
    e.total_amount = json::requireReal(o, "total_amount");
    e.is_except_vat = json::requireFlag(o, "is_except_vat");
    e.vat_type = json::requireInt(o, "vat_type");
    e.price_exclude_vat = json::requireReal(o, "price_exclude_vat");
    return e;
}

} // namespace

Json BillDetailExtraObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["barcode"] = json::str(barcode);
    o["item_code"] = json::str(item_code);
    o["item_name"] = json::str(item_name);
    o["unit_code"] = json::str(unit_code);
    o["unit_name"] = json::str(unit_name);
    o["qty"] = qty;
    o["price"] = price;
    o["total_amount"] = total_amount;
    o["is_except_vat"] = is_except_vat;
    o["vat_type"] = vat_type;
    o["price_exclude_vat"] = price_exclude_vat;
    return o;
}

Result<BillDetailExtraObjectBoxStruct> BillDetailExtraObjectBoxStruct::fromJson(const Json &value)
{
    return json::guard("BillDetailExtraObjectBoxStruct", [&] { return readExtra(value); });
}

QString BillDetailExtraObjectBoxStruct::listToJsonText(const QList<BillDetailExtraObjectBoxStruct> &extras)
{
    Json list = Json::array();
    for (const BillDetailExtraObjectBoxStruct &e : extras)
        list.push_back(e.toJson());
    return json::dumpText(list);
}

Result<QList<BillDetailExtraObjectBoxStruct>>
BillDetailExtraObjectBoxStruct::listFromJsonText(const QString &text)
{
    const Result<Json> doc = json::parse(text);
    if (!doc)
        return makeError(doc.error().code, QStringLiteral("extra_json: ") + doc.error().message);
    return json::guard("extra_json", [&] {
        if (!doc->is_array())
            throw json::ReadError("extra_json", "extra_json is not a list");
        QList<BillDetailExtraObjectBoxStruct> out;
        for (const Json &e : *doc)
            out.append(readExtra(e));
        return out;
    });
}

} // namespace zelu
