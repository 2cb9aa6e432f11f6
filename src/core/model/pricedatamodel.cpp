#include "pricedatamodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of PriceDataModel, in JSON key order.
constexpr auto priceDataModelFields = std::tuple{
    json::field("keynumber", &PriceDataModel::keynumber),
    json::field("price", &PriceDataModel::price),
};

} // namespace

ZELU_JSON_FROM_FIELDS(PriceDataModel, priceDataModelFields)

double salePrice(const QList<PriceDataModel> &prices)
{
    for (const auto &p : prices)
        if (p.keynumber == 1)
            return p.price;
    return 0;
}

} // namespace zelu
