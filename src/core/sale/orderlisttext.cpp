/*
 * Turns a sale order into the text rows that the order list and its footer show. orderLineRows
 * expands one order line into a main row followed by its option, option-total and discount rows,
 * each carrying the amounts it shows. orderFooterRows picks between a plain summary and a VAT
 * breakdown of the order's totals. Names come from the multilingual JSON fields through
 * getNameFromJsonLanguage, labels come through language(), and numbers are formatted by
 * moneyFormat().
 */
#include "orderlisttext.h"

#include "common/numberformat.h"
#include "common/translation.h"

namespace zelu
{

QString OrderTextRow::qtyText() const
{
    // Produces a leading space, the quantity as moneyFormat() formats it, a space and the unit.
    return QLatin1Char(' ') + moneyFormat().format(qty) + QLatin1Char(' ') + unit;
}

QList<OrderTextRow> orderLineRows(const PosProcessDetailModel &line, bool active, const QString &lang)
{
    QList<OrderTextRow> rows;
    const QString itemName = getNameFromJsonLanguage(line.item_name, lang);
    const QString unitName = getNameFromJsonLanguage(line.unit_name, lang);
    // The main row's name carries the remark in brackets and, for a VAT-exempt line, one more
    // bracketed marker. The option-total row below uses the bare item name.
    QString name = itemName;
    if (!line.remark.isEmpty())
        name += QStringLiteral(" (") + line.remark + QLatin1Char(')');
    if (line.is_except_vat)
        name += QStringLiteral(" (ยกเว้นภาษี)");
    // Only the main row takes the caller's active flag; every other row is built with false.
    rows.append({OrderTextRow::Tone::main, name, line.qty, line.price, line.price_original, line.total_amount, unitName,
                 line.barcode, line.image_url, active});

    double optionSum = 0.0;
    for (const PosProcessDetailExtraModel &choice : line.extra) {
        optionSum += choice.total_amount;
        // An option priced 0 shows a total of 0, yet its total_amount still counts in optionSum.
        rows.append({OrderTextRow::Tone::option, getNameFromJsonLanguage(choice.item_name, lang), choice.qty, choice.price,
                     choice.price, choice.price != 0.0 ? choice.total_amount : 0.0, QString(), QString(), QString(), false});
    }
    // Example: a line total of 100 with options of 20 and 15 gives an option-total row of 135. A
    // discount of 10 then adds a row of -10 and an after-discount row of 125.
    if (optionSum != 0.0) {
        rows.append({OrderTextRow::Tone::optionTotal,
                     QLatin1Char(' ') + language(QStringLiteral("total")) + QStringLiteral(" : ") + itemName + QLatin1Char('/') + unitName,
                     0.0, 0.0, 0.0, line.total_amount + optionSum, QString(), QString(), QString(), false});
    }
    if (line.discount != 0.0) {
        rows.append({OrderTextRow::Tone::discount, language(QStringLiteral("discount")) + QStringLiteral(" : ") + line.discount_text,
                     0.0, 0.0, 0.0, -line.discount, QString(), QString(), QString(), false});
        rows.append({OrderTextRow::Tone::afterDiscount,
                     language(QStringLiteral("after_discount")) + QStringLiteral(" : ") + line.discount_text, 0.0, 0.0, 0.0,
                     line.total_amount + optionSum - line.discount, QString(), QString(), QString(), false});
    }
    return rows;
}

namespace
{

QString countLabel(const PosProcessModel &order)
{
    // The line count is the number of entries in details; the piece count is total_piece.
    return language(QStringLiteral("total")) + QLatin1Char(' ') + QString::number(order.details.size()) + QLatin1Char(' ') +
           language(QStringLiteral("line")) + QLatin1Char(' ') + moneyFormat().format(order.total_piece) + QLatin1Char(' ') +
           language(QStringLiteral("piece"));
}

QList<FooterRow> plainRows(const PosProcessModel &order, bool withVat)
{
    // The three opening rows are always present. The discount row, the VAT row and the grand-total
    // row are added only when the order has a detail discount.
    QList<FooterRow> rows{{countLabel(order), order.detail_total_amount_before_discount, false},
                          {language(QStringLiteral("total_food_cost")), order.total_food_amount, false},
                          {language(QStringLiteral("total_drink_snack_cost")), order.total_drink_amount, false}};
    if (order.detail_total_discount == 0.0)
        return rows;
    rows.append({language(QStringLiteral("ส่วนลด")) + QStringLiteral(" : ") + order.detail_discount_formula,
                 order.detail_total_discount, false});
    if (withVat)
        rows.append({language(QStringLiteral("value_added_tax")), order.total_vat_amount, false});
    rows.append({language(QStringLiteral("รวมทั้งสิ้น")), order.total_amount, false});
    return rows;
}

QList<FooterRow> vatRows(const PosProcessModel &order)
{
    QList<FooterRow> rows{{countLabel(order), order.detail_total_amount_before_discount, true},
                          {language(QStringLiteral("total_food_cost")), order.total_food_amount, false},
                          {language(QStringLiteral("total_drink_snack_cost")), order.total_drink_amount, false}};
    const QString piece = QLatin1Char(' ') + language(QStringLiteral("piece"));
    // The split into taxed and exempt rows appears only when some pieces are exempt, that is, when
    // the two piece counts differ.
    if (order.total_piece != order.total_piece_vat) {
        rows.append({language(QStringLiteral("product_has_tax")) + QStringLiteral(" : ") + moneyFormat().format(order.total_piece_vat) + piece,
                     order.total_item_vat_amount, false});
        rows.append({language(QStringLiteral("product_tax_exempt")) + QStringLiteral(" : ") +
                         moneyFormat().format(order.total_piece_except_vat) + piece,
                     order.total_item_except_vat_amount, false});
    }
    if (order.detail_total_discount != 0.0) {
        rows.append({language(QStringLiteral("discount_product")) + QStringLiteral(" : ") + order.detail_discount_formula,
                     order.detail_total_discount, true});
        const bool both = order.total_discount_vat_amount != 0.0 && order.total_discount_except_vat_amount != 0.0;
        // When the discount falls on both taxed and exempt goods, both discount rows get the
        // "average" label in front.
        const QString prefix = both ? language(QStringLiteral("average")) : QString();
        if (order.total_discount_vat_amount != 0.0)
            rows.append({prefix + language(QStringLiteral("discount_product_vat")), order.total_discount_vat_amount, false});
        if (order.total_discount_except_vat_amount != 0.0)
            rows.append({prefix + language(QStringLiteral("discount_prtoduct_no_vat")), order.total_discount_except_vat_amount, false});
    }
    if (order.amount_before_calc_vat != 0.0)
        rows.append({language(QStringLiteral("pre_tax_value")), order.amount_before_calc_vat, false});
    if (order.total_vat_amount != 0.0)
        rows.append({language(QStringLiteral("value_added_tax")), order.total_vat_amount, true});
    // These rows are skipped when zero or when equal to the total, which the last row already
    // shows.
    if (order.amount_after_calc_vat != 0.0 && order.amount_after_calc_vat != order.total_amount)
        rows.append({language(QStringLiteral("value_after_tax")), order.amount_after_calc_vat, false});
    if (order.amount_except_vat != 0.0 && order.amount_except_vat != order.total_amount)
        rows.append({language(QStringLiteral("value_tax_exempt")), order.amount_except_vat, false});
    rows.append({language(QStringLiteral("total")), order.total_amount, true});
    return rows;
}

} // namespace

QList<FooterRow> orderFooterRows(const PosProcessModel &order, bool showDetail, bool vatRegister, std::int64_t vatType)
{
    // A VAT-registered shop showing detail gets the breakdown. Otherwise the plain rows are used,
    // and they include VAT only when detail is hidden, the shop is VAT-registered and vatType is
    // 1.
    if (showDetail && vatRegister)
        return vatRows(order);
    return plainRows(order, !showDetail && vatRegister && vatType == 1);
}

} // namespace zelu
