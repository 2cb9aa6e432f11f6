#pragma once

#include <QString>

#include <cstddef>

namespace zelu::cloud
{

// SQL text for the online-ordering service, built from fixed program text and values. Only a
// string literal of the program can be appended as SQL; every value goes through text(),
// number(), integer() or flag(), so no value from outside (a PIN, a shop id, a table name, a
// remark) can change the shape of a statement.
//
// A text value becomes a single-quoted literal in which backslash and single quote are escaped
// by a backslash, and every control character is written as an escape (\n, \r, \t, \0 or \xHH),
// so a statement always stays one line of printable text.
class SqlText
{
public:
    template <std::size_t N> explicit SqlText(const char (&fixed)[N]) : m_text(QString::fromLatin1(fixed, N - 1)) {}

    template <std::size_t N> SqlText &sql(const char (&fixed)[N])
    {
        m_text += QString::fromLatin1(fixed, N - 1);
        return *this;
    }
    SqlText &text(const QString &value);
    // Plain decimal form without exponent; a value that is not finite is written as 0.
    SqlText &number(double value);
    SqlText &integer(qint64 value);
    SqlText &flag(bool value) { return integer(value ? 1 : 0); }

    const QString &toString() const { return m_text; }

private:
    QString m_text;
};

// The quoted, escaped literal of one text value.
QString sqlQuote(const QString &value);
// The plain decimal form of a number ("12.5", "0", "-3"), never with an exponent.
QString sqlNumber(double value);

} // namespace zelu::cloud
