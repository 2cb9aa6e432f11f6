#include "processsummery.h"

#include "moneyround.h"

#include "common/discountformula.h"
#include "common/rounddouble.h"
#include "model/posconfigmodel.h"

#include <algorithm>
#include <cmath>

namespace zelu
{

namespace
{

double round2(double x)
{
    return roundDouble(x, 2);
}

void addByFoodType(PosProcessModel &order, std::int64_t foodType, double amount)
{
    if (foodType == 0)
        order.total_food_amount += amount;
    else if (foodType == 1 || foodType == 2)
        order.total_drink_amount += amount;
}

} // namespace

double limitDiscount(double discount, double gross)
{
    if (std::isnan(discount) || std::isnan(gross) || gross == 0)
        return 0.0;
    // A negative line (a quantity below 0) takes a discount of its own sign, no larger than it.
    return gross > 0 ? std::clamp(discount, 0.0, gross) : std::clamp(discount, gross, 0.0);
}

void processSummery(PosProcessModel &order, bool cashRoundAmount, const QString &detailDiscountFormula,
                    bool discountFoodOnly, const VatSetting &vat)
{
    double totalPiece = 0;
    double totalPieceVat = 0;
    double totalPieceExceptVat = 0;
    double vatable = 0; // V
    double exempt = 0;  // X
    for (const PosProcessDetailModel &line : order.details) {
        if (line.is_void)
            continue;
        const double net = line.total_amount - line.discount;
        addByFoodType(order, line.food_type, net);
        if (line.is_except_vat) {
            exempt += net;
            totalPieceExceptVat += line.qty;
        } else {
            vatable += net;
            totalPieceVat += line.qty;
        }
        for (const PosProcessDetailExtraModel &option : line.extra) {
            if (option.is_void)
                continue;
            addByFoodType(order, line.food_type, option.total_amount);
            if (option.is_except_vat)
                exempt += option.total_amount;
            else
                vatable += option.total_amount;
        }
        totalPiece += line.qty;
    }
    const double all = vatable + exempt; // A
    const double rate = vat.vatrate;

    order.is_vat_register = vat.isvatregister;
    order.vat_type = vat.vattype;
    order.vat_rate = rate;
    order.total_piece = totalPiece;
    order.total_piece_vat = totalPieceVat;
    order.total_piece_except_vat = totalPieceExceptVat;
    order.total_item_vat_amount = vatable;
    order.total_item_except_vat_amount = exempt;
    order.detail_total_amount_before_discount = all;
    order.detail_discount_formula = detailDiscountFormula;

    // A bill discount never goes below 0 nor above what it is taken from; with nothing to take
    // it from there is none, so the share below never divides by zero.
    const double base = discountFoodOnly ? order.total_food_amount : all;
    const double discount = limitDiscount(round2(calcDiscountFormula(detailDiscountFormula, base)), base);
    order.detail_total_discount = discount;

    // The discount's share on the VAT-able amount. When the net amount is 0 while the base is
    // not (food and non-food lines that cancel out) the share has no value; none of the
    // discount is then put on the VAT-able amount, which keeps the VAT as it stands.
    const double share = (discount == 0 || all == 0) ? 0.0 : round2((discount * vatable) / all);

    double discountVat = share;
    double vatAmount = 0;
    double afterShare = 0; // G
    double beforeVat = 0;
    double afterVat = 0;
    if (!vat.isvatregister) {
        afterShare = vatable - share;
        beforeVat = afterShare;
        afterVat = afterShare;
    } else if (vat.vattype != 0) {
        afterShare = vatable - share;
        vatAmount = round2(afterShare * (rate / 100));
        beforeVat = afterShare;
        afterVat = afterShare + vatAmount;
    } else {
        // The VAT inside the share is split off and added back; the sum may differ from the
        // share in its last binary digits, and what follows uses the sum.
        const double inside = round2((share * rate) / (100 + rate));
        discountVat = (share - inside) + inside;
        afterShare = vatable - discountVat;
        vatAmount = round2((afterShare * rate) / (100 + rate));
        beforeVat = afterShare - vatAmount;
        afterVat = afterShare;
    }
    const double discountExempt = discount - discountVat;
    const double exemptAfter = exempt - discountExempt;

    order.total_discount_vat_amount = discountVat;
    order.total_discount_except_vat_amount = discountExempt;
    order.total_vat_amount = vatAmount;
    order.amount_before_calc_vat = beforeVat;
    order.amount_after_calc_vat = afterVat;
    order.amount_except_vat = exemptAfter;
    if (vat.isvatregister && vat.vattype != 0)
        order.total_amount = (afterShare + exemptAfter) + vatAmount;
    else
        order.total_amount = afterShare + exemptAfter;

    if (cashRoundAmount) {
        order.total_amount_pay = roundMoneyForPay(order.total_amount);
        order.cash_round_amount = round2(order.total_amount_pay - order.total_amount);
    } else {
        order.cash_round_amount = 0;
        order.total_amount_pay = round2(order.total_amount);
    }
}

VatSetting currentVatSetting()
{
    const PosConfigModel &config = posConfig();
    return {.isvatregister = config.isvatregister, .vattype = config.vattype, .vatrate = config.vatrate};
}

void processSummery(PosProcessModel &order, bool cashRoundAmount, const QString &detailDiscountFormula,
                    bool discountFoodOnly)
{
    processSummery(order, cashRoundAmount, detailDiscountFormula, discountFoodOnly, currentVatSetting());
}

} // namespace zelu
