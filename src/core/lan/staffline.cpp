#include "staffline.h"

#include "devicemodels.h"
#include "lanstore.h"
#include "tableorders.h"

#include "common/entrybounds.h"
#include "common/json.h"
#include "common/kitchennote.h"
#include "common/translation.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/store.h"
#include "store/storeopen.h"

#include <QCryptographicHash>

#include <cmath>

namespace zelu::lan
{

namespace
{

Error refusedWith(const QString &key, const QString &arg = QString())
{
    const QString text = language(key);
    return makeError(QStringLiteral("lan.refused"), arg.isNull() ? text : text.arg(arg));
}

// A name as a reason may show it: a name of thousands of characters is cut.
QString shown(const QString &name)
{
    return name.size() > 40 ? name.left(40) + QStringLiteral("…") : name;
}

// A number as a device may write it: a JSON number, or a text that reads as one whole.
std::optional<double> numberOfKind(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    bool ok = false;
    const double d = json::qstr(value.get<std::string>()).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// The chosen options as a staff device writes them: a list of option groups, each with a list of
// choices whose "selected" is true or false. A selected choice's price ("priceValue", else
// "price"; none is a free choice) and count ("qty") are numbers, and its price text, where it has one, is the
// same price (a cancel prices the line at it).
VoidResult checkOptionKinds(const QString &optionSelected)
{
    if (optionSelected.trimmed().isEmpty())
        return {};
    Result<Json> parsed = json::parse(optionSelected);
    if (!parsed)
        return refusedWith(QStringLiteral("option_not_read"), QStringLiteral("optionSelected"));
    if (parsed->is_null())
        return {};
    if (!parsed->is_array())
        return refusedWith(QStringLiteral("option_not_read"), QStringLiteral("optionSelected"));
    for (const Json &group : *parsed) {
        if (!group.is_object())
            return refusedWith(QStringLiteral("option_not_read"), QStringLiteral("optionSelected"));
        const auto choices = group.find("choices");
        if (choices == group.end() || choices->is_null())
            continue;
        if (!choices->is_array())
            return refusedWith(QStringLiteral("option_not_read"), QStringLiteral("choices"));
        for (const Json &choice : *choices) {
            if (!choice.is_object())
                return refusedWith(QStringLiteral("option_not_read"), QStringLiteral("choices"));
            const auto selected = choice.find("selected");
            if (selected == choice.end())
                continue;
            if (!selected->is_boolean())
                return refusedWith(QStringLiteral("option_not_read"), QStringLiteral("selected"));
            if (!selected->get<bool>())
                continue;
            const auto value = choice.find("priceValue");
            const auto text = choice.find("price");
            const auto qty = choice.find("qty");
            std::optional<double> price = 0.0; // a choice that names no price is free
            if (value != choice.end())
                price = numberOfKind(*value);
            else if (text != choice.end())
                price = numberOfKind(*text);
            if (!price)
                return refusedWith(QStringLiteral("option_not_read"), QStringLiteral("priceValue"));
            if (qty != choice.end() && !numberOfKind(*qty))
                return refusedWith(QStringLiteral("option_not_read"), QStringLiteral("qty"));
            if (text != choice.end() && !(text->is_string() && text->get<std::string>().empty())) {
                const std::optional<double> written = numberOfKind(*text);
                if (!written)
                    return refusedWith(QStringLiteral("option_not_read"), QStringLiteral("price"));
                const std::optional<qint64> a = satangOf(*written);
                const std::optional<qint64> b = satangOf(*price);
                if (!a || !b || *a != *b)
                    return makeError(
                        QStringLiteral("lan.refused"),
                        language(QStringLiteral("option_prices_differ"))
                            .arg(QString::number(*written, 'g', 12), QString::number(*price, 'g', 12)));
            }
        }
    }
    return {};
}

} // namespace

// A line's quantities in whole thousandths: what was ordered is what is left and what was
// cancelled. A line of less ordered than it holds would go at the clean-up of a split.
VoidResult checkOrderedQuantity(const OrderTempObjectBoxStruct &line)
{
    const auto thousandths = [](double q) { return std::llround(q * 1000.0); };
    if (thousandths(line.orderQty) != thousandths(line.qty) + thousandths(line.cancelQty))
        return makeError(QStringLiteral("lan.refused"),
                         language(QStringLiteral("order_qty_refused"))
                             .arg(QString::number(line.orderQty, 'g', 12), QString::number(line.qty, 'g', 12),
                                  QString::number(line.cancelQty, 'g', 12)));
    return {};
}

namespace
{

QString joinedKey(const QString &orderGuid)
{
    // A guid is the device's text, of any length: the key is its digest.
    return QStringLiteral("lan.line-joined/") +
           QString::fromLatin1(
               QCryptographicHash::hash(orderGuid.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

bool staffRefusal(const Error &error)
{
    return !error.code.startsWith(QLatin1String("store"));
}

Result<TableProcessObjectBoxStruct> heldTable(const QString &number)
{
    auto table = tableByNumber(number);
    if (!table)
        return table.error();
    if (!*table)
        return refusedWith(QStringLiteral("table_not_held"), shown(number));
    return **table;
}

bool newTableNameReads(const QString &number)
{
    if (number.isEmpty() || number.size() > 64 || number.trimmed() != number)
        return false;
    for (const QChar c : number)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return false;
    return true;
}

Result<OrderTempObjectBoxStruct> readStaffLine(const QString &data, StaffLineUse use)
{
    Result<OrderTempObjectBoxStruct> read = readRecord<OrderTempObjectBoxStruct>(data);
    if (!read)
        return read.error();
    // The guid is what makes a line sent again one line: a line without one is not taken.
    if (read->orderGuid.trimmed().isEmpty())
        return refusedWith(QStringLiteral("line_guid_missing"));
    read->remark = boundedNote(read->remark, QStringLiteral("staff device line ") + shown(read->orderGuid));
    if (VoidResult kinds = checkOptionKinds(read->optionSelected); !kinds)
        return kinds.error();
    Result<OrderTempObjectBoxStruct> line = checkedOrderLine(std::move(read).value());
    if (!line)
        return line.error();
    if (use == StaffLineUse::cartUpdate) {
        const auto thousandths = [](double q) { return std::llround(q * 1000.0); };
        if (thousandths(line->orderQty) > thousandths(line->qty) + thousandths(line->cancelQty))
            line->orderQty = double(thousandths(line->qty) + thousandths(line->cancelQty)) / 1000.0;
    }
    if (VoidResult ordered = checkOrderedQuantity(*line); !ordered)
        return ordered.error();
    Result<TableProcessObjectBoxStruct> table = heldTable(line->orderId);
    if (!table)
        return table.error();
    if (sameTableNumber(line->orderIdMain, line->orderId))
        line->orderIdMain = table->number;
    line->orderId = table->number;
    // A line the terminal cannot bill never reaches the kitchen.
    auto product = productBarcodeHelper().selectByBarcodeFirst(line->barcode, {});
    if (!product)
        return product.error();
    if (!*product)
        return refusedWith(QStringLiteral("line_product_unknown"), shown(line->barcode));
    return line;
}

Result<std::optional<KnownLine>> knownLine(const QString &orderGuid)
{
    store::Store *db = objectBoxStore();
    if (!db)
        return makeError(QStringLiteral("store.closed"), QStringLiteral("no store"));
    auto kept = db->keptValue(joinedKey(orderGuid));
    if (!kept)
        return kept.error();
    std::optional<KnownLine> known;
    if (kept->has_value()) {
        const QString note = QString::fromUtf8(**kept);
        known = KnownLine{{note.section(QLatin1Char('\n'), 0, 0)}, note.section(QLatin1Char('\n'), 1)};
    }
    auto stored = linesOfGuid(orderGuid);
    if (!stored)
        return stored.error();
    if (!stored->empty()) {
        if (!known)
            known = KnownLine{{}, stored->front().barcode};
        known->orderIds.append(stored->front().orderId);
    }
    return known;
}

VoidResult noteLineJoined(const QString &orderGuid, const OrderTempObjectBoxStruct &line)
{
    store::Store *db = objectBoxStore();
    if (!db)
        return makeError(QStringLiteral("store.closed"), QStringLiteral("no store"));
    const QString key = joinedKey(orderGuid);
    auto kept = db->keptValue(key);
    if (!kept)
        return kept.error();
    if (kept->has_value())
        return {}; // where it was ordered stays
    return db->setKeptValue(key, (line.orderId + QLatin1Char('\n') + line.barcode).toUtf8());
}

VoidResult checkTableState(const TableProcessObjectBoxStruct &table)
{
    for (const qint64 count : {table.man_count, table.woman_count, table.child_count})
        if (Result<qint64> checked = checkGuestCount(count); !checked)
            return makeError(QStringLiteral("lan.refused"), checked.error().message);
    if (Result<QString> formula = checkDiscountFormula(table.detail_discount_formula); !formula)
        return makeError(QStringLiteral("lan.refused"), formula.error().message);
    return {};
}

} // namespace zelu::lan
