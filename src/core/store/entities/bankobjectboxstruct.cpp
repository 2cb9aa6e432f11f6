#include "bankobjectboxstruct.h"

namespace zelu
{

Json BankObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["guidfixed"] = json::str(guidfixed);
    o["code"] = json::str(code);
    o["logo"] = json::str(logo);
    o["names"] = json::strList(names);
    return o;
}

Result<BankObjectBoxStruct> BankObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("BankObjectBoxStruct", [&] {
        json::requireObject(j, "BankObjectBoxStruct");
        BankObjectBoxStruct e;
        e.guidfixed = json::requireText(j, "guidfixed");
        e.code = json::requireText(j, "code");
        e.logo = json::requireText(j, "logo");
        e.names = json::requireTextList(j, "names");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeBankRecord(const BankObjectBoxStruct &o, store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addString(2, o.guidfixed);
    b.addString(3, o.code);
    b.addString(4, o.logo);
    b.addStringList(5, o.names);
    return o.id;
}

BankObjectBoxStruct readBankRecord(const store::RecordView &v)
{
    BankObjectBoxStruct o;
    o.guidfixed = v.getString(2);
    o.code = v.getString(3);
    o.logo = v.getString(4);
    o.names = v.getStringList(5);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
