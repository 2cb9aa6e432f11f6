#include "productbarcodeobjectboxstruct.h"

namespace zelu
{

Json ProductBarcodeObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["barcode"] = json::str(barcode);
    o["names"] = json::str(names);
    o["name_all"] = json::str(name_all);
    o["guid_fixed"] = json::str(guid_fixed);
    o["item_guid"] = json::str(item_guid);
    o["descriptions"] = json::str(descriptions);
    o["item_code"] = json::str(item_code);
    o["item_unit_code"] = json::str(item_unit_code);
    o["unit_code"] = json::str(unit_code);
    o["unit_names"] = json::str(unit_names);
    o["prices"] = json::str(prices);
    o["new_line"] = new_line;
    o["product_count"] = product_count;
    o["options_json"] = json::str(options_json);
    o["images_url"] = json::str(images_url);
    o["image_or_color"] = image_or_color;
    o["color_select"] = json::str(color_select);
    o["color_select_hex"] = json::str(color_select_hex);
    o["vat_type"] = vat_type;
    o["isalacarte"] = isalacarte;
    o["is_except_vat"] = is_except_vat;
    o["ordertypes"] = json::str(ordertypes);
    o["issplitunitprint"] = issplitunitprint;
    o["food_type"] = food_type;
    o["is_resterant_use_stock"] = is_resterant_use_stock;
    return o;
}

Result<ProductBarcodeObjectBoxStruct> ProductBarcodeObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("ProductBarcodeObjectBoxStruct", [&] {
        json::requireObject(j, "ProductBarcodeObjectBoxStruct");
        ProductBarcodeObjectBoxStruct e;
        e.barcode = json::requireText(j, "barcode");
        e.names = json::requireText(j, "names");
        e.name_all = json::requireText(j, "name_all");
        e.guid_fixed = json::requireText(j, "guid_fixed");
        e.item_guid = json::requireText(j, "item_guid");
        e.descriptions = json::requireText(j, "descriptions");
        e.item_code = json::requireText(j, "item_code");
        e.item_unit_code = json::requireText(j, "item_unit_code");
        e.unit_code = json::requireText(j, "unit_code");
        e.unit_names = json::requireText(j, "unit_names");
        e.prices = json::requireText(j, "prices");
        e.new_line = json::requireInt(j, "new_line");
        e.product_count = json::requireReal(j, "product_count");
        e.options_json = json::requireText(j, "options_json");
        e.images_url = json::requireText(j, "images_url");
        e.image_or_color = json::requireFlag(j, "image_or_color");
        e.color_select = json::requireText(j, "color_select");
        e.color_select_hex = json::requireText(j, "color_select_hex");
        e.vat_type = json::requireInt(j, "vat_type");
        e.isalacarte = json::requireFlag(j, "isalacarte");
        e.is_except_vat = json::requireFlag(j, "is_except_vat");
        e.ordertypes = json::requireText(j, "ordertypes");
        e.issplitunitprint = json::requireFlag(j, "issplitunitprint");
        e.food_type = json::requireInt(j, "food_type");
        e.is_resterant_use_stock = json::requireFlag(j, "is_resterant_use_stock");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeProductBarcodeRecord(const ProductBarcodeObjectBoxStruct &o, store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addString(2, o.barcode);
    b.addString(3, o.names);
    b.addString(4, o.name_all);
    b.addString(5, o.guid_fixed);
    b.addString(6, o.item_guid);
    b.addString(7, o.descriptions);
    b.addString(8, o.item_code);
    b.addString(9, o.item_unit_code);
    b.addString(10, o.unit_code);
    b.addString(11, o.unit_names);
    b.addString(12, o.prices);
    b.addLong(13, o.new_line);
    b.addDouble(14, o.product_count);
    b.addString(15, o.options_json);
    b.addString(16, o.images_url);
    b.addBool(17, o.image_or_color);
    b.addString(18, o.color_select);
    b.addString(19, o.color_select_hex);
    b.addLong(20, o.vat_type);
    b.addBool(21, o.isalacarte);
    b.addBool(22, o.is_except_vat);
    b.addString(23, o.ordertypes);
    b.addBool(24, o.issplitunitprint);
    b.addLong(25, o.food_type);
    b.addBool(28, o.is_resterant_use_stock);
    return o.id;
}

ProductBarcodeObjectBoxStruct readProductBarcodeRecord(const store::RecordView &v)
{
    ProductBarcodeObjectBoxStruct o;
    o.barcode = v.getString(2);
    o.names = v.getString(3);
    o.name_all = v.getString(4);
    o.guid_fixed = v.getString(5);
    o.item_guid = v.getString(6);
    o.descriptions = v.getString(7);
    o.item_code = v.getString(8);
    o.item_unit_code = v.getString(9);
    o.unit_code = v.getString(10);
    o.unit_names = v.getString(11);
    o.prices = v.getString(12);
    o.new_line = v.getLong(13);
    o.product_count = v.getDouble(14);
    o.options_json = v.getString(15);
    o.images_url = v.getString(16);
    o.image_or_color = v.getBool(17);
    o.color_select = v.getString(18);
    o.color_select_hex = v.getString(19);
    o.vat_type = v.getLong(20);
    o.isalacarte = v.getBool(21);
    o.is_except_vat = v.getBool(22);
    o.ordertypes = v.getString(23);
    o.issplitunitprint = v.getBool(24);
    o.food_type = v.getLong(25);
    o.is_resterant_use_stock = v.getBool(28);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
