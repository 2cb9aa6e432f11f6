#include "entrybounds.h"

#include "numberinput.h"
#include "rounddouble.h"
#include "translation.h"

#include <QDebug>

#include <cmath>

namespace zelu
{

namespace
{

// 2^53 satang: past it a double no longer tells one satang from the next.
constexpr double largestExactSatang = 9007199254740992.0;

Error refused(const QString &code, const QString &key, double value)
{
    qInfo().noquote() << "refused" << code << QString::number(value, 'g', 17);
    return makeError(code, language(key));
}

} // namespace

std::optional<qint64> satangOf(double baht)
{
    if (!std::isfinite(baht))
        return std::nullopt;
    const double satang = baht * 100.0;
    if (std::fabs(satang) >= largestExactSatang)
        return std::nullopt;
    return std::llround(satang);
}

qint64 toSatang(double baht)
{
    if (const std::optional<qint64> satang = satangOf(baht))
        return *satang;
    qWarning() << "an amount past what a satang count holds was taken as 0:" << baht;
    return 0;
}

Result<double> checkAmount(double baht)
{
    const std::optional<qint64> satang = satangOf(baht);
    if (!satang || *satang > maxAmountSatang)
        return refused(QStringLiteral("bounds.amount"), QStringLiteral("amount_too_large"), baht);
    if (*satang < 0 || baht < 0)
        return refused(QStringLiteral("bounds.negative"), QStringLiteral("amount_negative"), baht);
    // A third decimal is more than the till can pay out; a double's own noise is not.
    // Within the bound a double holds the satang to about 1e-7, so a thousandth of one is a
    // third decimal that was typed.
    if (std::fabs(baht * 100.0 - double(*satang)) > 1e-3)
        return refused(QStringLiteral("bounds.satang"), QStringLiteral("amount_below_satang"), baht);
    return fromSatang(*satang);
}

Result<double> checkPrice(double baht)
{
    const std::optional<qint64> satang = satangOf(baht);
    if (!satang || *satang > maxAmountSatang)
        return refused(QStringLiteral("bounds.amount"), QStringLiteral("amount_too_large"), baht);
    if (baht < 0)
        return refused(QStringLiteral("bounds.negative"), QStringLiteral("amount_negative"), baht);
    // A double's own noise around a whole satang (80.0000001, 1e-9) is that satang; a finer
    // price (0.125 a gram) is kept as it is.
    if (std::fabs(baht * 100.0 - double(*satang)) <= 1e-3)
        return fromSatang(*satang);
    return baht;
}

Result<qint64> checkGuestCount(qint64 count)
{
    if (count < 0 || count > maxGuestCount) {
        qInfo().noquote() << "refused bounds.guests" << count;
        return makeError(QStringLiteral("bounds.guests"), language(QStringLiteral("guest_count_refused")));
    }
    return count;
}

namespace
{

// A quantity in whole thousandths. Within the bounds a double holds a thousandth to about 1e-9,
// so a thousandth of one off is a fourth decimal that was sent; less is a double's own noise.
std::optional<qint64> thousandthsOf(double qty)
{
    if (!std::isfinite(qty))
        return std::nullopt;
    const double thousandths = qty * 1000.0;
    if (std::fabs(thousandths) >= largestExactSatang)
        return std::nullopt;
    const qint64 rounded = std::llround(thousandths);
    if (std::fabs(thousandths - double(rounded)) > 1e-3)
        return std::nullopt;
    return rounded;
}

} // namespace

Result<double> checkQuantity(double qty)
{
    if (!std::isfinite(qty) || qty <= 0)
        return refused(QStringLiteral("bounds.quantity"), QStringLiteral("quantity_not_positive"), qty);
    if (qty > maxQuantity)
        return refused(QStringLiteral("bounds.quantity"), QStringLiteral("quantity_too_large"), qty);
    // A gram of a kilo is the finest part a line is sold in: a value that rounds to none is
    // finer than that, whatever the tolerance for noise.
    const std::optional<qint64> thousandths = thousandthsOf(qty);
    if (!thousandths || *thousandths < 1)
        return refused(QStringLiteral("bounds.quantity"), QStringLiteral("quantity_too_fine"), qty);
    return double(*thousandths) / 1000.0;
}

Result<double> checkStockQuantity(double qty)
{
    if (!std::isfinite(qty) || std::fabs(qty) > maxStockQuantity)
        return refused(QStringLiteral("bounds.stock"), QStringLiteral("stock_quantity_too_large"), qty);
    const std::optional<qint64> thousandths = thousandthsOf(qty);
    if (!thousandths)
        return refused(QStringLiteral("bounds.stock"), QStringLiteral("quantity_too_fine"), qty);
    return double(*thousandths) / 1000.0;
}

Result<double> checkOptionPrice(double baht)
{
    const std::optional<qint64> satang = satangOf(baht);
    if (!satang || *satang > maxAmountSatang || *satang < -maxAmountSatang)
        return refused(QStringLiteral("bounds.option"), QStringLiteral("option_price_out_of_range"), baht);
    return baht == 0.0 ? 0.0 : baht; // -0 is 0
}

Result<double> optionPriceFromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    const std::optional<double> value = parseDecimal(t);
    if (!value) {
        qInfo().noquote() << "refused bounds.option" << t.left(40);
        return makeError(QStringLiteral("bounds.option"),
                         language(QStringLiteral("option_price_not_a_number")));
    }
    return checkOptionPrice(*value);
}

std::optional<qint64> lineSatang(double qty, double price)
{
    if (!std::isfinite(qty))
        return std::nullopt;
    const double thousandthsValue = qty * 1000.0;
    if (std::fabs(thousandthsValue) >= largestExactSatang)
        return std::nullopt;
    const qint64 thousandths = std::llround(thousandthsValue);
    // The price is counted in whole satang, halves away from zero, as the order's compile rounds
    // a price before it multiplies (an option of 0.125 a gram counts 0.13).
    const std::optional<qint64> satang = satangOf(price);
    if (!satang)
        return std::nullopt;
    qint64 product = 0;
    if (__builtin_mul_overflow(thousandths, *satang, &product))
        return std::nullopt;
    // Halves away from zero, as every amount of a bill is rounded.
    const qint64 whole = product / 1000;
    const qint64 rest = product % 1000;
    if (rest >= 500)
        return whole + 1;
    if (rest <= -500)
        return whole - 1;
    return whole;
}

std::optional<qint64> itemSatang(double qty, double price)
{
    if (!std::isfinite(qty) || !std::isfinite(price))
        return std::nullopt;
    const double thousandthsValue = qty * 1000.0;
    if (std::fabs(thousandthsValue) >= largestExactSatang)
        return std::nullopt;
    // The quantity in whole thousandths, as a line holds it.
    const double amount = double(std::llround(thousandthsValue)) / 1000.0 * price;
    if (!std::isfinite(amount) || std::fabs(amount) * 100.0 >= largestExactSatang)
        return std::nullopt;
    return satangOf(roundFixed2(amount));
}

Result<qint64> checkLineSatang(std::optional<qint64> satang)
{
    if (satang && *satang < 0) {
        qInfo().noquote() << "refused line_amount_negative" << *satang << "satang";
        return makeError(QStringLiteral("bounds.total"), language(QStringLiteral("line_amount_negative")));
    }
    return checkTotalSatang(satang, QStringLiteral("line_amount_too_large"));
}

std::optional<qint64> addSatang(std::optional<qint64> a, std::optional<qint64> b)
{
    qint64 sum = 0;
    if (!a || !b || __builtin_add_overflow(*a, *b, &sum))
        return std::nullopt;
    return sum;
}

Result<qint64> checkTotalSatang(std::optional<qint64> satang, const QString &key)
{
    if (!satang || *satang > maxAmountSatang || *satang < -maxAmountSatang) {
        qInfo().noquote() << "refused" << key
                          << (satang ? QString::number(*satang) : QStringLiteral("overflow")) << "satang";
        return makeError(QStringLiteral("bounds.total"), language(key));
    }
    return *satang;
}

Result<double> amountFromText(const QString &text)
{
    QString t = text;
    t.remove(u' ');
    if (t.isEmpty())
        return 0.0;
    const std::optional<double> value = parseDecimal(t);
    if (!value)
        return makeError(QStringLiteral("format"), language(QStringLiteral("amount_not_a_number")));
    return checkAmount(*value);
}

Result<QString> checkDiscountFormula(const QString &formula)
{
    QString compact = formula;
    compact.remove(u' ');
    for (QStringView term : QStringView(compact).split(u',', Qt::SkipEmptyParts)) {
        const bool percent = term.endsWith(u'%');
        const std::optional<double> value = parseDecimal(percent ? term.chopped(1) : term);
        if (!value)
            return makeError(QStringLiteral("format"), language(QStringLiteral("amount_not_a_number")));
        if (!percent) {
            if (Result<double> amount = checkAmount(*value); !amount)
                return amount.error();
        } else if (!std::isfinite(*value) || *value < 0 || *value > 100) {
            return refused(QStringLiteral("bounds.percent"), QStringLiteral("discount_percent_too_large"),
                           *value);
        }
    }
    return formula;
}

bool amountTextFits(const QString &text)
{
    const std::optional<double> value = parseDecimal(text);
    if (!value)
        return text.isEmpty() || text == u"." || text == u"0.";
    const std::optional<qint64> satang = satangOf(*value);
    return satang && *satang >= 0 && *satang <= maxAmountSatang;
}

} // namespace zelu
