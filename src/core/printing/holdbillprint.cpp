/*
 * Prints the summary statement of an open order on the cashier printer. printHoldBill has the
 * order engine recompute the held order, reloads the forms and checks the cashier printer. It then
 * passes the commands that holdBillCommands builds on form S-01 to ticketCreateImage and
 * sendPicture. holdBillCommands lays out a title block, the item and option rows, the totals and
 * fixed notice lines.
 */
#include "holdbillprint.h"

#include "formdesigns.h"
#include "placeholders.h"
#include "printerlist.h"
#include "printlog.h"
#include "ticketimage.h"

#include "common/translation.h"
#include "order/posprocess.h"

namespace zelu::printing
{

namespace
{
// A line's options as one JSON text. Two lines compare equal only when their option lists
// serialise identically, in the same order.
QString optionsKey(const PosProcessDetailModel &line)
{
    Json list = Json::array();
    for (const PosProcessDetailExtraModel &e : line.extra)
        list.push_back(e.toJson());
    return json::dumpText(list);
}
} // namespace

PrintCommands holdBillCommands(const QString &holdCode, const PosProcessModel &order, const FormDesignObjectBoxStruct &form,
                               const QString &lang)
{
    PrintCommands cmds;
    cmds << PosPrintBillCommandModel{int(PrintCommandKind::Nothing), {}, {}, {}, {}};
    cmds << textLine(QStringLiteral("พักบิลเลขที่ : ") + holdCode, 30, PrintColumnAlign::Center, true);
    // The form's name in the requested language, read from its names JSON.
    cmds << textLine(getNameFromJsonLanguage(form.names_json, lang), 30, PrintColumnAlign::Center, true);
    cmds << textLine(QStringLiteral("(ราคารวมภาษีมูลค่าเพิ่มแล้ว)"), 24);

    // A form text that cannot be read ends the list where it is; what was built still prints.
    const auto detail = readColumns(form.detail_json);
    const auto extra = readColumns(form.detail_extra_json);
    const auto totals = readColumnRows(form.detail_total_json);
    // If any of the three texts fails, the build stops here and only the title block prints.
    if (!detail || !extra || !totals) {
        qCWarning(lcPrint) << "summary form" << form.code << "cannot be read";
        return cmds;
    }
    cmds << PosPrintBillCommandModel::rule();
    cmds << PosPrintBillCommandModel::row(headingRow(*detail, lang));
    cmds << PosPrintBillCommandModel::rule();

    // Every line is listed, voided ones with their options, quantities and amounts, so the guests
    // see what was taken back. A voided line is folded only into another voided one, and lines
    // fold only when sold alike, so each price and discount shows.
    std::vector<PosProcessDetailModel> lines;
    for (const PosProcessDetailModel &line : order.details) {
        PosProcessDetailModel kept = line;
        // Merging happens only when the form asks for it; the S-01 built by makeForm has it set.
        if (form.sum_by_barcode) {
            // Two lines merge only when barcode, void state and options all match and
            // printsAsOneLine agrees. For example, two plain coffees of quantity 1 at the same
            // price print as one line of quantity 2, with their amounts and discounts added.
            auto it = std::find_if(lines.begin(), lines.end(), [&](const PosProcessDetailModel &l) {
                return l.barcode == kept.barcode && l.is_void == kept.is_void &&
                       optionsKey(l) == optionsKey(kept) && printsAsOneLine(l, kept);
            });
            if (it != lines.end()) {
                it->qty += kept.qty;
                it->total_amount += kept.total_amount;
                it->discount += kept.discount;
                continue;
            }
        }
        // The first line of each kind keeps its place, so the print order follows where each kind
        // first appears in the order.
        lines.push_back(std::move(kept));
    }
    for (const PosProcessDetailModel &line : lines) {
        cmds << PosPrintBillCommandModel::row(filledRow(*detail, holdDetailValues(line, lang), Boldness::Plain));
        for (const PosProcessDetailExtraModel &e : line.extra)
            cmds << PosPrintBillCommandModel::row(filledRow(*extra, holdDetailExtraValues(e, lang)));
    }
    cmds << PosPrintBillCommandModel::rule();
    // The totals are taken from the whole order, not from the merged lines, so merging does not
    // change them.
    const PlaceholderValues tv = holdTotalValues(order);
    for (const QList<FormDesignColumnModel> &r : *totals)
        cmds << PosPrintBillCommandModel::row(filledRow(r, tv));
    cmds << PosPrintBillCommandModel::rule();
    for (const QString &notice : {QStringLiteral("ใบสรุปยอดเพื่อตรวจสอบ"), QStringLiteral("ไม่ใช่ใบเสร็จรับเงิน"),
                                  QStringLiteral("ยอดภาษี และยอดรวม อาจเปลี่ยนแปลง"), QStringLiteral("เมื่อถึงขึ้นตอนการชำระเงิน")})
        cmds << textLine(notice, 24);
    return cmds;
}

Result<PrintOutcome> printHoldBill(const QString &holdCode, const QString &languageCode)
{
    ProcessArgs args;
    args.holdCode = holdCode;
    args.docMode = 1;
    PosProcess process;
    auto order = process.process(args);
    if (!order)
        return order.error();
    loadFormDesign();
    const auto printer = printerAt(cashierPrinterIndex);
    // A missing or unconfigured printer is not an error: notConfigured is returned and nothing is
    // built.
    if (!printer || !printer->isConfigConnectSuccess)
        return PrintOutcome::notConfigured;
    // Only network and spooler connections take the picture here; any other connection type
    // returns noTransport.
    if (printer->printerConnectType != PrinterConnectEnum::ip && printer->printerConnectType != PrinterConnectEnum::windows)
        return PrintOutcome::noTransport;
    const PrintCommands cmds = holdBillCommands(holdCode, *order, formDesignList().at(findFormByCode(QStringLiteral("S-01"))), languageCode);
    // The commands are drawn into one picture for this printer and sent as a single job.
    return sendPicture(*printer, ticketCreateImage(cmds, *printer));
}

} // namespace zelu::printing
