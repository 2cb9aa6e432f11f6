#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/timestamp.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace zelu
{

// One payment of a saved bill other than cash and on-account. Not a stored entity: the bill
// keeps its payments as the JSON text of a list of these in its `pay_json` (card payments
// first, then transfers, cheques, coupons and QR payments), which the bill upload reads.
struct BillPayObjectBoxStruct {
    // Kinds of payment held in `trans_flag`.
    enum TransFlag : std::int64_t { Card = 1, Transfer = 2, Cheque = 3, Coupon = 4, Qr = 5 };

    std::int64_t doc_mode = 0;
    std::int64_t trans_flag = 0;
    QString bank_code{};
    QString bank_name{};
    QString book_bank_code{};
    QString card_number{};
    QString approved_code{};
    Timestamp doc_date_time = Timestamp::now(); // when the payment record was made
    QString branch_number{};
    QString bank_reference{};
    Timestamp due_date = Timestamp::now(); // a cheque's due date; "now" for other kinds
    QString cheque_number{};
    QString code{};
    QString description{};
    QString number{};
    QString reference_one{};
    QString reference_two{};
    QString provider_code{};
    QString provider_name{};
    double amount = 0.0;

    // Texts, `doc_mode`, `trans_flag` and `amount` read with their defaults when missing or
    // null; the two dates are required ISO-8601 texts.
    Json toJson() const;
    static Result<BillPayObjectBoxStruct> fromJson(const Json &value);

    // The text of a bill's `pay_json` ("[]" when nothing but cash and on-account was paid).
    static QString listToJsonText(const QList<BillPayObjectBoxStruct> &payments);
    static Result<QList<BillPayObjectBoxStruct>> listFromJsonText(const QString &text);

    bool operator==(const BillPayObjectBoxStruct &) const = default;
};

} // namespace zelu
