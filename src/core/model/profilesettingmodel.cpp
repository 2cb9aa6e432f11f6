/*
 * Defines the JSON reading and writing of the shop's profile setting, made of company, language
 * list, system configuration and branch, and holds the current one.
 */
#include "profilesettingmodel.h"

#include "modeljson.h"

namespace zelu
{

// The four parts of a profile setting must all be present, while each key of its branch is
// optional.
ZELU_JSON_RECORD(ProfileSettingCompanyImageModel, (xorder), (uri))

ZELU_JSON_RECORD(ProfileSettingCompanyModel, (names), (taxID), (branchNames), (addresses), (phones),
                 (emailOwners), (emailStaffs), (latitude), (longitude), (usebranch), (usedepartment),
                 (images), (logo, Optional))

ZELU_JSON_RECORD(ProfileSettingConfigSystemModel, (vatrate), (vattypesale), (vattypepurchase),
                 (inquirytypesale), (inquirytypepurchase), (headerreceiptpos, Optional),
                 (footerreciptpos, Optional))

ZELU_JSON_RECORD(ProfileSettingBranchModel, (guidfixed, Optional), (code, Optional), (names, Optional))

ZELU_JSON_RECORD(ProfileSettingModel, (company), (languagelist), (configsystem), (branch))

std::optional<ProfileSettingModel> &profileSetting()
{
    // Empty until a setting is assigned through the returned reference, so callers check has_value
    // before reading.
    static std::optional<ProfileSettingModel> instance;
    return instance;
}

} // namespace zelu
