#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/timestamp.h"

#include <QString>

#include <vector>

namespace zelu
{

// The payment lines of a bill being paid. A list keeps its lines in the order they were added; a
// line has no identity beyond its position. Their JSON keys are the field names, in field order.

// A card payment, taken by hand on the card tab or by the card terminal.
struct PayCreditCardModel {
    QString book_bank_code; // the shop's receiving account; the card type when the terminal took it
    QString bank_code;      // the card's bank or scheme ("VISA", "MASTER", ...)
    QString bank_name;
    QString card_number;
    QString approved_code; // the approval code of the sale
    double amount = 0.0;

    Json toJson() const;
    // Every key is required; texts must be texts and the amount a number.
    static Result<PayCreditCardModel> fromJson(const Json &object);
    bool operator==(const PayCreditCardModel &) const = default;
};

// A bank transfer into one of the shop's accounts.
struct PayTransferModel {
    QString book_bank_code; // the shop's receiving account
    QString bank_code;      // the customer's bank
    QString bank_name;
    double amount = 0.0;

    Json toJson() const;
    // Every key is required.
    static Result<PayTransferModel> fromJson(const Json &object);
    bool operator==(const PayTransferModel &) const = default;
};

// A cheque; its due date travels as ISO-8601 local time to the microsecond.
struct PayChequeModel {
    Timestamp due_date;
    QString bank_code;
    QString bank_name;
    QString branch_number;
    QString cheque_number;
    double amount = 0.0;

    Json toJson() const;
    // Every key is required; the due date must be an ISO-8601 text.
    static Result<PayChequeModel> fromJson(const Json &object);
    bool operator==(const PayChequeModel &) const = default;
};

// A coupon handed over by the customer.
struct PayCouponModel {
    QString number;
    QString description;
    double amount = 0.0;

    Json toJson() const;
    // Every key is required.
    static Result<PayCouponModel> fromJson(const Json &object);
    bool operator==(const PayCouponModel &) const = default;
};

// A QR or e-wallet payment. Made with its amount and provider; the cashier's description and the
// provider's picture address are optional.
struct PayQrModel {
    PayQrModel(double amountDue, const QString &providerCode, const QString &providerName,
               const QString &text = {}, const QString &logoUrl = {});

    QString provider_code;
    QString provider_name;
    QString description;
    QString logo; // address of the provider's picture, or ""
    double amount = 0.0;

    Json toJson() const;
    // Only the amount is required; a missing or null text reads as "".
    static Result<PayQrModel> fromJson(const Json &object);
    bool operator==(const PayQrModel &) const = default;
};

// The payment record of one bill being paid: cash, the payment-screen discount, the cash
// rounding, the amount put on account and the lists of the other payments. Every open order
// carries one (as JSON inside its record), and the payment screen works on one working record.
// The JSON form travels to customer displays and remote terminals: the sixteen keys are written
// in field order, amounts as JSON reals.
struct PosPayModel {
    QString cash_amount_text; // the cash amount as typed
    double cash_amount = 0.0;
    QString discount_formula;
    double discount_amount = 0.0;
    double total_after_discount = 0.0; // order total less the discount
    double round_amount = 0.0;         // cash rounding, either sign
    double total_after_round = 0.0;    // amount due
    double credit_amount = 0.0;        // put on the customer's account
    bool is_delivery = false;
    QString delivery_code;
    QString delivery_number;
    std::vector<PayCreditCardModel> credit_card;
    std::vector<PayTransferModel> transfer;
    std::vector<PayChequeModel> cheque;
    std::vector<PayCouponModel> coupon;
    std::vector<PayQrModel> qr;

    // The plain sums of the lines' amounts, each list in its own order.
    double sumCreditCard() const;
    double sumTransfer() const;
    double sumCheque() const;
    double sumCoupon() const;
    double sumQr() const;

    // A new record that holds only this record's payment lines (card, transfer, cheque, coupon
    // and QR): what stays with an open order that starts again, money taken being kept.
    PosPayModel paymentLinesOnly() const;

    Json toJson() const;
    // The scalar keys are optional (missing or null gives the default; a present value of the
    // wrong kind is refused); the five lists are required arrays of line objects. A failure
    // yields no record.
    static Result<PosPayModel> fromJson(const Json &object);
    bool operator==(const PosPayModel &) const = default;
};

// The working payment record of the order on the payment screen. While an open order is edited
// or paid it is that order's own record (linked below), not a copy of it; unlinked it is a
// record of its own, empty at first use. Saving a bill never reads it: callers hand the record
// they mean to save to saveBill.
PosPayModel &payScreenData();

// Makes the working record the very record `orderRecord` (an open order's own payment record).
// The record must outlive the link: the open orders are kept for the life of the process and
// replaced in place, never removed. The sale screen links the active order's record when it
// opens and whenever the cashier switches orders; the payment screen links the order it pays.
void linkPayScreenData(PosPayModel &orderRecord);
// Ends any link and gives the working record a new empty record of its own (after a paid sale).
void resetPayScreenData();
// Whether the working record is `record` itself.
bool payScreenDataIsLinkedTo(const PosPayModel &record);

// The logo address of the first bank of the local bank table with this code; "" when no bank
// has it or the table cannot be read.
QString findBankLogo(const QString &bankCode);

} // namespace zelu
