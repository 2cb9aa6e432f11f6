#pragma once

#include "tableprocessobjectboxstruct.h"

#include "common/json.h"
#include "common/result.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// A staff device's request to close a table, with how the table is paid.
struct CloseTableModel {
    TableProcessObjectBoxStruct table{}; // found by its number
    std::int64_t payMode = 0;            // 0 no bill, 1 billed and paid in cash, 2 billed and paid by QR
    QString slipImage{};                 // Base64 JPEG of the payment slip, "" for none
    // The table's computed order as the device has it. Held as its JSON object until the order
    // engine's computed-order record exists; that record will take its place.
    Json process = Json::object();
    QString discountFormula{}; // becomes the table's detail_discount_formula

    Json toJson() const;
    // Every key is required.
    static Result<CloseTableModel> fromJson(const Json &object);

    bool operator==(const CloseTableModel &) const = default;
};

} // namespace zelu
