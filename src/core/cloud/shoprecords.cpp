#include "shoprecords.h"

#include "common/jsonrecord.h"

namespace zelu::cloud
{

namespace
{

using json::Rule;

// The fields of Shop, in JSON key order.
constexpr auto shopFields = std::tuple{
    json::field("shopid", &Shop::shopid, Rule::Optional),
    json::field("guidfixed", &Shop::guidfixed, Rule::Optional),
    json::field("name", &Shop::name, Rule::Optional),
    json::field("name1", &Shop::name1, Rule::Optional),
    json::field("branchcode", &Shop::branchcode, Rule::Optional),
    json::field("role", &Shop::role, Rule::Optional),
    json::field("isfavorite", &Shop::isfavorite, Rule::Optional),
    json::field("lastaccessedat", &Shop::lastaccessedat, Rule::Optional),
};

// The fields of ShopUser, in JSON key order.
constexpr auto shopUserFields = std::tuple{
    json::field("shopid", &ShopUser::shopid, Rule::Optional),
    json::field("name", &ShopUser::name, Rule::Optional),
    json::field("branchcode", &ShopUser::branchcode, Rule::Optional),
    json::field("role", &ShopUser::role, Rule::Optional),
    json::field("isfavorite", &ShopUser::isfavorite, Rule::Optional),
    json::field("lastaccessedat", &ShopUser::lastaccessedat, Rule::Optional),
};

} // namespace

ZELU_JSON_FROM_FIELDS(Shop, shopFields)

QString Shop::toString() const
{
    return QStringLiteral("Shop(shopid: %1, guidfixed: %2, name: %3, name1: %4, branchcode: %5, role: %6, "
                          "isfavorite: %7, lastaccessedat: %8)")
        .arg(shopid, guidfixed, name, name1, branchcode)
        .arg(role)
        .arg(isfavorite ? QStringLiteral("true") : QStringLiteral("false"), lastaccessedat);
}

ZELU_JSON_FROM_FIELDS(ShopUser, shopUserFields)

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
