#pragma once

#include "posprocessmodel.h"

#include <QString>
#include <QtGlobal>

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

// What a line discount is taken from and limited to: the line's amount as the order holds it,
// qty x price rounded once to the satang (itemSatang), with its options as the order's sums add
// them. A discount of the whole line ("100%", or its amount) then leaves nothing of it, not the
// part of a satang the unrounded product would.
double lineDiscountBase(const PosProcessDetailModel &line);
// The line's discount from its formula, taken from and limited to lineDiscountBase.
double lineDiscountOf(const PosProcessDetailModel &line);

// What a bill discount leaves of an order, and its VAT: the discount's share on the VAT-able and
// on the exempt amount, the VAT, the VAT-able amount before and after VAT, the exempt amount and
// the total. The computed order holds them in total_discount_vat_amount,
// total_discount_except_vat_amount, total_vat_amount, amount_before_calc_vat,
// amount_after_calc_vat, amount_except_vat and total_amount.
struct VatFigures {
    double discountVat = 0.0;
    double discountExempt = 0.0;
    double vat = 0.0;
    double beforeVat = 0.0;
    double afterVat = 0.0;
    double exemptAfter = 0.0;
    double total = 0.0;
};

// The figures as the order holds them.
VatFigures vatFiguresOf(const PosProcessModel &order);

// The figures of a bill of the order when the payment page also grants `discount`, money off the
// order's total_amount. Such a discount lowers the taxable amount as the bill discount does: where
// prices hold VAT, or there is none, it joins the order's bill discount and the two are spread
// over the VAT-able and exempt amounts as one, and VAT is worked out on what is left; where VAT
// is added on top, it is shared between the VAT-able part with its VAT and the exempt part, and
// the VAT inside its VAT-able share comes off the VAT. Either way the figures add up to the total
// less the discount. The order's own VAT settings (is_vat_register, vat_type, vat_rate) are used,
// as the replay set them. No discount (0) gives the order's figures as they are.
VatFigures vatFiguresWithDiscountAtPayment(const PosProcessModel &order, double discount);

// The figures a bill keeps: those of vatFiguresWithDiscountAtPayment, each in whole satang and
// made to add up to `total`, the satang the bill comes to before cash rounding (what was paid
// less the rounding). The order's own figures may hold fractions of a satang (a line discount of
// 12.5 % of 89.00 is 11.125), and each rounded on its own they can miss the amount paid by one:
// so the exempt amount is rounded, the VAT-able amount after VAT is what the total leaves, the VAT
// is that of it where prices hold VAT (and the VAT the total was made with where it is added on
// top), and the amount before VAT is the rest. Without a VAT-able line the exempt amount is the
// total; without an exempt line it is 0. beforeVat + vat + exemptAfter is then `total`, and
// beforeVat + vat is afterVat, exactly in satang. `total` in the result is `total`.
VatFigures billVatFigures(const PosProcessModel &order, double discount, qint64 total);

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
