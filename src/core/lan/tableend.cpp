#include "tableend.h"

#include "lanstore.h"
#include "staffline.h"

#include "common/translation.h"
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
    PosProcess replay;
    Result<PosProcessModel> order = replay.process(ProcessArgs{.holdCode = holdCode});
    if (!order)
        return order.error();
    QHash<QString, bool> billed; // by the guid of the line's add-item row
    for (const PosProcessDetailModel &d : order->details)
        billed.insert(d.guid, !d.is_void && d.qty != 0);
    // The rows of an order saved by an earlier version may be joined into another line.
    const QHash<QString, QString> &joinedInto = replay.result().joinedInto;
    auto rows = selectOpenRows(holdCode, 1);
    if (!rows)
        return rows.error();
    QSet<QString> added;
    for (const PosLogObjectBoxStruct &r : *rows)
        if (r.command_code == LogCommand::AddItem)
            added.insert(r.guid_auto_fixed);
    auto kept = store->keptValue(clearedKey(number));
    if (!kept)
        return kept.error();
    QSet<QString> cleared;
    if (kept->has_value())
        for (const QByteArray &guid : (*kept)->split('\n'))
            if (!guid.isEmpty())
                cleared.insert(QString::fromUtf8(guid));
    auto lines = unpaidLines(number);
    if (!lines)
        return lines.error();
    QSet<QString> dropped;
    for (const OrderTempObjectBoxStruct &l : *lines) {
        if (l.isOrder || !l.isOrderSuccess || l.orderGuid.isEmpty())
            continue;
        // A line whose rows are in the order but which the replay does not hold was set to 0 (or
        // taken down to 0) at the till; one without rows was cleared there with the whole order.
        const auto found = billed.constFind(joinedInto.value(l.orderGuid, l.orderGuid));
        if (found != billed.constEnd() ? !*found
                                       : added.contains(l.orderGuid) || cleared.contains(l.orderGuid))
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
