/*
 * Builds the terminal's form designs in code and keeps them in one process-wide list. Each form is
 * assembled from helper cells: column fills one cell, and totalPair or totalPair2 make a
 * label-and-amount pair. Their JSON texts are stored on the form, and the print paths read them
 * back through readColumns, readTotalRows and readColumnRows. loadFormDesign replaces the whole
 * list with a fresh build each time, taking names and form codes from the POS setting's slips.
 * findFormByCode looks up a code in that list.
 */
#include "formdesigns.h"

#include "model/posconfigmodel.h"

namespace zelu::printing
{

namespace
{
// The vatOnly flag is stored in an integer field: true becomes 1 and false becomes 0. Headers
// default to none, as on total rows.
FormDesignColumnModel column(const QString &command, double width, PrintColumnAlign align, double size = 24, bool bold = false,
                             QList<LanguageDataModel> headers = {}, bool vatOnly = false)
{
    FormDesignColumnModel c;
    c.header_names = std::move(headers);
    c.command_text = command;
    c.width = width;
    c.font_size = size;
    c.font_weight_bold = bold;
    c.text_align = align;
    c.condition_join_is_vat_register = vatOnly ? 1 : 0;
    return c;
}

// Each column is serialised with its own toJson, in order, into one JSON array; an empty list
// gives an empty array.
Json columnsJson(const QList<FormDesignColumnModel> &columns)
{
    Json list = Json::array();
    for (const FormDesignColumnModel &c : columns)
        list.push_back(c.toJson());
    return list;
}

QList<FormDesignColumnModel> detailColumns()
{
    // The item line: the first cell's command text holds & placeholders for quantity, name, unit,
    // price and discount, and the second holds the line total. Both cells carry a Thai and an
    // English header and print bold at size 24.
    return {column(QStringLiteral("&item_qty& &item_name&/&item_unit_name& &item_price_and_symbol& &item_discount&"), 5,
                   PrintColumnAlign::Left, 24, true,
                   {{QStringLiteral("th"), QStringLiteral("รายละเอียด")}, {QStringLiteral("en"), QStringLiteral("Description")}}),
            column(QStringLiteral("&item_total_amount&"), 2, PrintColumnAlign::Right, 24, true,
                   {{QStringLiteral("th"), QStringLiteral("รวม")}, {QStringLiteral("en"), QStringLiteral("Amount")}})};
}

QList<FormDesignColumnModel> extraColumns()
{
    // The option line under an item: name, quantity and unit, then the unit price, then the total,
    // in three plain cells of size 24.
    return {column(QStringLiteral(" + &item_extra_name& &item_extra_qty& &item_extra_unit_name&"), 5, PrintColumnAlign::Left),
            column(QStringLiteral("&item_extra_price&"), 1, PrintColumnAlign::Right),
            column(QStringLiteral("&item_extra_total_amount&"), 2, PrintColumnAlign::Right)};
}

// For the name "total_vat" the cells read "&total_vat_name&" on the left and "&total_vat&" on the
// right.
QList<FormDesignColumnModel> totalPair(const QString &name, double size = 24, bool bold = false, bool vatOnly = false)
{
    return {column(QStringLiteral("&") + name + QStringLiteral("_name&"), 5, PrintColumnAlign::Left, size, bold, {}, vatOnly),
            column(QStringLiteral("&") + name + QStringLiteral("&"), 2, PrintColumnAlign::Right, size, bold, {}, vatOnly)};
}

// A label and amount pair whose placeholders do not follow the "<name>_name" pattern.
QList<FormDesignColumnModel> totalPair2(const QString &label, const QString &amount, double size = 24, bool bold = false,
                                        bool vatOnly = false)
{
    return {column(label, 5, PrintColumnAlign::Left, size, bold, {}, vatOnly),
            column(amount, 2, PrintColumnAlign::Right, size, bold, {}, vatOnly)};
}

// The total rows of the receipt forms, in print order. Each row pairs a label placeholder with its
// amount placeholder, carries a condition list stored as given, and may be marked VAT-only. The
// grand total and the payment rows print at size 32 bold; every other row prints at 24 plain.
QString receiptTotalsJson()
{
    // Wraps a name in ampersands, the placeholder form: "round_amount" becomes "&round_amount&".
    const auto amp = [](const QString &s) -> QString { return QStringLiteral("&") + s + QStringLiteral("&"); };
    struct Row {
        QList<std::int64_t> condition;
        QString label;
        QString amount;
        double size;
        bool bold;
        bool vatOnly;
    };
    const QList<Row> rows{
        {{}, amp(QStringLiteral("detail_total_amount_before_discount_name")), amp(QStringLiteral("detail_total_amount_before_discount")), 24, false, false},
        {{7}, amp(QStringLiteral("detail_total_amount_food_name")), amp(QStringLiteral("detail_total_amount_food_amount")), 24, false, false},
        {{7}, amp(QStringLiteral("detail_total_amount_drink_name")), amp(QStringLiteral("detail_total_amount_drink_amount")), 24, false, false},
        {{1}, amp(QStringLiteral("total_item_vat_amount_name")), amp(QStringLiteral("total_item_vat_amount")), 24, false, true},
        {{1}, amp(QStringLiteral("total_itm_except_vat_amount_name")), amp(QStringLiteral("total_itm_except_vat_amount")), 24, false, true},
        {{}, amp(QStringLiteral("detail_total_discount_name")), amp(QStringLiteral("detail_total_discount_amount")), 24, false, false},
        {{1}, amp(QStringLiteral("total_discount_vat_name")), amp(QStringLiteral("total_discount_vat_amount")), 24, false, true},
        {{1}, amp(QStringLiteral("total_discount_vat_except_name")), amp(QStringLiteral("total_discount_vat_except_amount")), 24, false, true},
        {{}, amp(QStringLiteral("total_before_vat_name")), amp(QStringLiteral("total_before_vat")), 24, false, true},
        {{}, amp(QStringLiteral("total_vat_name")), amp(QStringLiteral("total_vat")), 24, false, true},
        {{6}, amp(QStringLiteral("total_item_vat_amount_after_discount_name")), amp(QStringLiteral("total_item_vat_amount_after_discount")), 24, false, true},
        {{6}, amp(QStringLiteral("total_item_except_vat_amount_after_discount_name")), amp(QStringLiteral("total_item_except_vat_amount_after_discount")), 24, false, true},
        {{2}, amp(QStringLiteral("detail_total_amount_name")), amp(QStringLiteral("detail_total_amount")), 24, false, false},
        {{}, amp(QStringLiteral("total_discount_name")), amp(QStringLiteral("total_discount_amount")), 24, false, false},
        {{6}, amp(QStringLiteral("total_amount_after_discount_name")), amp(QStringLiteral("total_amount_after_discount")), 24, false, false},
        {{}, amp(QStringLiteral("round_amount_name")), amp(QStringLiteral("round_amount")), 24, false, false},
        {{}, amp(QStringLiteral("total_amount_name")), amp(QStringLiteral("total_amount")), 32, true, false},
        {{}, amp(QStringLiteral("total_pay_qr_name")), amp(QStringLiteral("total_pay_qr")), 32, true, false},
        {{}, amp(QStringLiteral("total_pay_credit_card_name")), amp(QStringLiteral("total_pay_credit_card")), 32, true, false},
        {{}, amp(QStringLiteral("total_pay_transfer_name")), amp(QStringLiteral("total_pay_transfer")), 32, true, false},
        {{}, amp(QStringLiteral("total_pay_cheque_name")), amp(QStringLiteral("total_pay_cheque")), 32, true, false},
        {{}, amp(QStringLiteral("total_pay_coupon_name")), amp(QStringLiteral("total_pay_coupon")), 32, true, false},
        {{}, amp(QStringLiteral("total_pay_credit_name")), amp(QStringLiteral("total_pay_credit")), 32, true, false},
        {{}, amp(QStringLiteral("total_pay_cash_name")), amp(QStringLiteral("total_pay_cash")), 32, true, false},
        {{}, amp(QStringLiteral("total_pay_cash_change_name")), amp(QStringLiteral("total_pay_cash_change")), 32, true, false},
        {{}, amp(QStringLiteral("total_piece_name")), amp(QStringLiteral("total_piece")), 24, false, false},
    };
    // Each row becomes an object with "condition" and "columns", the shape readTotalRows reads
    // back.
    Json list = Json::array();
    for (const Row &r : rows) {
        FormDesignRowModel row;
        row.condition = r.condition;
        row.columns = totalPair2(r.label, r.amount, r.size, r.bold, r.vatOnly);
        list.push_back(row.toJson());
    }
    return json::dumpText(list);
}

// Every form built here sums by type and by barcode and prints the logo and the prompt-pay part.
// Its footer is an empty object. The name and the form code are read from the POS setting at the
// time of the call.
FormDesignObjectBoxStruct makeForm(const QString &code, const QString &totalsJson)
{
    FormDesignObjectBoxStruct f;
    f.code = code;
    f.form_code = getPosFormCodeByCode(code);
    f.sum_by_type = true;
    f.sum_by_barcode = true;
    f.print_logo = true;
    f.print_prompt_pay = true;
    f.names_json = getPosFormNameByCode(code);
    f.detail_json = json::dumpText(columnsJson(detailColumns()));
    f.detail_extra_json = json::dumpText(columnsJson(extraColumns()));
    f.detail_total_json = totalsJson;
    f.detail_footer_json = QStringLiteral("{}");
    return f;
}

// A function-local static, so the list exists from first use and stays empty until loadFormDesign
// fills it.
QList<FormDesignObjectBoxStruct> &currentForms()
{
    static QList<FormDesignObjectBoxStruct> forms;
    return forms;
}
} // namespace

const ReceiptSettings &receiptSettings()
{
    // Built once from the struct's defaults and never changed, so every caller reads the same
    // values.
    static const ReceiptSettings settings;
    return settings;
}

QString getPosFormNameByCode(const QString &code)
{
    // Only the first slip with a matching code is used; any later slip with the same code is
    // ignored.
    for (const PosConfigSlipModel &slip : posConfig().slips) {
        if (slip.code != code)
            continue;
        Json list = Json::array();
        for (const LanguageDataModel &n : slip.formnames)
            list.push_back(n.toJson());
        return json::dumpText(list);
    }
    // When no slip has the code, the result is a list holding one empty object, not an empty list.
    return QStringLiteral("[{}]");
}

QString getPosFormCodeByCode(const QString &code)
{
    for (const PosConfigSlipModel &slip : posConfig().slips)
        if (slip.code == code)
            return slip.formcode;
    return {};
}

// The summary statement's totals are plain lists of column pairs, without the condition objects
// the receipts carry, so they are read with readColumnRows. Pieces, non-VAT items, VAT items and
// VAT print plain at 24, and the total amount prints bold at 32.
FormDesignObjectBoxStruct formSummaryStatement()
{
    Json totals = Json::array();
    for (const QString &name : {QStringLiteral("total_piece"), QStringLiteral("total_itm_except_vat_amount"),
                                QStringLiteral("total_item_vat_amount"), QStringLiteral("total_vat")})
        totals.push_back(columnsJson(totalPair(name)));
    totals.push_back(columnsJson(totalPair(QStringLiteral("total_amount"), 32, true)));
    return makeForm(QStringLiteral("S-01"), json::dumpText(totals));
}

QList<FormDesignObjectBoxStruct> builtInForms()
{
    // S-01 comes first, then the three receipt codes, which share one totals text built once.
    QList<FormDesignObjectBoxStruct> forms{formSummaryStatement()};
    const QString totals = receiptTotalsJson();
    for (const QString &code : {QStringLiteral("S-02"), QStringLiteral("S-03"), QStringLiteral("S-04")})
        forms.append(makeForm(code, totals));
    return forms;
}

// The reference stays valid for the life of the process, but loadFormDesign replaces what it
// holds.
const QList<FormDesignObjectBoxStruct> &formDesignList() { return currentForms(); }

// Rebuilding at each call picks up slip names and form codes changed since the last print.
void loadFormDesign() { currentForms() = builtInForms(); }

// A linear search from the front, so with duplicate codes the first form wins.
int findFormByCode(const QString &code)
{
    const auto &forms = currentForms();
    for (qsizetype i = 0; i < forms.size(); ++i)
        if (forms.at(i).code == code)
            return int(i);
    return -1;
}

namespace
{

// The JSON text of a list read entry by entry with `readEntry` (a Result); the first entry that
// does not read fails the list with its own error.
template <typename T, typename F>
Result<QList<T>> readListText(const QString &jsonText, const QString &notAList, F &&readEntry)
{
    // A text that does not parse returns the parser's own error unchanged.
    auto doc = json::parse(jsonText);
    if (!doc)
        return doc.error();
    // Valid JSON that is not an array, such as "{}", fails with the caller's message.
    if (!doc->is_array())
        return makeError(QStringLiteral("json"), notAList);
    QList<T> out;
    // Entries are read in order. The first one that fails ends the read, so a partial list is
    // never returned.
    for (const Json &entry : *doc) {
        auto read = readEntry(entry);
        if (!read)
            return read.error();
        out.append(*read);
    }
    return out;
}

} // namespace

Result<QList<FormDesignColumnModel>> readColumns(const QString &jsonText)
{
    // One line's columns: a JSON array of column objects.
    return readListText<FormDesignColumnModel>(jsonText, QStringLiteral("form columns: not a list"),
                                               &FormDesignColumnModel::fromJson);
}

Result<QList<FormDesignRowModel>> readTotalRows(const QString &jsonText)
{
    return readListText<FormDesignRowModel>(jsonText, QStringLiteral("form rows: not a list"),
                                            &FormDesignRowModel::fromJson);
}

Result<QList<QList<FormDesignColumnModel>>> readColumnRows(const QString &jsonText)
{
    // Each row is itself an array. It is turned back into text and read by readColumns, so one bad
    // cell fails the whole text.
    return readListText<QList<FormDesignColumnModel>>(
        jsonText, QStringLiteral("form rows: not a list"),
        [](const Json &row) { return readColumns(json::dumpText(row)); });
}

} // namespace zelu::printing
