#pragma once

#include "posprocessmodel.h"

#include "common/json.h"
#include "common/result.h"
#include "store/entities/tableprocessobjectboxstruct.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// A staff device's request to close a table, with how the table is paid.
struct CloseTableModel {
    TableProcessObjectBoxStruct table{}; // found by its number
    std::int64_t payMode = 0;            // 0 no bill, 1 billed and paid in cash, 2 billed and paid by QR
    QString slipImage{};                 // Base64 JPEG of the payment slip, "" for none
    // The table's computed order as the device has it. Carried only: the bill is made from this
    // terminal's own replay of the table's order.
    PosProcessModel process{};
    QString discountFormula{}; // becomes the table's detail_discount_formula

    Json toJson() const;
    // Every key is required; "process" must read as a computed order.
    static Result<CloseTableModel> fromJson(const Json &object);

    bool operator==(const CloseTableModel &) const = default;
};

} // namespace zelu
