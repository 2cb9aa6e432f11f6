#pragma once

#include <QString>

namespace zelu
{

// The total discount of a formula on an amount. The formula is a comma-separated chain of
// terms, taken in order: "10%" takes ten per cent of what the terms before it left, "20" takes
// a plain 20. Blanks are ignored; a term that is not a number is skipped. The result is not
// rounded and not limited: it may exceed the amount, and a negative term lowers it. Callers
// decide what limit applies.
double calcDiscountFormula(const QString &formula, double amount);

} // namespace zelu
