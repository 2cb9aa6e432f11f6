/*
 * Notes a table's ended bill discount as a value the store keeps, under a key made from the folded
 * table number, then takes it off the row. guestsLeftTable does that and also clears the guests'
 * counts, customer and remark. endedTableDiscount compares a formula sent later with the noted
 * one.
 */
#include "tableguests.h"

#include "store/store.h"
#include "store/textfold.h"

namespace zelu
{

namespace
{

QString endedDiscountKey(const QString &number)
{
    return QStringLiteral("order.table-ended-discount/") + QString::fromStdString(store::foldText(number));
}

} // namespace

VoidResult endTableDiscount(store::Store &store, TableProcessObjectBoxStruct &row)
{
    // Noted until another discount is done with there: a table whose row no longer holds it
    // (freed again after its bill) does not forget it.
    if (row.detail_discount_formula.isEmpty())
        return {};
    if (VoidResult noted =
            store.setKeptValue(endedDiscountKey(row.number), row.detail_discount_formula.toUtf8());
        !noted)
        return noted;
    // Cleared only after the note is written: if the write fails, the row still holds the formula.
    row.detail_discount_formula.clear();
    return {};
}

VoidResult guestsLeftTable(store::Store &store, TableProcessObjectBoxStruct &row)
{
    if (VoidResult ended = endTableDiscount(store, row); !ended)
        return ended;
    row.man_count = 0;
    row.woman_count = 0;
    row.child_count = 0;
    if (!row.is_delivery) {
        row.customer_code_or_telephone.clear();
        row.customer_name.clear();
        row.customer_address.clear();
        row.remark.clear();
    }
    return {};
}

Result<bool> endedTableDiscount(store::Store &store, const QString &number, const QString &formula)
{
    if (formula.isEmpty())
        return false;
    auto kept = store.keptValue(endedDiscountKey(number));
    if (!kept)
        return kept.error();
    // No noted value means false, as does any formula other than the last one noted.
    return kept->has_value() && QString::fromUtf8(**kept) == formula;
}

} // namespace zelu
