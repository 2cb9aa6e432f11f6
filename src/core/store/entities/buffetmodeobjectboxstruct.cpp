#include "buffetmodeobjectboxstruct.h"

namespace zelu
{

Json BuffetModeObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["guid_fixed"] = json::str(guid_fixed);
    o["code"] = json::str(code);
    o["names"] = json::strList(names);
    o["adult_price"] = adult_price;
    o["child_price"] = child_price;
    o["max_minute"] = max_minute;
    return o;
}

Result<BuffetModeObjectBoxStruct> BuffetModeObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("BuffetModeObjectBoxStruct", [&] {
        json::requireObject(j, "BuffetModeObjectBoxStruct");
        BuffetModeObjectBoxStruct e;
        e.guid_fixed = json::requireText(j, "guid_fixed");
        e.code = json::requireText(j, "code");
        e.names = json::requireTextList(j, "names");
        e.adult_price = json::requireReal(j, "adult_price");
        e.child_price = json::requireReal(j, "child_price");
        e.max_minute = json::requireInt(j, "max_minute");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeBuffetModeRecord(const BuffetModeObjectBoxStruct &o, store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addString(2, o.guid_fixed);
    b.addString(3, o.code);
    b.addStringList(4, o.names);
    b.addDouble(5, o.adult_price);
    b.addDouble(6, o.child_price);
    b.addLong(7, o.max_minute);
    return o.id;
}

BuffetModeObjectBoxStruct readBuffetModeRecord(const store::RecordView &v)
{
    BuffetModeObjectBoxStruct o;
    o.guid_fixed = v.getString(2);
    o.code = v.getString(3);
    o.names = v.getStringList(4);
    o.adult_price = v.getDouble(5);
    o.child_price = v.getDouble(6);
    o.max_minute = v.getLong(7);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
