#pragma once

#include "gatewaycommon.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zelu::gateway
{

// Settings of the second QR gateway (AliPay, TrueMoney, LINE Pay). The access code is a
// credential: it lives only in the settings store and in memory, never logged, printed or shown.
inline const QString kLugentBaseUrlKey = QStringLiteral("lugentpay_base_url");
inline const QString kLugentBillerCodeKey = QStringLiteral("lugentpay_biller_code");
inline const QString kLugentBillerIdKey = QStringLiteral("lugentpay_biller_id");
inline const QString kLugentStoreIdKey = QStringLiteral("lugentpay_store_id");
inline const QString kLugentTerminalIdKey = QStringLiteral("lugentpay_terminal_id");
inline const QString kLugentMerchantNameKey = QStringLiteral("lugentpay_merchant_name");
inline const QString kLugentAccessCodeKey = QStringLiteral("lugentpay_access_code");
inline const QString kLugentProductImageKey = QStringLiteral("lugentpay_product_image_url");

enum class Wallet { aliPay, trueMoney, linePay };

// The body of every QR request.
struct QRPaymentRequest {
    QString billerCode;
    QString billerID;
    QString ref1;
    QString ref2;
    qint64 satang = 0; // written as the decimal text of "amount"
    QString storeID;
    QString terminalID;
    QString merchantName;
    QString accessCode;
    QString currencyCode; // always ""
    std::optional<QString> productName;
    std::optional<QString> productDescription;
    std::optional<QString> productImageUrl;

    Json toJson() const;
};

struct QRPaymentResponse {
    QString res_code;
    QString res_desc;
    QString transactionId;
    QString qrCode;

    bool isApproved() const { return res_code == QLatin1String("00"); }
    Json toJson() const;
    static Result<QRPaymentResponse> fromJson(const Json &j);
};

struct InquiryPaymentResponse {
    QString res_code;
    QString res_desc;
    QString transactionId;
    QString paymentId;
    std::optional<QString> amount; // a decimal text, when the gateway names it

    bool isApproved() const { return res_code == QLatin1String("00"); }
    // Approved for our transaction (and our amount, when the reply names one). An approval
    // for another transaction or amount is an error, never a payment.
    Result<bool> isPaidFor(const QString &transactionId, qint64 satang) const;

    Json toJson() const;
    static Result<InquiryPaymentResponse> fromJson(const Json &j);
};

// The client of the second QR gateway: one QR request per wallet and the payment check. It keeps
// no state between calls.
class LugentPay
{
public:
    static inline const QString linePayPath = QStringLiteral("/cubems/msh/bpms/lugentpay/qrrequest/linepay");
    static inline const QString aliPayPath = QStringLiteral("/cubems/msh/bpms/lugentpay/qrrequest/alipay");
    static inline const QString trueMoneyPath = QStringLiteral("/cubems/msh/bpms/lugentpay/qrrequest/tmn");
    static inline const QString checkPaymentPath = QStringLiteral("/cubems/msh/rest/lugentpay/checkpayment");

    QString billerCode;
    QString billerId;
    QString storeId;
    QString terminalId;
    QString merchantName = QStringLiteral("QARNSOFT");
    QString accessCode;
    QString baseUrl;
    QString productImageUrl;

    // The account, the address and the product picture from the settings store.
    static LugentPay fromSettings();

    // "QARNINV" and the time in milliseconds since the epoch.
    static QString createReferenceWithUnixTime(qint64 epochMs);
    static QString createReferenceWithUnixTimeNow();

    QRPaymentRequest createQRPaymentRequest(const QString &reference, qint64 satang, Wallet wallet) const;

    using QrDone = std::function<void(Result<QRPaymentResponse>)>;
    using InquiryDone = std::function<void(Result<InquiryPaymentResponse>)>;

    // Each fails on a network error, an error status or a reply that is not its record.
    void createTransaction(Wallet wallet, const QString &reference, qint64 satang, QObject *context,
                           QrDone done) const;
    void inquiryPayment(const QString &transactionId, QObject *context, InquiryDone done) const;
};

} // namespace zelu::gateway
