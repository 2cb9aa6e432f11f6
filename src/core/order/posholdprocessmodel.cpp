#include "posholdprocessmodel.h"

namespace zelu
{

PosHoldProcessModel::PosHoldProcessModel(const QString &holdCode, const PosHoldOptions &o)
    : code(holdCode), holdType(o.holdType), payScreenActive(o.payScreenActive), customerCode(o.customerCode),
      customerName(o.customerName), customerPhone(o.customerPhone), tableNumber(o.tableNumber),
      isDelivery(o.isDelivery), deliveryNumber(o.deliveryNumber),
      detailDiscountFormula(o.detailDiscountFormula), activeLineGuid(o.activeLineGuid)
{
}

Json PosHoldProcessModel::toJson() const
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["holdType"] = holdType;
    j["payScreenActive"] = payScreenActive;
    j["logCount"] = logCount;
    j["saleCode"] = json::str(saleCode);
    j["saleName"] = json::str(saleName);
    j["customerCode"] = json::str(customerCode);
    j["customerName"] = json::str(customerName);
    j["customerPhone"] = json::str(customerPhone);
    j["payScreenData"] = payScreenData.toJson();
    j["posProcess"] = posProcess.toJson();
    j["tableNumber"] = json::str(tableNumber);
    j["isDelivery"] = isDelivery;
    j["deliveryNumber"] = json::str(deliveryNumber);
    j["detailDiscountFormula"] = json::str(detailDiscountFormula);
    j["activeLineGuid"] = json::str(activeLineGuid);
    return j;
}

Result<PosHoldProcessModel> PosHoldProcessModel::fromJson(const Json &o)
{
    return json::guard("PosHoldProcessModel", [&] {
        json::requireObject(o, "PosHoldProcessModel");
        PosHoldOptions options;
        options.holdType = json::optInt(o, "holdType", 1);
        options.payScreenActive = json::optInt(o, "payScreenActive", 0);
        options.tableNumber = json::optText(o, "tableNumber");
        options.isDelivery = json::optFlag(o, "isDelivery");
        options.deliveryNumber = json::optText(o, "deliveryNumber");
        options.customerCode = json::optText(o, "customerCode");
        options.customerName = json::optText(o, "customerName");
        options.customerPhone = json::optText(o, "customerPhone");
        options.detailDiscountFormula = json::optText(o, "detailDiscountFormula");
        options.activeLineGuid = json::optText(o, "activeLineGuid");
        PosHoldProcessModel m(json::requireText(o, "code"), options);
        m.logCount = json::requireInt(o, "logCount");
        m.saleCode = json::requireText(o, "saleCode");
        m.saleName = json::requireText(o, "saleName");
        Result<PosPayModel> pay = PosPayModel::fromJson(json::requireObjectAt(o, "payScreenData"));
        if (!pay)
            throw json::ReadError("payScreenData", "payScreenData: " + pay.error().message.toStdString());
        m.payScreenData = std::move(pay).value();
        Result<PosProcessModel> process = PosProcessModel::fromJson(json::requireObjectAt(o, "posProcess"));
        if (!process)
            throw json::ReadError("posProcess", "posProcess: " + process.error().message.toStdString());
        m.posProcess = std::move(process).value();
        return m;
    });
}

} // namespace zelu
