#include "gbprimepay.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QUuid>

namespace zelu::gateway
{

namespace
{

QByteArray formPart(const QByteArray &boundary, const QByteArray &name, const QByteArray &value)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
           "\r\n";
}

} // namespace

Json GBPaymentGenQRResponse::toJson() const
{
    Json j = Json::object();
    j["resultCode"] = json::str(resultCode);
    j["resultMessage"] = json::str(resultMessage);
    j["referenceNo"] = json::str(referenceNo);
    j["qrcode"] = json::str(qrcode);
    j["gbpReferenceNo"] = json::str(gbpReferenceNo);
    return j;
}

Json GBInquiryTxn::toJson() const
{
    Json j = Json::object();
    j["referenceNo"] = json::str(referenceNo);
    j["gbpReferenceNo"] = json::str(gbpReferenceNo);
    j["amount"] = json::str(amount);
    j["status"] = json::orNull(status);
    j["paymentType"] = json::orNull(paymentType);
    j["merchantDefined1"] = json::orNull(merchantDefined1);
    j["merchantDefined2"] = json::orNull(merchantDefined2);
    j["merchantDefined3"] = json::orNull(merchantDefined3);
    j["merchantDefined4"] = json::orNull(merchantDefined4);
    j["merchantDefined5"] = json::orNull(merchantDefined5);
    return j;
}

Result<GBInquiryTxn> GBInquiryTxn::fromJson(const Json &j)
{
    return json::guard("GBInquiryTxn", [&] {
        json::requireObject(j, "txn");
        GBInquiryTxn t;
        t.referenceNo = json::requireText(j, "referenceNo");
        t.gbpReferenceNo = json::requireText(j, "gbpReferenceNo");
        t.amount = json::requireText(j, "amount");
        t.status = json::maybeText(j, "status");
        t.paymentType = json::maybeText(j, "paymentType");
        t.merchantDefined1 = json::maybeText(j, "merchantDefined1");
        t.merchantDefined2 = json::maybeText(j, "merchantDefined2");
        t.merchantDefined3 = json::maybeText(j, "merchantDefined3");
        t.merchantDefined4 = json::maybeText(j, "merchantDefined4");
        t.merchantDefined5 = json::maybeText(j, "merchantDefined5");
        return t;
    });
}

Json GBInquiryPaymentResponse::toJson() const
{
    Json j = Json::object();
    j["resultCode"] = json::str(resultCode);
    j["resultMessage"] = json::str(resultMessage);
    j["txn"] = txn ? txn->toJson() : Json(nullptr);
    return j;
}

Result<GBInquiryPaymentResponse> GBInquiryPaymentResponse::fromJson(const Json &j)
{
    auto head = json::guard("GBInquiryPaymentResponse", [&] {
        json::requireObject(j, "reply");
        GBInquiryPaymentResponse r;
        r.resultCode = json::requireText(j, "resultCode");
        r.resultMessage = json::requireText(j, "resultMessage");
        return r;
    });
    if (!head || !json::has(j, "txn"))
        return head;
    auto txn = GBInquiryTxn::fromJson(j["txn"]);
    if (!txn)
        return txn.error();
    head->txn = std::move(txn).value();
    return head;
}

Result<bool> GBInquiryPaymentResponse::isPaidFor(const QString &referenceNo, qint64 satang) const
{
    if (!isPaymentSuccess())
        return false;
    if (txn->referenceNo != referenceNo)
        return makeError(QStringLiteral("gateway.mismatch"),
                         QStringLiteral("the gateway reports a payment for another reference"));
    const auto paid = satangFromDecimal(txn->amount);
    if (!paid || *paid != satang)
        return makeError(QStringLiteral("gateway.mismatch"),
                         QStringLiteral("the gateway reports a payment of %1 instead of %2")
                             .arg(txn->amount, decimalText(satang)));
    return true;
}

GBPrimePay::GBPrimePay(QString baseUrl, QString token, QString secretKey)
    : m_baseUrl(std::move(baseUrl)), m_token(std::move(token)), m_secretKey(std::move(secretKey))
{
}

GBPrimePay GBPrimePay::fromSettings()
{
    return GBPrimePay(settingText(kGbBaseUrlKey), settingText(kGbTokenKey), settingText(kGbSecretKeyKey));
}

QString GBPrimePay::genRefUnixTime(qint64 epochMs, const QString &text)
{
    return text.right(5) + QString::number(epochMs).left(10);
}

QString GBPrimePay::genRefUnixTimeNow(const QString &text)
{
    return genRefUnixTime(QDateTime::currentMSecsSinceEpoch(), text);
}

QByteArray GBPrimePay::authorization() const
{
    return "Basic " + (m_secretKey + QLatin1Char(':')).toUtf8().toBase64();
}

void GBPrimePay::generateImageThaiQRPayment(const QString &referenceNo, qint64 satang, QObject *context,
                                            QrDone done) const
{
    const auto base = gatewayBase(m_baseUrl, QStringLiteral("the Thai QR gateway"));
    if (!base) {
        done(base.error());
        return;
    }
    const QByteArray boundary = "zelu" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body = formPart(boundary, "referenceNo", referenceNo.toUtf8());
    body += formPart(boundary, "amount", decimalText(satang).toUtf8());
    body += formPart(boundary, "token", m_token.toUtf8());
    body += "--" + boundary + "--\r\n";

    QUrl url = *base;
    url.setPath(url.path() + qrPath);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("multipart/form-data; boundary=" + boundary));
    cloud::HttpCall::send(
        cloud::HttpCall::Verb::Post, request, body, context,
        [referenceNo, done](const cloud::HttpReply &reply) {
            if (!reply.arrived()) {
                done(callError(reply));
                return;
            }
            GBPaymentGenQRResponse r;
            if (reply.status == 200) {
                r.resultCode = QStringLiteral("00");
                r.resultMessage = QStringLiteral("Success");
                r.referenceNo = referenceNo;
                r.image = reply.body;
            } else {
                r.resultCode = QStringLiteral("99");
                r.resultMessage = QStringLiteral("Failed to load data");
            }
            done(r);
        },
        gatewayTimeouts(), 4 * 1024 * 1024);
}

void GBPrimePay::inquiryQRPayment(const QString &referenceNo, QObject *context, InquiryDone done) const
{
    const auto base = gatewayBase(m_baseUrl, QStringLiteral("the Thai QR gateway"));
    if (!base) {
        done(base.error());
        return;
    }
    QUrl url = *base;
    url.setPath(url.path() + statusPath);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", authorization());
    Json body = Json::object();
    body["referenceNo"] = json::str(referenceNo);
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
            done(GBInquiryPaymentResponse::fromJson(*parsed));
        },
        gatewayTimeouts(), 1024 * 1024);
}

} // namespace zelu::gateway
