/*
 * Client for the Thai QR gateway. One call asks for a QR picture for a reference and an amount;
 * another asks whether that reference has been paid. The picture request is sent as multipart form
 * data with the token in the form, and the reply body is taken as the picture itself. The inquiry
 * is a JSON post with Basic authorization through postJsonRecord. Its reply is read head first and
 * transaction second, and isPaidFor then checks the transaction's reference and amount against
 * ours.
 */
#include "gbprimepay.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QUuid>

namespace zelu::gateway
{

namespace
{

// One form-data part: a boundary line, the field's disposition header, a blank line, the raw value
// and a closing CRLF.
QByteArray formPart(const QByteArray &boundary, const QByteArray &name, const QByteArray &value)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
           "\r\n";
}

const QString kThaiQrGateway = QStringLiteral("the Thai QR gateway");

// The fields of GBInquiryPaymentResponse, in JSON key order. The reader takes the transaction
// apart, so that its own error comes back as it is.
constexpr auto inquiryHeadFields = ZELU_JSON_FIELDS(GBInquiryPaymentResponse, (resultCode), (resultMessage));

} // namespace

// The picture has no key.
Json GBPaymentGenQRResponse::toJson() const
{
    return json::writeFields(*this, ZELU_JSON_FIELDS(GBPaymentGenQRResponse, (resultCode), (resultMessage),
                                                     (referenceNo), (qrcode), (gbpReferenceNo)));
}

// referenceNo, gbpReferenceNo and amount must be present; the other transaction fields may be
// absent.
ZELU_GATEWAY_REPLY(GBInquiryTxn, "txn", (referenceNo), (gbpReferenceNo), (amount), (status, Optional),
                   (paymentType, Optional), (merchantDefined1, Optional), (merchantDefined2, Optional),
                   (merchantDefined3, Optional), (merchantDefined4, Optional), (merchantDefined5, Optional))

Json GBInquiryPaymentResponse::toJson() const
{
    Json j = json::writeFields(*this, inquiryHeadFields);
    j["txn"] = txn ? txn->toJson() : Json(nullptr);
    return j;
}

Result<GBInquiryPaymentResponse> GBInquiryPaymentResponse::fromJson(const Json &j)
{
    auto head =
        readReply<GBInquiryPaymentResponse>(j, "GBInquiryPaymentResponse", "reply", inquiryHeadFields);
    // A reply with no "txn" entry is still read, leaving txn empty.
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
    // Three outcomes: false means not paid yet, true means paid for this reference and amount, and
    // an error means a payment was reported for something else.
    if (!isPaymentSuccess())
        return false;
    if (txn->referenceNo != referenceNo)
        return makeError(QStringLiteral("gateway.mismatch"),
                         QStringLiteral("the gateway reports a payment for another reference"));
    if (const VoidResult amount = checkPaidAmount(txn->amount, satang); !amount)
        return amount.error();
    return true;
}

GBPrimePay::GBPrimePay(QString baseUrl, QString token, QString secretKey)
    : m_baseUrl(std::move(baseUrl)), m_token(std::move(token)), m_secretKey(std::move(secretKey))
{
}

GBPrimePay GBPrimePay::fromSettings()
{
    // An absent setting reads as "", and gatewayBase later reports an empty base address as not
    // set.
    return GBPrimePay(settingText(kGbBaseUrlKey), settingText(kGbTokenKey), settingText(kGbSecretKeyKey));
}

QString GBPrimePay::genRefUnixTime(qint64 epochMs, const QString &text)
{
    // The last five characters of `text` (all of it when shorter), then the first ten digits of
    // the millisecond time, which are whole seconds. For epochMs 1234567890123 and text
    // "AB123456", this gives "234561234567890".
    return text.right(5) + QString::number(epochMs).left(10);
}

QString GBPrimePay::genRefUnixTimeNow(const QString &text)
{
    return genRefUnixTime(QDateTime::currentMSecsSinceEpoch(), text);
}

QByteArray GBPrimePay::authorization() const
{
    // HTTP Basic with the secret key as the user name and an empty password.
    return "Basic " + (m_secretKey + QLatin1Char(':')).toUtf8().toBase64();
}

void GBPrimePay::generateImageThaiQRPayment(const QString &referenceNo, qint64 satang, QObject *context,
                                            QrDone done) const
{
    const auto url = gatewayUrl(m_baseUrl, kThaiQrGateway, qrPath);
    if (!url) {
        done(url.error());
        return;
    }
    // A fresh UUID in the boundary makes each request's separator different.
    const QByteArray boundary = "zelu" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body = formPart(boundary, "referenceNo", referenceNo.toUtf8());
    body += formPart(boundary, "amount", decimalText(satang).toUtf8());
    body += formPart(boundary, "token", m_token.toUtf8());
    // The closing delimiter, with two trailing dashes, ends the form.
    body += "--" + boundary + "--\r\n";

    QNetworkRequest request(*url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("multipart/form-data; boundary=" + boundary));
    cloud::HttpCall::send(
        cloud::HttpCall::Verb::Post, request, body, context,
        [referenceNo, done](const cloud::HttpReply &reply) {
            // Only a call that brought no reply at all becomes an Error here; every status that
            // arrives goes on to a response value.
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
    Json body = Json::object();
    body["referenceNo"] = json::str(referenceNo);
    // Unlike the picture request, this one authenticates with the secret key in the header rather
    // than the token in the body.
    postJsonRecord<GBInquiryPaymentResponse>(m_baseUrl, kThaiQrGateway, statusPath, body, authorization(),
                                             context, std::move(done));
}

} // namespace zelu::gateway
