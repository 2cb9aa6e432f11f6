// Staff devices' order lines: the cart, sending, cancelling, serving and splitting.
#include "lanhooks.h"
#include "lanstore.h"
#include "postcommands.h"
#include "staffline.h"
#include "tableorders.h"

#include "common/entrybounds.h"
#include "common/translation.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/takentenders.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/tablehelpers.h"
#include "store/store.h"
#include "store/storeopen.h"
#include "store/textfold.h"

#include <QLoggingCategory>
#include <QUuid>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

namespace
{

using Line = OrderTempObjectBoxStruct;
using Stock = ProductBarcodeStatusObjectBoxStruct;

// The order and the one line key a command names: {"orderId": ..., `key`: ...} under `what`.
Result<std::pair<QString, QString>> orderAndKey(const QString &data, const char *what, const char *key)
{
    return readArgument(data, what, [key](const Json &arg) {
        return std::pair{json::requireText(arg, "orderId"), json::requireText(arg, key)};
    });
}

// The lines of an order still in its cart: neither sent to the kitchen nor paid.
store::Condition cartLines(const QString &orderId)
{
    return OT::orderId.equals(orderId) && OT::isPaySuccess.equals(false) && OT::isOrder.equals(true);
}

// The stock row of a product whose stock is tracked, or none.
Result<std::optional<Stock>> trackedStock(const QString &barcode)
{
    auto row = ProductBarcodeStatusHelper().selectByBarcodeFirst(barcode);
    if (!row)
        return row.error();
    if (*row && (*row)->orderAutoStock)
        return row;
    return std::optional<Stock>();
}

// Gives `qty` back to (or, negative, takes it from) a tracked product's stock.
VoidResult giveBack(const QString &barcode, double qty)
{
    auto stock = trackedStock(barcode);
    if (!stock)
        return stock.error();
    if (!*stock || qty == 0.0)
        return {};
    (*stock)->qtyBalance += qty;
    auto put = putOne(**stock);
    return put ? VoidResult{} : VoidResult(put.error());
}

VoidResult setAmount(Line &line)
{
    Result<double> amount = orderCalcSumAmount(line);
    if (!amount)
        return amount.error();
    line.amount = *amount;
    return {};
}

// A line a device sends is refused whole, with the reason, when any value of it is past what a
// shop bills (checkedOrderLine); otherwise it goes on in its checked form.
Reply refusal(const Error &error)
{
    return Reply::refused(400, error.message);
}

// In a command handler: a value the device sent is refused with its reason; a failure of the
// store ends the command as any other.
#define STAFF_TRY(place, expr)                                                                               \
    do {                                                                                                     \
        if (auto staffTry_ = (expr); !staffTry_) {                                                           \
            if (staffRefusal(staffTry_.error()))                                                             \
                return respond(refusal(staffTry_.error()));                                                  \
            return failCommand(respond, place, staffTry_.error());                                           \
        }                                                                                                    \
    } while (false)

// A device line as its table's order holds it now (deviceLineNow). A line the order took that
// has no row of its own is one of a table an earlier version left open: the table's rows are
// keyed by their lines first (adoptEarlierRows), so that the command finds its rows.
Result<DeviceLineNow> lineNowWithItsRows(const Line &line)
{
    Result<DeviceLineNow> now = deviceLineNow(line);
    if (!now || !now->inOrder || now->taken())
        return now;
    if (VoidResult adopted = adoptEarlierRows(line.orderId); !adopted)
        return adopted.error();
    return deviceLineNow(line);
}

// Recomputes the open order `hold` after a command wrote rows of the given lines only (none:
// nothing of it changed): the order kept for it with those lines replayed, or the whole log
// replayed where that cannot be told for sure (posCompileLines).
VoidResult compileLines(const QString &hold, const QStringList &lineKeys)
{
    std::vector<std::vector<PosLogObjectBoxStruct>> lines;
    for (const QString &key : lineKeys) {
        Result<std::vector<PosLogObjectBoxStruct>> rows = deviceLineRows(hold, key);
        if (!rows)
            return rows.error();
        lines.push_back(std::move(rows).value());
    }
    Result<PosProcessResultModel> done = posCompileLines(ProcessArgs{.holdCode = hold}, lines);
    return done ? VoidResult{} : VoidResult(done.error());
}

// Runs `work` in one write transaction of the terminal's store.
VoidResult inOneWrite(const std::function<VoidResult()> &work)
{
    store::Store *db = objectBoxStore();
    if (!db)
        return makeError(QStringLiteral("store.closed"), QStringLiteral("no store"));
    return db->runInWriteTransaction(work);
}

void updateTotals(const QString &orderId)
{
    if (VoidResult done = orderSumAndUpdateTable(orderId); !done)
        qCWarning(lcLan).noquote() << "table totals of" << orderId << ":" << done.error().toString();
}

void orderTempInsert(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.order_temp_insert");
    Result<Line> line = readStaffLine(request.post.data);
    STAFF_TRY(place, line);
    // The same guid is one line: sent again after a lost reply (in the cart, after sending, or
    // once it joined an equal line) it is answered as taken and nothing is added.
    auto known = knownLine(line->orderGuid);
    LAN_TRY(place, known);
    if (*known) {
        const bool here = std::any_of((*known)->orderIds.cbegin(), (*known)->orderIds.cend(),
                                      [&](const QString &at) { return sameTableNumber(at, line->orderId); });
        if (here && (*known)->barcode == line->barcode)
            return respond(Reply::text(QStringLiteral("0")));
        return respond(
            Reply::refused(409, language(QStringLiteral("line_guid_taken")).arg(line->orderGuid.left(40))));
    }
    // A tablet that has not seen the guests moved or merged onto another table orders nothing at
    // the table they left: the dish is theirs, billed where they sit, and the tablet is told to
    // order there. A table whose order went to one billed since is ordered at as any other.
    auto sitting = tableOrderNow(line->orderId);
    LAN_TRY(place, sitting);
    if (!sameTableNumber(*sitting, line->orderId)) {
        auto there = tableByNumber(*sitting);
        LAN_TRY(place, there);
        if (*there && (*there)->table_status != 0)
            return respond(Reply::refused(409, language(QStringLiteral("table_order_went"))
                                                   .arg(line->orderId.left(40), (*there)->number.left(40))));
    }
    // Each guid is a line of its own, even beside an equal line of the cart: two diners' dishes
    // keep their own shares, which an update, delete or cancel of either guid acts on alone. A
    // line comes into the cart with nothing cancelled yet.
    if (line->cancelQty != 0.0)
        return respond(
            refusal(makeError(QStringLiteral("lan.refused"),
                              language(QStringLiteral("order_qty_refused"))
                                  .arg(QString::number(line->orderQty, 'g', 12),
                                       QString::number(line->qty, 'g', 12), QStringLiteral("0")))));
    // Equal lines are one line on the bill (the order joins equal dishes at one price): together
    // they stay within the bounds of a line. The table's cart is among its lines as they are kept.
    auto lines = keptUnpaidLines(line->orderId);
    LAN_TRY(place, lines);
    const std::string barcode = store::foldText(line->barcode);
    Line together = *line;
    for (const Line &l : **lines)
        if (l.isOrder && store::foldText(l.barcode) == barcode && l.remark == line->remark &&
            l.optionSelected == line->optionSelected && l.takeAway == line->takeAway) {
            together.qty += l.qty;
            together.orderQty += l.orderQty;
        }
    if (Result<Line> bounded = checkedOrderLine(together); !bounded)
        return respond(refusal(bounded.error()));
    Line result = *line;
    result.id = 0;
    STAFF_TRY(place, checkTableTotal(result));
    auto stock = trackedStock(line->barcode);
    LAN_TRY(place, stock);
    if (*stock) {
        const double balance = (*stock)->qtyBalance - line->qty;
        if (balance < 0)
            return respond(Reply::text(QStringLiteral("1")));
        (*stock)->qtyBalance = balance;
    }
    // The stock taken and the line go together or not at all.
    LAN_TRY(place, inOneWrite([&]() -> VoidResult {
                if (*stock)
                    if (auto put = putOne(**stock); !put)
                        return put.error();
                if (auto put = putOne(result); !put)
                    return put.error();
                return {};
            }));
    LAN_TRY(place, noteTableOpened(line->orderId)); // an earlier bill answers no later close
    updateTotals(line->orderId);
    respond(Reply::text(QStringLiteral("0")));
}

void orderTempUpdate(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.order_temp_update");
    Result<Line> line = readStaffLine(request.post.data, StaffLineUse::cartUpdate);
    STAFF_TRY(place, line);
    auto stored = findFirst<Line>(cartLines(line->orderId) && OT::orderGuid.equals(line->orderGuid));
    LAN_TRY(place, stored);
    if (!*stored)
        return respond(Reply::text(QStringLiteral("2")));
    line->id = (*stored)->id; // replaces the line found, whatever id was sent
    STAFF_TRY(place, checkTableTotal(*line));
    auto stock = trackedStock(line->barcode);
    LAN_TRY(place, stock);
    if (*stock) {
        const double balance = (*stock)->qtyBalance - (line->qty - (*stored)->qty);
        if (balance < 0)
            return respond(Reply::text(QStringLiteral("1")));
        (*stock)->qtyBalance = balance;
        LAN_TRY(place, putOne(**stock));
    }
    LAN_TRY(place, putOne(*line, store::PutMode::Update));
    respond(Reply::text(QStringLiteral("0")));
    updateTotals(line->orderId);
}

VoidResult removeLines(const std::vector<Line> &lines)
{
    if (lines.empty())
        return {};
    std::vector<std::int64_t> ids;
    for (const Line &l : lines)
        ids.push_back(l.id);
    auto box = boxOf<Line>();
    if (!box)
        return box.error();
    auto removed = box->removeMany(ids);
    return removed ? VoidResult{} : VoidResult(removed.error());
}

void orderTempDeleteByGuid(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.order_temp_delete_by_guid");
    auto keys = orderAndKey(request.post.data, "delete_by_guid", "guid");
    LAN_TRY(place, keys);
    auto lines = findAll<Line>(cartLines(keys->first) && OT::orderGuid.equals(keys->second));
    LAN_TRY(place, lines);
    if (!lines->empty())
        LAN_TRY(place, giveBack(lines->front().barcode, lines->front().qty));
    LAN_TRY(place, removeLines(*lines));
    respond(Reply::text(QString()));
    updateTotals(keys->first);
}

void orderTempDeleteByBarcode(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.order_temp_delete_by_barcode");
    auto keys = orderAndKey(request.post.data, "delete_by_barcode", "barcode");
    LAN_TRY(place, keys);
    // Only unpaid cart lines go, and only they give their stock back.
    auto lines = findAll<Line>(cartLines(keys->first) && OT::barcode.equals(keys->second));
    LAN_TRY(place, lines);
    double qty = 0.0;
    for (const Line &l : *lines)
        qty += l.qty;
    LAN_TRY(place, giveBack(keys->second, qty));
    LAN_TRY(place, removeLines(*lines));
    respond(Reply::text(QString()));
    updateTotals(keys->first);
}

void orderTempDeleteByOrderId(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.order_temp_delete_by_orderid");
    const QString orderId = request.post.data;
    // A table whose order holds money taken at the till is cleared there, where the cashier is
    // asked what becomes of the money.
    if (store::Store *store = objectBoxStore()) {
        Result<bool> taken = holdsTenders(*store, QStringLiteral("T-") + orderId);
        LAN_TRY(place, taken);
        if (*taken)
            return respond(Reply::refused(
                409,
                language(QStringLiteral("order_holds_tenders_here")).arg(QStringLiteral("T-") + orderId)));
    }
    LAN_TRY(place, adoptEarlierRows(orderId));
    auto lines = findAll<Line>(OT::orderId.equals(orderId));
    LAN_TRY(place, lines);
    // A dish billed before its kitchen ticket went stays until it is cooked: its guests paid it.
    std::erase_if(*lines, [](const Line &l) {
        return l.isPaySuccess && !l.isOrder && l.isOrderSuccess && l.isOrderReadySendKds &&
               !l.isOrderSendKdsSuccess;
    });
    for (const Line &l : *lines)
        if (!l.isPaySuccess) // stock of billed lines was sold
            LAN_TRY(place, giveBack(l.barcode, l.qty));
    // A deleted line's guid stays known: offered again (an online row whose marking was lost), it
    // is not ordered a second time.
    // The lines' rows leave the table's order with them; the rows the cashier added stay.
    LAN_TRY(place, inOneWrite([&]() -> VoidResult {
                std::vector<std::int64_t> rows;
                for (const Line &l : *lines) {
                    if (VoidResult kept = rememberLine(l); !kept)
                        return kept;
                    auto own = deviceLineRows(QStringLiteral("T-") + orderId, l.orderGuid);
                    if (!own)
                        return own.error();
                    for (const PosLogObjectBoxStruct &r : *own)
                        rows.push_back(r.id);
                }
                if (auto removed = boxOf<PosLogObjectBoxStruct>()->removeMany(rows); !removed)
                    return removed.error();
                return removeLines(*lines);
            }));
    if (findPosHoldProcessResultIndex(QStringLiteral("T-") + orderId) >= 0)
        LAN_TRY(place, posCompileProcess(ProcessArgs{.holdCode = QStringLiteral("T-") + orderId}));
    respond(Reply::text(QString()));
    updateTotals(orderId);
}

void orderTempSendOrder(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.order_temp_send_order_by_orderid");
    const QString orderId = request.post.data;
    auto lines = findAll<Line>(cartLines(orderId));
    LAN_TRY(place, lines);
    for (Line &l : *lines)
        l.isOrder = false;
    // Dishes sent for a free table (by a tablet that has not seen its guests billed and gone, or
    // that orders before it seats them) open it, in the same write: every tablet reads it in use,
    // and it is billed as any open table, never cooked on a table nobody bills.
    std::optional<TableProcessObjectBoxStruct> opened;
    if (std::any_of(lines->cbegin(), lines->cend(), [](const Line &l) { return l.qty > 0; })) {
        auto table = tableByNumber(orderId);
        LAN_TRY(place, table);
        if (*table && (*table)->table_status == 0) {
            opened = **table;
            opened->table_status = 1;
            opened->table_open_datetime = Timestamp::fromMillis(Timestamp::now().millis());
        }
    }
    LAN_TRY(place, inOneWrite([&]() -> VoidResult {
                if (opened)
                    if (auto put = putOne(*opened, store::PutMode::Update); !put)
                        return put.error();
                return putAll(*lines);
            }));
    if (opened)
        LAN_TRY(place, noteTableOpened(opened->number));
    respond(Reply::text(QString()));
    updateTotals(orderId);
}

void orderTempCancelByGuid(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.order_temp_cancel_by_guid");
    auto keys = readArgument(request.post.data, "cancel_by_guid", [](const Json &arg) {
        return std::pair{json::requireText(arg, "guid"), json::requireReal(arg, "qty")};
    });
    LAN_TRY(place, keys);
    // The first line of that guid, as a query of the lines finds it.
    auto ofGuid = linesOfGuid(keys->first);
    LAN_TRY(place, ofGuid);
    Result<std::optional<Line>> found =
        ofGuid->empty() ? std::optional<Line>() : std::optional<Line>(std::move(ofGuid->front()));
    // Cancelling less than nothing would add to the line unseen by the kitchen.
    Result<double> checked = checkQuantity(keys->second);
    if (!checked)
        return respond(refusal(checked.error()));
    const double cancel = *checked;
    // A billed dish is no longer the table's to cancel, nor one that left it (billed and gone,
    // split or moved away, its order deleted): the tablet is told nothing was cancelled.
    bool gone = *found && (*found)->isPaySuccess;
    if (!*found) {
        auto known = knownLine(keys->first);
        LAN_TRY(place, known);
        gone = known->has_value();
    }
    if (gone)
        return respond(Reply::refused(409, language(QStringLiteral("cancel_line_billed"))));
    if (!*found)
        return respond(Reply::text(QString()));
    Line line = **found;
    const QString hold = QStringLiteral("T-") + line.orderId;
    // Judged on the line as the order holds it now, the till's corrections included: the tablet
    // may still show what the cashier took off or voided.
    Result<DeviceLineNow> now = lineNowWithItsRows(line);
    LAN_TRY(place, now);
    const double left = now->left();
    if (std::llround(cancel * 1000.0) > std::llround(left * 1000.0)) {
        qCInfo(lcLan).noquote() << "cancel of" << cancel << "refused on line" << line.orderGuid << ":" << left
                                << "left";
        return respond(
            Reply::refused(409, language(QStringLiteral("cancel_more_than_left"))
                                    .arg(QString::number(cancel, 'g', 12), QString::number(left, 'g', 12))));
    }
    line.qty = double(std::llround(left * 1000.0) - std::llround(cancel * 1000.0)) / 1000.0;
    line.cancelQty += cancel;
    line.lastUpdateDateTime = Timestamp::now();
    if (line.qty == 0)
        line.kdsSuccess = true;
    LAN_TRY(place, setAmount(line));
    // The line and the order change together: the order gets a row of what is left, as the till
    // would add one; what the till did to the line (a void, a price, a discount) stays.
    LAN_TRY(place, inOneWrite([&]() -> VoidResult {
                if (auto put = putOne(line); !put)
                    return put.error();
                if (!now->taken())
                    return {};
                // A line the replay joins to an earlier one (an order saved by an earlier
                // version) is lowered where it stands, with the other dishes it holds.
                return appendDeviceLineQty(
                    hold, now->lineKey(line.orderGuid),
                    double(std::llround(now->lineLeft() * 1000.0) - std::llround(cancel * 1000.0)) / 1000.0);
            }));
    if (findPosHoldProcessResultIndex(hold) >= 0)
        LAN_TRY(place,
                compileLines(hold, now->taken() ? QStringList{now->lineKey(line.orderGuid)} : QStringList()));
    respond(Reply::text(QString()));
    updateTotals(line.orderId);
    if (lanHooks().sendOrderCancelToKitchen)
        lanHooks().sendOrderCancelToKitchen(line.orderId, {kitchenPrintLine(line, cancel)});
}

void orderTempServed(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.order_temp_served_status_by_guid");
    auto keys = readArgument(request.post.data, "served_status_by_guid", [](const Json &arg) {
        return std::pair{json::requireText(arg, "guid"), json::requireFlag(arg, "status")};
    });
    LAN_TRY(place, keys);
    auto found = findFirst<Line>(OT::orderGuid.equals(keys->first));
    LAN_TRY(place, found);
    if (*found) {
        const Timestamp now = Timestamp::now();
        (*found)->servedSuccess = keys->second;
        (*found)->kdsSuccess = keys->second;
        (*found)->servedTime = now;
        (*found)->kdsSuccessTime = now;
        LAN_TRY(place, putOne(**found));
    }
    respond(Reply::text(QStringLiteral("true")));
}

void orderTempSplit(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.order_temp_update_for_split");
    struct Split {
        QString source, target, guid;
    };
    auto split = readArgument(request.post.data, "OrderTempUpdateForSplitModel", [](const Json &arg) {
        return Split{json::requireText(arg, "sourceTable"), json::requireText(arg, "targetTable"),
                     json::requireText(arg, "sourceGuid")};
    });
    LAN_TRY(place, split);
    qCInfo(lcLan).noquote() << "ย้ายจาก" << split->source << "ไป" << split->target;
    // Onto its own table the line would be both source and target, and one write lost a unit.
    // The store finds a table whatever the case of its letters, so "A5" and "a5" are one table.
    if (sameTableNumber(split->source, split->target))
        return respond(Reply::refused(400, language(QStringLiteral("split_same_table")).arg(split->source)));
    // Both tables as the terminal holds them; a target it does not hold yet is made from the
    // source table, under a name that reads as a table's.
    Result<TableProcessObjectBoxStruct> sourceTable = heldTable(split->source);
    STAFF_TRY(place, sourceTable);
    split->source = sourceTable->number;
    auto targetTable = tableByNumber(split->target);
    LAN_TRY(place, targetTable);
    if (*targetTable)
        split->target = (*targetTable)->number;
    else if (!newTableNameReads(split->target))
        return respond(Reply::refused(400, language(QStringLiteral("table_name_refused"))
                                               .arg(split->target.size() > 40
                                                        ? split->target.left(40) + QStringLiteral("…")
                                                        : split->target)));
    // The source table's unpaid line of that guid.
    auto ofGuid = linesOfGuid(split->guid);
    LAN_TRY(place, ofGuid);
    std::optional<Line> source;
    for (Line &l : *ofGuid)
        if (!l.isPaySuccess && sameTableNumber(l.orderId, split->source)) {
            source = std::move(l);
            break;
        }
    // The lines whose rows the split writes: the source line and the unit's line on the target.
    std::pair<QStringList, QStringList> splitLines;
    if (source) {
        Line &from = *source;
        const QString fromHold = QStringLiteral("T-") + split->source;
        const QString toHold = QStringLiteral("T-") + split->target;
        // One unit of what is left of the line as the order holds it now (the till's corrections
        // included); a voided line has none.
        Result<DeviceLineNow> now = lineNowWithItsRows(from);
        LAN_TRY(place, now);
        const double left = now->left();
        if (left <= 0)
            return respond(Reply::refused(409, language(QStringLiteral("split_nothing_left"))));
        // One unit goes: a line of less (half a kilo) would be left below nothing.
        if (left < 1.0)
            return respond(Reply::refused(400, language(QStringLiteral("split_needs_one_unit"))));
        // The unit is a line of its own on the target, never joined to one there: it keeps the
        // price it was sold at, its options, its share of the discount and its step in the kitchen
        // (cooked or not), whatever the till did to the target's lines.
        Line onto = from;
        onto.id = 0;
        onto.orderId = split->target;
        onto.orderGuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        onto.qty = 1;
        onto.orderQty = 1;
        onto.cancelQty = 0; // what was cancelled stays with the line it was cancelled from
        if (now->taken())
            onto.price = now->line->price;
        Result<Line> checked = checkedOrderLine(onto);
        if (!checked)
            return respond(refusal(checked.error()));
        STAFF_TRY(place, checkTableTotal(*checked));
        onto = *checked;
        std::vector<PosLogObjectBoxStruct> unitRows;
        if (now->taken()) {
            unitRows = splitUnitRows(fromHold, *now, toHold, onto.orderGuid);
            // The target's bill with the unit as it was sold (a price given at the till included).
            STAFF_TRY(place, checkRowsKeepTableBounds(split->target, unitRows));
        }
        from.qty = double(std::llround(left * 1000.0) - 1000) / 1000.0;
        from.orderQty = std::max(0.0, from.orderQty - 1);
        LAN_TRY(place, setAmount(from));
        // The unit's rows go with it, at the price it was sold at; the rest of either order stays
        // as it is. A line whose last unit went is removed below; its guid stays known as ordered
        // here, so the line sent again after a lost reply is not ordered a second time. Once
        // nothing at all is left on the source (no line, no row the till added), the money taken
        // at the till for its order goes along, as in a move.
        bool emptied = false;
        std::optional<Error> twoMembers;
        VoidResult written = inOneWrite([&]() -> VoidResult {
                    if (auto put = putOne(from); !put)
                        return put.error();
                    if (from.qty == 0 && from.orderQty == 0)
                        if (VoidResult kept = rememberLine(from); !kept)
                            return kept;
                    if (auto put = putOne(onto); !put)
                        return put.error();
                    if (auto put = putAll(unitRows, store::PutMode::Insert); !put)
                        return put.error();
                    // A line that keeps a unit leaves the source something to bill; only the
                    // line's last unit may have left its order empty.
                    if (std::llround((now->taken() ? now->lineLeft() : left) * 1000.0) > 1000)
                        return {};
                    Result<bool> empty = tableOrderEmpty(split->source);
                    if (!empty)
                        return empty.error();
                    emptied = *empty;
                    store::Store *store = objectBoxStore();
                    if (!emptied || !store)
                        return {};
                    if (VoidResult one = checkOneMember(split->source, split->target); !one) {
                        twoMembers = one.error();
                        return one;
                    }
                    return moveTenders(*store, fromHold, toHold);
                });
        if (twoMembers)
            return respond(Reply::refused(409, twoMembers->message));
        LAN_TRY(place, written);
        if (now->taken())
            splitLines = {QStringList{now->lineKey(from.orderGuid)}, QStringList{onto.orderGuid}};
        if (emptied)
            moveHeldPayments(fromHold, toHold);
        LAN_TRY(place, noteTableOpened(split->target));
        if (!*targetTable) {
            TableProcessObjectBoxStruct t = *sourceTable;
            t.id = 0;
            t.guidfixed = QUuid::createUuid().toString(QUuid::WithoutBraces);
            t.number = split->target;
            t.table_child_count = 0;
            LAN_TRY(place, putOne(t));
        } else if ((*targetTable)->table_status == 0) {
            // A free table that takes a unit is open from then on: its dish is on it, in the
            // cashier's list of tables, and no new guests seated there find it on their bill.
            TableProcessObjectBoxStruct t = **targetTable;
            t.table_status = 1;
            t.table_al_la_crate_mode = sourceTable->table_al_la_crate_mode;
            t.buffet_code = sourceTable->buffet_code;
            t.table_open_datetime = Timestamp::now();
            LAN_TRY(place, putOne(t));
        }
    }
    // A line goes once nothing of it is left: a line holding a dish stays, whatever its orderQty.
    std::vector<Line> gone;
    for (const QString &table : {split->source, split->target}) {
        auto lines = keptUnpaidLines(table);
        LAN_TRY(place, lines);
        for (const Line &l : **lines)
            if (l.orderQty == 0 && l.qty == 0)
                gone.push_back(l);
    }
    LAN_TRY(place, removeLines(gone));
    // Only the split line changed in the source's order, and only the unit's line came to the
    // target's.
    const QString sourceHold = QStringLiteral("T-") + split->source;
    const QString targetHold = QStringLiteral("T-") + split->target;
    if (findPosHoldProcessResultIndex(sourceHold) >= 0)
        LAN_TRY(place, compileLines(sourceHold, splitLines.first));
    if (findPosHoldProcessResultIndex(targetHold) >= 0)
        LAN_TRY(place, compileLines(targetHold, splitLines.second));
    LAN_TRY(place, orderSumAndUpdateTable(split->source));
    LAN_TRY(place, orderSumAndUpdateTable(split->target));
    respond(Reply::text(QStringLiteral("true")));
}

} // namespace

void addOrderLineCommands(QHash<QString, PostCommand> &t)
{
    t.insert(QStringLiteral("staff.order_temp_insert"), {Sender::staffDevice, orderTempInsert});
    t.insert(QStringLiteral("staff.order_temp_update"), {Sender::staffDevice, orderTempUpdate});
    t.insert(QStringLiteral("staff.order_temp_delete_by_guid"), {Sender::staffDevice, orderTempDeleteByGuid});
    t.insert(QStringLiteral("staff.order_temp_delete_by_barcode"),
             {Sender::staffDevice, orderTempDeleteByBarcode});
    t.insert(QStringLiteral("staff.order_temp_delete_by_orderid"),
             {Sender::staffDevice, orderTempDeleteByOrderId});
    t.insert(QStringLiteral("staff.order_temp_send_order_by_orderid"),
             {Sender::staffDevice, orderTempSendOrder});
    t.insert(QStringLiteral("staff.order_temp_cancel_by_guid"), {Sender::staffDevice, orderTempCancelByGuid});
    t.insert(QStringLiteral("staff.order_temp_served_status_by_guid"),
             {Sender::staffDevice, orderTempServed});
    t.insert(QStringLiteral("staff.order_temp_update_for_split"), {Sender::staffDevice, orderTempSplit});
}

} // namespace zelu::lan
