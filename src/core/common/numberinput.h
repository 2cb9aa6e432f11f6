#pragma once

#include "result.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace zelu
{

// A decimal number as people and peers type it: an optional sign, digits with an optional
// fraction ("5", "5.", ".5") and an optional exponent. Empty for anything else, and for a
// number too large for a double.
std::optional<double> parseDecimal(QStringView text);

// The amount typed on a keypad or carried by an order command: blanks are dropped, an empty
// text is 0, and the signs "+", "-" and the multiplication marks "X", "x" are ignored, so the
// result is never negative. A text that is not a number is an error for the caller.
Result<double> calcTextToNumber(const QString &text);

} // namespace zelu
