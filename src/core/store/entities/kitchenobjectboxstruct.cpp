#include "kitchenobjectboxstruct.h"

namespace zelu
{

Json KitchenObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["guidfixed"] = json::str(guidfixed);
    o["code"] = json::str(code);
    o["names"] = json::str(names);
    o["products"] = json::strList(products);
    o["zones"] = json::strList(zones);
    return o;
}

Result<KitchenObjectBoxStruct> KitchenObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("KitchenObjectBoxStruct", [&] {
        json::requireObject(j, "KitchenObjectBoxStruct");
        KitchenObjectBoxStruct e;
        e.guidfixed = json::requireText(j, "guidfixed");
        e.code = json::requireText(j, "code");
        e.names = json::requireText(j, "names");
        e.products = json::requireTextList(j, "products");
        e.zones = json::requireTextList(j, "zones");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeKitchenRecord(const KitchenObjectBoxStruct &o, store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addString(2, o.guidfixed);
    b.addString(3, o.code);
    b.addString(4, o.names);
    b.addStringList(5, o.products);
    b.addStringList(6, o.zones);
    return o.id;
}

KitchenObjectBoxStruct readKitchenRecord(const store::RecordView &v)
{
    KitchenObjectBoxStruct o;
    o.guidfixed = v.getString(2);
    o.code = v.getString(3);
    o.names = v.getString(4);
    o.products = v.getStringList(5);
    o.zones = v.getStringList(6);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
