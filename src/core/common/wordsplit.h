#pragma once

#include <QString>
#include <QStringList>

namespace zelu
{

// Cuts Thai text into search words without a dictionary: a word break goes before each leading
// vowel (ใ โ ไ เ แ) and after each of า ๆ ฯ ะ, and at every blank. Empty pieces are kept, so a
// text that starts with a leading vowel gives an empty first word; searches skip them.
QStringList wordSplit(const QString &text);

} // namespace zelu
