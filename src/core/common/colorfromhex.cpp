#include "colorfromhex.h"

namespace zelu
{

Result<QColor> colorFromHex(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    // toULongLong would accept a sign or "0x" in front; only plain digits are a colour.
    static const QString hexDigits = QStringLiteral("0123456789abcdefABCDEF");
    for (const QChar c : digits)
        ok = ok && hexDigits.contains(c);
    if (!ok)
        return makeError(QStringLiteral("format"),
                         QStringLiteral("not a hexadecimal colour: \"%1\"").arg(text.left(40)));
    // A colour value keeps its low 32 bits: alpha, red, green and blue from the top.
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFu));
}

} // namespace zelu
