#pragma once

#include "languagedatamodel.h"

#include "common/json.h"
#include "common/result.h"

#include <QList>
#include <QString>

namespace zelu
{

// The billing contact of a member. Both keys are required.
struct MemberAddressForBillingModel {
    QString phoneprimary;
    QString phonesecondary; // may be ""

    // "primary,secondary", or the primary alone when there is no second number.
    QString phonesText() const;

    Json toJson() const;
    static Result<MemberAddressForBillingModel> fromJson(const Json &j);
    bool operator==(const MemberAddressForBillingModel &) const = default;
};

// A member (customer account) as the back office's member search returns it. Every key is
// required.
struct MemberModel {
    QString code;
    QList<LanguageDataModel> names;
    MemberAddressForBillingModel addressforbilling;

    Json toJson() const;
    static Result<MemberModel> fromJson(const Json &j);
    bool operator==(const MemberModel &) const = default;
};

} // namespace zelu
