#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QList>

namespace zelu
{

// One price of a product's price list; products keep the JSON text of the list. Both keys are
// required; the price may be any JSON number.
struct PriceDataModel {
    qint64 keynumber = 0; // 1 is the sale price
    double price = 0;

    Json toJson() const;
    static Result<PriceDataModel> fromJson(const Json &j);
    bool operator==(const PriceDataModel &) const = default;
};

// The sale price: the first entry whose keynumber is 1; 0 when there is none.
double salePrice(const QList<PriceDataModel> &prices);

} // namespace zelu
