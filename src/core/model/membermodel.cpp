#include "membermodel.h"

#include "modeljson.h"

namespace zelu
{

QString MemberAddressForBillingModel::phonesText() const
{
    return phonesecondary.isEmpty() ? phoneprimary : phoneprimary + QLatin1Char(',') + phonesecondary;
}

Json MemberAddressForBillingModel::toJson() const
{
    Json j = Json::object();
    j["phoneprimary"] = json::str(phoneprimary);
    j["phonesecondary"] = json::str(phonesecondary);
    return j;
}

Result<MemberAddressForBillingModel> MemberAddressForBillingModel::fromJson(const Json &j)
{
    return json::guard("MemberAddressForBillingModel", [&] {
        json::requireObject(j, "MemberAddressForBillingModel");
        return MemberAddressForBillingModel{json::requireText(j, "phoneprimary"),
                                            json::requireText(j, "phonesecondary")};
    });
}

Json MemberModel::toJson() const
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["names"] = json::writeList(names);
    j["addressforbilling"] = addressforbilling.toJson();
    return j;
}

Result<MemberModel> MemberModel::fromJson(const Json &j)
{
    return json::guard("MemberModel", [&] {
        json::requireObject(j, "MemberModel");
        MemberModel m;
        m.code = json::requireText(j, "code");
        m.names = json::requireList<LanguageDataModel>(j, "names");
        m.addressforbilling = json::requireRecord<MemberAddressForBillingModel>(j, "addressforbilling");
        return m;
    });
}

} // namespace zelu
