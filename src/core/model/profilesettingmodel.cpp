#include "profilesettingmodel.h"

#include "modeljson.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of ProfileSettingCompanyImageModel, in JSON key order.
constexpr auto profileSettingCompanyImageModelFields = std::tuple{
    json::field("xorder", &ProfileSettingCompanyImageModel::xorder),
    json::field("uri", &ProfileSettingCompanyImageModel::uri),
};

// The fields of ProfileSettingCompanyModel, in JSON key order.
constexpr auto profileSettingCompanyModelFields = std::tuple{
    json::field("names", &ProfileSettingCompanyModel::names),
    json::field("taxID", &ProfileSettingCompanyModel::taxID),
    json::field("branchNames", &ProfileSettingCompanyModel::branchNames),
    json::field("addresses", &ProfileSettingCompanyModel::addresses),
    json::field("phones", &ProfileSettingCompanyModel::phones),
    json::field("emailOwners", &ProfileSettingCompanyModel::emailOwners),
    json::field("emailStaffs", &ProfileSettingCompanyModel::emailStaffs),
    json::field("latitude", &ProfileSettingCompanyModel::latitude),
    json::field("longitude", &ProfileSettingCompanyModel::longitude),
    json::field("usebranch", &ProfileSettingCompanyModel::usebranch),
    json::field("usedepartment", &ProfileSettingCompanyModel::usedepartment),
    json::field("images", &ProfileSettingCompanyModel::images),
    json::field("logo", &ProfileSettingCompanyModel::logo, Rule::Optional),
};

// The fields of ProfileSettingConfigSystemModel, in JSON key order.
constexpr auto profileSettingConfigSystemModelFields = std::tuple{
    json::field("vatrate", &ProfileSettingConfigSystemModel::vatrate),
    json::field("vattypesale", &ProfileSettingConfigSystemModel::vattypesale),
    json::field("vattypepurchase", &ProfileSettingConfigSystemModel::vattypepurchase),
    json::field("inquirytypesale", &ProfileSettingConfigSystemModel::inquirytypesale),
    json::field("inquirytypepurchase", &ProfileSettingConfigSystemModel::inquirytypepurchase),
    json::field("headerreceiptpos", &ProfileSettingConfigSystemModel::headerreceiptpos, Rule::Optional),
    json::field("footerreciptpos", &ProfileSettingConfigSystemModel::footerreciptpos, Rule::Optional),
};

// The fields of ProfileSettingBranchModel, in JSON key order.
constexpr auto profileSettingBranchModelFields = std::tuple{
    json::field("guidfixed", &ProfileSettingBranchModel::guidfixed, Rule::Optional),
    json::field("code", &ProfileSettingBranchModel::code, Rule::Optional),
    json::field("names", &ProfileSettingBranchModel::names, Rule::Optional),
};

// The fields of ProfileSettingModel, in JSON key order.
constexpr auto profileSettingModelFields = std::tuple{
    json::field("company", &ProfileSettingModel::company),
    json::field("languagelist", &ProfileSettingModel::languagelist),
    json::field("configsystem", &ProfileSettingModel::configsystem),
    json::field("branch", &ProfileSettingModel::branch),
};

} // namespace

ZELU_JSON_FROM_FIELDS(ProfileSettingCompanyImageModel, profileSettingCompanyImageModelFields)

ZELU_JSON_FROM_FIELDS(ProfileSettingCompanyModel, profileSettingCompanyModelFields)

ZELU_JSON_FROM_FIELDS(ProfileSettingConfigSystemModel, profileSettingConfigSystemModelFields)

ZELU_JSON_FROM_FIELDS(ProfileSettingBranchModel, profileSettingBranchModelFields)

ZELU_JSON_FROM_FIELDS(ProfileSettingModel, profileSettingModelFields)

std::optional<ProfileSettingModel> &profileSetting()
{
    static std::optional<ProfileSettingModel> instance;
    return instance;
}

} // namespace zelu
