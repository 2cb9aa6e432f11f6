/*
 * Builds and sends the requests of the wallet QR gateway. A client is filled from the settings
 * store. It turns a reference and an amount in satang into a QRPaymentRequest for the chosen
 * wallet and posts it to that wallet's path, while the payment check posts the transaction id to
 * its own path. Replies are read into the ZELU_GATEWAY_REPLY records.
 * InquiryPaymentResponse::isPaidFor then turns an inquiry reply into paid, not yet paid, or an
 * error.
 */
#include "lugentpay.h"

#include <QDateTime>

namespace zelu::gateway
{

namespace
{

// Passed to postJsonRecord with every request this client sends.
const QString kWalletGateway = QStringLiteral("the wallet QR gateway");

// The fields of QRPaymentRequest, in JSON key order; the amount goes out as a decimal text.
constexpr auto qrRequestFields = ZELU_JSON_FIELDS(
    QRPaymentRequest, (billerCode), (billerID), (ref1), (ref2),
    json::computed<QRPaymentRequest>(
        "amount", [](const QRPaymentRequest &r) { return json::str(decimalText(r.satang)); }),
    (storeID), (terminalID), (merchantName), (accessCode), (currencyCode), (productName),
    (productDescription), (productImageUrl));

} // namespace

Json QRPaymentRequest::toJson() const
{
    return json::writeFields(*this, qrRequestFields);
}

ZELU_GATEWAY_REPLY(QRPaymentResponse, "reply", (res_code), (res_desc), (transactionId), (qrCode))

// An amount the gateway did not name is left out, not written as null.
ZELU_GATEWAY_REPLY(InquiryPaymentResponse, "reply", (res_code), (res_desc), (transactionId), (paymentId),
                   (amount, Optional, leftOutWhenEmpty))

Result<bool> InquiryPaymentResponse::isPaidFor(const QString &ourTransactionId, qint64 satang) const
{
    // A reply that is not yet approved gives false, not an error, so the session's polling keeps
    // asking.
    if (!isApproved())
        return false;
    // The transaction id is compared exactly, and this error code is the one the session matches
    // to stop polling.
    if (transactionId != ourTransactionId)
        return makeError(QStringLiteral("gateway.mismatch"),
                         QStringLiteral("the gateway reports a payment for another transaction"));
    // When the reply names no amount, only the transaction id is checked; a named amount that
    // fails checkPaidAmount passes its error on.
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
    // An empty setting keeps the default merchant name instead of sending an empty one.
    if (!merchant.isEmpty())
        c.merchantName = merchant;
    c.accessCode = settingText(kLugentAccessCodeKey);
    c.baseUrl = settingText(kLugentBaseUrlKey);
    c.productImageUrl = settingText(kLugentProductImageKey);
    return c;
}

QString LugentPay::createReferenceWithUnixTime(qint64 epochMs)
{
    // For example, epochMs 1234 gives "QARNINV1234", so two references made within the same
    // millisecond are equal.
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
    // ref2 carries the merchant name, the same text as merchantName below.
    r.ref2 = merchantName;
    r.satang = satang;
    r.storeID = storeId;
    r.terminalID = terminalId;
    r.merchantName = merchantName;
    r.accessCode = accessCode;
    // Only TrueMoney requests carry the product texts and picture; for the other wallets all three
    // stay unset.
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
    // Any wallet other than AliPay and TrueMoney goes to the LINE Pay path.
    const QString path = wallet == Wallet::aliPay      ? aliPayPath
                         : wallet == Wallet::trueMoney ? trueMoneyPath
                                                       : linePayPath;
    // The request body is built afresh from this client's fields on each call, so what
    // fromSettings read is what is sent.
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
