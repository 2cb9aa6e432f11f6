/*
 * Maps a pending order line to store property ids 1 to 33 and to JSON keys through one field
 * table, and declares query handles on most of its properties. The table's order sets the JSON key
 * order. The served fields, ids 32 and 33, sit after kdsId and before the delivery fields, ids 28
 * to 31, so JSON order and property-id order differ. OrderTempStruct bundles a list of these lines
 * with a total taken from their qty and writes both as one JSON object.
 */
#include "ordertempobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &OrderTempObjectBoxStruct::id),
    json::stored(2, "orderId", &OrderTempObjectBoxStruct::orderId),
    json::stored(3, "orderGuid", &OrderTempObjectBoxStruct::orderGuid),
    json::stored(4, "orderIdMain", &OrderTempObjectBoxStruct::orderIdMain),
    json::stored(5, "machineId", &OrderTempObjectBoxStruct::machineId),
    json::stored(6, "orderDateTime", &OrderTempObjectBoxStruct::orderDateTime),
    json::stored(7, "barcode", &OrderTempObjectBoxStruct::barcode),
    json::stored(8, "orderQty", &OrderTempObjectBoxStruct::orderQty),
    json::stored(9, "qty", &OrderTempObjectBoxStruct::qty),
    json::stored(10, "cancelQty", &OrderTempObjectBoxStruct::cancelQty),
    json::stored(11, "price", &OrderTempObjectBoxStruct::price),
    json::stored(12, "amount", &OrderTempObjectBoxStruct::amount),
    json::stored(13, "isOrder", &OrderTempObjectBoxStruct::isOrder),
    json::stored(14, "isOrderSuccess", &OrderTempObjectBoxStruct::isOrderSuccess),
    json::stored(15, "isOrderSendKdsSuccess", &OrderTempObjectBoxStruct::isOrderSendKdsSuccess),
    json::stored(16, "isOrderReadySendKds", &OrderTempObjectBoxStruct::isOrderReadySendKds),
    json::stored(17, "isPaySuccess", &OrderTempObjectBoxStruct::isPaySuccess),
    json::stored(18, "optionSelected", &OrderTempObjectBoxStruct::optionSelected),
    json::stored(19, "remark", &OrderTempObjectBoxStruct::remark),
    json::stored(20, "names", &OrderTempObjectBoxStruct::names),
    json::stored(21, "unitCode", &OrderTempObjectBoxStruct::unitCode),
    json::stored(22, "unitName", &OrderTempObjectBoxStruct::unitName),
    json::stored(23, "imageUri", &OrderTempObjectBoxStruct::imageUri),
    json::stored(24, "takeAway", &OrderTempObjectBoxStruct::takeAway),
    json::stored(25, "kdsSuccessTime", &OrderTempObjectBoxStruct::kdsSuccessTime),
    json::stored(26, "kdsSuccess", &OrderTempObjectBoxStruct::kdsSuccess),
    json::stored(27, "kdsId", &OrderTempObjectBoxStruct::kdsId),
    json::stored(32, "servedTime", &OrderTempObjectBoxStruct::servedTime),
    json::stored(33, "servedSuccess", &OrderTempObjectBoxStruct::servedSuccess),
    json::stored(28, "deliveryNumber", &OrderTempObjectBoxStruct::deliveryNumber),
    json::stored(29, "deliveryCode", &OrderTempObjectBoxStruct::deliveryCode),
    json::stored(30, "deliveryName", &OrderTempObjectBoxStruct::deliveryName),
    json::stored(31, "lastUpdateDateTime", &OrderTempObjectBoxStruct::lastUpdateDateTime),
};

} // namespace

// The lines are taken by value so a caller can move them in. Example: lines with qty 2, 1 and 3
// give orderQty 6. The lines' own orderQty and cancelQty play no part in the total.
OrderTempStruct OrderTempStruct::fromLines(std::vector<OrderTempObjectBoxStruct> lines)
{
    OrderTempStruct result;
    for (const OrderTempObjectBoxStruct &line : lines)
        result.orderQty += line.qty;
    // This must follow the loop, because after the move `lines` may no longer hold the lines.
    result.orderTemp = std::move(lines);
    return result;
}

// Writes the total under orderQty and, under orderTemp, each line through its own toJson in list
// order; an empty list writes [].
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
ZELU_ENTITY_FROM_FIELDS(OrderTempObjectBoxStruct, writeOrderTempRecord, readOrderTempRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, orderId, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, orderGuid, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, orderIdMain, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, orderDateTime, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, barcode, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, isOrder, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, isOrderSuccess, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, isOrderSendKdsSuccess, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, isOrderReadySendKds, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, isPaySuccess, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, optionSelected, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, remark, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, takeAway, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, kdsSuccessTime, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, kdsSuccess, fieldTable)
ZELU_QUERY_HANDLE(OrderTempObjectBoxStruct, kdsId, fieldTable)

} // namespace zelu
