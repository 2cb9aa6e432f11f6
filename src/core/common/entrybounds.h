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
// The largest stock balance of one product, and the largest change of it at once.
inline constexpr double maxStockQuantity = 9'999'999.0;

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
// The largest count of guests of one kind at one table.
inline constexpr qint64 maxGuestCount = 9999;
// A price of the catalogue, or of a line sold at it: finite, not negative and at most
// 9,999,999.99, with any number of decimals (0.125 a gram), since it is the line's amount that is
// rounded to the satang (lineSatang), as for an option's price. The error's message is
// translated for the cashier.
Result<double> checkPrice(double baht);
// A count of guests: 0 to 9,999.
Result<qint64> checkGuestCount(qint64 count);

// A quantity: finite, above 0, at most 9,999 and at most three decimals. The value taken is the
// quantity in whole thousandths, so a double's noise is never stored; a value that is no
// thousandth at all (1e-9) is refused, not taken as 0.
Result<double> checkQuantity(double qty);

// A stock balance or a change of it (a count, a correction, stock given back): finite, within
// ±9,999,999 and at most three decimals; 0 is a change too. Taken in whole thousandths.
Result<double> checkStockQuantity(double qty);

// The price of an option choice ("no egg -5", 0.125 a gram): finite and within ±9,999,999.99,
// with any number of decimals, since it is the line's amount that is rounded to the satang. The
// sign is free; the line that carries the choice is bounded by checkLineSatang. The error's
// message is translated for the cashier.
Result<double> checkOptionPrice(double baht);
// The same for a price written as text (the back office's "price", a device's "price"): blanks
// around it are dropped and an empty text is 0, alike wherever a choice is read; text that is no
// number is refused, never read as 0.
Result<double> optionPriceFromText(const QString &text);

// qty × price in whole satang, halves away from zero, from the quantity in thousandths and the
// price in satang (a price finer than a satang, as an option's may be, is rounded to the satang
// first, as the order's compile rounds it); none when either or the product cannot be held in a
// satang count.
std::optional<qint64> lineSatang(double qty, double price);
// qty × price of an item's own price (not an option's) in whole satang, rounded once as the
// order's replay rounds a line (roundFixed2): 333 g at 0.125 is 41.63 wherever it is shown or
// billed. None when either or the amount cannot be held in a satang count.
std::optional<qint64> itemSatang(double qty, double price);

// A line's amount in satang (its price and its options' prices, times its quantity): within 0 and
// 9,999,999.99, whatever the signs of its options. Refused with the translated message.
Result<qint64> checkLineSatang(std::optional<qint64> satang);

// a + b, none when either is none or the sum overflows.
std::optional<qint64> addSatang(std::optional<qint64> a, std::optional<qint64> b);

// A line's or a bill's total in satang within the amount bound (either sign); refused with the
// translated message `key` when past it or when it could not be computed.
Result<qint64> checkTotalSatang(std::optional<qint64> satang, const QString &key);

// A discount formula as typed ("10%,20"): every amount term passes checkAmount and every
// percentage lies in [0, 100].
Result<QString> checkDiscountFormula(const QString &formula);

// Typed text read as an amount (blanks dropped, empty is 0) and checked as above.
Result<double> amountFromText(const QString &text);

// A text typed on a pad can still take a digit: what it reads as stays within the amount bound.
bool amountTextFits(const QString &text);

} // namespace zelu
