#include "pricedatamodel.h"

namespace zelu
{

Json PriceDataModel::toJson() const
{
    Json j = Json::object();
    j["keynumber"] = keynumber;
    j["price"] = price;
    return j;
}

Result<PriceDataModel> PriceDataModel::fromJson(const Json &j)
{
    return json::guard("PriceDataModel", [&] {
        json::requireObject(j, "PriceDataModel");
        return PriceDataModel{json::requireInt(j, "keynumber"), json::requireReal(j, "price")};
    });
}

double salePrice(const QList<PriceDataModel> &prices)
{
    for (const auto &p : prices)
        if (p.keynumber == 1)
            return p.price;
    return 0;
}

} // namespace zelu
