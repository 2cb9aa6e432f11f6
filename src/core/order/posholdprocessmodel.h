#pragma once

#include "posprocessmodel.h"

#include "common/json.h"
#include "common/result.h"
#include "payment/pospaymodel.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// The values a caller may give when it opens an order slot; each member holds the default.
// Callers name what they give: `{.holdType = 2, .tableNumber = "5"}`.
struct PosHoldOptions {
    std::int64_t holdType = 1;
    std::int64_t payScreenActive = 0;
    QString tableNumber{};
    bool isDelivery = false;
    QString deliveryNumber{};
    QString customerCode{};
    QString customerName{};
    QString customerPhone{};
    QString detailDiscountFormula{};
    QString activeLineGuid{};
};

// One open order: what belongs to it beside its command log (salesperson, customer, table and
// delivery data, bill discount formula, the selected line), its working payment record and its
// computed order. The computed order is derived from the log and replaced as a whole by every
// recompute of the code. Its JSON form is what customer displays and remote terminals receive
// and what a remote terminal sends back.
struct PosHoldProcessModel {
    explicit PosHoldProcessModel(const QString &holdCode, const PosHoldOptions &options = {});

    QString code;                     // "0" to "49", or "T-" and the table number
    std::int64_t holdType = 1;        // 1 held-bill slot, 2 table order
    std::int64_t payScreenActive = 0; // 1 while the payment page is open for this order
    std::int64_t logCount = 0;        // command rows stored under the code
    QString saleCode;
    QString saleName;
    QString customerCode;
    QString customerName;
    QString customerPhone;
    PosPayModel payScreenData; // the working payment record of this order
    PosProcessModel posProcess;
    QString tableNumber;
    bool isDelivery = false;
    QString deliveryNumber;
    QString detailDiscountFormula;
    QString activeLineGuid; // guid of the line selected on the sale screen
    // The document mode whose payments payScreenData holds (1 sale, 2 return): a sale and a
    // return on one slot are two orders with payments of their own. Not part of the JSON form.
    std::int64_t payDocMode = 1;

    Json toJson() const;
    // "code", "logCount", "saleCode", "saleName", "payScreenData" and "posProcess" are
    // required, the others default as a new record has them.
    static Result<PosHoldProcessModel> fromJson(const Json &object);

    bool operator==(const PosHoldProcessModel &) const = default;
};

} // namespace zelu
