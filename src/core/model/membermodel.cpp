#include "membermodel.h"

#include "modeljson.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of MemberAddressForBillingModel, in JSON key order.
const auto &memberAddressForBillingModelFields()
{
    static const auto table = std::tuple{
        json::field("phoneprimary", &MemberAddressForBillingModel::phoneprimary),
        json::field("phonesecondary", &MemberAddressForBillingModel::phonesecondary),
    };
    return table;
}

// The fields of MemberModel, in JSON key order.
const auto &memberModelFields()
{
    static const auto table = std::tuple{
        json::field("code", &MemberModel::code),
        json::field("names", &MemberModel::names),
        json::field("addressforbilling", &MemberModel::addressforbilling),
    };
    return table;
}

} // namespace

QString MemberAddressForBillingModel::phonesText() const
{
    return phonesecondary.isEmpty() ? phoneprimary : phoneprimary + QLatin1Char(',') + phonesecondary;
}

ZELU_JSON_FROM_FIELDS(MemberAddressForBillingModel, memberAddressForBillingModelFields())

ZELU_JSON_FROM_FIELDS(MemberModel, memberModelFields())

} // namespace zelu
