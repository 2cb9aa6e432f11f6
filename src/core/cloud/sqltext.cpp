/*
 * Turns values into SQL literal text for SqlText. sqlQuote writes a single-quoted,
 * backslash-escaped string. sqlNumber writes a fixed-point decimal with its trailing zeros
 * trimmed. The SqlText append methods add only these forms, or plain integers, to the text being
 * built.
 */
#include "sqltext.h"

#include <cmath>

namespace zelu::cloud
{

QString sqlQuote(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\'':
            out += QLatin1String("\\'");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\0':
            out += QLatin1String("\\0");
            break;
        default:
            // Any other control character becomes two hex digits, e.g. 0x1b gives "\x1b".
            // Characters at 0x80 and above pass through unchanged.
            if (u < 0x20 || u == 0x7f)
                out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString sqlNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Written with nine decimals, then trimmed. For example, 12.5 gives "12.500000000" and then
    // "12.5", and 3.0 gives "3". Anything smaller than about 1e-9 rounds away: 1e-12 gives "0".
    QString s = QString::number(value, 'f', 9);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // Negative zero and tiny negatives such as -1e-12 trim to "-0", which is written as "0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

SqlText &SqlText::text(const QString &value)
{
    m_text += sqlQuote(value);
    return *this;
}

SqlText &SqlText::number(double value)
{
    m_text += sqlNumber(value);
    return *this;
}

SqlText &SqlText::integer(qint64 value)
{
    m_text += QString::number(value);
    return *this;
}

} // namespace zelu::cloud
