#pragma once

#include "languagedatamodel.h"

#include "common/json.h"
#include "common/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelu
{

// A picture of the company, or of a QR provider's bank account. Both keys are required.
struct ProfileSettingCompanyImageModel {
    qint64 xorder = 0; // display order
    QString uri;

    Json toJson() const;
    static Result<ProfileSettingCompanyImageModel> fromJson(const Json &j);
    bool operator==(const ProfileSettingCompanyImageModel &) const = default;
};

// The company of the shop profile. Every key is required except `logo`, which stays null when
// absent. A default-made record is the empty company: empty lists and texts ("" logo), both
// flags false.
struct ProfileSettingCompanyModel {
    QList<LanguageDataModel> names;
    QString taxID;
    QList<LanguageDataModel> branchNames;
    QList<LanguageDataModel> addresses;
    QStringList phones;
    QStringList emailOwners;
    QStringList emailStaffs;
    QString latitude;
    QString longitude;
    bool usebranch = false;
    bool usedepartment = false;
    QList<ProfileSettingCompanyImageModel> images;
    std::optional<QString> logo = QString(); // address of the shop logo

    Json toJson() const;
    static Result<ProfileSettingCompanyModel> fromJson(const Json &j);
    bool operator==(const ProfileSettingCompanyModel &) const = default;
};

// The shop's system settings, kept and written back; the VAT the terminal applies is the POS
// setting's. The receipt texts default to "". A default-made record is the empty one.
struct ProfileSettingConfigSystemModel {
    double vatrate = 0;
    qint64 vattypesale = 0;
    qint64 vattypepurchase = 0;
    qint64 inquirytypesale = 0;
    qint64 inquirytypepurchase = 0;
    QString headerreceiptpos;
    QString footerreciptpos; // the back office spells the key so

    Json toJson() const;
    static Result<ProfileSettingConfigSystemModel> fromJson(const Json &j);
    bool operator==(const ProfileSettingConfigSystemModel &) const = default;
};

// One branch of the shop. Every key is optional: "" and an empty list by default.
struct ProfileSettingBranchModel {
    QString guidfixed;
    QString code;
    QList<LanguageDataModel> names;

    Json toJson() const;
    static Result<ProfileSettingBranchModel> fromJson(const Json &j);
    bool operator==(const ProfileSettingBranchModel &) const = default;
};

// The shop profile as the back office keeps it. It is stored under "profile" in the settings in
// this record's own JSON form and read back from there. Every key is required.
struct ProfileSettingModel {
    ProfileSettingCompanyModel company;
    QStringList languagelist;
    ProfileSettingConfigSystemModel configsystem;
    QList<ProfileSettingBranchModel> branch;

    Json toJson() const;
    static Result<ProfileSettingModel> fromJson(const Json &j);
    bool operator==(const ProfileSettingModel &) const = default;
};

// The profile of the current shop: unset until the shop configuration has been loaded, then
// replaced as a whole at every load. Read in place.
std::optional<ProfileSettingModel> &profileSetting();

} // namespace zelu
