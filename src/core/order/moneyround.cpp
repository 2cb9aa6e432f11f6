/*
 * Holds the quarter-unit cash rounding table, the rounding done with it and the payment screen's
 * rounding mode, each as a function-local static.
 */
#include "moneyround.h"

#include "common/rounddouble.h"

#include <cmath>

namespace zelu
{

const std::vector<MoneyRoundPayModel> &payTotalMoneyRoundStep()
{
    static const std::vector<MoneyRoundPayModel> steps{
        {0.01, 0.12, 0.0}, {0.13, 0.37, 0.25}, {0.38, 0.62, 0.50}, {0.63, 0.87, 0.75}, {0.88, 0.99, 1.00},
    };
    return steps;
}

double roundMoneyForPay(double amount)
{
    return roundMoneyForPay(amount, payTotalMoneyRoundStep());
}

double roundMoneyForPay(double amount, const std::vector<MoneyRoundPayModel> &steps)
{
    if (steps.empty())
        return roundDouble(amount, 0);
    const double a = roundDouble(amount, 2);
    const double whole = std::floor(a);
    // The fraction is rounded again so a subtraction like 12.38 - 12 lands on 0.38 inside a row;
    // 12.40 gives fraction 0.40, row .38–.62, result 12.50.
    const double fraction = roundDouble(a - whole, 2);
    for (const MoneyRoundPayModel &step : steps) {
        if (step.from <= fraction && fraction <= step.to)
            return whole + step.result;
    }
    // Reached for fraction 0; the caller's amount comes back, not the two-decimal value.
    return amount;
}

int &payTotalMoneyRoundMode()
{
    static int mode = 0;
    return mode;
}

} // namespace zelu
