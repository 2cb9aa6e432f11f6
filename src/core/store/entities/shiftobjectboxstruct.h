#pragma once

#include "common/json.h"
#include "common/timestamp.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// One shift event of the terminal, made by the shift dialog, printed as a slip and uploaded
// once to the back office. doctype: 1 open shift, 2 close shift, 3 add change money,
// 4 withdraw money. Whoever makes one gives every field.
struct ShiftObjectBoxStruct {
    std::int64_t id = 0;
    QString guidfixed{}; // random UUID made with the record; unique in the store
    std::int64_t doctype = 0;
    Timestamp docdate{}; // local time the record was made
    QString usercode{};  // the signed-in employee
    QString username{};
    QString remark{};
    double amount = 0.0; // as typed in the dialog, in baht
    // Per payment kind. The dialog asks for one amount only and leaves these 0.0; the back office
    // receives them as they are.
    double creditcard = 0.0;
    double promptpay = 0.0;
    double transfer = 0.0;
    double cheque = 0.0;
    double coupon = 0.0;
    bool isSync = false; // uploaded to the back office

    // What the shift upload sends.
    Json toJson() const;

    bool operator==(const ShiftObjectBoxStruct &) const = default;
};

std::int64_t writeShiftRecord(const ShiftObjectBoxStruct &shift, store::RecordBuilder &builder);
ShiftObjectBoxStruct readShiftRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::ShiftObjectBoxStruct, 15, zelu::writeShiftRecord, zelu::readShiftRecord)
