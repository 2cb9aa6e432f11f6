#include "pricedatamodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of PriceDataModel, in JSON key order.
const auto &priceDataModelFields()
{
    static const auto table = std::tuple{
        json::field("keynumber", &PriceDataModel::keynumber),
        json::field("price", &PriceDataModel::price),
    };
    return table;
}

} // namespace

ZELU_JSON_FROM_FIELDS(PriceDataModel, priceDataModelFields())

double salePrice(const QList<PriceDataModel> &prices)
{
    for (const auto &p : prices)
        if (p.keynumber == 1)
            return p.price;
    return 0;
}

} // namespace zelu
