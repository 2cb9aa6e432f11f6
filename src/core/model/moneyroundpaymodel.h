#pragma once

namespace zelu
{

// One row of payment's cash-rounding table: a fraction of a currency unit (two decimals) from
// `from` to `to` becomes `result`, so the rounded amount is the whole part plus `result`.
struct MoneyRoundPayModel {
    double from = 0;
    double to = 0;
    double result = 0;

    bool operator==(const MoneyRoundPayModel &) const = default;
};

} // namespace zelu
