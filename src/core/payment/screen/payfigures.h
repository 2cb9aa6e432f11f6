#pragma once

#include "common/entrybounds.h"
#include "common/keyvaluestore.h"
#include "order/moneyround.h"
#include "payment/pospaymodel.h"

#include <QtGlobal>

namespace zelu
{

// Money of the payment screen in whole satang (hundredths of a baht). Every figure the screen
// shows, compares or hands to the bill is formed here from integers, so two QR lines of 8.74 and
// 114.71 on 123.45 leave exactly nothing due, and the amount due is always a whole satang.

// toSatang and fromSatang are the shared conversions of common/entrybounds.h.

// The cash rounding of an amount in satang by the step table (to quarters): the fraction picks
// its row; a whole amount stays as it is.
qint64 roundMoneyForPaySatang(qint64 satang);

// The cash rounding mode of the payment screen (payTotalMoneyRoundMode, order/moneyround.h) is
// 0 unless the terminal's settings hold "pay_total_money_round_mode"; tests set it directly.
// Takes the mode from the settings store (a whole number under "pay_total_money_round_mode");
// a missing or unreadable value leaves rounding off.
void loadPayTotalMoneyRoundMode(const KeyValueStore &settings);

// What a payment record means for an order total, all in satang.
struct PayFigures {
    qint64 total = 0;              // the order's total_amount
    qint64 discount = 0;           // the payment-screen discount, held to [0, total - non-cash]
    qint64 totalAfterDiscount = 0; // total - discount
    qint64 round = 0;              // cash rounding, either sign; 0 unless rounding is on
    qint64 totalAfterRound = 0;    // the amount due
    qint64 cash = 0;
    qint64 card = 0;
    qint64 transfer = 0;
    qint64 cheque = 0;
    qint64 coupon = 0;
    qint64 qr = 0;
    qint64 credit = 0;    // on account
    qint64 nonCash = 0;   // every payment but cash
    qint64 paid = 0;      // cash + non-cash
    qint64 remaining = 0; // amount due - paid; below 0 when more was given
    // Cash given back: the cash less what was still due before cash, never below 0. Payments
    // other than cash never create change.
    qint64 change = 0;
    // What non-cash payments may still add before they exceed the amount due (0 at least).
    qint64 nonCashRoom = 0;

    bool fullyPaid() const { return remaining <= 0; }
};

// The figures of `pay` on an order total. Every line and scalar amount is taken to the satang
// first; the discount is the record's formula on the total (its amount when it has no formula),
// held to its bounds whatever the record holds.
PayFigures computePayFigures(double orderTotal, const PosPayModel &pay, bool cashRounding);

// Writes the derived totals of the figures into a record: discount_amount (as held),
// total_after_discount, round_amount and total_after_round.
void storeDerivedTotals(PosPayModel &pay, const PayFigures &figures);

// The discount of a formula on the order total as the payment screen grants it: to the satang
// and held to [0, total less the non-cash payments already entered].
qint64 heldDiscount(const QString &formula, double orderTotal, const PosPayModel &pay);

} // namespace zelu
