#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace zelu
{

// One option chosen on a line of a saved bill. Not a stored entity: a bill line keeps its
// options as the JSON text of a list of these in its `extra_json`, which the bill print reads.
struct BillDetailExtraObjectBoxStruct {
    QString barcode{};
    QString item_code{};
    QString item_name{};
    QString unit_code{};
    QString unit_name{};
    double qty = 0.0;
    double price = 0.0;
    double total_amount = 0.0;
    bool is_except_vat = false;
    std::int64_t vat_type = 0;
    double price_exclude_vat = 0.0;

    // Every key is required: a saved line whose option lost a key is not printed half-right.
    Json toJson() const;
    static Result<BillDetailExtraObjectBoxStruct> fromJson(const Json &value);

    // The text of a line's `extra_json` ("[]" for a line without options) and back.
    static QString listToJsonText(const QList<BillDetailExtraObjectBoxStruct> &extras);
    static Result<QList<BillDetailExtraObjectBoxStruct>> listFromJsonText(const QString &text);

    bool operator==(const BillDetailExtraObjectBoxStruct &) const = default;
};

} // namespace zelu
