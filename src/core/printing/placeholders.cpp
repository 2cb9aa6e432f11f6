/*
 * Turns saved-bill and open-order data into placeholder values and fills them into the command
 * text of a form's columns. Value builders map each placeholder name to its formatted text for an
 * item line, for an option and for the totals. fillPlaceholders swaps each &name& that has a value
 * and copies everything else as it is. headingRow and filledRow apply this column by column,
 * keeping only the form column's layout. printsAsOneLine tells whether two lines are sold alike by
 * price, discount text and discount per unit.
 */
#include "placeholders.h"

#include "common/numberformat.h"
#include "common/translation.h"

#include <algorithm>
#include <cmath>

namespace zelu::printing
{

namespace
{
// There are two number styles: money for quantities, prices and rates, and money2 for line amounts
// and totals.
QString money(double v) { return moneyFormat().format(v); }
QString money2(double v) { return moneyFormatAndDot().format(v); }

// Builds a line's discount label, empty when there is no formula. For example, formula "10%" with
// discount 5 and unit "pcs" gives the translated discount word, then " 10%=", then the formatted
// 5, the money symbol and "/pcs".
QString discountText(const QString &formula, double discount, const QString &unitName)
{
    if (formula.isEmpty())
        return {};
    QString t = language(QStringLiteral("discount"));
    // A formula with neither a percent sign nor a comma is not printed, so only the amount is
    // shown.
    if (formula.contains(QLatin1Char('%')) || formula.contains(QLatin1Char(',')))
        t += QStringLiteral(" ") + formula + QStringLiteral("=");
    t += QStringLiteral(" ") + money(discount) + QStringLiteral(" ") + language(QStringLiteral("money_symbol")) +
         QStringLiteral("/") + unitName;
    return t;
}

// The values of an item line, of a saved bill or of an open order: the unit price shows only
// when it says more than the line's amount (`shownAmount`, printed as `amountText`) does.
template <typename Line>
PlaceholderValues lineValues(const Line &line, const QString &lang, double shownAmount, const QString &amountText)
{
    const QString unit = getNameFromJsonLanguage(line.unit_name, lang);
    // With price 50 and shown amount 50, no unit price is printed. With price 50 and amount 100,
    // item_price is 50 and item_price_and_symbol is "@" followed by 50. A price of 0 never shows.
    const bool showPrice = line.price != 0 && line.price != shownAmount;
    return {
        {QStringLiteral("item_qty"), money(line.qty)},
        {QStringLiteral("item_name"), getNameFromJsonLanguage(line.item_name, lang)},
        {QStringLiteral("item_unit_name"), unit},
        {QStringLiteral("item_discount"), discountText(line.discount_text, line.discount, unit)},
        {QStringLiteral("item_price"), showPrice ? money(line.price) : QString()},
        {QStringLiteral("item_price_and_symbol"), showPrice ? QStringLiteral("@") + money(line.price) : QString()},
        {QStringLiteral("item_total_amount"), amountText},
    };
}

// The values of an option of an item line, saved or open.
template <typename Option> PlaceholderValues optionValues(const Option &o, const QString &lang)
{
    // Quantity and total are blank when zero. The unit price shows, with "@", only when it is
    // nonzero and differs from the option's total.
    return {
        {QStringLiteral("item_extra_qty"), o.qty != 0 ? money(o.qty) : QString()},
        {QStringLiteral("item_extra_name"), getNameFromJsonLanguage(o.item_name, lang)},
        {QStringLiteral("item_extra_unit_name"), getNameFromJsonLanguage(o.unit_name, lang)},
        {QStringLiteral("item_extra_price"), o.price != 0 && o.price != o.total_amount ? QStringLiteral("@") + money(o.price) : QString()},
        {QStringLiteral("item_extra_total_amount"), o.total_amount != 0 ? money(o.total_amount) : QString()},
    };
}

// a == b for amounts of a line: equal up to the noise of the doubles that carry them.
bool sameAmount(double a, double b)
{
    // The tolerance is relative (1e-9) but never below 1e-9 in absolute terms. For example,
    // 0.1+0.2 and 0.3 compare equal, while 100.00 and 100.01 do not.
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Example: discount 10 on quantity 2 and discount 5 on quantity 1 give 10*1 == 5*2, so the two
// lines match when price and discount text agree too.
template <typename Line> bool soldAlike(const Line &a, const Line &b)
{
    // The discounts per unit compared without a division: a line of quantity 0 has none to share.
    return sameAmount(a.price, b.price) && a.discount_text == b.discount_text &&
           sameAmount(a.discount * b.qty, b.discount * a.qty);
}

// Empty values leave spare blanks. Two passes shrink a run of up to four spaces to one: four
// become two, then one. A run of five ends as two.
QString collapseBlanks(QString s)
{
    s = s.trimmed();
    s.replace(QStringLiteral("  "), QStringLiteral(" "));
    s.replace(QStringLiteral("  "), QStringLiteral(" "));
    return s;
}
} // namespace

// An & starts a candidate name that runs to the next &. When that name has a value, the whole
// &name& is replaced and the scan resumes after the closing &. Otherwise only the first & is
// copied, so its closing & can start the next candidate. Example: "A & B &item_qty&" with item_qty
// 2 gives "A & B 2".
QString fillPlaceholders(const QString &commandText, const PlaceholderValues &values)
{
    QString out;
    out.reserve(commandText.size() + 16);
    qsizetype i = 0;
    while (i < commandText.size()) {
        const QChar c = commandText.at(i);
        if (c == QLatin1Char('&')) {
            const qsizetype close = commandText.indexOf(QLatin1Char('&'), i + 1);
            // indexOf gives -1 when no later & exists, so a lone & is copied as text.
            if (close > i) {
                const auto it = values.constFind(commandText.mid(i + 1, close - i - 1));
                if (it != values.constEnd()) {
                    out += it.value();
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return collapseBlanks(out);
}

PlaceholderValues billDetailValues(const BillDetailObjectBoxStruct &line, const QString &lang)
{
    // The printed amount is net of the line's own discount, and a VAT-exempt line gets an "n "
    // prefix. For example, total 120 and discount 20 print "n " and 100, and the unit price is
    // hidden when it equals 100.
    const double net = line.total_amount - line.discount;
    return lineValues(line, lang, net, (line.is_except_vat ? QStringLiteral("n ") : QString()) + money2(net));
}

PlaceholderValues billDetailExtraValues(const BillDetailExtraObjectBoxStruct &o, const QString &lang)
{
    return optionValues(o, lang);
}

// Each *_name key holds a fixed label. The two discount labels append the bill's formulas, and the
// VAT label appends the rate and "%". Absent optional amounts print as 0.
PlaceholderValues billTotalValues(const BillObjectBoxStruct &b)
{
    return {
        {QStringLiteral("total_piece_name"), QStringLiteral("จำนวนชิ้น")},
        {QStringLiteral("total_piece"), money2(b.total_qty)},
        {QStringLiteral("detail_total_amount_food_name"), QStringLiteral("ยอดรวมอาหาร")},
        {QStringLiteral("detail_total_amount_food_amount"), money2(b.food_amount.value_or(0))},
        {QStringLiteral("detail_total_amount_drink_name"), QStringLiteral("ยอดรวมเครื่องดื่ม/ของหวาน")},
        {QStringLiteral("detail_total_amount_drink_amount"), money2(b.beverage_amount.value_or(0))},
        {QStringLiteral("detail_total_amount_before_discount_name"), QStringLiteral("ยอดรวม")},
        {QStringLiteral("detail_total_amount_before_discount"), money2(b.detail_total_amount_before_discount.value_or(0))},
        {QStringLiteral("total_item_vat_amount_name"), QStringLiteral("มูลค่าสินค้ามีภาษี")},
        {QStringLiteral("total_item_vat_amount"), money2(b.total_item_vat_amount)},
        {QStringLiteral("total_itm_except_vat_amount_name"), QStringLiteral("มูลค่าสินค้ายกเว้นภาษี")},
        {QStringLiteral("total_itm_except_vat_amount"), money2(b.total_item_except_vat_amount)},
        {QStringLiteral("detail_total_discount_name"), QStringLiteral("ส่วนลดก่อนชำระเงิน ") + b.detail_discount_formula},
        {QStringLiteral("detail_total_discount_amount"), money2(b.detail_total_discount)},
        {QStringLiteral("total_discount_vat_name"), QStringLiteral("ส่วนลดสินค้ามีภาษี")},
        {QStringLiteral("total_discount_vat_amount"), money2(b.total_discount_vat_amount)},
        {QStringLiteral("total_discount_vat_except_name"), QStringLiteral("ส่วนลดสินค้ายกเว้นภาษี")},
        {QStringLiteral("total_discount_vat_except_amount"), money2(b.total_discount_except_vat_amount)},
        {QStringLiteral("total_discount_name"), QStringLiteral("ส่วนลดท้ายบิล ") + b.discount_formula},
        {QStringLiteral("total_discount_amount"), money2(b.total_discount)},
        {QStringLiteral("total_item_vat_amount_after_discount_name"), QStringLiteral("มูลค่าหลังคิดภาษี")},
        {QStringLiteral("total_item_vat_amount_after_discount"), money2(b.amount_after_calc_vat)},
        {QStringLiteral("total_item_except_vat_amount_after_discount_name"), QStringLiteral("มูลค่ายกเว้นภาษี")},
        {QStringLiteral("total_item_except_vat_amount_after_discount"), money2(b.amount_except_vat)},
        {QStringLiteral("detail_total_amount_name"), QStringLiteral("ยอดรวมก่อนคิดเงิน")},
        {QStringLiteral("detail_total_amount"), money2(b.detail_total_amount)},
        {QStringLiteral("total_amount_after_discount_name"), QStringLiteral("ยอดรวมหลังหักส่วนลดท้ายบิล")},
        {QStringLiteral("total_amount_after_discount"), money2(b.total_amount_after_discount.value_or(0))},
        {QStringLiteral("round_amount_name"), QStringLiteral("ปัดเศษ")},
        {QStringLiteral("round_amount"), money2(b.round_amount)},
        {QStringLiteral("total_amount_name"), QStringLiteral("ยอดรวมสุทธิ")},
        {QStringLiteral("total_amount"), money2(b.total_amount)},
        {QStringLiteral("total_before_except_vat_name"), QStringLiteral("มูลค่าสินค้ายกเว้นภาษี")},
        {QStringLiteral("total_before_except_vat"), money2(b.amount_except_vat)},
        {QStringLiteral("total_before_vat_name"), QStringLiteral("มูลค่าก่อนภาษี")},
        {QStringLiteral("total_before_vat"), money2(b.amount_before_calc_vat)},
        {QStringLiteral("total_vat_name"), QStringLiteral("ภาษีมูลค่าเพิ่ม : ") + money(b.vat_rate) + QStringLiteral("%")},
        {QStringLiteral("total_vat"), money2(b.total_vat_amount)},
        {QStringLiteral("total_pay_cash_name"), QStringLiteral("ชำระเงินสด")},
        {QStringLiteral("total_pay_cash"), money2(b.pay_cash_amount)},
        {QStringLiteral("total_pay_cash_change_name"), QStringLiteral("เงินทอน")},
        {QStringLiteral("total_pay_cash_change"), money2(b.pay_cash_change)},
        {QStringLiteral("total_pay_qr_name"), QStringLiteral("ชำระด้วย QR Code")},
        {QStringLiteral("total_pay_qr"), money2(b.sum_qr_code)},
        {QStringLiteral("total_pay_credit_card_name"), QStringLiteral("ชำระด้วยบัตรเครดิต")},
        {QStringLiteral("total_pay_credit_card"), money2(b.sum_credit_card)},
        {QStringLiteral("total_pay_transfer_name"), QStringLiteral("ชำระด้วยเงินโอน")},
        {QStringLiteral("total_pay_transfer"), money2(b.sum_money_transfer)},
        {QStringLiteral("total_pay_cheque_name"), QStringLiteral("ชำระด้วยเช็ค")},
        {QStringLiteral("total_pay_cheque"), money2(b.sum_cheque)},
        {QStringLiteral("total_pay_coupon_name"), QStringLiteral("ชำระด้วยคูปอง")},
        {QStringLiteral("total_pay_coupon"), money2(b.sum_coupon)},
        {QStringLiteral("total_pay_credit_name"), QStringLiteral("เงินเชื่อ")},
        {QStringLiteral("total_pay_credit"), money2(b.sum_credit)},
    };
}

PlaceholderValues holdDetailValues(const PosProcessDetailModel &line, const QString &lang)
{
    // An open line is shown at its total with no discount deducted, formatted with money rather
    // than money2. Its unit price is hidden when it equals that total.
    return lineValues(line, lang, line.total_amount, money(line.total_amount));
}

PlaceholderValues holdDetailExtraValues(const PosProcessDetailExtraModel &o, const QString &lang)
{
    return optionValues(o, lang);
}

// Holds only pieces, taxed and exempt item values, VAT and the net total, each with its fixed
// label.
PlaceholderValues holdTotalValues(const PosProcessModel &o)
{
    return {
        {QStringLiteral("total_piece_name"), QStringLiteral("จำนวนชิ้น")},
        {QStringLiteral("total_piece"), money2(o.total_piece)},
        {QStringLiteral("total_item_vat_amount_name"), QStringLiteral("รวมสินค้ามีภาษี")},
        {QStringLiteral("total_item_vat_amount"), money2(o.total_item_vat_amount)},
        {QStringLiteral("total_itm_except_vat_amount_name"), QStringLiteral("รวมสินค้ายกเว้นภาษี")},
        {QStringLiteral("total_itm_except_vat_amount"), money2(o.total_item_except_vat_amount)},
        {QStringLiteral("total_vat_name"), QStringLiteral("ภาษีมูลค่าเพิ่ม : ") + money(o.vat_rate) + QStringLiteral("%")},
        {QStringLiteral("total_vat"), money2(o.total_vat_amount)},
        {QStringLiteral("total_amount_name"), QStringLiteral("ยอดรวมสุทธิ")},
        {QStringLiteral("total_amount"), money2(o.total_amount)},
    };
}

// Both overloads apply the same soldAlike test, to saved and to open lines.
bool printsAsOneLine(const BillDetailObjectBoxStruct &a, const BillDetailObjectBoxStruct &b)
{
    return soldAlike(a, b);
}

bool printsAsOneLine(const PosProcessDetailModel &a, const PosProcessDetailModel &b)
{
    return soldAlike(a, b);
}

// Carries over only the form column's width, font size and alignment; its header names and command
// text are not copied.
FormDesignColumnModel printedColumn(const FormDesignColumnModel &form, const QString &text, bool bold)
{
    FormDesignColumnModel c;
    c.text = text;
    c.width = form.width;
    c.font_size = form.font_size;
    c.font_weight_bold = bold;
    c.text_align = form.text_align;
    return c;
}

// Every heading cell is bold, whatever the form's setting.
QList<FormDesignColumnModel> headingRow(const QList<FormDesignColumnModel> &columns, const QString &languageCode)
{
    QList<FormDesignColumnModel> row;
    for (const FormDesignColumnModel &c : columns)
        row << printedColumn(c, getNameFromLanguage(c.header_names, languageCode), true);
    return row;
}

// Boldness::AsColumn keeps each column's own bold flag; any other value prints the whole row
// plain.
QList<FormDesignColumnModel> filledRow(const QList<FormDesignColumnModel> &columns, const PlaceholderValues &values,
                                       Boldness boldness)
{
    QList<FormDesignColumnModel> row;
    for (const FormDesignColumnModel &c : columns)
        row << printedColumn(c, fillPlaceholders(c.command_text, values),
                             boldness == Boldness::AsColumn && c.font_weight_bold);
    return row;
}

} // namespace zelu::printing
