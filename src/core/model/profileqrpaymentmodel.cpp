#include "profileqrpaymentmodel.h"

#include "modeljson.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of ProfileQrPaymentModel, in JSON key order.
constexpr auto profileQrPaymentModelFields = std::tuple{
    json::field("code", &ProfileQrPaymentModel::code),
    json::field("bankcode", &ProfileQrPaymentModel::bankcode),
    json::field("banknames", &ProfileQrPaymentModel::banknames),
    json::field("bookbankcode", &ProfileQrPaymentModel::bookbankcode),
    json::field("bookbanknames", &ProfileQrPaymentModel::bookbanknames, Rule::Optional),
    json::field("bookbankimages", &ProfileQrPaymentModel::bookbankimages, Rule::Optional),
    json::field("isactive", &ProfileQrPaymentModel::isactive),
    json::field("qrtype", &ProfileQrPaymentModel::qrtype),
    json::field("qrnames", &ProfileQrPaymentModel::qrnames, Rule::Optional),
    json::field("qrcode", &ProfileQrPaymentModel::qrcode),
    json::field("logo", &ProfileQrPaymentModel::logo),
    json::field("apikey", &ProfileQrPaymentModel::apikey, Rule::Optional),
    json::field("accessCode", &ProfileQrPaymentModel::accessCode, Rule::Optional),
    json::field("bankcharge", &ProfileQrPaymentModel::bankcharge, Rule::Optional),
    json::field("billerCode", &ProfileQrPaymentModel::billerCode, Rule::Optional),
    json::field("billerID", &ProfileQrPaymentModel::billerID, Rule::Optional),
    json::field("closeQr", &ProfileQrPaymentModel::closeQr, Rule::Optional),
    json::field("customercharge", &ProfileQrPaymentModel::customercharge, Rule::Optional),
    json::field("guidfixed", &ProfileQrPaymentModel::guidfixed, Rule::Optional),
    json::field("merchantName", &ProfileQrPaymentModel::merchantName, Rule::Optional),
    json::field("storeID", &ProfileQrPaymentModel::storeID, Rule::Optional),
    json::field("terminalID", &ProfileQrPaymentModel::terminalID, Rule::Optional),
    json::field("token", &ProfileQrPaymentModel::token, Rule::Optional),
};

} // namespace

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

ZELU_JSON_FROM_FIELDS(ProfileQrPaymentModel, profileQrPaymentModelFields)

} // namespace zelu
