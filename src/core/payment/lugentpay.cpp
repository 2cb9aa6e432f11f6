#include "lugentpay.h"

#include <QDateTime>
#include <QNetworkRequest>

namespace zelu::gateway
{

namespace
{

template <class Record>
void postJson(const QString &baseUrl, const QString &path, const Json &body, QObject *context,
              std::function<void(Result<Record>)> done)
{
    const auto base = gatewayBase(baseUrl, QStringLiteral("the wallet QR gateway"));
    if (!base) {
        done(base.error());
        return;
    }
    QUrl url = *base;
    url.setPath(url.path() + path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    cloud::HttpCall::send(
        cloud::HttpCall::Verb::Post, request, json::dump(body), context,
        [done](const cloud::HttpReply &reply) {
            if (!reply.isSuccessStatus()) {
                done(callError(reply));
                return;
            }
            const auto parsed = json::parse(reply.body);
            if (!parsed) {
                done(parsed.error());
                return;
            }
            done(Record::fromJson(*parsed));
        },
        gatewayTimeouts(), 1024 * 1024);
}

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
    Json j = Json::object();
    j["res_code"] = json::str(res_code);
    j["res_desc"] = json::str(res_desc);
    j["transactionId"] = json::str(transactionId);
    j["qrCode"] = json::str(qrCode);
    return j;
}

Result<QRPaymentResponse> QRPaymentResponse::fromJson(const Json &j)
{
    return json::guard("QRPaymentResponse", [&] {
        json::requireObject(j, "reply");
        QRPaymentResponse r;
        r.res_code = json::requireText(j, "res_code");
        r.res_desc = json::requireText(j, "res_desc");
        r.transactionId = json::requireText(j, "transactionId");
        r.qrCode = json::requireText(j, "qrCode");
        return r;
    });
}

Json InquiryPaymentResponse::toJson() const
{
    Json j = Json::object();
    j["res_code"] = json::str(res_code);
    j["res_desc"] = json::str(res_desc);
    j["transactionId"] = json::str(transactionId);
    j["paymentId"] = json::str(paymentId);
    if (amount)
        j["amount"] = json::str(*amount);
    return j;
}

Result<InquiryPaymentResponse> InquiryPaymentResponse::fromJson(const Json &j)
{
    return json::guard("InquiryPaymentResponse", [&] {
        json::requireObject(j, "reply");
        InquiryPaymentResponse r;
        r.res_code = json::requireText(j, "res_code");
        r.res_desc = json::requireText(j, "res_desc");
        r.transactionId = json::requireText(j, "transactionId");
        r.paymentId = json::requireText(j, "paymentId");
        r.amount = json::maybeText(j, "amount");
        return r;
    });
}

Result<bool> InquiryPaymentResponse::isPaidFor(const QString &ourTransactionId, qint64 satang) const
{
    if (!isApproved())
        return false;
    if (transactionId != ourTransactionId)
        return makeError(QStringLiteral("gateway.mismatch"),
                         QStringLiteral("the gateway reports a payment for another transaction"));
    if (amount) {
        const auto paid = satangFromDecimal(*amount);
        if (!paid || *paid != satang)
            return makeError(QStringLiteral("gateway.mismatch"),
                             QStringLiteral("the gateway reports a payment of %1 instead of %2")
                                 .arg(*amount, decimalText(satang)));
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
    postJson<QRPaymentResponse>(baseUrl, path, createQRPaymentRequest(reference, satang, wallet).toJson(),
                                context, std::move(done));
}

void LugentPay::inquiryPayment(const QString &transactionId, QObject *context, InquiryDone done) const
{
    Json body = Json::object();
    body["transactionId"] = json::str(transactionId);
    body["accessCode"] = nullptr;
    postJson<InquiryPaymentResponse>(baseUrl, checkPaymentPath, body, context, std::move(done));
}

} // namespace zelu::gateway
