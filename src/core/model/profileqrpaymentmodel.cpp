#include "profileqrpaymentmodel.h"

#include "modeljson.h"

namespace zelu
{

QrPaymentKind qrPaymentKindOf(qint64 qrtype)
{
    switch (qrtype) {
    case 100:
        return QrPaymentKind::promptPay;
    case 110:
    case 111:
        return QrPaymentKind::aliPay;
    case 112:
        return QrPaymentKind::trueMoney;
    case 113:
    case 114:
        return QrPaymentKind::linePay;
    case 131:
        return QrPaymentKind::thaiQr;
    default:
        return QrPaymentKind::none;
    }
}

Json ProfileQrPaymentModel::toJson() const
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["bankcode"] = json::str(bankcode);
    j["banknames"] = json::writeList(banknames);
    j["bookbankcode"] = json::str(bookbankcode);
    j["bookbanknames"] = json::writeList(bookbanknames);
    j["bookbankimages"] = json::writeList(bookbankimages);
    j["isactive"] = isactive;
    j["qrtype"] = qrtype;
    j["qrnames"] = json::writeList(qrnames);
    j["qrcode"] = json::str(qrcode);
    j["logo"] = json::str(logo);
    j["apikey"] = json::orNull(apikey);
    j["accessCode"] = json::orNull(accessCode);
    j["bankcharge"] = json::orNull(bankcharge);
    j["billerCode"] = json::orNull(billerCode);
    j["billerID"] = json::orNull(billerID);
    j["closeQr"] = json::orNull(closeQr);
    j["customercharge"] = json::orNull(customercharge);
    j["guidfixed"] = json::orNull(guidfixed);
    j["merchantName"] = json::orNull(merchantName);
    j["storeID"] = json::orNull(storeID);
    j["terminalID"] = json::orNull(terminalID);
    j["token"] = json::str(token);
    return j;
}

Result<ProfileQrPaymentModel> ProfileQrPaymentModel::fromJson(const Json &j)
{
    return json::guard("ProfileQrPaymentModel", [&] {
        json::requireObject(j, "ProfileQrPaymentModel");
        ProfileQrPaymentModel m;
        m.code = json::requireText(j, "code");
        m.bankcode = json::requireText(j, "bankcode");
        m.banknames = json::requireList<LanguageDataModel>(j, "banknames");
        m.bookbankcode = json::requireText(j, "bookbankcode");
        m.bookbanknames = json::maybeList<LanguageDataModel>(j, "bookbanknames");
        m.bookbankimages = json::maybeList<ProfileSettingCompanyImageModel>(j, "bookbankimages");
        m.isactive = json::requireFlag(j, "isactive");
        m.qrtype = json::requireInt(j, "qrtype");
        m.qrnames = json::maybeList<LanguageDataModel>(j, "qrnames");
        m.qrcode = json::requireText(j, "qrcode");
        m.logo = json::requireText(j, "logo");
        m.apikey = json::maybeText(j, "apikey");
        m.accessCode = json::maybeText(j, "accessCode");
        m.bankcharge = json::maybeText(j, "bankcharge");
        m.billerCode = json::maybeText(j, "billerCode");
        m.billerID = json::maybeText(j, "billerID");
        m.closeQr = json::maybeInt(j, "closeQr");
        m.customercharge = json::maybeText(j, "customercharge");
        m.guidfixed = json::maybeText(j, "guidfixed");
        m.merchantName = json::maybeText(j, "merchantName");
        m.storeID = json::maybeText(j, "storeID");
        m.terminalID = json::maybeText(j, "terminalID");
        m.token = json::optText(j, "token");
        return m;
    });
}

} // namespace zelu
