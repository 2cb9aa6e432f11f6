#include "walletobjectboxstruct.h"

namespace zelu
{

Json WalletObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["code"] = json::str(code);
    o["guid_fixed"] = json::str(guid_fixed);
    o["bookbankcode"] = json::str(bookbankcode);
    o["bookbankname"] = json::str(bookbankname);
    o["countrycode"] = json::str(countrycode);
    o["feerate"] = feerate;
    o["names"] = json::str(names);
    o["paymentcode"] = json::str(paymentcode);
    o["paymentlogo"] = json::str(paymentlogo);
    o["paymenttype"] = paymenttype;
    o["wallettype"] = wallettype;
    return o;
}

Result<WalletObjectBoxStruct> WalletObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("WalletObjectBoxStruct", [&] {
        json::requireObject(j, "WalletObjectBoxStruct");
        WalletObjectBoxStruct e;
        e.code = json::requireText(j, "code");
        e.guid_fixed = json::requireText(j, "guid_fixed");
        e.bookbankcode = json::requireText(j, "bookbankcode");
        e.bookbankname = json::requireText(j, "bookbankname");
        e.countrycode = json::requireText(j, "countrycode");
        e.feerate = json::requireReal(j, "feerate");
        e.names = json::requireText(j, "names");
        e.paymentcode = json::requireText(j, "paymentcode");
        e.paymentlogo = json::requireText(j, "paymentlogo");
        e.paymenttype = json::requireInt(j, "paymenttype");
        e.wallettype = json::requireInt(j, "wallettype");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeWalletRecord(const WalletObjectBoxStruct &o, store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addString(2, o.code);
    b.addString(3, o.guid_fixed);
    b.addString(4, o.bookbankcode);
    b.addString(5, o.bookbankname);
    b.addString(6, o.countrycode);
    b.addDouble(7, o.feerate);
    b.addString(8, o.names);
    b.addString(9, o.paymentcode);
    b.addString(10, o.paymentlogo);
    b.addLong(11, o.paymenttype);
    b.addLong(12, o.wallettype);
    return o.id;
}

WalletObjectBoxStruct readWalletRecord(const store::RecordView &v)
{
    WalletObjectBoxStruct o;
    o.code = v.getString(2);
    o.guid_fixed = v.getString(3);
    o.bookbankcode = v.getString(4);
    o.bookbankname = v.getString(5);
    o.countrycode = v.getString(6);
    o.feerate = v.getDouble(7);
    o.names = v.getString(8);
    o.paymentcode = v.getString(9);
    o.paymentlogo = v.getString(10);
    o.paymenttype = v.getLong(11);
    o.wallettype = v.getLong(12);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
