#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/timestamp.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zelu
{

// One order line of a table that a staff ordering device or the online-ordering service sent,
// with its progress through the cart, the kitchen, serving and payment. The local network
// service owns these lines; the table's order log is built from the accepted ones. Whoever
// makes a line gives every field (designated initializers, in the order below).
struct OrderTempObjectBoxStruct {
    std::int64_t id = 0;
    QString orderId{};     // the table number: the line belongs to hold "T-" + orderId
    QString orderGuid{};   // the line's own key, shared with devices and the kitchen display
    QString orderIdMain{}; // grouping key above orderId by which staff devices list lines
    QString machineId{};   // the sending device; empty for online orders
    Timestamp orderDateTime{};
    QString barcode{};
    double orderQty = 0.0;  // as ordered; cancellations leave it
    double qty = 0.0;       // ordered less cancelled
    double cancelQty = 0.0; // cancelled so far
    double price = 0.0;
    double amount = 0.0;                // qty * (price + selected option prices)
    bool isOrder = false;               // still in the device's cart
    bool isOrderSuccess = false;        // taken into the table's order
    bool isOrderSendKdsSuccess = false; // kitchen ticket sent
    bool isOrderReadySendKds = false;   // may go to the kitchen
    bool isPaySuccess = false;          // the table's bill is paid
    QString optionSelected{};           // JSON text of the chosen option groups
    QString remark{};
    QString names{}; // JSON text of the item's names
    QString unitCode{};
    QString unitName{};
    QString imageUri{};
    bool takeAway = false;
    Timestamp kdsSuccessTime{};
    bool kdsSuccess = false;
    QString kdsId{}; // the kitchen the line was routed to
    Timestamp servedTime{};
    bool servedSuccess = false;
    QString deliveryNumber{};
    QString deliveryCode{};
    QString deliveryName{};
    Timestamp lastUpdateDateTime{}; // last cancellation, else creation

    Json toJson() const;
    // Every key is required.
    static Result<OrderTempObjectBoxStruct> fromJson(const Json &object);

    bool operator==(const OrderTempObjectBoxStruct &) const = default;
};

// The lines of one order as a staff device asks for them, with their summed quantity.
struct OrderTempStruct {
    double orderQty = 0.0;
    std::vector<OrderTempObjectBoxStruct> orderTemp{};

    // orderQty is the sum of qty over the lines, added in list order from 0.0.
    static OrderTempStruct fromLines(std::vector<OrderTempObjectBoxStruct> lines);
    Json toJson() const;
};

std::int64_t writeOrderTempRecord(const OrderTempObjectBoxStruct &line, store::RecordBuilder &builder);
OrderTempObjectBoxStruct readOrderTempRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::OrderTempObjectBoxStruct, 8, zelu::writeOrderTempRecord, zelu::readOrderTempRecord)
