#include "tableend.h"

#include "lanstore.h"
#include "staffline.h"
#include "tableorders.h"

#include "common/translation.h"
#include "order/billbounds.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/posprocess.h"
#include "order/replayrows.h"
#include "order/tablebilling.h"
#include "order/takentenders.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/helpers/posloghelper.h"
#include "store/store.h"
#include "store/storeopen.h"
#include "store/textfold.h"

#include <QHash>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

namespace
{

QString clearedKey(const QString &number)
{
    return QStringLiteral("lan.table-cleared/") + QString::fromStdString(store::foldText(number));
}

} // namespace

Result<QSet<QString>> linesTheOrderDropped(const QString &number)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    const QString holdCode = tableHoldCode(number);
    // The order, its rows and its lines as they are kept between commands: a table's figures are
    // counted again after each, at a cost that does not grow with the order.
    Result<ComputedOrder> order = computedOrderNow(holdCode, 1);
    if (!order)
        return order.error();
    Result<QSet<QString>> withRows = linesWithRows(holdCode);
    if (!withRows)
        return withRows.error();
    const QSet<QString> &added = *withRows;
    auto kept = store->keptValue(clearedKey(number));
    if (!kept)
        return kept.error();
    QSet<QString> cleared;
    if (kept->has_value())
        for (const QByteArray &guid : (*kept)->split('\n'))
            if (!guid.isEmpty())
                cleared.insert(QString::fromUtf8(guid));
    auto lines = keptUnpaidLines(number);
    if (!lines)
        return lines.error();
    QSet<QString> dropped;
    std::optional<QHash<QString, QString>> joinedInto; // replayed only for an earlier version's line
    for (const OrderTempObjectBoxStruct &l : **lines) {
        if (l.isOrder || !l.isOrderSuccess || l.orderGuid.isEmpty())
            continue;
        // Found by the guid of the line's add-item row. A line whose rows are in the order but
        // which the order does not hold was set to 0 (or taken down to 0) at the till, unless an
        // order saved by an earlier version joined it into another line; one without rows was
        // cleared there with the whole order.
        std::optional<bool> billed = order->billsLine(l.orderGuid);
        if (!billed && added.contains(l.orderGuid)) {
            // A staff device's line (kDeviceLineMark) joins no other line: no replay tells more.
            auto rows = deviceLineRows(holdCode, l.orderGuid);
            if (!rows)
                return rows.error();
            billed = false;
            if (rows->empty() || rows->front().extra_code != kDeviceLineMark) {
                if (!joinedInto) {
                    PosProcess replay;
                    if (Result<PosProcessModel> whole = replay.process(ProcessArgs{.holdCode = holdCode});
                        !whole)
                        return whole.error();
                    joinedInto = replay.result().joinedInto;
                    order = computedOrderNow(holdCode, 1); // kept again by the replay's store reads
                    if (!order)
                        return order.error();
                }
                if (const QString into = joinedInto->value(l.orderGuid); !into.isEmpty())
                    billed = order->billsLine(into);
            }
        }
        if (billed ? !*billed : cleared.contains(l.orderGuid))
            dropped.insert(l.orderGuid);
    }
    return dropped;
}

VoidResult noteTableOrderCleared(const QString &number)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    auto lines = unpaidLines(number);
    if (!lines)
        return lines.error();
    QByteArray guids;
    for (const OrderTempObjectBoxStruct &l : *lines)
        if (!l.isOrder && l.isOrderSuccess)
            guids += l.orderGuid.toUtf8() + '\n';
    return store->setKeptValue(clearedKey(number), guids);
}

VoidResult carryTableOrderCleared(const QString &from, const QString &to)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    auto kept = store->keptValue(clearedKey(from));
    if (!kept)
        return kept.error();
    if (!kept->has_value() || (*kept)->isEmpty())
        return {};
    auto there = store->keptValue(clearedKey(to));
    if (!there)
        return there.error();
    if (VoidResult carried = store->setKeptValue(clearedKey(to), there->value_or(QByteArray()) + **kept); !carried)
        return carried;
    return store->setKeptValue(clearedKey(from), QByteArray());
}

Result<QStringList> endEmptyTableOrder(const QString &number)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    const QString holdCode = tableHoldCode(number);
    const int index = findPosHoldProcessResultIndex(holdCode);
    auto lines = unpaidLines(number);
    if (!lines)
        return lines.error();
    // The money is given back from a copy of the open order's record: the record itself changes
    // only once the write holding the order's end is in.
    PosHoldProcessModel order = index >= 0
                                    ? posHoldProcessResult()[std::size_t(index)]
                                    : PosHoldProcessModel(holdCode, {.holdType = 2, .tableNumber = number});
    if (order.tableNumber.isEmpty())
        order.tableNumber = number;
    QStringList handBack;
    VoidResult ended = store->runInWriteTransaction([&]() -> VoidResult {
        handBack.clear();
        auto taken = keptPayments(*store, holdCode, 1);
        if (!taken)
            return taken.error();
        PosPayModel unkept = order.payDocMode == 1 ? order.payScreenData.paymentLinesOnly() : PosPayModel();
        dropBilledLines(unkept, *taken);
        handBack << tenderTexts(*taken) << tenderTexts(unkept);
        if (!handBack.isEmpty())
            if (Result<QStringList> given = giveBackTenders(*store, order, 1); !given)
                return given.error();
        if (VoidResult forgot = forgetOnAccount(*store, holdCode, 1); !forgot)
            return forgot;
        std::vector<std::int64_t> ids;
        for (const OrderTempObjectBoxStruct &l : *lines) {
            // A line sent again after a lost reply is not ordered again for the next guests.
            if (VoidResult kept = rememberLine(l); !kept)
                return kept;
            ids.push_back(l.id);
        }
        if (auto removed = store->box<OrderTempObjectBoxStruct>().removeMany(ids); !removed)
            return removed.error();
        if (auto removed = posLogHelper().deleteByHoldCodeDocMode(holdCode, 1); !removed)
            return removed.error();
        return store->setKeptValue(clearedKey(number), QByteArray());
    });
    if (!ended)
        return ended.error();
    if (index >= 0) {
        PosHoldProcessModel &hold = posHoldProcessResult()[std::size_t(index)];
        if (hold.payDocMode == 1 && !handBack.isEmpty())
            hold.payScreenData = PosPayModel(); // what it held was given back
        hold.payScreenData.credit_amount = 0.0;
        hold.customerCode.clear();
        hold.customerName.clear();
        hold.customerPhone.clear();
        hold.saleCode.clear();
        hold.saleName.clear();
        if (auto done = posCompileProcess(ProcessArgs{.holdCode = holdCode}); !done)
            return done.error();
    }
    qCInfo(lcLan).noquote() << "table" << number << "freed with an order that bills nothing:" << lines->size()
                            << "lines ended," << handBack.size() << "payments given back";
    noteOrderLeftHold(holdCode, QString(), language(QStringLiteral("till_left_freed_table")).arg(number));
    return handBack;
}

} // namespace zelu::lan
