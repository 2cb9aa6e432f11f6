#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/timestamp.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// A payment taken for an open order that is not billed yet: a card approved, a QR confirmed, a
// transfer, cheque or coupon recorded. It is stored as soon as the cashier records it, so that a
// crash before the bill loses no money taken, and the bill that takes it over removes it in the
// same write. Cash is not kept: it is counted when the bill is paid. The amount the cashier put
// on the member's account for the order is kept as a row of its own kind ("on_account"), whose
// line names the member.
struct TenderObjectBoxStruct {
    std::int64_t id = 0;
    QString hold_code{};         // the open order it pays: its hold code, after "R:" for a return
    QString kind{};              // the payment record's list that holds it: "credit_card", "qr", ...
    QString line_json{};         // the payment line as that list writes it
    double amount = 0.0;         // the line's amount, for the cashier's notice
    Timestamp taken_date_time{}; // when it was recorded

    // Every key is required.
    Json toJson() const;
    static Result<TenderObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const TenderObjectBoxStruct &) const = default;
};

std::int64_t writeTenderRecord(const TenderObjectBoxStruct &object, store::RecordBuilder &builder);
TenderObjectBoxStruct readTenderRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::TenderObjectBoxStruct, 20, zelu::writeTenderRecord, zelu::readTenderRecord)
