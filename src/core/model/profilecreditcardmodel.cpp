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

Json ProfileCreditCardBookBankModel::toJson() const
{
    Json j = Json::object();
    j["accountcode"] = json::orNull(accountcode);
    j["accountname"] = json::orNull(accountname);
    j["bankbranch"] = json::orNull(bankbranch);
    j["bankcode"] = json::orNull(bankcode);
    j["banknames"] = json::writeList(banknames);
    j["bookcode"] = json::orNull(bookcode);
    j["images"] = json::writeTextList(images);
    j["names"] = json::writeList(names);
    j["passbook"] = json::orNull(passbook);
    return j;
}

Result<ProfileCreditCardBookBankModel> ProfileCreditCardBookBankModel::fromJson(const Json &j)
{
    return json::guard("ProfileCreditCardBookBankModel", [&] {
        json::requireObject(j, "ProfileCreditCardBookBankModel");
        ProfileCreditCardBookBankModel m;
        m.accountcode = json::maybeText(j, "accountcode");
        m.accountname = json::maybeText(j, "accountname");
        m.bankbranch = json::maybeText(j, "bankbranch");
        m.bankcode = json::maybeText(j, "bankcode");
        m.banknames = json::maybeList<LanguageDataModel>(j, "banknames");
        m.bookcode = json::maybeText(j, "bookcode");
        m.images = json::maybeTextList(j, "images");
        m.names = json::maybeList<LanguageDataModel>(j, "names");
        m.passbook = json::maybeText(j, "passbook");
        return m;
    });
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
