#include "productcategoryobjectboxstruct.h"

namespace zelu
{

Json ProductCategoryObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["guid_fixed"] = json::str(guid_fixed);
    o["parent_guid_fixed"] = json::str(parent_guid_fixed);
    o["names"] = json::str(names);
    o["image_url"] = json::str(image_url);
    o["use_image_or_color"] = use_image_or_color;
    o["colorselect"] = json::str(colorselect);
    o["colorselecthex"] = json::str(colorselecthex);
    o["codelist"] = json::str(codelist);
    o["xorder"] = xorder;
    o["category_count"] = category_count;
    return o;
}

Result<ProductCategoryObjectBoxStruct> ProductCategoryObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("ProductCategoryObjectBoxStruct", [&] {
        json::requireObject(j, "ProductCategoryObjectBoxStruct");
        ProductCategoryObjectBoxStruct e;
        e.guid_fixed = json::requireText(j, "guid_fixed");
        e.parent_guid_fixed = json::requireText(j, "parent_guid_fixed");
        e.names = json::requireText(j, "names");
        e.image_url = json::requireText(j, "image_url");
        e.use_image_or_color = json::requireFlag(j, "use_image_or_color");
        e.colorselect = json::requireText(j, "colorselect");
        e.colorselecthex = json::requireText(j, "colorselecthex");
        e.codelist = json::requireText(j, "codelist");
        e.xorder = json::requireInt(j, "xorder");
        e.category_count = json::requireInt(j, "category_count");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeProductCategoryRecord(const ProductCategoryObjectBoxStruct &o, store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addString(2, o.guid_fixed);
    b.addString(3, o.parent_guid_fixed);
    b.addString(4, o.names);
    b.addString(5, o.image_url);
    b.addBool(6, o.use_image_or_color);
    b.addString(7, o.colorselect);
    b.addString(8, o.colorselecthex);
    b.addString(9, o.codelist);
    b.addLong(10, o.xorder);
    b.addLong(11, o.category_count);
    return o.id;
}

ProductCategoryObjectBoxStruct readProductCategoryRecord(const store::RecordView &v)
{
    ProductCategoryObjectBoxStruct o;
    o.guid_fixed = v.getString(2);
    o.parent_guid_fixed = v.getString(3);
    o.names = v.getString(4);
    o.image_url = v.getString(5);
    o.use_image_or_color = v.getBool(6);
    o.colorselect = v.getString(7);
    o.colorselecthex = v.getString(8);
    o.codelist = v.getString(9);
    o.xorder = v.getLong(10);
    o.category_count = v.getLong(11);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
