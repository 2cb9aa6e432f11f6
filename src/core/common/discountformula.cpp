/*
 * Adds up the terms of a comma-separated discount formula, each percentage taken of what the
 * earlier terms left.
 */
#include "discountformula.h"

#include "numberinput.h"

#include <QStringList>

namespace zelu
{

double calcDiscountFormula(const QString &formula, double amount)
{
    QString text = formula.trimmed();
    text.remove(QLatin1Char(' '));
    double remaining = amount;
    double total = 0;
    for (QString term : text.split(QLatin1Char(','))) {
        double discount;
        if (term.contains(QLatin1Char('%'))) {
            term.remove(QLatin1Char('%'));
            const auto percent = parseDecimal(term.trimmed());
            if (!percent)
                continue;
            // For example, "10%,20" on 100 takes 10, leaving 90, then 20, a total of 30, while
            // "20,10%" takes 20, then 8, a total of 28.
            discount = remaining * *percent / 100;
        } else {
            const auto plain = parseDecimal(term.trimmed());
            if (!plain)
                continue;
            discount = *plain;
        }
        total += discount;
        remaining -= discount;
    }
    return total;
}

} // namespace zelu
