/*
 * Splits Thai text into words by putting a blank before each leading vowel and after each listed
 * mark, then cutting at blanks.
 */
#include "wordsplit.h"

namespace zelu
{

QStringList wordSplit(const QString &text)
{
    QString t = text;
    for (const char16_t vowel : {u'ใ', u'โ', u'ไ', u'เ', u'แ'})
        t.replace(QChar(vowel), QStringLiteral(" ") + QChar(vowel));
    for (const char16_t mark : {u'า', u'ๆ', u'ฯ', u'ะ'})
        t.replace(QChar(mark), QChar(mark) + QStringLiteral(" "));
    return t.split(QLatin1Char(' '));
}

} // namespace zelu
