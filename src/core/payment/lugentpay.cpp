#include "lugentpay.h"

#include <QDateTime>

namespace zelu::gateway
{

namespace
{

using json::Rule;

const QString kWalletGateway = QStringLiteral("the wallet QR gateway");

// The fields of QRPaymentResponse, in JSON key order.
constexpr auto qrResponseFields = std::tuple{
    json::field("res_code", &QRPaymentResponse::res_code),
    json::field("res_desc", &QRPaymentResponse::res_desc),
    json::field("transactionId", &QRPaymentResponse::transactionId),
    json::field("qrCode", &QRPaymentResponse::qrCode),
};

// The fields of InquiryPaymentResponse, in JSON key order. The writer leaves out an amount the
// gateway did not name instead of writing null.
constexpr auto inquiryFields = std::tuple{
    json::field("res_code", &InquiryPaymentResponse::res_code),
    json::field("res_desc", &InquiryPaymentResponse::res_desc),
    json::field("transactionId", &InquiryPaymentResponse::transactionId),
    json::field("paymentId", &InquiryPaymentResponse::paymentId),
    json::field("amount", &InquiryPaymentResponse::amount, Rule::Optional),
};

} // namespace

Json QRPaymentRequest::toJson() const
{
    Json j = Json::object();
    j["billerCode"] = json::str(billerCode);
    j["billerID"] = json::str(billerID);
    j["ref1"] = json::str(ref1);
    j["ref2"] = json::str(ref2);
    j["amount"] = json::str(decimalText(satang));
    j["storeID"] = json::str(storeID);
    j["terminalID"] = json::str(terminalID);
    j["merchantName"] = json::str(merchantName);
    j["accessCode"] = json::str(accessCode);
    j["currencyCode"] = json::str(currencyCode);
    j["productName"] = json::orNull(productName);
    j["productDescription"] = json::orNull(productDescription);
    j["productImageUrl"] = json::orNull(productImageUrl);
    return j;
}

Json QRPaymentResponse::toJson() const
{
    return json::writeFields(*this, qrResponseFields);
}

Result<QRPaymentResponse> QRPaymentResponse::fromJson(const Json &j)
{
    return readReply<QRPaymentResponse>(j, "QRPaymentResponse", "reply", qrResponseFields);
}

Json InquiryPaymentResponse::toJson() const
{
    Json j = json::writeFields(*this, inquiryFields);
    if (!amount)
        j.erase("amount");
    return j;
}

Result<InquiryPaymentResponse> InquiryPaymentResponse::fromJson(const Json &j)
{
    return readReply<InquiryPaymentResponse>(j, "InquiryPaymentResponse", "reply", inquiryFields);
}

Result<bool> InquiryPaymentResponse::isPaidFor(const QString &ourTransactionId, qint64 satang) const
{
    if (!isApproved())
        return false;
    if (transactionId != ourTransactionId)
        return makeError(QStringLiteral("gateway.mismatch"),
                         QStringLiteral("the gateway reports a payment for another transaction"));
    if (amount) {
        if (const VoidResult paid = checkPaidAmount(*amount, satang); !paid)
            return paid.error();
    }
    return true;
}

LugentPay LugentPay::fromSettings()
{
    LugentPay c;
    c.billerCode = settingText(kLugentBillerCodeKey);
    c.billerId = settingText(kLugentBillerIdKey);
    c.storeId = settingText(kLugentStoreIdKey);
    c.terminalId = settingText(kLugentTerminalIdKey);
    const QString merchant = settingText(kLugentMerchantNameKey);
    if (!merchant.isEmpty())
        c.merchantName = merchant;
    c.accessCode = settingText(kLugentAccessCodeKey);
    c.baseUrl = settingText(kLugentBaseUrlKey);
    c.productImageUrl = settingText(kLugentProductImageKey);
    return c;
}

QString LugentPay::createReferenceWithUnixTime(qint64 epochMs)
{
    return QStringLiteral("QARNINV") + QString::number(epochMs);
}

QString LugentPay::createReferenceWithUnixTimeNow()
{
    return createReferenceWithUnixTime(QDateTime::currentMSecsSinceEpoch());
}

QRPaymentRequest LugentPay::createQRPaymentRequest(const QString &reference, qint64 satang,
                                                   Wallet wallet) const
{
    QRPaymentRequest r;
    r.billerCode = billerCode;
    r.billerID = billerId;
    r.ref1 = reference;
    r.ref2 = merchantName;
    r.satang = satang;
    r.storeID = storeId;
    r.terminalID = terminalId;
    r.merchantName = merchantName;
    r.accessCode = accessCode;
    if (wallet == Wallet::trueMoney) {
        r.productName = QStringLiteral("ค่าอาหาร");
        r.productDescription = QStringLiteral("\u0E48ค่าบริการ");
        r.productImageUrl = productImageUrl;
    }
    return r;
}

void LugentPay::createTransaction(Wallet wallet, const QString &reference, qint64 satang, QObject *context,
                                  QrDone done) const
{
    const QString path = wallet == Wallet::aliPay      ? aliPayPath
                         : wallet == Wallet::trueMoney ? trueMoneyPath
                                                       : linePayPath;
    postJsonRecord<QRPaymentResponse>(baseUrl, kWalletGateway, path,
                                      createQRPaymentRequest(reference, satang, wallet).toJson(),
                                      QByteArray(), context, std::move(done));
}

void LugentPay::inquiryPayment(const QString &transactionId, QObject *context, InquiryDone done) const
{
    Json body = Json::object();
    body["transactionId"] = json::str(transactionId);
    body["accessCode"] = nullptr;
    postJsonRecord<InquiryPaymentResponse>(baseUrl, kWalletGateway, checkPaymentPath, body, QByteArray(),
                                           context, std::move(done));
}

} // namespace zelu::gateway
