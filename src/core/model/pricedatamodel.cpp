/*
 * Reads and writes price entries as JSON and finds the sale price, which is 0 when no entry has
 * keynumber 1.
 */
#include "pricedatamodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

ZELU_JSON_RECORD(PriceDataModel, (keynumber), (price))

double salePrice(const QList<PriceDataModel> &prices)
{
    for (const auto &p : prices)
        if (p.keynumber == 1)
            return p.price;
    return 0;
}

} // namespace zelu
