#include "profilecreditcardmodel.h"

#include "modeljson.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of ProfileCreditCardBookBankModel, in JSON key order.
constexpr auto profileCreditCardBookBankModelFields = std::tuple{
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

// The fields of a card or transfer account of the POS setting, in JSON key order.
template <typename Account>
constexpr auto accountFields = std::tuple{
    json::field("names", &Account::names, Rule::Optional),
    json::field("bookbank", &Account::bookbank),
};

} // namespace

ZELU_JSON_FROM_FIELDS(ProfileCreditCardBookBankModel, profileCreditCardBookBankModelFields)

ZELU_JSON_FROM_FIELDS(ProfileCreditCardModel, accountFields<ProfileCreditCardModel>)

ZELU_JSON_FROM_FIELDS(ProfileTransferModel, accountFields<ProfileTransferModel>)

} // namespace zelu
