#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// One line of a saved bill, written once when the bill is saved and never changed. Lines are
// found by `doc_number` and ordered by `line_number`; `item_name` and `unit_name` hold the JSON
// text of name lists, `extra_json` the line's options (BillDetailExtraObjectBoxStruct).
struct BillDetailObjectBoxStruct {
    std::int64_t id = 0;
    std::int64_t doc_mode = 0;
    QString doc_number{};
    std::int64_t line_number = 0;
    QString barcode{};
    QString item_code{};
    QString item_name{};
    QString unit_code{};
    QString unit_name{};
    QString sku{};
    double qty = 0.0;
    double price = 0.0;
    QString discount_text{};
    double discount = 0.0;
    double total_amount = 0.0;
    bool is_except_vat = false;
    QString extra_json{};
    std::int64_t vat_type = 0;
    double price_exclude_vat = 0.0;
    std::int64_t food_type = 0;

    // Every property under its own name, in property-id order; the reader requires every key.
    Json toJson() const;
    static Result<BillDetailObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const BillDetailObjectBoxStruct &) const = default;
};

std::int64_t writeBillDetailRecord(const BillDetailObjectBoxStruct &object, store::RecordBuilder &builder);
BillDetailObjectBoxStruct readBillDetailRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::BillDetailObjectBoxStruct, 2, zelu::writeBillDetailRecord,
                   zelu::readBillDetailRecord)
