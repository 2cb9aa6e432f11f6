/*
 * Builds a hold entry from its code and options, and writes and reads it as JSON through a single
 * field table, so both directions share the same keys in the same order.
 */
#include "posholdprocessmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

// Members not taken from the options (logCount, saleCode, saleName, payScreenData, posProcess)
// keep their defaults.
PosHoldProcessModel::PosHoldProcessModel(const QString &holdCode, const PosHoldOptions &o)
    : code(holdCode), holdType(o.holdType), payScreenActive(o.payScreenActive), customerCode(o.customerCode),
      customerName(o.customerName), customerPhone(o.customerPhone), tableNumber(o.tableNumber),
      isDelivery(o.isDelivery), deliveryNumber(o.deliveryNumber),
      detailDiscountFormula(o.detailDiscountFormula), activeLineGuid(o.activeLineGuid)
{
}

namespace
{

// The fields of the record, in JSON key order.
constexpr auto fieldTable = ZELU_JSON_FIELDS(
    PosHoldProcessModel, (code), (holdType, Optional), (payScreenActive, Optional), (logCount), (saleCode),
    (saleName), (customerCode, Optional), (customerName, Optional), (customerPhone, Optional),
    (payScreenData), (posProcess), (tableNumber, Optional), (isDelivery, Optional),
    (deliveryNumber, Optional), (detailDiscountFormula, Optional), (activeLineGuid, Optional));

} // namespace

Json PosHoldProcessModel::toJson() const
{
    return json::writeFields(*this, fieldTable);
}

Result<PosHoldProcessModel> PosHoldProcessModel::fromJson(const Json &value)
{
    // An entry with an empty code is the starting value; readFields fills its fields from the JSON
    // object.
    return json::readFields(value, "PosHoldProcessModel", fieldTable, PosHoldProcessModel(QString()));
}

} // namespace zelu
