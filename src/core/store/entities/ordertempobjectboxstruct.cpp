#include "ordertempobjectboxstruct.h"

namespace zelu
{

Json OrderTempObjectBoxStruct::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["orderId"] = json::str(orderId);
    j["orderGuid"] = json::str(orderGuid);
    j["orderIdMain"] = json::str(orderIdMain);
    j["machineId"] = json::str(machineId);
    j["orderDateTime"] = json::str(orderDateTime.toIsoLocal());
    j["barcode"] = json::str(barcode);
    j["orderQty"] = orderQty;
    j["qty"] = qty;
    j["cancelQty"] = cancelQty;
    j["price"] = price;
    j["amount"] = amount;
    j["isOrder"] = isOrder;
    j["isOrderSuccess"] = isOrderSuccess;
    j["isOrderSendKdsSuccess"] = isOrderSendKdsSuccess;
    j["isOrderReadySendKds"] = isOrderReadySendKds;
    j["isPaySuccess"] = isPaySuccess;
    j["optionSelected"] = json::str(optionSelected);
    j["remark"] = json::str(remark);
    j["names"] = json::str(names);
    j["unitCode"] = json::str(unitCode);
    j["unitName"] = json::str(unitName);
    j["imageUri"] = json::str(imageUri);
    j["takeAway"] = takeAway;
    j["kdsSuccessTime"] = json::str(kdsSuccessTime.toIsoLocal());
    j["kdsSuccess"] = kdsSuccess;
    j["kdsId"] = json::str(kdsId);
    j["servedTime"] = json::str(servedTime.toIsoLocal());
    j["servedSuccess"] = servedSuccess;
    j["deliveryNumber"] = json::str(deliveryNumber);
    j["deliveryCode"] = json::str(deliveryCode);
    j["deliveryName"] = json::str(deliveryName);
    j["lastUpdateDateTime"] = json::str(lastUpdateDateTime.toIsoLocal());
    return j;
}

Result<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct::fromJson(const Json &object)
{
    return json::guard("OrderTempObjectBoxStruct", [&] {
        json::requireObject(object, "OrderTempObjectBoxStruct");
        OrderTempObjectBoxStruct line;
        line.id = json::requireInt(object, "id");
        line.orderId = json::requireText(object, "orderId");
        line.orderGuid = json::requireText(object, "orderGuid");
        line.orderIdMain = json::requireText(object, "orderIdMain");
        line.machineId = json::requireText(object, "machineId");
        line.orderDateTime = json::requireDate(object, "orderDateTime");
        line.barcode = json::requireText(object, "barcode");
        line.orderQty = json::requireReal(object, "orderQty");
        line.qty = json::requireReal(object, "qty");
        line.cancelQty = json::requireReal(object, "cancelQty");
        line.price = json::requireReal(object, "price");
        line.amount = json::requireReal(object, "amount");
        line.isOrder = json::requireFlag(object, "isOrder");
        line.isOrderSuccess = json::requireFlag(object, "isOrderSuccess");
        line.isOrderSendKdsSuccess = json::requireFlag(object, "isOrderSendKdsSuccess");
        line.isOrderReadySendKds = json::requireFlag(object, "isOrderReadySendKds");
        line.isPaySuccess = json::requireFlag(object, "isPaySuccess");
        line.optionSelected = json::requireText(object, "optionSelected");
        line.remark = json::requireText(object, "remark");
        line.names = json::requireText(object, "names");
        line.unitCode = json::requireText(object, "unitCode");
        line.unitName = json::requireText(object, "unitName");
        line.imageUri = json::requireText(object, "imageUri");
        line.takeAway = json::requireFlag(object, "takeAway");
        line.kdsSuccessTime = json::requireDate(object, "kdsSuccessTime");
        line.kdsSuccess = json::requireFlag(object, "kdsSuccess");
        line.kdsId = json::requireText(object, "kdsId");
        line.servedTime = json::requireDate(object, "servedTime");
        line.servedSuccess = json::requireFlag(object, "servedSuccess");
        line.deliveryNumber = json::requireText(object, "deliveryNumber");
        line.deliveryCode = json::requireText(object, "deliveryCode");
        line.deliveryName = json::requireText(object, "deliveryName");
        line.lastUpdateDateTime = json::requireDate(object, "lastUpdateDateTime");
        return line;
    });
}

OrderTempStruct OrderTempStruct::fromLines(std::vector<OrderTempObjectBoxStruct> lines)
{
    OrderTempStruct result;
    for (const OrderTempObjectBoxStruct &line : lines)
        result.orderQty += line.qty;
    result.orderTemp = std::move(lines);
    return result;
}

Json OrderTempStruct::toJson() const
{
    Json lines = Json::array();
    for (const OrderTempObjectBoxStruct &line : orderTemp)
        lines.push_back(line.toJson());
    Json j = Json::object();
    j["orderQty"] = orderQty;
    j["orderTemp"] = std::move(lines);
    return j;
}

// Slots follow the property ids, not the field order above: the served fields come last.
std::int64_t writeOrderTempRecord(const OrderTempObjectBoxStruct &line, store::RecordBuilder &b)
{
    b.addLong(1, line.id);
    b.addString(2, line.orderId);
    b.addString(3, line.orderGuid);
    b.addString(4, line.orderIdMain);
    b.addString(5, line.machineId);
    b.addDate(6, line.orderDateTime);
    b.addString(7, line.barcode);
    b.addDouble(8, line.orderQty);
    b.addDouble(9, line.qty);
    b.addDouble(10, line.cancelQty);
    b.addDouble(11, line.price);
    b.addDouble(12, line.amount);
    b.addBool(13, line.isOrder);
    b.addBool(14, line.isOrderSuccess);
    b.addBool(15, line.isOrderSendKdsSuccess);
    b.addBool(16, line.isOrderReadySendKds);
    b.addBool(17, line.isPaySuccess);
    b.addString(18, line.optionSelected);
    b.addString(19, line.remark);
    b.addString(20, line.names);
    b.addString(21, line.unitCode);
    b.addString(22, line.unitName);
    b.addString(23, line.imageUri);
    b.addBool(24, line.takeAway);
    b.addDate(25, line.kdsSuccessTime);
    b.addBool(26, line.kdsSuccess);
    b.addString(27, line.kdsId);
    b.addString(28, line.deliveryNumber);
    b.addString(29, line.deliveryCode);
    b.addString(30, line.deliveryName);
    b.addDate(31, line.lastUpdateDateTime);
    b.addDate(32, line.servedTime);
    b.addBool(33, line.servedSuccess);
    return line.id;
}

OrderTempObjectBoxStruct readOrderTempRecord(const store::RecordView &v)
{
    OrderTempObjectBoxStruct line;
    line.id = v.getLong(1);
    line.orderId = v.getString(2);
    line.orderGuid = v.getString(3);
    line.orderIdMain = v.getString(4);
    line.machineId = v.getString(5);
    line.orderDateTime = v.getDate(6);
    line.barcode = v.getString(7);
    line.orderQty = v.getDouble(8);
    line.qty = v.getDouble(9);
    line.cancelQty = v.getDouble(10);
    line.price = v.getDouble(11);
    line.amount = v.getDouble(12);
    line.isOrder = v.getBool(13);
    line.isOrderSuccess = v.getBool(14);
    line.isOrderSendKdsSuccess = v.getBool(15);
    line.isOrderReadySendKds = v.getBool(16);
    line.isPaySuccess = v.getBool(17);
    line.optionSelected = v.getString(18);
    line.remark = v.getString(19);
    line.names = v.getString(20);
    line.unitCode = v.getString(21);
    line.unitName = v.getString(22);
    line.imageUri = v.getString(23);
    line.takeAway = v.getBool(24);
    line.kdsSuccessTime = v.getDate(25);
    line.kdsSuccess = v.getBool(26);
    line.kdsId = v.getString(27);
    line.deliveryNumber = v.getString(28);
    line.deliveryCode = v.getString(29);
    line.deliveryName = v.getString(30);
    line.lastUpdateDateTime = v.getDate(31);
    line.servedTime = v.getDate(32);
    line.servedSuccess = v.getBool(33);
    return line;
}

} // namespace zelu
