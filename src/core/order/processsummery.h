#pragma once

#include "posprocessmodel.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// The VAT settings a totals pass works with: the POS settings' isvatregister, vattype and
// vatrate (percent).
struct VatSetting {
    bool isvatregister = false;
    std::int64_t vattype = 0; // 0 prices include VAT, anything else VAT is added on top
    double vatrate = 0.0;
};

// A discount kept within [0, what it is taken from]: never negative, never more than the
// amount it discounts; for a negative amount (a line below quantity 0) within [that amount, 0].
// 0 when the amount is 0 or the discount is not a number.
double limitDiscount(double discount, double gross);

// The VAT settings of this terminal, from its POS settings.
VatSetting currentVatSetting();

// The last step of every replay: fills the order's sums from its lines as the replay left them
// (line discounts applied, zero-quantity lines dropped): pieces, food and drink amounts, the
// VAT-able and exempt amounts, the bill discount and its split over them, VAT in the settings'
// mode, the total and the amount to pay (cash-rounded by the step table when asked).
// The bill discount is taken from the food amount when `discountFoodOnly`, else from the whole
// net amount, and is kept within [0, that base]. The food and drink sums are added to what the
// order holds, so it is meant for a fresh order.
void processSummery(PosProcessModel &order, bool cashRoundAmount, const QString &detailDiscountFormula,
                    bool discountFoodOnly, const VatSetting &vat);
// The same with this terminal's VAT settings.
void processSummery(PosProcessModel &order, bool cashRoundAmount, const QString &detailDiscountFormula,
                    bool discountFoodOnly);

} // namespace zelu
