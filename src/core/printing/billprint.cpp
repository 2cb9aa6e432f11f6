/*
 * Turns a saved bill into receipt print commands and sends them as one picture to the cashier
 * printer. readBillToPrint checks the receipt settings and the printer first, then reads the bill
 * and its detail lines. receiptForm picks the form design whose layout billCommands follows: a
 * header, the lines (merged when the form asks), the total rows kept by their conditions, a
 * footer, and last the top text. printBillAndCopy reads and builds once when the bill and its copy
 * differ only in options applied at sending, and otherwise prints each on its own.
 */
#include "billprint.h"

#include "escpos.h"
#include "formdesigns.h"
#include "placeholders.h"
#include "printerlist.h"
#include "printlog.h"
#include "ticketimage.h"

#include "common/dateformat.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "model/profilesettingmodel.h"
#include "store/entities/queryproperties.h"
#include "store/helpers/billhelper.h"
#include "store/helpers/entityhelper.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <optional>

namespace zelu::printing
{

namespace
{
// A centred line, 24 and not bold unless the caller asks otherwise.
PosPrintBillCommandModel centred(const QString &text, double size = 24, bool bold = false)
{
    return textLine(text, size, PrintColumnAlign::Center, bold);
}

// The left column keeps the form's default alignment and the right one is right-aligned, so for
// example the document number and the date sit at opposite edges.
PosPrintBillCommandModel twoColumns(const QString &left, const QString &right)
{
    FormDesignColumnModel l, r;
    l.text = left;
    r.text = right;
    r.text_align = PrintColumnAlign::Right;
    return PosPrintBillCommandModel::row({l, r});
}

// Empty when the logo file is missing or cannot be loaded, and billCommands then adds no image.
// Otherwise the picture is re-encoded in memory as PNG, whatever format the file had.
QByteArray logoPicture()
{
    const QString path = getShopLogoPathName();
    if (!QFileInfo::exists(path))
        return {};
    QImage img;
    if (!img.load(path))
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
}

// Thousands separators are removed first, so "1,250.00" reads as 1250. Text that is not a number
// reads as 0, and the total-row loop treats it as a zero amount.
double readAmount(QString text)
{
    text.remove(QLatin1Char(','));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

// A cancelled bill says so first, under the logo only, whatever prints it: paper from a
// cancelled sale must never pass for a valid receipt.
PosPrintBillCommandModel cancelledMark()
{
    return centred(language(QStringLiteral("bill_cancelled_mark")), 32, true);
}

// The top text ("สำเนา" on a copy or a reprint) follows the logo and the cancelled mark.
void putTopText(PrintCommands &cmds, const BillObjectBoxStruct &bill, const QString &topText)
{
    if (topText.isEmpty())
        return;
    // The logo counts only when it is the first command, and the cancelled mark only when the bill
    // is cancelled. This relies on billCommands putting the mark right after the logo. Logo plus
    // mark inserts at 2, under both; neither inserts at 0.
    const bool logo = !cmds.isEmpty() && PrintCommandKind(cmds.first().command) == PrintCommandKind::Image;
    cmds.insert((logo ? 1 : 0) + (bill.is_cancel ? 1 : 0), centred(topText, 32));
}

// A saved bill read for printing, with the cashier printer chosen now; `settled` ends the print
// before anything is drawn (no cashier printer set up, or one without a transport).
struct BillToPrint {
    std::optional<PrintOutcome> settled;
    PrinterLocalStrongDataModel printer;
    BillObjectBoxStruct bill;
    std::vector<BillDetailObjectBoxStruct> lines;
};

// The checks run in this order: print mode, printer, transport, then the bill. A settled outcome
// is a success that carries `settled`, and store failures come back as errors.
Result<BillToPrint> readBillToPrint(const QString &docNumber, PosScreenModeEnum mode)
{
    BillToPrint out;
    // Any print mode other than 0 settles as notConfigured before any printer is looked at.
    if (receiptSettings().printMode != 0) {
        out.settled = PrintOutcome::notConfigured;
        return out;
    }
    // Runs before receiptForm looks the form up by code.
    loadFormDesign();
    // The printer chosen now, never a copy from an earlier moment.
    const auto printer = printerAt(cashierPrinterIndex);
    // A missing printer, or one whose connection setup did not succeed, is treated the same as no
    // printer.
    if (!printer || !printer->isConfigConnectSuccess) {
        out.settled = PrintOutcome::notConfigured;
        return out;
    }
    // Only ip, windows and sunmi1 connections go on. Every other connection type settles as
    // noTransport.
    if (printer->printerConnectType != PrinterConnectEnum::ip &&
        printer->printerConnectType != PrinterConnectEnum::windows &&
        printer->printerConnectType != PrinterConnectEnum::sunmi1) {
        out.settled = PrintOutcome::noTransport;
        return out;
    }
    // Kept with the bill so that every send of this read uses this same printer.
    out.printer = *printer;

    const int docMode = docModeOf(mode);
    // The outer result carries store failures, which are passed on. An empty inner value means no
    // bill has this number in this document mode.
    auto found = billHelper().selectByDocNumber(docNumber, docMode);
    if (!found)
        return found.error();
    if (!found->has_value())
        return makeError(QStringLiteral("printing.bill"),
                         QStringLiteral("no bill %1 to print").arg(docNumber));
    out.bill = std::move(**found);

    auto lineBox = EntityHelper<BillDetailObjectBoxStruct>().box();
    if (!lineBox)
        return lineBox.error();
    // The query filters on doc_number alone. The doc_mode filter below drops lines from a bill
    // with the same number in another mode, and the query's ordering is kept.
    auto lines = lineBox->query(BillDetailObjectBoxStruct_::doc_number.equals(docNumber))
                     .order(BillDetailObjectBoxStruct_::line_number)
                     .build()
                     .find();
    if (!lines)
        return lines.error();
    for (BillDetailObjectBoxStruct &l : *lines)
        if (l.doc_mode == out.bill.doc_mode)
            out.lines.push_back(std::move(l));
    return out;
}

const FormDesignObjectBoxStruct &receiptForm(const BillObjectBoxStruct &bill, bool fullTaxInvoice)
{
    return formDesignList().at(findFormByCode(receiptFormCode(bill, fullTaxInvoice)));
}

// Renders the commands into a ticket image, using the bill's number and the request's logo and
// pay-slip flags, then sends it to the printer chosen at reading.
Result<PrintOutcome> sendBill(const BillToPrint &read, const PrintCommands &cmds,
                              const BillPrintRequest &request)
{
    TicketOptions options;
    options.docNumber = read.bill.doc_number;
    options.printLogo = request.printLogo;
    options.printPaySlip = request.printPaySlip;
    return sendPicture(read.printer, ticketCreateImage(cmds, read.printer, options), true);
}

// The options of `into` with those of `line`, the same options as the line's, added to them.
// False when either cannot be read: the lines then print apart.
bool addOptions(BillDetailObjectBoxStruct &into, const BillDetailObjectBoxStruct &line)
{
    // A line with no options adds nothing. mergeLines only pairs lines whose option text is equal,
    // so the other line has none either.
    if (into.extra_json.trimmed().isEmpty())
        return true;
    auto sum = BillDetailExtraObjectBoxStruct::listFromJsonText(into.extra_json);
    const auto more = BillDetailExtraObjectBoxStruct::listFromJsonText(line.extra_json);
    // Both lists must read and have the same length. They are summed index by index, so options
    // [qty 1, 20] and [qty 2, 40] become [qty 3, 60].
    if (!sum || !more || sum->size() != more->size())
        return false;
    for (qsizetype i = 0; i < sum->size(); ++i) {
        (*sum)[i].qty += more->at(i).qty;
        (*sum)[i].total_amount += more->at(i).total_amount;
    }
    into.extra_json = BillDetailExtraObjectBoxStruct::listToJsonText(*sum);
    return true;
}

// Lines of the same barcode and options, sold alike, print as one with their quantities, amounts,
// discounts and options' amounts summed: the receipt's lines still add to its total.
std::vector<BillDetailObjectBoxStruct> mergeLines(std::vector<BillDetailObjectBoxStruct> lines)
{
    std::vector<BillDetailObjectBoxStruct> kept;
    // The first line's text is stored because a merged kept line's extra_json changes after
    // summing. A third matching line would no longer equal that changed text.
    std::vector<QString> keptOptions; // each kept line's options as its first line had them
    for (BillDetailObjectBoxStruct &line : lines) {
        // keptOptions grows in step with kept, so a kept line's offset from kept.data() is its
        // index in keptOptions.
        const auto it = std::find_if(kept.begin(), kept.end(), [&](const BillDetailObjectBoxStruct &k) {
            return k.barcode == line.barcode &&
                   keptOptions[std::size_t(&k - kept.data())] == line.extra_json && printsAsOneLine(k, line);
        });
        if (it != kept.end()) {
            // The merge works on a copy. When the options cannot be summed, the kept line stays
            // untouched and this line is kept on its own. Two lines of qty 1 / 50 and qty 2 / 100
            // otherwise become qty 3 / 150.
            BillDetailObjectBoxStruct merged = *it;
            if (addOptions(merged, line)) {
                merged.qty += line.qty;
                merged.total_amount += line.total_amount;
                merged.discount += line.discount;
                *it = std::move(merged);
                continue;
            }
        }
        keptOptions.push_back(line.extra_json);
        kept.push_back(std::move(line));
    }
    return kept;
}
} // namespace

QString receiptFormCode(const BillObjectBoxStruct &bill, bool fullTaxInvoice)
{
    // A bill not VAT-registered always uses S-04. A registered bill uses S-03 for a full tax
    // invoice, otherwise S-02 when bill_tax_type is 1 and S-03 for any other value.
    if (!bill.is_vat_register)
        return QStringLiteral("S-04");
    if (fullTaxInvoice)
        return QStringLiteral("S-03");
    return bill.bill_tax_type == 1 ? QStringLiteral("S-02") : QStringLiteral("S-03");
}

Result<PrintCommands> billCommands(const BillObjectBoxStruct &bill, std::vector<BillDetailObjectBoxStruct> lines,
                                   const FormDesignObjectBoxStruct &form, const BillPrintRequest &request)
{
    const QString &lang = request.languageCode;
    // All three form parts are parsed before anything is built, so a form that cannot be read
    // prints nothing.
    auto detail = readColumns(form.detail_json);
    if (!detail)
        return detail.error();
    auto extra = readColumns(form.detail_extra_json);
    if (!extra)
        return extra.error();
    auto totals = readTotalRows(form.detail_total_json);
    if (!totals)
        return totals.error();

    const ReceiptSettings &ticket = receiptSettings();
    const PosConfigModel &config = posConfig();
    // A missing profile gives empty defaults, so the shop's names print blank instead of failing.
    const ProfileSettingModel profile = profileSetting().value_or(ProfileSettingModel{});
    const auto &company = profile.company;
    PrintCommands cmds;

    if (ticket.logo) {
        const QByteArray logo = logoPicture();
        if (!logo.isEmpty())
            cmds << PosPrintBillCommandModel::logo(logo);
    }
    // The mark comes straight after the logo, where putTopText expects it.
    if (bill.is_cancel)
        cmds << cancelledMark();
    if (ticket.shopName)
        cmds << centred(getNameFromLanguage(company.names, lang), 32, true);
    {
        // The name of the first branch, followed by the address when that setting is on. The line
        // is added even when this comes out empty.
        QString branch = profile.branch.isEmpty() ? QString() : getNameFromLanguage(profile.branch.first().names, lang);
        if (ticket.shopAddress)
            branch += QStringLiteral(" ") + getNameFromLanguage(company.addresses, lang);
        cmds << centred(branch.trimmed(), 18);
    }
    cmds << centred(getNameFromJsonLanguage(form.names_json, lang), 24, true);
    // The tax ID prints only for a VAT-registered bill whose tax ID is not blank.
    if (ticket.shopTaxId && bill.is_vat_register && !company.taxID.trimmed().isEmpty())
        cmds << centred(QStringLiteral("เลขประจำตัวผู้เสียภาษี : ") + company.taxID);
    if (ticket.shopTel) {
        QStringList phones;
        for (const QString &p : company.phones)
            if (!p.trimmed().isEmpty())
                phones << p;
        if (!phones.isEmpty())
            cmds << centred(QStringLiteral("โทรศัพท์ : ") + phones.join(QLatin1Char(',')));
    }
    cmds << centred(QStringLiteral("หมายเลขเครื่อง POS : ") + config.devicenumber);
    cmds << twoColumns(bill.doc_number, dateTimeFormatShort(bill.date_time.toLocal()));
    // The note printed depends only on whether vat_type is zero.
    if (bill.is_vat_register)
        cmds << centred(bill.vat_type != 0 ? QStringLiteral("(ราคาไม่รวมภาษีมูลค่าเพิ่ม)") : QStringLiteral("(ราคารวมภาษีมูลค่าเพิ่มแล้ว)"));
    if (request.fullTaxInvoice) {
        // The buyer, as the cashier recorded it; a field left empty prints no line.
        const std::pair<const char *, QString> buyer[] = {{"customer_name", bill.full_vat_name},
                                                          {"customer_address", bill.full_vat_address},
                                                          {"customer_tax_id", bill.full_vat_tax_id},
                                                          {"customer_branch_number", bill.full_vat_branch_number}};
        for (const auto &[key, value] : buyer) {
            const QString text = value.simplified();
            if (!text.isEmpty())
                cmds << textLine(language(QLatin1String(key)) + QStringLiteral(" : ") + text, 24, PrintColumnAlign::Left);
        }
    }
    if (const QString header = getNameFromLanguage(config.billheader, lang).trimmed(); !header.isEmpty())
        cmds << centred(header);
    cmds << PosPrintBillCommandModel::rule();

    cmds << PosPrintBillCommandModel::row(headingRow(*detail, lang));
    cmds << PosPrintBillCommandModel::rule();

    // Without sum_by_barcode, each line prints as stored.
    if (form.sum_by_barcode)
        lines = mergeLines(std::move(lines));
    for (const BillDetailObjectBoxStruct &line : lines) {
        cmds << PosPrintBillCommandModel::row(filledRow(*detail, billDetailValues(line, lang), Boldness::Plain));
        if (line.extra_json.trimmed().isEmpty())
            continue;
        // Options that cannot be read fail the whole build here, whereas mergeLines merely keeps
        // such lines apart.
        auto options = BillDetailExtraObjectBoxStruct::listFromJsonText(line.extra_json);
        if (!options)
            return options.error();
        for (const BillDetailExtraObjectBoxStruct &o : std::as_const(*options))
            cmds << PosPrintBillCommandModel::row(filledRow(*extra, billDetailExtraValues(o, lang)));
    }
    cmds << PosPrintBillCommandModel::rule();

    const PlaceholderValues tv = billTotalValues(bill);
    // 7 is always in the set. 1 is added when both item VAT amounts are non-zero, and 5 when there
    // is any discount. 6 is added when there is a discount and the total differs from the
    // after-discount total, with a missing after-discount total counting as 0.
    QSet<std::int64_t> conditions{7};
    if (bill.total_item_vat_amount != 0 && bill.total_item_except_vat_amount != 0)
        conditions << 1;
    if (bill.total_discount != 0)
        conditions << 5;
    if (bill.total_discount != 0 && bill.total_amount != bill.total_amount_after_discount.value_or(0))
        conditions << 6;
    for (const FormDesignRowModel &r : std::as_const(*totals)) {
        // A row with no conditions is always considered. Any other row needs at least one of its
        // conditions in the set.
        if (!r.condition.isEmpty() &&
            std::none_of(r.condition.cbegin(), r.condition.cend(), [&](std::int64_t c) { return conditions.contains(c); }))
            continue;
        // A row prints only once a column's filled text reads as a non-zero amount. A column
        // flagged condition_join_is_vat_register marks the row hidden at that column when the bill
        // is not VAT-registered.
        bool hide = true;
        QList<FormDesignColumnModel> row;
        for (const FormDesignColumnModel &c : r.columns) {
            const QString text = fillPlaceholders(c.command_text, tv);
            if (readAmount(text) != 0)
                hide = false;
            row << printedColumn(c, text, c.font_weight_bold);
            if (c.condition_join_is_vat_register == 1 && !bill.is_vat_register)
                hide = true;
        }
        if (!hide)
            cmds << PosPrintBillCommandModel::row(row);
    }
    cmds << PosPrintBillCommandModel::rule();
    if (const QString footer = getNameFromLanguage(config.billfooter, lang).trimmed(); !footer.isEmpty())
        cmds << centred(footer);
    cmds << PosPrintBillCommandModel::rule();
    cmds << twoColumns(bill.cashier_code + QStringLiteral(" ") + bill.cashier_name, dateTimeFormatShort(bill.date_time.toLocal(), true));
    QString place;
    // A bill eaten in prints its table only when it has one. A delivery prints its code and
    // number. A blank place prints nothing.
    if (!bill.is_delivery)
        place = bill.table_number.isEmpty() ? QString() : QStringLiteral("โต๊ะ ") + bill.table_number;
    else
        place = bill.delivery_code + QStringLiteral(" ") + bill.delivery_number;
    if (!place.trimmed().isEmpty())
        cmds << centred(place, 32);
    // Added last so that it is inserted at the top, under the logo and the cancelled mark.
    putTopText(cmds, bill, request.topText);
    return cmds;
}

Result<PrintOutcome> printBillProcess(const BillPrintRequest &request)
{
    // A settled read returns its outcome as a success without drawing anything. An error at any
    // step returns that error.
    auto read = readBillToPrint(request.docNumber, request.mode);
    if (!read)
        return read.error();
    if (read->settled)
        return *read->settled;
    auto cmds = billCommands(read->bill, std::move(read->lines),
                             receiptForm(read->bill, request.fullTaxInvoice), request);
    if (!cmds)
        return cmds.error();
    return sendBill(*read, *cmds, request);
}

Result<PrintOutcome> printBillAndCopy(const BillPrintRequest &bill, const BillPrintRequest &copy)
{
    // The logo and pay-slip flags may differ because they apply only at sending. The first request
    // must have no top text, since the copy's top text is inserted into the same commands.
    const bool sameReceipt = bill.docNumber == copy.docNumber && bill.mode == copy.mode &&
                             bill.languageCode == copy.languageCode &&
                             bill.fullTaxInvoice == copy.fullTaxInvoice && bill.topText.isEmpty();
    if (!sameReceipt) {
        const auto first = printBillProcess(bill);
        const auto second = printBillProcess(copy);
        // Both print even when the first fails. The first's error is returned then, and otherwise
        // the copy's result.
        return first ? second : first;
    }
    // One bill, one receipt: read and built once; the copy adds its top text.
    auto read = readBillToPrint(bill.docNumber, bill.mode);
    if (!read)
        return read.error();
    if (read->settled)
        return *read->settled;
    auto cmds = billCommands(read->bill, read->lines, receiptForm(read->bill, bill.fullTaxInvoice), bill);
    if (!cmds)
        return cmds.error();
    const auto first = sendBill(*read, *cmds, bill);
    // Inserted only after the first send, so the original goes out without the top text and the
    // copy carries it in the same place.
    putTopText(*cmds, read->bill, copy.topText);
    const auto second = sendBill(*read, *cmds, copy);
    return first ? second : first;
}

Result<PrintOutcome> printBillAndCopy(const QString &docNumber, PosScreenModeEnum mode,
                                      const QString &languageCode)
{
    // The original follows the logo setting and has no top text. The copy has no logo and carries
    // the "สำเนา" top text, so the two can share one build in the overload above.
    BillPrintRequest bill{docNumber, mode, languageCode, receiptSettings().logo, false, {}};
    BillPrintRequest copy{docNumber, mode, languageCode, false, true, QStringLiteral("สำเนา")};
    return printBillAndCopy(bill, copy);
}

Result<PrintOutcome> reprintBill(const QString &docNumber, PosScreenModeEnum mode, const QString &languageCode,
                                 bool fullTaxInvoice)
{
    // A full tax invoice reprints without a top text. Any other reprint carries "สำเנา" and
    // follows the logo setting.
    return printBillProcess({docNumber, mode, languageCode, receiptSettings().logo, false,
                             fullTaxInvoice ? QString() : QStringLiteral("สำเนา"), fullTaxInvoice});
}

} // namespace zelu::printing
