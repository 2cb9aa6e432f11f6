#include "shoprecords.h"

namespace zelu::cloud
{

Json Shop::toJson() const
{
    Json j = Json::object();
    j["shopid"] = json::str(shopid);
    j["guidfixed"] = json::str(guidfixed);
    j["name"] = json::str(name);
    j["name1"] = json::str(name1);
    j["branchcode"] = json::str(branchcode);
    j["role"] = role;
    j["isfavorite"] = isfavorite;
    j["lastaccessedat"] = json::str(lastaccessedat);
    return j;
}

Result<Shop> Shop::fromJson(const Json &j)
{
    return json::guard("Shop", [&] {
        json::requireObject(j, "Shop");
        Shop s;
        s.shopid = json::optText(j, "shopid");
        s.guidfixed = json::optText(j, "guidfixed");
        s.name = json::optText(j, "name");
        s.name1 = json::optText(j, "name1");
        s.branchcode = json::optText(j, "branchcode");
        s.role = json::optInt(j, "role");
        s.isfavorite = json::optFlag(j, "isfavorite");
        s.lastaccessedat = json::optText(j, "lastaccessedat");
        return s;
    });
}

QString Shop::toString() const
{
    return QStringLiteral("Shop(shopid: %1, guidfixed: %2, name: %3, name1: %4, branchcode: %5, role: %6, "
                          "isfavorite: %7, lastaccessedat: %8)")
        .arg(shopid, guidfixed, name, name1, branchcode)
        .arg(role)
        .arg(isfavorite ? QStringLiteral("true") : QStringLiteral("false"), lastaccessedat);
}

Json ShopUser::toJson() const
{
    Json j = Json::object();
    j["shopid"] = json::str(shopid);
    j["name"] = json::str(name);
    j["branchcode"] = json::str(branchcode);
    j["role"] = role;
    j["isfavorite"] = isfavorite;
    j["lastaccessedat"] = json::str(lastaccessedat);
    return j;
}

Result<ShopUser> ShopUser::fromJson(const Json &j)
{
    return json::guard("ShopUser", [&] {
        json::requireObject(j, "ShopUser");
        ShopUser s;
        s.shopid = json::optText(j, "shopid");
        s.name = json::optText(j, "name");
        s.branchcode = json::optText(j, "branchcode");
        s.role = json::optInt(j, "role");
        s.isfavorite = json::optFlag(j, "isfavorite");
        s.lastaccessedat = json::optText(j, "lastaccessedat");
        return s;
    });
}

QString ShopUser::toString() const
{
    return QStringLiteral("ShopUser(shopid: %1, name: %2, branchcode: %3, role: %4, isfavorite: %5, "
                          "lastaccessedat: %6)")
        .arg(shopid, name, branchcode)
        .arg(role)
        .arg(isfavorite ? QStringLiteral("true") : QStringLiteral("false"), lastaccessedat);
}

size_t qHash(const Shop &s, size_t seed)
{
    return qHashMulti(seed, s.shopid, s.guidfixed, s.name, s.name1, s.branchcode, s.role, s.isfavorite,
                      s.lastaccessedat);
}

size_t qHash(const ShopUser &s, size_t seed)
{
    return qHashMulti(seed, s.shopid, s.name, s.branchcode, s.role, s.isfavorite, s.lastaccessedat);
}

} // namespace zelu::cloud
