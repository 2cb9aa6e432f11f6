#pragma once

#include "result.h"

namespace zelu
{

// Rounds `value` to `places` decimals: the double-precision product of the value and 10 to the
// power `places` is rounded to a whole number, halves away from zero, and divided back. The
// product is not corrected for its binary representation, so 1.005 at two places gives 1.0
// while 0.125 gives 0.13; amounts of saved bills depend on exactly this arithmetic.
// A value whose product is not finite (NaN, infinity, or an overflow) is given back unchanged:
// amounts typed by people are read through calcTextToNumber, which never yields one.
double roundDouble(double value, int places);

// roundDouble for callers that must not go on with a value that is not a number: a value or
// product that is not finite is the error "number.notFinite".
Result<double> roundDoubleChecked(double value, int places);

// Two-decimal rounding as a fixed-two-decimal text would give it, read back: the exact binary
// value of `value` rounded to the nearest hundredth, halves away from zero. It differs from
// roundDouble(value, 2), which rounds the binary product value x 100: 1.115 (just below 1.115
// in binary) gives 1.11 here and 1.12 there. Line amounts of the replay use this one, and so
// does every amount of a line's own quantity and price (itemSatang).
double roundFixed2(double value);

} // namespace zelu
