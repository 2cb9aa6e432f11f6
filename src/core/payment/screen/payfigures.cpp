/*
 * Turns an order total and a payment record into whole-satang figures for the payment screen.
 * computePayFigures sums each payment list, holds the discount to what non-cash payments leave,
 * applies cash rounding from the step table, and derives due, change and non-cash room;
 * storeDerivedTotals copies the totals back into the record. heldDiscount applies the same bound
 * to a formula before it is stored.
 */
#include "payfigures.h"

#include "common/discountformula.h"
#include "order/moneyround.h"

#include <algorithm>
#include <cmath>

namespace zelu
{

namespace
{

template <typename T> qint64 sumSatang(const std::vector<T> &lines)
{
    qint64 sum = 0;
    for (const T &line : lines)
        sum += toSatang(line.amount);
    return sum;
}

qint64 nonCashOf(const PosPayModel &pay)
{
    return sumSatang(pay.credit_card) + sumSatang(pay.transfer) + sumSatang(pay.cheque) +
           sumSatang(pay.coupon) + sumSatang(pay.qr) + toSatang(pay.credit_amount);
}

} // namespace

qint64 roundMoneyForPaySatang(qint64 satang)
{
    // Floors to whole baht even below zero, so the fraction is always 0 to 99: 12345 gives 12300
    // and 45, while -12345 gives -12400 and 55.
    const qint64 whole = satang >= 0 ? satang / 100 * 100 : -((-satang + 99) / 100) * 100;
    const qint64 fraction = satang - whole; // 0 to 99
    for (const MoneyRoundPayModel &row : payTotalMoneyRoundStep()) {
        if (fraction >= toSatang(row.from) && fraction <= toSatang(row.to))
            return whole + toSatang(row.result);
    }
    // A fraction that no row of the step table covers leaves the amount as it is.
    return satang;
}

void loadPayTotalMoneyRoundMode(const KeyValueStore &settings)
{
    const std::optional<Json> value = settings.value(QStringLiteral("pay_total_money_round_mode"));
    // A missing, non-integer or unreadable value sets the mode to 0.
    payTotalMoneyRoundMode() = value && value->is_number_integer() ? int(value->get<std::int64_t>()) : 0;
}

PayFigures computePayFigures(double orderTotal, const PosPayModel &pay, bool cashRounding)
{
    PayFigures f;
    f.total = toSatang(orderTotal);
    f.cash = toSatang(pay.cash_amount);
    f.card = sumSatang(pay.credit_card);
    f.transfer = sumSatang(pay.transfer);
    f.cheque = sumSatang(pay.cheque);
    f.coupon = sumSatang(pay.coupon);
    f.qr = sumSatang(pay.qr);
    f.credit = toSatang(pay.credit_amount);
    f.nonCash = f.card + f.transfer + f.cheque + f.coupon + f.qr + f.credit;
    // The formula is worked out again on the total, so a discount held down by a payment comes
    // back in full once that payment is removed.
    const qint64 granted = pay.discount_formula.isEmpty()
                               ? toSatang(pay.discount_amount)
                               : toSatang(calcDiscountFormula(pay.discount_formula, orderTotal));
    // With a total of 10000 and non-cash of 7000, a granted 5000 is held to 3000; when non-cash
    // reaches the total, the bound is 0.
    f.discount = std::clamp(granted, qint64(0), std::max(qint64(0), f.total - f.nonCash));
    f.totalAfterDiscount = f.total - f.discount;
    f.round = cashRounding ? roundMoneyForPaySatang(f.totalAfterDiscount) - f.totalAfterDiscount : 0;
    f.totalAfterRound = f.totalAfterDiscount + f.round;
    f.paid = f.cash + f.nonCash;
    f.remaining = f.totalAfterRound - f.paid;
    // Due 10000, non-cash 3000 and cash 10000: cash covers 7000, so the change is 3000.
    f.change = std::max(qint64(0), f.cash - std::max(qint64(0), f.totalAfterRound - f.nonCash));
    f.nonCashRoom = std::max(qint64(0), f.totalAfterRound - f.nonCash);
    return f;
}

void storeDerivedTotals(PosPayModel &pay, const PayFigures &f)
{
    pay.discount_amount = fromSatang(f.discount);
    pay.total_after_discount = fromSatang(f.totalAfterDiscount);
    pay.round_amount = fromSatang(f.round);
    pay.total_after_round = fromSatang(f.totalAfterRound);
}

qint64 heldDiscount(const QString &formula, double orderTotal, const PosPayModel &pay)
{
    const qint64 total = toSatang(orderTotal);
    const qint64 bound = std::max(qint64(0), total - nonCashOf(pay));
    return std::clamp(toSatang(calcDiscountFormula(formula, orderTotal)), qint64(0), bound);
}

} // namespace zelu
