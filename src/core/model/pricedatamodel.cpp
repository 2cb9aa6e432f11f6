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

Json PriceDataModel::toJson() const
{
    return json::writeFields(*this, priceDataModelFields());
}

Result<PriceDataModel> PriceDataModel::fromJson(const Json &value)
{
    return json::readFields<PriceDataModel>(value, "PriceDataModel", priceDataModelFields());
}

double salePrice(const QList<PriceDataModel> &prices)
{
    for (const auto &p : prices)
        if (p.keynumber == 1)
            return p.price;
    return 0;
}

} // namespace zelu
