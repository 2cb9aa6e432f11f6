// Commands of the kitchen display and of staff devices besides order taking: kitchen status,
// cooking start and delivery tickets, stock corrections and slip prints.
#include "lanhooks.h"
#include "lanstore.h"
#include "postcommands.h"
#include "staffline.h"
#include "tableend.h"
#include "tableorders.h"

#include "common/entrybounds.h"
#include "common/translation.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/helpers/tablehelpers.h"

#include <QDate>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

namespace
{

using Line = OrderTempObjectBoxStruct;

// Reads one required text field of the JSON argument under the given key and returns it as a
// Result.
Result<QString> textArg(const QString &data, const char *key)
{
    return readArgument(data, key, [key](const Json &arg) { return json::requireText(arg, key); });
}

// Flips kdsSuccess on the line with this order guid and stamps kdsSuccessTime in either direction;
// an unknown guid changes nothing but still answers empty text. The stamp is what keeps a finished
// line in the kitchen display's list for five more minutes.
void kdsToggle(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("kds.order_temp_update_kds_success_status");
    auto guid = textArg(request.post.data, "guid");
    LAN_TRY(place, guid);
    auto line = findFirst<Line>(OT::orderGuid.equals(*guid));
    LAN_TRY(place, line);
    if (*line) {
        (*line)->kdsSuccess = !(*line)->kdsSuccess;
        (*line)->kdsSuccessTime = Timestamp::now();
        LAN_TRY(place, putOne(**line));
    }
    respond(Reply::text(QString()));
}

// Marks the delivery with this delivery number to be cooked at once and flags each unpaid line of
// its table number as ready for the kitchen display; answers true even when no delivery matches.
void startCooking(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.set_kds_start_cooking");
    auto number = textArg(request.post.data, "orderNumber");
    LAN_TRY(place, number);
    auto row = findFirst<TableProcessObjectBoxStruct>(TP::delivery_number.equals(*number));
    LAN_TRY(place, row);
    if (*row) {
        (*row)->make_food_immediately = true;
        LAN_TRY(place, putOne(**row));
        auto lines = unpaidLines((*row)->number);
        LAN_TRY(place, lines);
        // Only lines whose flag changes are written back; lines already flagged are left
        // untouched.
        std::vector<Line> ready;
        for (Line &l : *lines)
            if (!l.isOrderReadySendKds) {
                l.isOrderReadySendKds = true;
                ready.push_back(l);
            }
        LAN_TRY(place, putAll(ready));
    }
    respond(Reply::text(QStringLiteral("true")));
}

// A stock count or correction is refused, with the reason, when it or the balance it leaves is
// past what a shop counts (checkStockQuantity); a stock row when any of its figures is.
void stockQty(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.update_product_barcode_status_qty");
    auto change = readArgument(request.post.data, "stock", [](const Json &arg) {
        return std::pair{json::requireText(arg, "barcode"), json::requireReal(arg, "qty")};
    });
    LAN_TRY(place, change);
    // The change itself is checked first, then the balance it would leave; if either fails the
    // request is refused with 400 and nothing is written.
    Result<double> qty = checkStockQuantity(change->second);
    if (!qty)
        return respond(Reply::refused(400, qty.error().message));
    auto row = ProductBarcodeStatusHelper().selectByBarcodeFirst(change->first);
    LAN_TRY(place, row);
    // An unknown barcode is not an error: nothing is stored and the reply is empty text.
    if (*row) {
        Result<double> balance = checkStockQuantity((*row)->qtyBalance + *qty);
        if (!balance)
            return respond(Reply::refused(400, balance.error().message));
        (*row)->qtyBalance = *balance;
        LAN_TRY(place, putOne(**row));
    }
    respond(Reply::text(QString()));
}

// Overwrites the stored stock row of the received barcode with the received record once its start,
// balance and minimum figures pass the check; a barcode with no stored row is ignored.
void stockRow(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.product_barcode_status_update");
    auto received = readRecord<ProductBarcodeStatusObjectBoxStruct>(request.post.data);
    LAN_TRY(place, received);
    // Each figure is replaced by its checked value before storing, and the first figure that fails
    // refuses the whole row.
    for (double *qty : {&received->qtyStart, &received->qtyBalance, &received->qtyMin}) {
        Result<double> checked = checkStockQuantity(*qty);
        if (!checked)
            return respond(Reply::refused(400, checked.error().message));
        *qty = *checked;
    }
    auto stored = ProductBarcodeStatusHelper().selectByBarcodeFirst(received->barcode);
    LAN_TRY(place, stored);
    if (*stored) {
        received->id = (*stored)->id; // replaces the row of that barcode, whatever id was sent
        LAN_TRY(place, putOne(*received, store::PutMode::Update));
    }
    respond(Reply::text(QString()));
}

// Stores a new delivery ticket and answers its delivery number, which has the form <yyMMdd>-NNNN.
void deliveryTicket(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.insert_delivery_ticket");
    auto row = readRecord<TableProcessObjectBoxStruct>(request.post.data);
    LAN_TRY(place, row);
    if (VoidResult state = checkTableState(*row); !state)
        return respond(Reply::refused(400, state.error().message));
    // Its lines are found by its number: a number that does not read as a table's, or that names
    // a table the terminal holds (a dining table, or a delivery whose dishes are not billed yet),
    // would put its dishes on no bill or on that table's.
    auto held = tableByNumber(row->number);
    LAN_TRY(place, held);
    bool taken = *held && !(*held)->is_delivery;
    if (*held && !taken) {
        auto open = unpaidLines((*held)->number);
        LAN_TRY(place, open);
        taken = !open->empty();
    }
    if (taken || !newTableNameReads(row->number))
        return respond(Reply::refused(
            400,
            language(QStringLiteral("table_name_refused"))
                .arg(row->number.size() > 40 ? row->number.left(40) + QStringLiteral("…") : row->number)));
    // The counter comes from the greatest delivery number sorting below today's prefix plus -9999,
    // parsed from the eighth character on, past yyMMdd and the dash. Example: a latest number
    // ending in -0041 gives next 42, so the new number is today's prefix plus -0042.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    auto box = boxOf<TableProcessObjectBoxStruct>();
    LAN_TRY(place, box);
    auto latest = box->query(TP::delivery_number.notEquals(QString()) &&
                             TP::delivery_number.lessThan(today + QStringLiteral("-9999")))
                      .order(TP::delivery_number, true)
                      .build()
                      .findFirst();
    LAN_TRY(place, latest);
    int next = 1;
    if (*latest) {
        bool ok = false;
        const int last = (*latest)->delivery_number.mid(7).toInt(&ok);
        // A latest number whose tail does not parse fails the command rather than restarting the
        // counter at 1.
        if (!ok)
            return failCommand(
                respond, place,
                makeError(QStringLiteral("lan.delivery"),
                          QStringLiteral("unreadable delivery number ") + (*latest)->delivery_number));
        next = last + 1;
    }
    if (next > 9999)
        return failCommand(
            respond, place,
            makeError(QStringLiteral("lan.delivery"), QStringLiteral("no delivery number left today")));
    // The counter is zero-padded to four digits.
    const QString number = today + QLatin1Char('-') + QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
    // Id 0 and the fresh delivery number make this a new row, whatever id or number the sent
    // record carried.
    row->id = 0;
    row->delivery_number = number;
    LAN_TRY(place, putOne(*row, store::PutMode::Put));
    respond(Reply::text(number));
}

// Converts each line with its own quantity, keeping the order of the lines.
std::vector<KitchenPrintLine> printLines(const std::vector<Line> &lines)
{
    std::vector<KitchenPrintLine> out;
    for (const Line &l : lines)
        out.push_back(kitchenPrintLine(l));
    return out;
}

// Prints the summary slip of an order's unpaid lines, leaving out the lines that
// linesTheOrderDropped names by order guid; when none are left nothing is printed and empty text
// answers at once.
void printSummary(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.print_order_summery");
    auto orderId = textArg(request.post.data, "orderid");
    LAN_TRY(place, orderId);
    auto lines = unpaidLines(*orderId);
    LAN_TRY(place, lines);
    // The guests check the slip against their bill: a dish the till voided, set to 0 or cleared
    // is on neither.
    auto dropped = linesTheOrderDropped(*orderId);
    LAN_TRY(place, dropped);
    std::erase_if(*lines, [&](const Line &l) { return dropped->contains(l.orderGuid); });
    if (lines->empty())
        return respond(Reply::text(QString()));
    // The reply waits for the print: respond runs in the callback, carrying the print's error on
    // failure.
    callPrintOrderSummery(*orderId, printLines(*lines), request.context,
                          [respond, place](VoidResult printed) {
                              if (!printed)
                                  return failCommand(respond, place, printed.error());
                              respond(Reply::text(QString()));
                          });
}

// Prints the table's slip with its online-ordering QR link; without a print hook a found table
// fails the command, while an unknown number answers empty text.
void printTableSlip(const PostRequest &request, const Respond &respond)
{
    const QString place = QStringLiteral("staff.print_table_and_qrcode");
    auto number = textArg(request.post.data, "number");
    LAN_TRY(place, number);
    auto row = tableByNumber(*number);
    LAN_TRY(place, row);
    if (*row) {
        if (!lanHooks().printTableQrCode)
            return failCommand(respond, place,
                               makeError(QStringLiteral("lan.unavailable"),
                                         QStringLiteral("Table slips cannot be printed here")));
        // The hook's outcome is not awaited; the command answers as soon as the hook returns.
        lanHooks().printTableQrCode(qrCodeOrderOnline((*row)->qr_code), **row, TableSlipAction::open,
                                    QString(), QString(), false);
    }
    respond(Reply::text(QString()));
}

} // namespace

// Registers each kitchen command under its code together with the sender kind allowed to send it;
// QHash::insert replaces any entry already under that code.
void addKitchenCommands(QHash<QString, PostCommand> &t)
{
    t.insert(QStringLiteral("kds.order_temp_update_kds_success_status"), {Sender::kitchenDisplay, kdsToggle});
    t.insert(QStringLiteral("staff.set_kds_start_cooking"), {Sender::staffDevice, startCooking});
    t.insert(QStringLiteral("staff.update_product_barcode_status_qty"), {Sender::staffDevice, stockQty});
    t.insert(QStringLiteral("staff.product_barcode_status_update"), {Sender::staffDevice, stockRow});
    t.insert(QStringLiteral("staff.insert_delivery_ticket"), {Sender::staffDevice, deliveryTicket});
    t.insert(QStringLiteral("staff.print_order_summery"), {Sender::staffDevice, printSummary});
    t.insert(QStringLiteral("staff.print_table_and_qrcode"), {Sender::staffDevice, printTableSlip});
}

} // namespace zelu::lan
