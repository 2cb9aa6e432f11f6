#pragma once

#include "gatewaycommon.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zelu::gateway
{

// Settings of the first QR gateway (Thai QR). The token and the secret key are credentials:
// they live only in the settings store and in memory, and are never logged, printed or shown.
inline const QString kGbBaseUrlKey = QStringLiteral("gbprimepay_base_url");
inline const QString kGbTokenKey = QStringLiteral("gbprimepay_token");
inline const QString kGbSecretKeyKey = QStringLiteral("gbprimepay_secret_key");

struct GBPaymentGenQRResponse {
    QString resultCode;
    QString resultMessage;
    QString referenceNo;
    QString qrcode;
    QString gbpReferenceNo;
    QByteArray image; // the QR picture the gateway drew; not part of the JSON form

    Json toJson() const;
};

struct GBInquiryTxn {
    QString referenceNo;
    QString gbpReferenceNo;
    QString amount; // a decimal text
    std::optional<QString> status;
    std::optional<QString> paymentType;
    std::optional<QString> merchantDefined1;
    std::optional<QString> merchantDefined2;
    std::optional<QString> merchantDefined3;
    std::optional<QString> merchantDefined4;
    std::optional<QString> merchantDefined5;

    Json toJson() const;
    static Result<GBInquiryTxn> fromJson(const Json &j);
};

struct GBInquiryPaymentResponse {
    QString resultCode;
    QString resultMessage;
    std::optional<GBInquiryTxn> txn;

    // The gateway reports the payment made ("S").
    bool isPaymentSuccess() const { return txn && txn->status == QStringLiteral("S"); }
    // Made, and for our reference and our amount. A made payment that names another reference
    // or amount is an error, never a payment.
    Result<bool> isPaidFor(const QString &referenceNo, qint64 satang) const;

    Json toJson() const;
    static Result<GBInquiryPaymentResponse> fromJson(const Json &j);
};

// The client of the first QR gateway: the QR request, whose reply is the QR picture, and the
// status inquiry of a reference. It keeps no state between calls.
class GBPrimePay
{
public:
    static inline const QString qrPath = QStringLiteral("/v3/qrcode");
    static inline const QString statusPath = QStringLiteral("/v1/check_status_txn");

    GBPrimePay(QString baseUrl, QString token, QString secretKey);
    // From the settings store.
    static GBPrimePay fromSettings();

    // The last five characters of `text` (all of a shorter one) and the first ten digits of the
    // time in milliseconds since the epoch.
    static QString genRefUnixTime(qint64 epochMs, const QString &text);
    static QString genRefUnixTimeNow(const QString &text);
    // "Basic " and the Base64 of the secret key followed by ":".
    QByteArray authorization() const;

    using QrDone = std::function<void(Result<GBPaymentGenQRResponse>)>;
    using InquiryDone = std::function<void(Result<GBInquiryPaymentResponse>)>;

    // A 200 reply is the picture (resultCode "00"); another status the reply "99", "Failed to
    // load data"; no reply at all an error. `done` is not called once `context` is gone.
    void generateImageThaiQRPayment(const QString &referenceNo, qint64 satang, QObject *context,
                                    QrDone done) const;
    // Fails on a network error, an error status or a reply that is not the inquiry record.
    void inquiryQRPayment(const QString &referenceNo, QObject *context, InquiryDone done) const;

private:
    QString m_baseUrl;
    QString m_token;
    QString m_secretKey;
};

} // namespace zelu::gateway
