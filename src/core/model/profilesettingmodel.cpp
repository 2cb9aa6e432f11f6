#include "profilesettingmodel.h"

#include "modeljson.h"

namespace zelu
{

Json ProfileSettingCompanyImageModel::toJson() const
{
    Json j = Json::object();
    j["xorder"] = xorder;
    j["uri"] = json::str(uri);
    return j;
}

Result<ProfileSettingCompanyImageModel> ProfileSettingCompanyImageModel::fromJson(const Json &j)
{
    return json::guard("ProfileSettingCompanyImageModel", [&] {
        json::requireObject(j, "ProfileSettingCompanyImageModel");
        return ProfileSettingCompanyImageModel{json::requireInt(j, "xorder"), json::requireText(j, "uri")};
    });
}

Json ProfileSettingCompanyModel::toJson() const
{
    Json j = Json::object();
    j["names"] = json::writeList(names);
    j["taxID"] = json::str(taxID);
    j["branchNames"] = json::writeList(branchNames);
    j["addresses"] = json::writeList(addresses);
    j["phones"] = json::strList(phones);
    j["emailOwners"] = json::strList(emailOwners);
    j["emailStaffs"] = json::strList(emailStaffs);
    j["latitude"] = json::str(latitude);
    j["longitude"] = json::str(longitude);
    j["usebranch"] = usebranch;
    j["usedepartment"] = usedepartment;
    j["images"] = json::writeList(images);
    j["logo"] = json::orNull(logo);
    return j;
}

Result<ProfileSettingCompanyModel> ProfileSettingCompanyModel::fromJson(const Json &j)
{
    return json::guard("ProfileSettingCompanyModel", [&] {
        json::requireObject(j, "ProfileSettingCompanyModel");
        ProfileSettingCompanyModel m;
        m.names = json::requireList<LanguageDataModel>(j, "names");
        m.taxID = json::requireText(j, "taxID");
        m.branchNames = json::requireList<LanguageDataModel>(j, "branchNames");
        m.addresses = json::requireList<LanguageDataModel>(j, "addresses");
        m.phones = json::requireTextList(j, "phones");
        m.emailOwners = json::requireTextList(j, "emailOwners");
        m.emailStaffs = json::requireTextList(j, "emailStaffs");
        m.latitude = json::requireText(j, "latitude");
        m.longitude = json::requireText(j, "longitude");
        m.usebranch = json::requireFlag(j, "usebranch");
        m.usedepartment = json::requireFlag(j, "usedepartment");
        m.images = json::requireList<ProfileSettingCompanyImageModel>(j, "images");
        m.logo = json::maybeText(j, "logo");
        return m;
    });
}

Json ProfileSettingConfigSystemModel::toJson() const
{
    Json j = Json::object();
    j["vatrate"] = vatrate;
    j["vattypesale"] = vattypesale;
    j["vattypepurchase"] = vattypepurchase;
    j["inquirytypesale"] = inquirytypesale;
    j["inquirytypepurchase"] = inquirytypepurchase;
    j["headerreceiptpos"] = json::str(headerreceiptpos);
    j["footerreciptpos"] = json::str(footerreciptpos);
    return j;
}

Result<ProfileSettingConfigSystemModel> ProfileSettingConfigSystemModel::fromJson(const Json &j)
{
    return json::guard("ProfileSettingConfigSystemModel", [&] {
        json::requireObject(j, "ProfileSettingConfigSystemModel");
        ProfileSettingConfigSystemModel m;
        m.vatrate = json::requireReal(j, "vatrate");
        m.vattypesale = json::requireInt(j, "vattypesale");
        m.vattypepurchase = json::requireInt(j, "vattypepurchase");
        m.inquirytypesale = json::requireInt(j, "inquirytypesale");
        m.inquirytypepurchase = json::requireInt(j, "inquirytypepurchase");
        m.headerreceiptpos = json::optText(j, "headerreceiptpos");
        m.footerreciptpos = json::optText(j, "footerreciptpos");
        return m;
    });
}

Json ProfileSettingBranchModel::toJson() const
{
    Json j = Json::object();
    j["guidfixed"] = json::str(guidfixed);
    j["code"] = json::str(code);
    j["names"] = json::writeList(names);
    return j;
}

Result<ProfileSettingBranchModel> ProfileSettingBranchModel::fromJson(const Json &j)
{
    return json::guard("ProfileSettingBranchModel", [&] {
        json::requireObject(j, "ProfileSettingBranchModel");
        ProfileSettingBranchModel m;
        m.guidfixed = json::optText(j, "guidfixed");
        m.code = json::optText(j, "code");
        m.names = json::optList<LanguageDataModel>(j, "names");
        return m;
    });
}

Json ProfileSettingModel::toJson() const
{
    Json j = Json::object();
    j["company"] = company.toJson();
    j["languagelist"] = json::strList(languagelist);
    j["configsystem"] = configsystem.toJson();
    j["branch"] = json::writeList(branch);
    return j;
}

Result<ProfileSettingModel> ProfileSettingModel::fromJson(const Json &j)
{
    return json::guard("ProfileSettingModel", [&] {
        json::requireObject(j, "ProfileSettingModel");
        ProfileSettingModel m;
        m.company = json::requireRecord<ProfileSettingCompanyModel>(j, "company");
        m.languagelist = json::requireTextList(j, "languagelist");
        m.configsystem = json::requireRecord<ProfileSettingConfigSystemModel>(j, "configsystem");
        m.branch = json::requireList<ProfileSettingBranchModel>(j, "branch");
        return m;
    });
}

std::optional<ProfileSettingModel> &profileSetting()
{
    static std::optional<ProfileSettingModel> instance;
    return instance;
}

} // namespace zelu
