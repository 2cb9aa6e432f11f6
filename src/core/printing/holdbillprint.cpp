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
FormDesignColumnModel printed(const FormDesignColumnModel &form, const QString &text, bool bold)
{
    FormDesignColumnModel c;
    c.text = text;
    c.width = form.width;
    c.font_size = form.font_size;
    c.font_weight_bold = bold;
    c.text_align = form.text_align;
    return c;
}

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
    cmds << textLine(getNameFromJsonLanguage(form.names_json, lang), 30, PrintColumnAlign::Center, true);
    cmds << textLine(QStringLiteral("(ราคารวมภาษีมูลค่าเพิ่มแล้ว)"), 24);

    // A form text that cannot be read ends the list where it is; what was built still prints.
    const auto detail = readColumns(form.detail_json);
    const auto extra = readColumns(form.detail_extra_json);
    const auto totals = readColumnRows(form.detail_total_json);
    if (!detail || !extra || !totals) {
        qCWarning(lcPrint) << "summary form" << form.code << "cannot be read";
        return cmds;
    }
    cmds << PosPrintBillCommandModel::rule();
    QList<FormDesignColumnModel> heading;
    for (const FormDesignColumnModel &c : *detail)
        heading << printed(c, getNameFromLanguage(c.header_names, lang), true);
    cmds << PosPrintBillCommandModel::row(heading);
    cmds << PosPrintBillCommandModel::rule();

    std::vector<PosProcessDetailModel> lines;
    for (const PosProcessDetailModel &line : order.details) {
        if (line.is_void)
            continue;
        PosProcessDetailModel kept = line;
        std::erase_if(kept.extra, [](const PosProcessDetailExtraModel &e) { return e.is_void; });
        if (form.sum_by_barcode) {
            auto it = std::find_if(lines.begin(), lines.end(), [&](const PosProcessDetailModel &l) {
                return l.barcode == kept.barcode && optionsKey(l) == optionsKey(kept);
            });
            if (it != lines.end()) {
                it->qty += kept.qty;
                it->total_amount += kept.total_amount;
                continue;
            }
        }
        lines.push_back(std::move(kept));
    }
    for (const PosProcessDetailModel &line : lines) {
        const PlaceholderValues values = holdDetailValues(line, lang);
        QList<FormDesignColumnModel> row;
        for (const FormDesignColumnModel &c : *detail)
            row << printed(c, fillPlaceholders(c.command_text, values), false);
        cmds << PosPrintBillCommandModel::row(row);
        for (const PosProcessDetailExtraModel &e : line.extra) {
            const PlaceholderValues ev = holdDetailExtraValues(e, lang);
            QList<FormDesignColumnModel> erow;
            for (const FormDesignColumnModel &c : *extra)
                erow << printed(c, fillPlaceholders(c.command_text, ev), c.font_weight_bold);
            cmds << PosPrintBillCommandModel::row(erow);
        }
    }
    cmds << PosPrintBillCommandModel::rule();
    const PlaceholderValues tv = holdTotalValues(order);
    for (const QList<FormDesignColumnModel> &r : *totals) {
        QList<FormDesignColumnModel> row;
        for (const FormDesignColumnModel &c : r)
            row << printed(c, fillPlaceholders(c.command_text, tv), c.font_weight_bold);
        cmds << PosPrintBillCommandModel::row(row);
    }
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
    if (!printer || !printer->isConfigConnectSuccess)
        return PrintOutcome::notConfigured;
    if (printer->printerConnectType != PrinterConnectEnum::ip && printer->printerConnectType != PrinterConnectEnum::windows)
        return PrintOutcome::noTransport;
    const PrintCommands cmds = holdBillCommands(holdCode, *order, formDesignList().at(findFormByCode(QStringLiteral("S-01"))), languageCode);
    return sendPicture(*printer, ticketCreateImage(cmds, *printer));
}

} // namespace zelu::printing
