/*
 * Shop names for the sign-in screens, read from the loaded shop profile and chosen in the user's
 * language. Without a profile, companyName gives "*" and branchName an empty string; branchName is
 * also empty when the profile lists no branch names.
 */
#include "shopname.h"

#include "common/appstate.h"
#include "model/languagedatamodel.h"
#include "model/profilesettingmodel.h"

namespace zelu::ui
{

QString companyName()
{
    const auto &profile = profileSetting();
    if (!profile)
        return QStringLiteral("*");
    return getNameFromLanguage(profile->company.names, appState().userLanguage);
}

QString branchName()
{
    const auto &profile = profileSetting();
    if (!profile || profile->company.branchNames.isEmpty())
        return QString();
    return getNameFromLanguage(profile->company.branchNames, appState().userLanguage);
}

} // namespace zelu::ui
