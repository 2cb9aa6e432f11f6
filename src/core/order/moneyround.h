#pragma once

#include "common/rounddouble.h"

#include <vector>

namespace zelu
{

// One row of the cash rounding step table: a two-decimal fraction of a currency unit from
// `from` to `to` (both included) rounds to the whole unit plus `result`.
struct MoneyRoundPayModel {
    double from = 0.0;
    double to = 0.0;
    double result = 0.0;
};

// The fixed step table of cash rounding to quarters: .01-.12 down, .13-.37 to .25, .38-.62 to
// .50, .63-.87 to .75, .88-.99 up to the next unit. Built once.
const std::vector<MoneyRoundPayModel> &payTotalMoneyRoundStep();

// Cash rounding of an amount by the step table. The amount is first rounded to two decimals
// (roundDouble); its fraction above the floor picks the first row that holds it. A fraction of
// 0 matches no row and gives the amount back unchanged, unrounded (100.004 stays 100.004). An
// empty table rounds to a whole number.
double roundMoneyForPay(double amount);
double roundMoneyForPay(double amount, const std::vector<MoneyRoundPayModel> &steps);

// The cash rounding mode of the payment screen: only 1 applies the step table to the amount due.
// Kept with the rounding, since whatever admits a line to an order must know whether the bill
// will be rounded up.
int &payTotalMoneyRoundMode();

} // namespace zelu
