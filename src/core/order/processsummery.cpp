#include "processsummery.h"

#include "moneyround.h"

#include "common/discountformula.h"
#include "common/entrybounds.h"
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

double lineDiscountBase(const PosProcessDetailModel &line)
{
    double options = 0;
    for (const PosProcessDetailExtraModel &option : line.extra)
        options += option.total_amount;
    return roundFixed2(line.qty * line.price) + options;
}

double lineDiscountOf(const PosProcessDetailModel &line)
{
    const double gross = lineDiscountBase(line);
    return limitDiscount(calcDiscountFormula(line.discount_text, gross), gross);
}

namespace
{

// Spreads a bill discount over the VAT-able and exempt amounts in their proportion and works out
// VAT in the settings' mode on what remains.
VatFigures spreadBillDiscount(double vatable, double exempt, double discount, const VatSetting &vat)
{
    const double all = vatable + exempt; // A
    const double rate = vat.vatrate;
    // The discount's share on the VAT-able amount. When the net amount is 0 while the base is
    // not (food and non-food lines that cancel out) the share has no value; none of the
    // discount is then put on the VAT-able amount, which keeps the VAT as it stands.
    const double share = (discount == 0 || all == 0) ? 0.0 : round2((discount * vatable) / all);

    VatFigures f;
    f.discountVat = share;
    double afterShare = 0; // G
    if (!vat.isvatregister) {
        afterShare = vatable - share;
        f.beforeVat = afterShare;
        f.afterVat = afterShare;
    } else if (vat.vattype != 0) {
        afterShare = vatable - share;
        f.vat = round2(afterShare * (rate / 100));
        f.beforeVat = afterShare;
        f.afterVat = afterShare + f.vat;
    } else {
        // The VAT inside the share is split off and added back; the sum may differ from the
        // share in its last binary digits, and what follows uses the sum.
        const double inside = round2((share * rate) / (100 + rate));
        f.discountVat = (share - inside) + inside;
        afterShare = vatable - f.discountVat;
        f.vat = round2((afterShare * rate) / (100 + rate));
        f.beforeVat = afterShare - f.vat;
        f.afterVat = afterShare;
    }
    f.discountExempt = discount - f.discountVat;
    f.exemptAfter = exempt - f.discountExempt;
    if (vat.isvatregister && vat.vattype != 0)
        f.total = (afterShare + f.exemptAfter) + f.vat;
    else
        f.total = afterShare + f.exemptAfter;
    return f;
}

} // namespace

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

    order.is_vat_register = vat.isvatregister;
    order.vat_type = vat.vattype;
    order.vat_rate = vat.vatrate;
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

    const VatFigures f = spreadBillDiscount(vatable, exempt, discount, vat);
    order.total_discount_vat_amount = f.discountVat;
    order.total_discount_except_vat_amount = f.discountExempt;
    order.total_vat_amount = f.vat;
    order.amount_before_calc_vat = f.beforeVat;
    order.amount_after_calc_vat = f.afterVat;
    order.amount_except_vat = f.exemptAfter;
    order.total_amount = f.total;

    if (cashRoundAmount) {
        order.total_amount_pay = roundMoneyForPay(order.total_amount);
        order.cash_round_amount = round2(order.total_amount_pay - order.total_amount);
    } else {
        order.cash_round_amount = 0;
        order.total_amount_pay = round2(order.total_amount);
    }
}

VatFigures vatFiguresOf(const PosProcessModel &order)
{
    VatFigures f;
    f.discountVat = order.total_discount_vat_amount;
    f.discountExempt = order.total_discount_except_vat_amount;
    f.vat = order.total_vat_amount;
    f.beforeVat = order.amount_before_calc_vat;
    f.afterVat = order.amount_after_calc_vat;
    f.exemptAfter = order.amount_except_vat;
    f.total = order.total_amount;
    return f;
}

VatFigures vatFiguresWithDiscountAtPayment(const PosProcessModel &order, double discount)
{
    if (std::isnan(discount) || discount == 0)
        return vatFiguresOf(order);
    const VatSetting vat{.isvatregister = order.is_vat_register, .vattype = order.vat_type, .vatrate = order.vat_rate};
    if (!vat.isvatregister || vat.vattype == 0) {
        // The total is on the lines' own footing (VAT inside or none): the discount joins the
        // bill discount and the two are spread as one.
        return spreadBillDiscount(order.total_item_vat_amount, order.total_item_except_vat_amount,
                                  order.detail_total_discount + discount, vat);
    }
    // VAT added on top: the discount comes off the total with its VAT. It is shared between the
    // VAT-able part (with its VAT) and the exempt part in their proportion, and the VAT inside
    // the VAT-able share is split off, as the share of a bill discount is where prices hold VAT;
    // so the figures still add up to the total less the discount, to the satang.
    VatFigures f = vatFiguresOf(order);
    const double rate = vat.vatrate;
    const double onVatable = f.total == 0 ? 0.0 : round2((discount * f.afterVat) / f.total);
    const double inside = round2((onVatable * rate) / (100 + rate));
    const double onExempt = discount - onVatable;
    f.discountVat = round2(f.discountVat + (onVatable - inside));
    f.discountExempt = round2(f.discountExempt + onExempt);
    f.vat = round2(f.vat - inside);
    f.beforeVat = round2(f.beforeVat - (onVatable - inside));
    f.afterVat = round2(f.afterVat - onVatable);
    f.exemptAfter = round2(f.exemptAfter - onExempt);
    f.total = round2(f.total - discount);
    return f;
}

VatFigures billVatFigures(const PosProcessModel &order, double discount, qint64 total)
{
    const VatFigures f = vatFiguresWithDiscountAtPayment(order, discount);
    qint64 exempt = toSatang(f.exemptAfter);
    if (order.total_item_vat_amount == 0)
        exempt = total;
    else if (order.total_item_except_vat_amount == 0)
        exempt = 0;
    const qint64 afterVat = total - exempt;
    qint64 vat = 0;
    if (order.is_vat_register && order.vat_type != 0)
        vat = toSatang(f.vat);
    else if (order.is_vat_register)
        // A whole number of satang times the rate over 100 + rate is never an exact half.
        vat = std::llround(double(afterVat) * order.vat_rate / (100.0 + order.vat_rate));
    VatFigures out;
    out.discountVat = fromSatang(toSatang(f.discountVat));
    out.discountExempt = fromSatang(toSatang(f.discountExempt));
    out.vat = fromSatang(vat);
    out.beforeVat = fromSatang(afterVat - vat);
    out.afterVat = fromSatang(afterVat);
    out.exemptAfter = fromSatang(exempt);
    out.total = fromSatang(total);
    return out;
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
