// Staff devices' table commands: closing a table with its bill, replacing a table's state,
// moving and merging tables.
#include "lanhooks.h"
#include "lanstore.h"
#include "orderpipeline.h"
#include "postcommands.h"
#include "staffline.h"
#include "tableend.h"
#include "tableorders.h"

#include "cloud/onlineorderapi.h"
#include "common/appstate.h"
#include "common/cashiernotices.h"
#include "common/entrybounds.h"
#include "common/errorreport.h"
#include "common/translation.h"
#include "common/wholefile.h"
#include "getcommands.h"
#include "order/billsave.h"
#include "order/closetablemodel.h"
#include "order/holdresults.h"
#include "order/moneyround.h"
#include "order/poscompileprocess.h"
#include "order/posprocess.h"
#include "order/replayrows.h"
#include "order/tableguests.h"
#include "order/takentenders.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/userlogin.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/posloghelper.h"
#include "store/store.h"
#include "store/storeopen.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

namespace
{

// Tables whose bill is being made, with the replies of repeated closes waiting for it.
QHash<QString, std::vector<Respond>> &closingTables()
{
    static QHash<QString, std::vector<Respond>> closing;
    return closing;
}

// Owns the bill saves of table closes: it lives as long as the process, so a save always
// reports back and a table is never left marked as closing (a restarted server included).
QObject *closeContext()
{
    static QObject *context = new QObject();
    return context;
}

void finishClose(const QString &number, const Reply &reply)
{
    std::vector<Respond> waiting = closingTables().take(number);
    for (const Respond &r : waiting)
        r(reply);
}

// Whether the table has anything left to bill: open command rows or unpaid order lines.
Result<bool> hasOpenOrder(const QString &number)
{
    auto rows = selectOpenRows(QStringLiteral("T-") + number, 1);
    if (!rows)
        return rows.error();
    if (!rows->empty())
        return true;
    auto lines = unpaidLines(number);
    if (!lines)
        return lines.error();
    return !lines->empty();
}

void writeSlip(const QString &docNumber, const QString &slipBase64)
{
    if (slipBase64.isEmpty())
        return;
    const auto bytes =
        QByteArray::fromBase64Encoding(slipBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || docNumber.contains(QLatin1Char('/')) || docNumber.contains(QLatin1Char('\\'))) {
        qCWarning(lcLan).noquote() << "payment slip of" << docNumber << "not written";
        return;
    }
    auto folder = createPath(QStringLiteral("payslip"), QDate::currentDate());
    if (!folder)
        return;
    const VoidResult written = writeWholeFile(
        QDir(*folder).filePath(docNumber + QStringLiteral(".jpg")), *bytes,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!written.ok())
        qCWarning(lcLan).noquote() << "payment slip of" << docNumber
                                   << "not written:" << written.error().message;
}

// What ended at a table: a bill took its guests' bill discount (the guests stay, with lines the
// bill did not take or money taken since), or its guests left it.
enum class TableEnd { billed, guestsLeft };

// Stores the table's row with what ended gone from it (tableguests.h), in one write.
VoidResult putTableEnded(TableProcessObjectBoxStruct &row, TableEnd end)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    return store->runInWriteTransaction([&]() -> VoidResult {
        if (VoidResult ended =
                end == TableEnd::billed ? endTableDiscount(*store, row) : guestsLeftTable(*store, row);
            !ended)
            return ended;
        if (auto put = putOne(row, store::PutMode::Update); !put)
            return put.error();
        return {};
    });
}

// What a close bills: the table's lines that were in its open order when the bill was computed,
// and the lines already paid before (which the bill leaves alone).
struct BilledLines {
    QSet<std::int64_t> billed;
    QSet<std::int64_t> paidBefore;
    std::vector<OrderTempObjectBoxStruct> forKitchen; // billed before their ticket was sent
    // Billed lines whose ticket has not gone yet (sent by the close, or on its way from the
    // pipeline): kept, paid, until it has, so that a ticket that fails is sent again.
    QSet<std::int64_t> uncooked;
};

Result<BilledLines> billedLinesOf(const QString &number)
{
    auto lines = findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(number));
    if (!lines)
        return lines.error();
    BilledLines out;
    for (const OrderTempObjectBoxStruct &l : *lines) {
        if (l.isPaySuccess) {
            out.paidBefore.insert(l.id);
            continue;
        }
        if (l.isOrder || !l.isOrderSuccess)
            continue; // in a cart, or waiting for its product: not in the order
        auto product = productBarcodeHelper().selectByBarcodeFirst(l.barcode, {});
        if (!product)
            return product.error();
        if (!*product)
            continue;
        out.billed.insert(l.id);
        if (l.isOrderReadySendKds && !l.isOrderSendKdsSuccess) {
            out.uncooked.insert(l.id);
            if (!kitchenInFlight().contains(l.orderGuid))
                out.forKitchen.push_back(l);
        }
    }
    return out;
}

// After the bill: prints, the billed lines and the log cleared, the table freed, the uploads.
// Lines the bill did not take (a cart still open, a line sent while the bill was being saved)
// stay unpaid and the table stays open with them.
void afterBill(const QString &number, const SaveBillResultClass &bill, const CloseTableModel &close,
               const BilledLines &billed, QObject *context)
{
    writeSlip(bill.docNumber, close.slipImage);
    if (lanHooks().printBill) {
        lanHooks().printBill(bill.docNumber, bill.docDate, false);
        lanHooks().printBill(bill.docNumber, bill.docDate, true);
    }
    // Lines billed before the kitchen had their ticket are still cooked: each stays, paid, until
    // its ticket went; one whose ticket fails is sent again by the order pipeline.
    if (!billed.forKitchen.empty()) {
        std::vector<KitchenPrintLine> tickets;
        for (const OrderTempObjectBoxStruct &l : billed.forKitchen) {
            tickets.push_back(kitchenPrintLine(l));
            kitchenInFlight().insert(l.orderGuid);
        }
        callSendOrderToKitchen(number, tickets, context,
                               [number, lines = billed.forKitchen](Result<KitchenSendOutcome> sent) {
                                   for (const OrderTempObjectBoxStruct &l : lines)
                                       kitchenInFlight().remove(l.orderGuid);
                                   if (!sent) {
                                       qCWarning(lcLan).noquote() << "kitchen tickets of table" << number
                                                                  << ":" << sent.error().toString();
                                       return;
                                   }
                                   for (const KitchenNotice &n : sent->notices)
                                       cashierNotices().post(n.text);
                                   std::vector<std::int64_t> cooked;
                                   for (const OrderTempObjectBoxStruct &l : lines)
                                       if (!sent->unsent.contains(l.orderGuid))
                                           cooked.push_back(l.id);
                                   (void)boxOf<OrderTempObjectBoxStruct>()->removeMany(cooked);
                               });
    }
    std::vector<std::int64_t> ids;
    for (const std::int64_t id : billed.billed)
        if (!billed.uncooked.contains(id))
            ids.push_back(id);
    std::vector<OrderTempObjectBoxStruct> notBilled;
    if (auto lines = findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(number)); lines)
        for (OrderTempObjectBoxStruct &l : *lines)
            if (!billed.billed.contains(l.id) && !billed.paidBefore.contains(l.id) && l.isPaySuccess) {
                l.isPaySuccess = false;
                notBilled.push_back(l);
            }
    // A line billed and gone, sent again after a lost reply, is not ordered again.
    if (auto gone = boxOf<OrderTempObjectBoxStruct>()->getMany(
            std::vector<std::int64_t>(billed.billed.cbegin(), billed.billed.cend()));
        gone)
        for (const std::optional<OrderTempObjectBoxStruct> &l : *gone)
            if (l)
                (void)rememberLine(*l);
    (void)boxOf<OrderTempObjectBoxStruct>()->removeMany(ids);
    (void)putAll(notBilled, store::PutMode::Update);
    (void)posLogHelper().deleteByHoldCode(QStringLiteral("T-") + number);
    auto left = unpaidLines(number);
    const bool stillOpen = left && !left->empty();
    if (stillOpen) {
        std::vector<OrderTempObjectBoxStruct> accepted;
        for (const OrderTempObjectBoxStruct &l : *left)
            if (l.isOrderSuccess && !l.isOrder)
                accepted.push_back(l);
        if (!accepted.empty())
            (void)saveOrderToHoldBill(accepted);
        (void)orderSumAndUpdateTable(number);
    }
    // Money taken at the till for the table while its bill was being saved is not on that bill:
    // the table stays open with it, never free for its next guests, and the cashier hears of it.
    bool holdsMoney = false;
    if (store::Store *store = objectBoxStore()) {
        const QString holdCode = QStringLiteral("T-") + number;
        if (Result<bool> taken = holdsTenders(*store, holdCode); !taken)
            qCWarning(lcLan).noquote()
                << "payments kept for table" << number << ":" << taken.error().toString();
        else
            holdsMoney = *taken;
        if (holdsMoney)
            if (Result<PosPayModel> kept = keptPayments(*store, holdCode, 1); kept)
                for (const QString &line : tenderTexts(*kept))
                    cashierNotices().post(
                        language(QStringLiteral("tender_left_after_bill")).arg(line, number));
    }
    // The bill took the discount the guests asked for; a table freed keeps nothing of them.
    if (auto table = tableByNumber(number); table && *table) {
        VoidResult stored;
        if (stillOpen || holdsMoney) {
            (*table)->table_status = 1;
            stored = putTableEnded(**table, TableEnd::billed);
        } else if (number.contains(QLatin1Char('#'))) {
            (void)boxOf<TableProcessObjectBoxStruct>()->remove((*table)->id);
        } else {
            (*table)->table_status = 0;
            stored = putTableEnded(**table, TableEnd::guestsLeft);
        }
        if (!stored)
            qCWarning(lcLan).noquote()
                << "table" << number << "was not stored after its bill:" << stored.error().toString();
    }
    if (findPosHoldProcessResultIndex(QStringLiteral("T-") + number) >= 0)
        (void)posCompileProcess(ProcessArgs{.holdCode = QStringLiteral("T-") + number});
    // The till showing the table sees what is left of it once billed, never the billed order:
    // the sale screen leaves it and says so.
    noteOrderLeftHold(QStringLiteral("T-") + number, QString(),
                      language(QStringLiteral("till_left_billed_table")).arg(number));
    redrawTillShowing(number);
    if (lanHooks().syncBillProcess)
        lanHooks().syncBillProcess();
}

void markClosedOnline(const QString &number, QObject *context)
{
    callClickHouseExecute(cloud::onlineorder::statements::tableInfoClose(appState().shopId, number), context,
                          [](VoidResult done) {
                              if (!done)
                                  qCWarning(lcLan).noquote()
                                      << "table close online:" << done.error().toString();
                          });
}

// A table whose close made no bill: back to `status` (waiting or open, as the close found it),
// its figures recounted, and no close standing for a retry to answer with an earlier bill.
void reopenUnbilledTable(const QString &number, std::int64_t status)
{
    auto table = tableByNumber(number);
    VoidResult reopened = table ? VoidResult{} : VoidResult(table.error());
    if (reopened && *table) {
        TableProcessObjectBoxStruct row = **table;
        row.table_status = status;
        if (Result<std::int64_t> put = putOne(row, store::PutMode::Update); !put)
            reopened = put.error();
        else
            reopened = orderSumAndUpdateTable(number);
    }
    if (reopened)
        reopened = noteTableOpened(number);
    if (!reopened)
        qCWarning(lcLan).noquote() << "table" << number << "was not reopened after its close made no bill:"
                                   << reopened.error().toString();
}

void closeTable(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.close_table");
    Result<CloseTableModel> close = readRecord<CloseTableModel>(request.post.data);
    LAN_TRY(place, close);
    // A close names a table the terminal holds; it works on the table as held here.
    auto stored = tableByNumber(close->table.number);
    LAN_TRY(place, stored);
    if (!*stored)
        return respond(Reply::refused(
            400, language(QStringLiteral("table_not_held")).arg(close->table.number.left(40))));
    const QString number = (*stored)->number;
    TableProcessObjectBoxStruct sent = close->table; // with the discount the close bills
    sent.detail_discount_formula = close->discountFormula;
    if (VoidResult state = checkTableState(sent); !state)
        return respond(Reply::refused(400, state.error().message));

    const std::int64_t status = close->payMode == 0                          ? 2
                                : close->payMode == 1 || close->payMode == 2 ? 3
                                                                             : (*stored)->table_status;
    // A close sent again while the bill is being made gets the same answer.
    if (status == 3 && closingTables().contains(number)) {
        closingTables()[number].push_back(respond);
        return;
    }
    // The bill discount is the one figure of the close that the bill takes from the device.
    if (Result<QString> formula = checkDiscountFormula(close->discountFormula); !formula)
        return respond(Reply::refused(400, formula.error().message));
    // A close sent again after the bill (a retry after a lost reply) finds nothing to bill and
    // answers with that bill, as long as the table has not been opened again since.
    if (status == 3) {
        auto open = hasOpenOrder(number);
        LAN_TRY(place, open);
        if (!*open) {
            auto earlier = billOfLastClose(number);
            LAN_TRY(place, earlier);
            if (!earlier->isEmpty())
                return respond(Reply::text(*earlier));
            return respond(
                Reply::refused(409, language(QStringLiteral("close_table_nothing_to_bill")).arg(number)));
        }
    }

    TableProcessObjectBoxStruct row = close->table;
    row.id = (*stored)->id; // the table named by its number, whatever id was sent
    row.number = number;
    // The state is this terminal's to set: 2 waits for the cashier, 3 is being billed. The
    // status in the device's copy of the table is whatever it last saw.
    row.table_status = status;
    row.detail_discount_formula = close->discountFormula;
    row.table_open_datetime = (*stored)->table_open_datetime; // when it opened, not the copy's
    if (status != 3) {
        LAN_TRY(place, putOne(row, store::PutMode::Update));
        LAN_TRY(place, orderSumAndUpdateTable(number)); // its figures are this terminal's, not the copy's
        return respond(Reply::text(QString()));
    }

    // Lines the device sent a moment ago join the order first, as the order pipeline takes
    // them; the bill is then made from this terminal's own replay of the table's order and the
    // table's own payment record; neither the device's totals nor the cashier's working record
    // are used.
    LAN_TRY(place, acceptSentLines(number));
    LAN_TRY(place, orderSumAndUpdateTable(number));
    const QString holdCode = QStringLiteral("T-") + number;
    auto computed = posCompileProcess(ProcessArgs{.cashRoundAmount = true,
                                                  .detailDiscountFormula = close->discountFormula,
                                                  .discountFoodOnly = true,
                                                  .docMode = 1,
                                                  .holdCode = holdCode});
    LAN_TRY(place, computed);
    const int index = findPosHoldProcessResultIndex(holdCode);
    if (index < 0)
        return failCommand(
            respond, place,
            makeError(QStringLiteral("lan.hold"), QStringLiteral("no open order ") + holdCode));
    PosHoldProcessModel &hold = posHoldProcessResult()[std::size_t(index)];
    const auto &details = hold.posProcess.details;
    if (std::none_of(details.cbegin(), details.cend(), [](const auto &d) { return !d.is_void; })) {
        // Nothing was ordered that a bill could hold: no empty bill, nothing deleted.
        qCInfo(lcLan).noquote() << "close of table" << number << "refused: nothing to bill";
        return respond(
            Reply::refused(409, language(QStringLiteral("close_table_nothing_to_bill")).arg(number)));
    }
    const double total = hold.posProcess.total_amount_pay;
    if (Result<double> bounded = checkAmount(total); !bounded) {
        qCInfo(lcLan).noquote() << "close of table" << number << "refused: total" << total;
        return respond(Reply::refused(409, language(QStringLiteral("bill_total_too_large")).arg(number)));
    }
    auto billed = billedLinesOf(number);
    LAN_TRY(place, billed);
    // The payments taken at the till for the table's order are on its bill; the device's kind
    // pays only what they leave due. Never the cashier's working record of another order.
    bindPaymentsToMode(hold, 1);
    PosPayModel pay = hold.payScreenData.paymentLinesOnly();
    pay.credit_amount = hold.payScreenData.credit_amount;
    const qint64 tillPaid = toSatang(pay.credit_amount) + toSatang(pay.sumCreditCard()) +
                            toSatang(pay.sumTransfer()) + toSatang(pay.sumCheque()) +
                            toSatang(pay.sumCoupon()) + toSatang(pay.sumQr());
    // What the till took stays as it was taken; only what the device takes is rounded, and only
    // cash: in cash the bill is those payments and the rounded cash, by QR the rest to the satang.
    // A table with nothing taken at the till pays its rounded total either way.
    const qint64 unrounded = toSatang(hold.posProcess.total_amount) - tillPaid;
    qint64 due = unrounded;
    if (close->payMode == 1)
        due = toSatang(roundMoneyForPay(fromSatang(unrounded)));
    else if (tillPaid == 0)
        due = toSatang(total);
    if (unrounded < 0 || due < 0) {
        qCInfo(lcLan).noquote() << "close of table" << number << "refused: payments taken beyond the total";
        return respond(
            Reply::refused(409, language(QStringLiteral("close_table_tenders_past_total")).arg(number)));
    }
    LAN_TRY(place, putOne(row, store::PutMode::Update));
    LAN_TRY(place, orderSumAndUpdateTable(number));
    SaveBillInput input;
    input.cashAmount = close->payMode == 1 ? fromSatang(due) : 0.0;
    input.cashChange = 0.0;
    input.roundAmount = fromSatang(due - unrounded);
    input.total = fromSatang(tillPaid + due);
    if (close->payMode == 2 && due > 0)
        pay.qr.emplace_back(fromSatang(due), QStringLiteral("KBANK"), QStringLiteral("ธนาคารกสิกรไทย"));
    input.docMode = 1;
    input.holdCode = holdCode;
    input.tableNumber = number;
    input.cashier = userLogin();

    LAN_TRY(place, noteTableBilled(number, QString()));
    closingTables()[number].push_back(respond);
    QObject *context = closeContext();
    const CloseTableModel model = close.value();
    const BilledLines lines = billed.value();
    const std::int64_t was = (*stored)->table_status;
    saveBill(input, pay, context, [number, model, lines, context, was](Result<SaveBillResultClass> saved) {
        if (!saved) {
            // No bill was made: the table goes back to the state the close found it in, to be put
            // right from a device or at the till, and stays open online.
            reopenUnbilledTable(number, was);
            // A bill whose figures the writer refuses is the order's fault, not the terminal's.
            if (saved.error().code == kBillRefused) {
                qCInfo(lcLan).noquote() << "close of table" << number << "refused:" << saved.error().message;
                finishClose(number, Reply::refused(409, saved.error().message));
                return;
            }
            sendErrorToDevTeam(QStringLiteral("server_post->staff.close_table"),
                               QStringLiteral("Error Server POS : staff.close_table : ") +
                                   saved.error().toString());
            finishClose(number, Reply::refused(500, saved.error().message));
            return;
        }
        markClosedOnline(number, context);
        if (const VoidResult kept = noteTableBilled(number, saved->docNumber); !kept)
            qCWarning(lcLan).noquote()
                << "the bill of table" << number << "was not noted for a retry:" << kept.error().toString();
        finishClose(number, Reply::text(saved->docNumber));
        afterBill(number, *saved, model, lines, context);
    });
}

void updateTable(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.update_table");
    Result<TableProcessObjectBoxStruct> row = readRecord<TableProcessObjectBoxStruct>(request.post.data);
    LAN_TRY(place, row);
    // Its guests are counts of people; its bill discount is computed into its open order.
    if (VoidResult state = checkTableState(*row); !state)
        return respond(Reply::refused(400, state.error().message));
    auto stored = tableByNumber(row->number);
    LAN_TRY(place, stored);
    if (!*stored)
        return respond(Reply::text(QString()));
    row->id = (*stored)->id;
    row->number = (*stored)->number;
    store::Store *store = objectBoxStore();
    if (!store)
        return failCommand(respond, place, storeNotOpen());
    // A table freed is ready for its next guests: nothing of its order, and no money taken at
    // the till for it, is left for them.
    if (row->table_status == 0) {
        const QString holdCode = QStringLiteral("T-") + row->number;
        // An order that bills something is billed first (or the cashier clears it at the till):
        // freeing the table would leave its dishes, and the money taken for them, to the next
        // guests.
        Result<bool> empty = tableOrderEmpty(row->number);
        LAN_TRY(place, empty);
        Result<bool> taken = holdsTenders(*store, holdCode);
        LAN_TRY(place, taken);
        // A return's refund kept for the table is the cashier's to settle at the till.
        Result<PosPayModel> refunds = keptPayments(*store, holdCode, 2);
        LAN_TRY(place, refunds);
        if (*taken && (!*empty || !tenderTexts(*refunds).isEmpty())) {
            qCInfo(lcLan).noquote() << "table" << row->number
                                    << "not freed: it holds payments taken at the till";
            // The cashier hears of it: the money is billed (or given back) at the till, and only
            // then is the table free for its next guests.
            if (Result<PosPayModel> kept = keptPayments(*store, holdCode, 1); kept)
                for (const QString &line : tenderTexts(*kept))
                    cashierNotices().post(
                        language(QStringLiteral("table_free_waits_for_money")).arg(line, row->number));
            return respond(Reply::refused(
                409, language(QStringLiteral("table_free_holds_tenders")).arg(row->number.left(40))));
        }
        if (!*empty) {
            qCInfo(lcLan).noquote() << "table" << row->number << "not freed: its order is not billed";
            return respond(Reply::refused(
                409, language(QStringLiteral("table_free_holds_order")).arg(row->number.left(40))));
        }
        // An order that bills nothing ends with the table: nothing of it is left for the next
        // guests. Money taken for it is given back, as the till's clear order gives it back, and
        // the cashier is told what to hand to the table's guests.
        Result<QStringList> given = endEmptyTableOrder(row->number);
        LAN_TRY(place, given);
        for (const QString &line : *given)
            cashierNotices().post(language(QStringLiteral("table_freed_give_back")).arg(line, row->number));
        // Nor anything of its guests: the discount they asked for ends with them.
        row->detail_discount_formula = (*stored)->detail_discount_formula;
    } else if (row->detail_discount_formula != (*stored)->detail_discount_formula) {
        // A copy of the row read before the table's last bill, or before its last guests left,
        // carries the discount those guests asked for: it is not the present guests'.
        Result<bool> ended = endedTableDiscount(*store, row->number, row->detail_discount_formula);
        LAN_TRY(place, ended);
        if (*ended) {
            qCInfo(lcLan).noquote() << "table" << row->number << ": the discount"
                                    << row->detail_discount_formula
                                    << "of earlier guests sent back is not taken";
            row->detail_discount_formula = (*stored)->detail_discount_formula;
        }
    }
    // A device opens a free table by setting it to 1 or to 2, whichever its version sends; that
    // is when the guests need the ordering slip, once. A later update of the open table (guests
    // changed, 1 to 2) is the same opening and prints nothing.
    const bool opens = (*stored)->table_status == 0 && (row->table_status == 1 || row->table_status == 2);
    // A table whose guests were merged onto another stays open as the merge left it: a device
    // setting its guests or its state is its new guests sitting down, whose orders are its own.
    auto sitting = tableOrderNow(row->number);
    LAN_TRY(place, sitting);
    const bool newGuests = !sameTableNumber(*sitting, row->number);
    // When the table was opened is the terminal's to say: a device sends back the row it read,
    // whose time for a free table is when the tables were loaded. Guests sitting down open it
    // now (to the millisecond, as the store keeps it); an update of their sitting keeps its time.
    row->table_open_datetime = opens || (newGuests && row->table_status != 0)
                                   ? Timestamp::fromMillis(Timestamp::now().millis())
                                   : (*stored)->table_open_datetime;
    if (row->table_status == 0)
        LAN_TRY(place, putTableEnded(*row, TableEnd::guestsLeft));
    else
        LAN_TRY(place, putOne(*row, store::PutMode::Update));
    if (opens || newGuests)
        LAN_TRY(place, noteTableOpened(row->number));
    LAN_TRY(place, orderSumAndUpdateTable(row->number));
    if (opens && lanHooks().printTableQrCode)
        lanHooks().printTableQrCode(qrCodeOrderOnline(row->qr_code), *row, TableSlipAction::open, QString(),
                                    QString(), true);
    if (lanHooks().clickHouseTableUpdate)
        lanHooks().clickHouseTableUpdate(*row);
    respond(Reply::text(QString()));
}

struct FromTo {
    QString from, to;
};

Result<FromTo> fromTo(const QString &data)
{
    Result<Json> parsed = json::parse(data);
    if (!parsed)
        return parsed.error();
    return json::guard("move", [&] {
        json::requireObject(*parsed, "move");
        return FromTo{json::requireText(*parsed, "from_table"), json::requireText(*parsed, "to_table")};
    });
}

bool openSaleRow(const PosLogObjectBoxStruct &r)
{
    return r.is_void == 0 && r.success == 0 && r.doc_mode == 1;
}

// Moves the hold's command rows to another hold code. Onto an order that holds rows already (a
// merge), the moved order replays after it and as it did on its own: its open rows follow the
// target's last one, in their own order, and its first item of the till's starts a line of its
// own (kJoinedOrderMark). Otherwise the replay would interleave the two orders by time and join
// the till's scans differently, so that a quantity the cashier set on a line would act on
// another.
VoidResult moveLog(const QString &from, const QString &to)
{
    auto box = boxOf<PosLogObjectBoxStruct>();
    if (!box)
        return box.error();
    using P = PosLogObjectBoxStruct_;
    auto rows = box->query(P::hold_code.equals(QStringLiteral("T-") + from)).build().find();
    if (!rows)
        return rows.error();
    auto there = box->query(P::hold_code.equals(QStringLiteral("T-") + to)).build().find();
    if (!there)
        return there.error();
    std::optional<qint64> lastThere;
    for (const PosLogObjectBoxStruct &r : *there)
        if (openSaleRow(r))
            lastThere = std::max(lastThere.value_or(r.log_date_time.millis()), r.log_date_time.millis());
    sortLogRows(*rows);
    // Never past this moment, or a row written after the merge would replay before them; rows of
    // one millisecond replay in the order they were first stored.
    qint64 now = Timestamp::now().millis();
    // A merge in the very millisecond of the target's last row waits for the next one (a clock
    // set back is not waited for): the moved rows then replay after that row, and before what is
    // written once the merge is done.
    if (lastThere && *lastThere >= now && *lastThere - now < 3)
        while ((now = Timestamp::now().millis()) <= *lastThere) {
        }
    qint64 at = lastThere.value_or(0);
    bool first = true;
    for (PosLogObjectBoxStruct &r : *rows) {
        r.hold_code = QStringLiteral("T-") + to;
        if (!lastThere || !openSaleRow(r))
            continue;
        at = std::min(std::max(at + 1, r.log_date_time.millis()), std::max(now, r.log_date_time.millis()));
        if (at != r.log_date_time.millis())
            r.log_date_time = Timestamp::fromMillis(at);
        if (first && r.command_code == LogCommand::AddItem) {
            first = false;
            if (r.extra_code.isEmpty())
                r.extra_code = kJoinedOrderMark;
        }
    }
    return putAll(*rows);
}

VoidResult moveLines(const QString &from, const QString &to, const QString &main)
{
    auto lines = unpaidLines(from);
    if (!lines)
        return lines.error();
    for (auto &l : *lines) {
        if (VoidResult kept = rememberLine(l); !kept) // a resend names the table it was ordered at
            return kept;
        l.orderId = to;
        l.orderIdMain = main;
    }
    return putAll(*lines);
}

// The source table's order goes over whole, in one write with the tables' own rows (`tables`):
// its command rows as they are (the till's rows and corrections, at the prices they were sold
// at), the payments taken at the till for it, its unpaid lines and the note of where it went. A stop part-way
// leaves it all on the source, never the money on one table and the lines on the other, nor the
// source free with its order still on it. The open orders' payment records follow once the
// write is done.
VoidResult moveOrder(const QString &from, const QString &to, const QString &main,
                     const std::function<VoidResult()> &tables)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    const QString fromHold = QStringLiteral("T-") + from;
    const QString toHold = QStringLiteral("T-") + to;
    VoidResult moved = store->runInWriteTransaction([&]() -> VoidResult {
        if (VoidResult r = tables(); !r)
            return r;
        if (VoidResult r = moveLog(from, to); !r)
            return r;
        if (VoidResult r = moveTenders(*store, fromHold, toHold); !r)
            return r;
        if (VoidResult r = noteTableOrderWent(from, to); !r)
            return r;
        if (VoidResult r = carryTableOrderCleared(from, to); !r)
            return r;
        return moveLines(from, to, main);
    });
    // The order's money, the amount put on account and its member go with it.
    if (!moved)
        return moved;
    moveHeldPayments(fromHold, toHold);
    // A sale screen showing the order follows it to its new table.
    noteOrderLeftHold(fromHold, toHold, language(QStringLiteral("till_followed_table")).arg(from, to));
    // Both open orders are shown as they now are: the till never pays the order that left.
    for (const QString &hold : {fromHold, toHold})
        if (findPosHoldProcessResultIndex(hold) >= 0)
            if (auto done = posCompileProcess(ProcessArgs{.holdCode = hold}); !done)
                return done.error();
    return {};
}

// The two tables a move or a merge names, as stored; none when either is unknown or both are
// the same table (the command then does nothing).
struct TablePair {
    FromTo names;
    TableProcessObjectBoxStruct source;
    TableProcessObjectBoxStruct target;
};

Result<std::optional<TablePair>> tablePair(const QString &data)
{
    auto names = fromTo(data);
    if (!names)
        return names.error();
    auto source = tableByNumber(names->from);
    if (!source)
        return source.error();
    auto target = tableByNumber(names->to);
    if (!target)
        return target.error();
    if (!*source || !*target || sameTableNumber(names->from, names->to))
        return std::optional<TablePair>();
    names->from = (*source)->number; // the tables as the terminal holds them
    names->to = (*target)->number;
    return std::optional<TablePair>(TablePair{*names, std::move(**source), std::move(**target)});
}

// The answer to a move or merge whose source table holds nothing to move; none when the command
// goes on. A table holds its guests while it holds an open order (its rows, its lines) or is open
// with them seated. A table that is free, or whose order went to another table, holds none: a
// device that has not seen the move, merge or bill that emptied it is refused, and nothing
// changes (else the guests' next online order at the table they left would follow a move they
// never made). The same command sent again after a lost reply finds the order where it sends it,
// and is answered as the first was.
Result<std::optional<Reply>> nothingToMove(const TablePair &pair)
{
    const QString &from = pair.names.from;
    auto open = hasOpenOrder(from);
    if (!open)
        return open.error();
    if (*open)
        return std::optional<Reply>();
    auto went = tableOrderWent(from);
    if (!went)
        return went.error();
    const bool gone = !went->to.isEmpty() && !sameTableNumber(went->to, from);
    // Only the very move that happened, sent again after a lost reply, is answered as the first;
    // another order that went to the same place makes no resend of it.
    if (gone && !went->followed && sameTableNumber(went->to, pair.names.to))
        return std::optional<Reply>(Reply::text(QString()));
    if (!gone && pair.source.table_status != 0)
        return std::optional<Reply>();
    qCInfo(lcLan).noquote() << "table" << from << "holds no order to move to" << pair.names.to
                            << "; its order is at table" << went->to;
    return std::optional<Reply>(
        Reply::refused(409, language(QStringLiteral("table_nothing_to_move")).arg(from.left(40))));
}

// The target table goes on with the source's sitting: open, in its mode, with its orders.
void carryOnSitting(TableProcessObjectBoxStruct &t, const TableProcessObjectBoxStruct &s)
{
    t.table_status = 1;
    t.table_al_la_crate_mode = s.table_al_la_crate_mode;
    t.buffet_code = s.buffet_code;
    t.amount = s.amount;
    t.order_count = s.order_count;
    t.table_open_datetime = s.table_open_datetime;
}

void moveTable(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.move_table");
    auto pair = tablePair(request.post.data);
    LAN_TRY(place, pair);
    if (!*pair)
        return respond(Reply::text(QString()));
    auto idle = nothingToMove(**pair);
    LAN_TRY(place, idle);
    if (*idle)
        return respond(**idle);
    auto &[move, s, t] = **pair;
    if (VoidResult one = checkOneMember(move.from, move.to); !one)
        return respond(Reply::refused(409, one.error().message));
    // Guests moved or merged onto a table bring their lines: both bills together stay within the
    // amount bound.
    if (VoidResult joined = checkJoinedTotal({move.from, move.to}, move.to); !joined) {
        if (!staffRefusal(joined.error()))
            return failCommand(respond, place, joined.error());
        return respond(Reply::refused(400, joined.error().message));
    }
    t.number_main = t.number;
    t.man_count = s.man_count;
    t.woman_count = s.woman_count;
    t.child_count = s.child_count;
    carryOnSitting(t, s);
    s.table_status = 0;
    s.number_main.clear();
    LAN_TRY(place, moveOrder(move.from, move.to, move.to, [&]() -> VoidResult {
                if (auto put = putOne(t); !put)
                    return put.error();
                if (VoidResult opened = noteTableOpened(t.number); !opened)
                    return opened;
                // The source keeps nothing of the guests who moved.
                return putTableEnded(s, TableEnd::guestsLeft);
            }));
    if (lanHooks().printTableQrCode)
        lanHooks().printTableQrCode(qrCodeOrderOnline(t.qr_code), t, TableSlipAction::move, s.number,
                                    t.number, true);
    LAN_TRY(place, orderSumAndUpdateTable(move.from));
    LAN_TRY(place, orderSumAndUpdateTable(move.to));
    respond(Reply::text(QString()));
}

void mergeTable(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.merge_table");
    auto pair = tablePair(request.post.data);
    LAN_TRY(place, pair);
    if (!*pair)
        return respond(Reply::text(QString()));
    auto idle = nothingToMove(**pair);
    LAN_TRY(place, idle);
    if (*idle)
        return respond(**idle);
    auto &[merge, s, t] = **pair;
    if (VoidResult one = checkOneMember(merge.from, merge.to); !one)
        return respond(Reply::refused(409, one.error().message));
    // Guests moved or merged onto a table bring their lines: both bills together stay within the
    // amount bound.
    if (VoidResult joined = checkJoinedTotal({merge.from, merge.to}, merge.to); !joined) {
        if (!staffRefusal(joined.error()))
            return failCommand(respond, place, joined.error());
        return respond(Reply::refused(400, joined.error().message));
    }
    // The guests sit together: each count stays a count of people.
    for (auto [into, from] : {std::pair{&t.man_count, s.man_count}, std::pair{&t.woman_count, s.woman_count},
                              std::pair{&t.child_count, s.child_count}}) {
        qint64 sum = 0;
        if (__builtin_add_overflow(*into, from, &sum))
            sum = -1;
        if (Result<qint64> checked = checkGuestCount(sum); !checked)
            return respond(Reply::refused(400, checked.error().message));
        *into = sum;
    }
    carryOnSitting(t, s);
    LAN_TRY(place, moveOrder(merge.from, merge.to, mainTableOf(merge.to), [&]() -> VoidResult {
                if (auto put = putOne(t); !put)
                    return put.error();
                if (VoidResult opened = noteTableOpened(t.number); !opened)
                    return opened;
                if (merge.from.contains(QLatin1Char('#'))) {
                    if (auto removed = boxOf<TableProcessObjectBoxStruct>()->remove(s.id); !removed)
                        return removed.error();
                } else if (!s.detail_discount_formula.isEmpty()) {
                    // The source stays open as it was, but the bill discount its guests asked
                    // for is theirs: no one who sits down there next is given it.
                    if (VoidResult ended = endTableDiscount(*objectBoxStore(), s); !ended)
                        return ended;
                    if (auto put = putOne(s); !put)
                        return put.error();
                }
                return {};
            }));
    LAN_TRY(place, orderSumAndUpdateTable(merge.from));
    LAN_TRY(place, orderSumAndUpdateTable(merge.to));
    respond(Reply::text(QString()));
}

} // namespace

void addTableCommands(QHash<QString, PostCommand> &t)
{
    t.insert(QStringLiteral("staff.close_table"), {Sender::staffDevice, closeTable});
    t.insert(QStringLiteral("staff.update_table"), {Sender::staffDevice, updateTable});
    t.insert(QStringLiteral("staff.move_table"), {Sender::staffDevice, moveTable});
    t.insert(QStringLiteral("staff.merge_table"), {Sender::staffDevice, mergeTable});
}

} // namespace zelu::lan
