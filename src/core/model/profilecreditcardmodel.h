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

// The bank account behind a card or transfer account. Every key is optional and stays null
// when absent.
struct ProfileCreditCardBookBankModel {
    std::optional<QString> accountcode;
    std::optional<QString> accountname;
    std::optional<QString> bankbranch;
    std::optional<QString> bankcode; // key of the bank in the local bank table (its logo)
    std::optional<QList<LanguageDataModel>> banknames;
    std::optional<QString> bookcode;
    std::optional<QStringList> images;
    std::optional<QList<LanguageDataModel>> names;
    std::optional<QString> passbook;

    Json toJson() const;
    static Result<ProfileCreditCardBookBankModel> fromJson(const Json &j);
    bool operator==(const ProfileCreditCardBookBankModel &) const = default;
};

// A card payment account of the POS setting: `names` labels its button (null when absent),
// `bookbank` is required.
struct ProfileCreditCardModel {
    std::optional<QList<LanguageDataModel>> names;
    ProfileCreditCardBookBankModel bookbank;

    Json toJson() const;
    static Result<ProfileCreditCardModel> fromJson(const Json &j);
    bool operator==(const ProfileCreditCardModel &) const = default;
};

// A money-transfer account of the POS setting; the same form as a card account.
struct ProfileTransferModel {
    std::optional<QList<LanguageDataModel>> names;
    ProfileCreditCardBookBankModel bookbank;

    Json toJson() const;
    static Result<ProfileTransferModel> fromJson(const Json &j);
    bool operator==(const ProfileTransferModel &) const = default;
};

} // namespace zelu
