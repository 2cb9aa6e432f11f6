#include "profilecreditcardmodel.h"

#include "modeljson.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of ProfileCreditCardBookBankModel, in JSON key order.
const auto &profileCreditCardBookBankModelFields()
{
    static const auto table = std::tuple{
        json::field("accountcode", &ProfileCreditCardBookBankModel::accountcode, Rule::Optional),
        json::field("accountname", &ProfileCreditCardBookBankModel::accountname, Rule::Optional),
        json::field("bankbranch", &ProfileCreditCardBookBankModel::bankbranch, Rule::Optional),
        json::field("bankcode", &ProfileCreditCardBookBankModel::bankcode, Rule::Optional),
        json::field("banknames", &ProfileCreditCardBookBankModel::banknames, Rule::Optional),
        json::field("bookcode", &ProfileCreditCardBookBankModel::bookcode, Rule::Optional),
        json::field("images", &ProfileCreditCardBookBankModel::images, Rule::Optional),
        json::field("names", &ProfileCreditCardBookBankModel::names, Rule::Optional),
        json::field("passbook", &ProfileCreditCardBookBankModel::passbook, Rule::Optional),
    };
    return table;
}

// The fields of a card or transfer account of the POS setting, in JSON key order.
template <typename Account> const auto &accountFields()
{
    static const auto table = std::tuple{
        json::field("names", &Account::names, Rule::Optional),
        json::field("bookbank", &Account::bookbank),
    };
    return table;
}

} // namespace

ZELU_JSON_FROM_FIELDS(ProfileCreditCardBookBankModel, profileCreditCardBookBankModelFields())

Json ProfileCreditCardModel::toJson() const
{
    return json::writeFields(*this, accountFields<ProfileCreditCardModel>());
}

Result<ProfileCreditCardModel> ProfileCreditCardModel::fromJson(const Json &j)
{
    return json::readFields<ProfileCreditCardModel>(j, "ProfileCreditCardModel",
                                                    accountFields<ProfileCreditCardModel>());
}

Json ProfileTransferModel::toJson() const
{
    return json::writeFields(*this, accountFields<ProfileTransferModel>());
}

Result<ProfileTransferModel> ProfileTransferModel::fromJson(const Json &j)
{
    return json::readFields<ProfileTransferModel>(j, "ProfileTransferModel", accountFields<ProfileTransferModel>());
}

} // namespace zelu
