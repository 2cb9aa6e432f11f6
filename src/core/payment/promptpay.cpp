/*
 * Builds the PromptPay QR text. parseTarget normalises the account text into a mobile, tax-id or
 * e-wallet value. payload checks the amount, then wraps the target and the amount in
 * tag-length-value fields through tlv, and closes the text with the crc16 checksum over everything
 * before it.
 */
#include "promptpay.h"

namespace zelu::promptpay
{

namespace
{

const QString kApplicationId = QStringLiteral("A000000677010111");

// Tag, then the value's length as two decimal digits, then the value: tlv("54", "12.50") gives
// "540512.50". The length counts QString characters.
QString tlv(const QString &tag, const QString &value)
{
    return tag + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) + value;
}

bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // An empty text contains no non-digit, but it is still refused here.
    return !text.isEmpty();
}

Error badTarget(const QString &why)
{
    return makeError(QStringLiteral("promptpay.target"), why);
}

} // namespace

Result<Target> parseTarget(const QString &text)
{
    // Blanks and dashes are dropped first: "081-234-5678" becomes "0812345678".
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    digits.remove(QLatin1Char('-'));
    if (digits.isEmpty())
        return badTarget(QStringLiteral("no PromptPay account is set"));
    if (!allDigits(digits))
        return badTarget(QStringLiteral("a PromptPay account holds digits only"));
    // The leading 0 becomes 0066, so "0812345678" gives "0066812345678", and "66812345678" gives
    // the same through the next case. Ten digits not starting with 0, or eleven not starting with
    // 66, fall through to the error.
    if (digits.size() == 10 && digits.startsWith(QLatin1Char('0')))
        return Target{TargetKind::mobile, QStringLiteral("0066") + digits.mid(1)};
    if (digits.size() == 11 && digits.startsWith(QStringLiteral("66")))
        return Target{TargetKind::mobile, QStringLiteral("00") + digits};
    if (digits.size() == 13)
        return Target{TargetKind::taxId, digits};
    if (digits.size() == 15)
        return Target{TargetKind::eWallet, digits};
    return badTarget(QStringLiteral(
        "a PromptPay account is a mobile number, a 13-digit tax id or a 15-digit e-wallet id"));
}

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        // Each byte goes into the high byte; then each of eight shifts XORs in the polynomial when
        // the top bit shifted out was set.
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

Result<QString> payload(const QString &targetText, qint64 satang)
{
    // The amount is checked before the target, so a zero amount reports the amount error even when
    // no account is set.
    if (satang <= 0)
        return makeError(QStringLiteral("promptpay.amount"),
                         QStringLiteral("a QR is made only for an amount above zero"));
    const auto target = parseTarget(targetText);
    if (!target)
        return target.error();

    const QString subTag = target->kind == TargetKind::mobile  ? QStringLiteral("01")
                           : target->kind == TargetKind::taxId ? QStringLiteral("02")
                                                               : QStringLiteral("03");
    // satang 12345 gives "123.45" and satang 5 gives "0.05".
    const QString amount =
        QStringLiteral("%1.%2").arg(satang / 100).arg(satang % 100, 2, 10, QLatin1Char('0'));

    QString text = tlv(QStringLiteral("00"), QStringLiteral("01"));
    text += tlv(QStringLiteral("01"), QStringLiteral("12")); // one payment, with its amount
    text += tlv(QStringLiteral("29"), tlv(QStringLiteral("00"), kApplicationId) + tlv(subTag, target->value));
    text += tlv(QStringLiteral("53"), QStringLiteral("764"));
    text += tlv(QStringLiteral("54"), amount);
    text += tlv(QStringLiteral("58"), QStringLiteral("TH"));
    // The CRC tag and its length are appended before the checksum is taken, because the checksum
    // covers them too.
    text += QStringLiteral("6304");
    // Four upper-case hex digits, zero-padded, so exactly four characters always follow 6304.
    text += QStringLiteral("%1").arg(crc16(text.toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
    return text;
}

} // namespace zelu::promptpay
