/*
 * Gives the two shop records their JSON reading and writing, a readable text form and a hash. The
 * record macro reads each listed member as Optional. Both toString and qHash cover every member,
 * in line with the defaulted equality.
 */
#include "shoprecords.h"

#include "common/jsonrecord.h"

namespace zelu::cloud
{

ZELU_JSON_RECORD(Shop, (shopid, Optional), (guidfixed, Optional), (name, Optional), (name1, Optional),
                 (branchcode, Optional), (role, Optional), (isfavorite, Optional), (lastaccessedat, Optional))

QString Shop::toString() const
{
    // The first arg call fills %1 to %5 in one pass. Role is an integer and takes its own call,
    // filling %6. The bool is turned into text first, so the last call fills %7 and %8 with two
    // strings.
    return QStringLiteral("Shop(shopid: %1, guidfixed: %2, name: %3, name1: %4, branchcode: %5, role: %6, "
                          "isfavorite: %7, lastaccessedat: %8)")
        .arg(shopid, guidfixed, name, name1, branchcode)
        .arg(role)
        .arg(isfavorite ? QStringLiteral("true") : QStringLiteral("false"), lastaccessedat);
}

ZELU_JSON_RECORD(ShopUser, (shopid, Optional), (name, Optional), (branchcode, Optional), (role, Optional),
                 (isfavorite, Optional), (lastaccessedat, Optional))

QString ShopUser::toString() const
{
    return QStringLiteral("ShopUser(shopid: %1, name: %2, branchcode: %3, role: %4, isfavorite: %5, "
                          "lastaccessedat: %6)")
        .arg(shopid, name, branchcode)
        .arg(role)
        .arg(isfavorite ? QStringLiteral("true") : QStringLiteral("false"), lastaccessedat);
}

// Hashes every member that operator== compares, so records that compare equal also hash alike in
// QHash or QSet.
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
