#include "profilecreditcardmodel.h"

#include "modeljson.h"

namespace zelu
{

namespace
{

template <typename T> Json writeAccount(const T &account)
{
    Json j = Json::object();
    j["names"] = json::writeList(account.names);
    j["bookbank"] = account.bookbank.toJson();
    return j;
}

template <typename T> Result<T> readAccount(const char *record, const Json &j)
{
    return json::guard(record, [&] {
        json::requireObject(j, record);
        T m;
        m.names = json::maybeList<LanguageDataModel>(j, "names");
        m.bookbank = json::requireRecord<ProfileCreditCardBookBankModel>(j, "bookbank");
        return m;
    });
}

} // namespace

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

} // namespace

Json ProfileCreditCardBookBankModel::toJson() const
{
    return json::writeFields(*this, profileCreditCardBookBankModelFields());
}

Result<ProfileCreditCardBookBankModel> ProfileCreditCardBookBankModel::fromJson(const Json &value)
{
    return json::readFields<ProfileCreditCardBookBankModel>(value, "ProfileCreditCardBookBankModel", profileCreditCardBookBankModelFields());
}

Json ProfileCreditCardModel::toJson() const
{
    return writeAccount(*this);
}

Result<ProfileCreditCardModel> ProfileCreditCardModel::fromJson(const Json &j)
{
    return readAccount<ProfileCreditCardModel>("ProfileCreditCardModel", j);
}

Json ProfileTransferModel::toJson() const
{
    return writeAccount(*this);
}

Result<ProfileTransferModel> ProfileTransferModel::fromJson(const Json &j)
{
    return readAccount<ProfileTransferModel>("ProfileTransferModel", j);
}

} // namespace zelu
