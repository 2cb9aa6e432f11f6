#pragma once

#include "languagedatamodel.h"
#include "profilesettingmodel.h"

#include "common/json.h"
#include "common/result.h"

#include <QList>
#include <QString>

#include <optional>

namespace zelu
{

// What kind of QR a provider produces, by its `qrtype`.
enum class QrPaymentKind {
    none,      // any other qrtype
    promptPay, // 100: PromptPay payload drawn on screen
    aliPay,    // 110, 111: second QR gateway
    trueMoney, // 112: second QR gateway
    linePay,   // 113, 114: second QR gateway
    thaiQr,    // 131: first QR gateway
};

QrPaymentKind qrPaymentKindOf(qint64 qrtype);

// A QR payment provider of the POS setting. The gateway credentials (`apikey`, `accessCode`,
// `token`) arrive with the POS setting and are held in memory only, never logged or stored.
// Required: code, bankcode, banknames, bookbankcode, isactive, qrtype, qrcode, logo. The other
// keys stay null when absent, except `token`, which is "" then.
struct ProfileQrPaymentModel {
    QString code;
    QString bankcode;
    QList<LanguageDataModel> banknames;
    QString bookbankcode;
    std::optional<QList<LanguageDataModel>> bookbanknames;
    std::optional<QList<ProfileSettingCompanyImageModel>> bookbankimages;
    bool isactive = false;
    qint64 qrtype = 0;
    std::optional<QList<LanguageDataModel>> qrnames; // button label; the first is saved with a payment
    QString qrcode;                                  // PromptPay id for kind 100
    QString logo;
    std::optional<QString> apikey;
    std::optional<QString> accessCode;
    std::optional<QString> bankcharge;
    std::optional<QString> billerCode;
    std::optional<QString> billerID;
    std::optional<qint64> closeQr;
    std::optional<QString> customercharge;
    std::optional<QString> guidfixed;
    std::optional<QString> merchantName;
    std::optional<QString> storeID;
    std::optional<QString> terminalID;
    QString token;

    QrPaymentKind kind() const { return qrPaymentKindOf(qrtype); }

    Json toJson() const;
    static Result<ProfileQrPaymentModel> fromJson(const Json &j);
    bool operator==(const ProfileQrPaymentModel &) const = default;
};

} // namespace zelu
