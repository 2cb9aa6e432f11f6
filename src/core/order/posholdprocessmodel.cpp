#include "posholdprocessmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

PosHoldProcessModel::PosHoldProcessModel(const QString &holdCode, const PosHoldOptions &o)
    : code(holdCode), holdType(o.holdType), payScreenActive(o.payScreenActive), customerCode(o.customerCode),
      customerName(o.customerName), customerPhone(o.customerPhone), tableNumber(o.tableNumber),
      isDelivery(o.isDelivery), deliveryNumber(o.deliveryNumber),
      detailDiscountFormula(o.detailDiscountFormula), activeLineGuid(o.activeLineGuid)
{
}

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::field("code", &PosHoldProcessModel::code),
    json::field("holdType", &PosHoldProcessModel::holdType, Rule::Optional),
    json::field("payScreenActive", &PosHoldProcessModel::payScreenActive, Rule::Optional),
    json::field("logCount", &PosHoldProcessModel::logCount),
    json::field("saleCode", &PosHoldProcessModel::saleCode),
    json::field("saleName", &PosHoldProcessModel::saleName),
    json::field("customerCode", &PosHoldProcessModel::customerCode, Rule::Optional),
    json::field("customerName", &PosHoldProcessModel::customerName, Rule::Optional),
    json::field("customerPhone", &PosHoldProcessModel::customerPhone, Rule::Optional),
    json::field("payScreenData", &PosHoldProcessModel::payScreenData),
    json::field("posProcess", &PosHoldProcessModel::posProcess),
    json::field("tableNumber", &PosHoldProcessModel::tableNumber, Rule::Optional),
    json::field("isDelivery", &PosHoldProcessModel::isDelivery, Rule::Optional),
    json::field("deliveryNumber", &PosHoldProcessModel::deliveryNumber, Rule::Optional),
    json::field("detailDiscountFormula", &PosHoldProcessModel::detailDiscountFormula, Rule::Optional),
    json::field("activeLineGuid", &PosHoldProcessModel::activeLineGuid, Rule::Optional),
};

} // namespace

Json PosHoldProcessModel::toJson() const
{
    return json::writeFields(*this, fieldTable);
}

Result<PosHoldProcessModel> PosHoldProcessModel::fromJson(const Json &value)
{
    return json::readFields(value, "PosHoldProcessModel", fieldTable, PosHoldProcessModel(QString()));
}

} // namespace zelu
