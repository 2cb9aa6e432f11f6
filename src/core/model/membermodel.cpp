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

Json MemberAddressForBillingModel::toJson() const
{
    return json::writeFields(*this, memberAddressForBillingModelFields());
}

Result<MemberAddressForBillingModel> MemberAddressForBillingModel::fromJson(const Json &value)
{
    return json::readFields<MemberAddressForBillingModel>(value, "MemberAddressForBillingModel", memberAddressForBillingModelFields());
}

Json MemberModel::toJson() const
{
    return json::writeFields(*this, memberModelFields());
}

Result<MemberModel> MemberModel::fromJson(const Json &value)
{
    return json::readFields<MemberModel>(value, "MemberModel", memberModelFields());
}

} // namespace zelu
