#include "billdetailobjectboxstruct.h"

namespace zelu
{

Json BillDetailObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["doc_mode"] = doc_mode;
    o["doc_number"] = json::str(doc_number);
    o["line_number"] = line_number;
    o["barcode"] = json::str(barcode);
    o["item_code"] = json::str(item_code);
    o["item_name"] = json::str(item_name);
    o["unit_code"] = json::str(unit_code);
    o["unit_name"] = json::str(unit_name);
    o["sku"] = json::str(sku);
    o["qty"] = qty;
    o["price"] = price;
    o["discount_text"] = json::str(discount_text);
    o["discount"] = discount;
    o["total_amount"] = total_amount;
    o["is_except_vat"] = is_except_vat;
    o["extra_json"] = json::str(extra_json);
    o["vat_type"] = vat_type;
    o["price_exclude_vat"] = price_exclude_vat;
    o["food_type"] = food_type;
    return o;
}

Result<BillDetailObjectBoxStruct> BillDetailObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("BillDetailObjectBoxStruct", [&] {
        json::requireObject(j, "BillDetailObjectBoxStruct");
        BillDetailObjectBoxStruct e;
        e.doc_mode = json::requireInt(j, "doc_mode");
        e.doc_number = json::requireText(j, "doc_number");
        e.line_number = json::requireInt(j, "line_number");
        e.barcode = json::requireText(j, "barcode");
        e.item_code = json::requireText(j, "item_code");
        e.item_name = json::requireText(j, "item_name");
        e.unit_code = json::requireText(j, "unit_code");
        e.unit_name = json::requireText(j, "unit_name");
        e.sku = json::requireText(j, "sku");
        e.qty = json::requireReal(j, "qty");
        e.price = json::requireReal(j, "price");
        e.discount_text = json::requireText(j, "discount_text");
        e.discount = json::requireReal(j, "discount");
        e.total_amount = json::requireReal(j, "total_amount");
        e.is_except_vat = json::requireFlag(j, "is_except_vat");
        e.extra_json = json::requireText(j, "extra_json");
        e.vat_type = json::requireInt(j, "vat_type");
        e.price_exclude_vat = json::requireReal(j, "price_exclude_vat");
        e.food_type = json::requireInt(j, "food_type");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeBillDetailRecord(const BillDetailObjectBoxStruct &o, store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addLong(2, o.doc_mode);
    b.addString(3, o.doc_number);
    b.addLong(4, o.line_number);
    b.addString(5, o.barcode);
    b.addString(6, o.item_code);
    b.addString(7, o.item_name);
    b.addString(8, o.unit_code);
    b.addString(9, o.unit_name);
    b.addString(10, o.sku);
    b.addDouble(11, o.qty);
    b.addDouble(12, o.price);
    b.addString(13, o.discount_text);
    b.addDouble(14, o.discount);
    b.addDouble(15, o.total_amount);
    b.addBool(16, o.is_except_vat);
    b.addString(17, o.extra_json);
    b.addLong(18, o.vat_type);
    b.addDouble(19, o.price_exclude_vat);
    b.addLong(20, o.food_type);
    return o.id;
}

BillDetailObjectBoxStruct readBillDetailRecord(const store::RecordView &v)
{
    BillDetailObjectBoxStruct o;
    o.doc_mode = v.getLong(2);
    o.doc_number = v.getString(3);
    o.line_number = v.getLong(4);
    o.barcode = v.getString(5);
    o.item_code = v.getString(6);
    o.item_name = v.getString(7);
    o.unit_code = v.getString(8);
    o.unit_name = v.getString(9);
    o.sku = v.getString(10);
    o.qty = v.getDouble(11);
    o.price = v.getDouble(12);
    o.discount_text = v.getString(13);
    o.discount = v.getDouble(14);
    o.total_amount = v.getDouble(15);
    o.is_except_vat = v.getBool(16);
    o.extra_json = v.getString(17);
    o.vat_type = v.getLong(18);
    o.price_exclude_vat = v.getDouble(19);
    o.food_type = v.getLong(20);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
