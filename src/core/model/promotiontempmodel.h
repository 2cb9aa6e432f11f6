#pragma once

#include "common/json.h"
#include "common/timestamp.h"

namespace zelu {

// One promotion as computed orders carry it. The terminal keeps no promotions of its own, so
// its computed orders carry an empty list; the record is read and written only inside computed
// orders exchanged as JSON.
struct PromotionTempModel {
    QString promotion_code;
    Timestamp date_begin;
    Timestamp date_end;
    QString name_1, name_2, name_3, name_4, name_5;
    QString promotion_name_1, promotion_name_2, promotion_name_3, promotion_name_4, promotion_name_5;
    qint64 customer_only = 0;
    QString barcode_promotion;
    double limit_qty = 0.0;
    QString discount_text;
    qint64 include_extra = 0;

    Json toJson() const;
    static Result<PromotionTempModel> fromJson(const Json &j);
};

} // namespace zelu
