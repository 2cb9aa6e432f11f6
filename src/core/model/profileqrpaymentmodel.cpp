/*
 * Maps a provider's numeric qrtype to the kind of QR it produces, and defines the JSON reading and
 * writing of QR payment providers, where only the listed keys may be absent.
 */
#include "profileqrpaymentmodel.h"

#include "modeljson.h"

namespace zelu
{

QrPaymentKind qrPaymentKindOf(qint64 qrtype)
{
    switch (qrtype) {
    case 100:
        return QrPaymentKind::promptPay;
    // Two codes lead to aliPay here and two to linePay below; each other kind has a single code.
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
    // Unknown codes, including the 0 of a default-made provider, give none rather than failing.
    default:
        return QrPaymentKind::none;
    }
}

ZELU_JSON_RECORD(ProfileQrPaymentModel, (code), (bankcode), (banknames), (bookbankcode),
                 (bookbanknames, Optional), (bookbankimages, Optional), (isactive), (qrtype),
                 (qrnames, Optional), (qrcode), (logo), (apikey, Optional), (accessCode, Optional),
                 (bankcharge, Optional), (billerCode, Optional), (billerID, Optional), (closeQr, Optional),
                 (customercharge, Optional), (guidfixed, Optional), (merchantName, Optional),
                 (storeID, Optional), (terminalID, Optional), (token, Optional))

} // namespace zelu
