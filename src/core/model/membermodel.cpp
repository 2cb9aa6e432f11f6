#include "membermodel.h"

#include "modeljson.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of MemberAddressForBillingModel, in JSON key order.
constexpr auto memberAddressForBillingModelFields = std::tuple{
    json::field("phoneprimary", &MemberAddressForBillingModel::phoneprimary),
    json::field("phonesecondary", &MemberAddressForBillingModel::phonesecondary),
};

// The fields of MemberModel, in JSON key order.
constexpr auto memberModelFields = std::tuple{
    json::field("code", &MemberModel::code),
    json::field("names", &MemberModel::names),
    json::field("addressforbilling", &MemberModel::addressforbilling),
};

} // namespace

QString MemberAddressForBillingModel::phonesText() const
{
    return phonesecondary.isEmpty() ? phoneprimary : phoneprimary + QLatin1Char(',') + phonesecondary;
}

ZELU_JSON_FROM_FIELDS(MemberAddressForBillingModel, memberAddressForBillingModelFields)

ZELU_JSON_FROM_FIELDS(MemberModel, memberModelFields)

} // namespace zelu
