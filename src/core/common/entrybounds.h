#pragma once

#include "result.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zelu
{

// The bounds a shop sets on every amount and quantity that a person types, a scanner delivers or
// a device sends. Each value is checked once, where it enters; past the bound it is refused with
// a translated message and nothing changes.

// 9,999,999.99 baht: the largest amount any field takes.
inline constexpr qint64 maxAmountSatang = 999'999'999;
// The largest quantity of one line.
inline constexpr double maxQuantity = 9999.0;

// A baht amount in whole satang, halves away from zero (100.125 gives 10013); none for a value
// a satang count cannot hold exactly (not finite, or beyond about 90 billion baht).
std::optional<qint64> satangOf(double baht);

// The same for figures that were checked where they entered: a value that cannot be held counts
// as 0 (and is logged), so a sum never overflows.
qint64 toSatang(double baht);
inline double fromSatang(qint64 satang)
{
    return double(satang) / 100.0;
}

// An amount of a payment, a price or a float: finite, not negative, at most two decimals and at
// most 9,999,999.99. The error's message is translated for the cashier.
Result<double> checkAmount(double baht);
// A quantity: finite, above 0, at most 9,999 and at most three decimals.
Result<double> checkQuantity(double qty);

// A discount formula as typed ("10%,20"): every amount term passes checkAmount and every
// percentage lies in [0, 100].
Result<QString> checkDiscountFormula(const QString &formula);

// Typed text read as an amount (blanks dropped, empty is 0) and checked as above.
Result<double> amountFromText(const QString &text);

// A text typed on a pad can still take a digit: what it reads as stays within the amount bound.
bool amountTextFits(const QString &text);

} // namespace zelu
