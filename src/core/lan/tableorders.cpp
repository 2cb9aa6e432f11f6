#include "tableorders.h"

#include "lanstore.h"

#include "common/entrybounds.h"
#include "common/numberinput.h"
#include "common/translation.h"

#include "order/billbounds.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/posprocess.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/posloghelper.h"
#include "store/store.h"
#include "store/storeopen.h"
#include "store/textfold.h"

#include <QSet>

#include <array>

namespace zelu::lan
{

namespace
{

// A number a device or the service may write as a number or as its text; anything else is not one.
double numberOrNumericText(const Json &value, const char *key)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        if (const std::optional<double> d = parseDecimal(json::qstr(value.get<std::string>()).trimmed()))
            return *d;
    throw json::ReadError(key, std::string(key) + " is not a number");
}

// A choice's price refused by the option-price rule: its translated reason is the refusal's.
struct PriceRefused {
    Error error;
};

// The number amounts use: a number, or its text; anything else (null, a list) is no price.
Result<double> priceValueOf(const Json &value)
{
    if (value.is_number())
        return checkOptionPrice(value.get<double>());
    if (value.is_string())
        return optionPriceFromText(json::qstr(value.get<std::string>()));
    return makeError(QStringLiteral("bounds.option"), language(QStringLiteral("option_price_not_a_number")));
}

// One picked choice, its price under the option-price rule. Throws ReadError or PriceRefused,
// which selectedChoices turns into its refusal.
SelectedChoice choiceOf(const Json &choice)
{
    SelectedChoice c;
    c.guid = json::optText(choice, "guid");
    if (json::has(choice, "names")) {
        if (!choice["names"].is_array())
            throw json::ReadError("names", "a choice's names are not a list");
        c.names = choice["names"];
    }
    c.qty = json::has(choice, "qty") ? numberOrNumericText(choice["qty"], "qty") : 0.0;
    const bool hasText = choice.contains("price") && !choice["price"].is_null();
    if (hasText) {
        const Json &price = choice["price"];
        if (price.is_string())
            c.priceText = json::qstr(price.get<std::string>());
        else if (price.is_number())
            c.priceText = QString::number(price.get<double>(), 'g', 17);
        else
            throw json::ReadError("price", "a choice's price is neither text nor a number");
    }
    Result<double> price =
        choice.contains("priceValue") ? priceValueOf(choice["priceValue"]) : optionPriceFromText(c.priceText);
    if (!price)
        throw PriceRefused{price.error()};
    c.priceValue = *price;
    // The text is what a cancel re-prices the line at: it reads under the same rule, or is empty.
    if (Result<double> text = optionPriceFromText(c.priceText); !text)
        throw PriceRefused{text.error()};
    c.barcode = json::optText(choice, "barcode");
    c.refunitcode = json::optText(choice, "refunitcode");
    return c;
}

Result<std::vector<SelectedChoice>> readChoices(const Json &parsed)
{
    return json::guard("optionselected", [&] {
        std::vector<SelectedChoice> out;
        if (parsed.is_null())
            return out;
        if (!parsed.is_array())
            throw json::ReadError("optionselected", "the chosen options are not a list");
        for (const Json &group : parsed) {
            if (!group.is_object())
                throw json::ReadError("optionselected", "an option group is not an object");
            const auto choices = group.find("choices");
            if (choices == group.end() || choices->is_null())
                continue;
            if (!choices->is_array())
                throw json::ReadError("choices", "the choices are not a list");
            for (const Json &choice : *choices) {
                if (!choice.is_object())
                    continue;
                // A flag is true or false: 1 is not read as picked or as not picked.
                if (!json::optFlag(choice, "selected"))
                    continue;
                out.push_back(choiceOf(choice));
            }
        }
        return out;
    });
}

} // namespace

// The one reader of a line's chosen options, for staff devices and online orders alike: a value
// of the wrong kind anywhere in a picked choice refuses the whole text with the reason; nothing
// it meets throws past it.
Result<std::vector<SelectedChoice>> selectedChoices(const QString &optionSelected)
{
    if (optionSelected.trimmed().isEmpty())
        return std::vector<SelectedChoice>();
    Result<Json> parsed = json::parse(optionSelected);
    if (!parsed)
        return parsed.error();
    try {
        return readChoices(*parsed);
    } catch (const PriceRefused &refused) {
        return refused.error;
    }
}

Result<qint64> orderLineSatang(const OrderTempObjectBoxStruct &line)
{
    Result<std::vector<SelectedChoice>> choices = selectedChoices(line.optionSelected);
    if (!choices)
        return choices.error();
    std::optional<qint64> amount = lineSatang(line.qty, line.price);
    for (const SelectedChoice &c : *choices)
        amount = addSatang(amount, lineSatang(line.qty, c.priceValue));
    if (!amount)
        return makeError(QStringLiteral("lan.amount"),
                         QStringLiteral("the amount of line %1 cannot be held").arg(line.orderGuid));
    return *amount;
}

Result<double> orderCalcSumAmount(const OrderTempObjectBoxStruct &line)
{
    return orderLineSatang(line).transform([](qint64 satang) { return fromSatang(satang); });
}

namespace
{

QString billedCloseKey(const QString &number)
{
    return QStringLiteral("lan.table-billed/") + QString::fromStdString(store::foldText(number));
}

const QByteArray billedMark = "billed\n";

// The latest bill saved for a table, "" when none.
Result<QString> lastBillOfTable(const QString &number)
{
    auto box = boxOf<BillObjectBoxStruct>();
    if (!box)
        return box.error();
    auto bills = box->query().order(BillObjectBoxStruct_::date_time, true).build().find();
    if (!bills)
        return bills.error();
    for (const BillObjectBoxStruct &bill : *bills)
        if (sameTableNumber(bill.table_number, number))
            return bill.doc_number;
    return QString();
}

// The terminal's store, or why there is none.
Result<store::Store *> tableStore()
{
    store::Store *db = objectBoxStore();
    if (!db)
        return makeError(QStringLiteral("lan.store"), QStringLiteral("no store"));
    return db;
}

// The bill number of the table's last billing close while it stands (empty when that close noted
// none yet), nullopt when the table was opened again since or never closed.
Result<std::optional<QString>> standingClose(store::Store &db, const QString &number)
{
    auto kept = db.keptValue(billedCloseKey(number));
    if (!kept)
        return kept.error();
    if (!kept->has_value() || !(*kept)->startsWith(billedMark))
        return std::optional<QString>();
    return std::optional<QString>(QString::fromUtf8((*kept)->mid(billedMark.size())));
}

} // namespace

VoidResult noteTableBilled(const QString &number, const QString &docNumber)
{
    auto db = tableStore();
    if (!db)
        return db.error();
    return (*db)->setKeptValue(billedCloseKey(number), billedMark + docNumber.toUtf8());
}

VoidResult noteTableOpened(const QString &number)
{
    auto db = tableStore();
    if (!db)
        return db.error();
    auto close = standingClose(**db, number);
    if (!close)
        return close.error();
    if (!close->has_value())
        return {};
    return (*db)->setKeptValue(billedCloseKey(number), QByteArray("opened"));
}

Result<QString> billOfLastClose(const QString &number)
{
    auto db = tableStore();
    if (!db)
        return db.error();
    auto close = standingClose(**db, number);
    if (!close)
        return close.error();
    if (!close->has_value())
        return QString();
    // A close that was under way when the terminal stopped has no bill noted; the table's latest
    // bill is the one it made, if it made one.
    return (*close)->isEmpty() ? lastBillOfTable(number) : Result<QString>(**close);
}

Result<OrderTempObjectBoxStruct> checkedOrderLine(OrderTempObjectBoxStruct line)
{
    Result<double> qty = checkQuantity(line.qty);
    if (!qty)
        return qty.error();
    line.qty = *qty;
    for (double *other : {&line.orderQty, &line.cancelQty}) {
        if (*other == 0.0)
            continue;
        Result<double> checked = checkQuantity(*other);
        if (!checked)
            return checked.error();
        *other = *checked;
    }
    // A price may be finer than a satang (0.125 a gram), as the catalogue's may: the line's
    // amount is rounded to the satang and bounded below.
    Result<double> price = checkPrice(line.price);
    if (!price)
        return price.error();
    line.price = *price;
    Result<std::vector<SelectedChoice>> choices = selectedChoices(line.optionSelected);
    if (!choices)
        return choices.error();
    // Each choice's price was read under the option-price rule: it may be negative ("no egg -5");
    // the line's amount is what must stay within 0 and the bound.
    for (const SelectedChoice &c : *choices)
        if (c.qty != 0.0)
            if (Result<double> checked = checkQuantity(c.qty); !checked)
                return checked.error();
    Result<qint64> amount = orderLineSatang(line);
    Result<qint64> bounded = checkLineSatang(amount ? std::optional<qint64>(*amount) : std::nullopt);
    if (!bounded)
        return bounded.error();
    // An option may take off ("no egg -5"), never past the line's own price.
    if (*bounded < 0)
        return makeError(QStringLiteral("bounds.negative"), language(QStringLiteral("line_amount_negative")));
    line.amount = fromSatang(*bounded);
    return line;
}

namespace
{

// The line as its table's bill prices it: the catalogue's price (the line's own is what the
// device showed) and the prices of its chosen options; 0 for a line whose product is not in the
// catalogue, which the bill leaves out. None when it cannot be held.
Result<std::optional<qint64>> billLineSatang(const OrderTempObjectBoxStruct &line)
{
    static constexpr std::array<QString ProductBarcodeObjectBoxStruct::*, 1> kPrices{
        &ProductBarcodeObjectBoxStruct::prices};
    auto product = productBarcodeHelper().selectByBarcodeFirst(line.barcode, kPrices);
    if (!product)
        return product.error();
    if (!*product)
        return std::optional<qint64>(0);
    Result<double> price = getProductPrice((*product)->prices);
    Result<std::vector<SelectedChoice>> choices = selectedChoices(line.optionSelected);
    if (!price || !choices)
        return std::optional<qint64>();
    std::optional<qint64> amount = lineSatang(line.qty, *price);
    for (const SelectedChoice &c : *choices)
        amount = addSatang(amount, lineSatang(line.qty, c.priceValue));
    return amount;
}

} // namespace

namespace
{

// A table's bill as the bound sees it: on the lines' own prices (a device shows them) and on the
// prices the bill takes from the catalogue.
struct BillSum {
    std::optional<qint64> own = 0;
    std::optional<qint64> billed = 0;

    VoidResult add(const OrderTempObjectBoxStruct &l)
    {
        Result<qint64> a = orderLineSatang(l);
        own = addSatang(own, a ? std::optional<qint64>(*a) : std::nullopt);
        Result<std::optional<qint64>> b = billLineSatang(l);
        if (!b)
            return b.error();
        billed = addSatang(billed, *b);
        return {};
    }

    // Within 0 and 9,999,999.99 on both; the reason names `table`.
    VoidResult check(const QString &table) const
    {
        for (const std::optional<qint64> &total : {own, billed}) {
            Result<qint64> bounded = checkTotalSatang(total, QStringLiteral("table_total_too_large"));
            if (!bounded)
                return makeError(bounded.error().code, bounded.error().message.arg(table));
            if (*bounded < 0)
                return makeError(QStringLiteral("bounds.negative"),
                                 language(QStringLiteral("line_amount_negative")));
        }
        return {};
    }
};

} // namespace

namespace
{

// The rows a line adds to its table's open order `holdCode`: an add-item row at the catalogue's
// price and a row per selected choice; none for a product not in the catalogue, which the bill
// leaves out.
Result<std::vector<PosLogObjectBoxStruct>> holdRowsOf(const OrderTempObjectBoxStruct &line,
                                                      const QString &holdCode)
{
    std::vector<PosLogObjectBoxStruct> rows;
    auto product =
        productBarcodeHelper().selectByBarcodeFirst(line.barcode, ProductBarcodeHelper::kLineTexts);
    if (!product)
        return product.error();
    if (!*product)
        return rows;
    Result<double> price = getProductPrice((*product)->prices);
    if (!price)
        return price.error();
    Result<std::vector<SelectedChoice>> choices = selectedChoices(line.optionSelected);
    if (!choices)
        return choices.error();
    const Timestamp now = Timestamp::now();
    rows.emplace_back(1, 1, holdCode, now,
                      PosLogOptions{.price = *price,
                                    .name = (*product)->names,
                                    .qty = line.qty,
                                    .unit_code = (*product)->unit_code,
                                    .unit_name = (*product)->unit_names,
                                    .barcode = line.barcode});
    const QString item = rows.front().guid_auto_fixed;
    for (const SelectedChoice &c : *choices)
        rows.emplace_back(101, 1, holdCode, now,
                          PosLogOptions{.guid_ref = item,
                                        .code = c.guid,
                                        .price = c.priceValue,
                                        .name = json::dumpText(c.names),
                                        .qty = c.qty,
                                        .qty_fixed = c.qty,
                                        .selected = true});
    return rows;
}

// Whether a line is in its table's open order: the order pipeline took it (saveOrderToHoldBill).
bool inTablesOrder(const OrderTempObjectBoxStruct &line)
{
    return !line.isOrder && line.isOrderSuccess;
}

// Whether the open orders of `tables`, joined onto `named`, with `moreRows` not stored yet, keep the
// bounds of a bill with the cash rounding a table's close gives it; the reason names `named`.
VoidResult tablesBillKeepsBounds(const QStringList &tables, const QString &named,
                                 const std::vector<PosLogObjectBoxStruct> &moreRows = {})
{
    // The named table last: the joined order is its order.
    QStringList holds;
    for (const QString &number : tables)
        if (number != named)
            holds.append(QStringLiteral("T-") + number);
    holds.append(QStringLiteral("T-") + named);
    if (VoidResult joined = checkJoinedOrdersKeepBounds(holds, moreRows); !joined) {
        if (joined.error().code != QStringLiteral("bounds.order"))
            return joined;
        return makeError(QStringLiteral("bounds.order"),
                         language(QStringLiteral("table_total_too_large")).arg(named));
    }
    return {};
}

} // namespace

VoidResult checkTableTotal(const OrderTempObjectBoxStruct &line, qint64 moreSatang)
{
    // The line itself as its bill prices it: an option that takes off ("no egg -5") never takes
    // it below 0 at the catalogue's price either, whatever price the device showed.
    Result<std::optional<qint64>> billed = billLineSatang(line);
    if (!billed)
        return billed.error();
    if (*billed && **billed < 0) {
        qInfo().noquote() << "refused line_amount_negative at the catalogue's price" << **billed << "satang";
        return makeError(QStringLiteral("bounds.negative"), language(QStringLiteral("line_amount_negative")));
    }
    auto lines = unpaidLines(line.orderId);
    if (!lines)
        return lines.error();
    BillSum sum{moreSatang, moreSatang};
    for (const OrderTempObjectBoxStruct &l : *lines)
        if (line.id == 0 || l.id != line.id)
            if (VoidResult added = sum.add(l); !added)
                return added;
    if (VoidResult added = sum.add(line); !added)
        return added;
    if (VoidResult checked = sum.check(line.orderId); !checked)
        return checked;
    // The bill as the till will make it: the table's open order (the rows the cashier added at the
    // till and the lines the order took), the lines it has not taken yet, and `line`; of a line
    // it took that `line` replaces, only what `line` adds to it.
    const QString holdCode = QStringLiteral("T-") + line.orderId;
    std::vector<PosLogObjectBoxStruct> rows;
    OrderTempObjectBoxStruct adding = line;
    for (const OrderTempObjectBoxStruct &l : *lines) {
        if (line.id != 0 && l.id == line.id) {
            if (inTablesOrder(l))
                adding.qty -= l.qty;
            continue;
        }
        if (inTablesOrder(l) || l.qty <= 0)
            continue;
        Result<std::vector<PosLogObjectBoxStruct>> more = holdRowsOf(l, holdCode);
        if (!more)
            return more.error();
        rows.insert(rows.end(), more->begin(), more->end());
    }
    if (adding.qty > 0) {
        Result<std::vector<PosLogObjectBoxStruct>> more = holdRowsOf(adding, holdCode);
        if (!more)
            return more.error();
        rows.insert(rows.end(), more->begin(), more->end());
    }
    return tablesBillKeepsBounds({line.orderId}, line.orderId, rows);
}

VoidResult checkJoinedTotal(const QStringList &tables, const QString &named)
{
    BillSum sum;
    for (const QString &number : tables) {
        auto lines = unpaidLines(number);
        if (!lines)
            return lines.error();
        for (const OrderTempObjectBoxStruct &l : *lines)
            if (VoidResult added = sum.add(l); !added)
                return added;
    }
    if (VoidResult checked = sum.check(named); !checked)
        return checked;
    // The orders as the till holds them, with the rows added at the till.
    return tablesBillKeepsBounds(tables, named);
}

VoidResult saveOrderToHoldBill(const std::vector<OrderTempObjectBoxStruct> &lines)
{
    QStringList holds;
    for (const OrderTempObjectBoxStruct &line : lines) {
        const QString holdCode = QStringLiteral("T-") + line.orderId;
        Result<std::vector<PosLogObjectBoxStruct>> rows = holdRowsOf(line, holdCode);
        if (!rows)
            return rows.error();
        if (rows->empty())
            continue;
        for (PosLogObjectBoxStruct &row : *rows)
            if (auto put = posLogHelper().insert(row); !put)
                return put.error();
        if (!holds.contains(holdCode))
            holds.append(holdCode);
    }
    for (const QString &hold : holds)
        if (findPosHoldProcessResultIndex(hold) >= 0)
            if (auto done = posCompileProcess(ProcessArgs{.holdCode = hold}); !done)
                return done.error();
    return {};
}

VoidResult rebuildOrderToHoldBill(const QString &holdCode, const QString &tableNumber)
{
    if (auto removed = posLogHelper().deleteByHoldCode(holdCode); !removed)
        return removed.error();
    auto unpaid = unpaidLines(tableNumber);
    if (!unpaid)
        return unpaid.error();
    // Only the lines the order pipeline has taken belong to the order: a line still in a cart, or
    // sent and not yet taken, joins it when the pipeline takes it (and would be billed twice if
    // it were in the rebuilt log as well).
    auto lines = unpaid;
    std::erase_if(*lines, [](const OrderTempObjectBoxStruct &l) { return l.isOrder || !l.isOrderSuccess; });
    if (lines->empty()) {
        if (findPosHoldProcessResultIndex(holdCode) >= 0)
            if (auto done = posCompileProcess(ProcessArgs{.holdCode = holdCode}); !done)
                return done.error();
        return {};
    }
    return saveOrderToHoldBill(*lines);
}

VoidResult orderSumAndUpdateTable(const QString &tableNumber)
{
    auto lines = findAll<OrderTempObjectBoxStruct>(
        OT::orderId.equals(tableNumber) && OT::isPaySuccess.equals(false) && OT::isOrderSuccess.equals(true));
    if (!lines)
        return lines.error();
    double count = 0.0;
    qint64 amount = 0;
    for (const OrderTempObjectBoxStruct &line : *lines) {
        count += line.qty;
        Result<qint64> a = orderLineSatang(line);
        if (!a)
            return a.error();
        if (__builtin_add_overflow(amount, *a, &amount))
            return makeError(QStringLiteral("lan.amount"),
                             QStringLiteral("the amount of table %1 cannot be held").arg(tableNumber));
    }
    auto tables = findAll<TableProcessObjectBoxStruct>(TP::number.equals(tableNumber));
    if (!tables)
        return tables.error();
    if (tables->empty())
        return {};
    TableProcessObjectBoxStruct first = tables->front();
    first.order_count = count;
    first.amount = fromSatang(amount);
    if (auto put = putOne(first); !put)
        return put.error();
    for (const TableProcessObjectBoxStruct &table : *tables) {
        bool present = false;
        for (const PosHoldProcessModel &hold : posHoldProcessResult())
            if (hold.holdType == 2 && hold.tableNumber == table.number)
                present = true;
        if (!present)
            posHoldProcessResult().emplace_back(QStringLiteral("T-") + table.number,
                                                PosHoldOptions{.holdType = 2,
                                                               .tableNumber = table.number,
                                                               .isDelivery = table.is_delivery,
                                                               .deliveryNumber = table.delivery_number});
    }
    return {};
}

QString mainTableOf(const QString &number)
{
    const int hash = number.indexOf(QLatin1Char('#'));
    return hash < 0 ? number : number.left(hash);
}

cloud::SqlText orderTempTaken(const QString &shopId, const QString &orderId, const QStringList &orderGuids)
{
    cloud::SqlText sql("alter table zedideravizover.ordertemp update isclose = 2 where shopid = ");
    sql.text(shopId).sql(" and orderid = ").text(orderId).sql(" and orderguid in (");
    for (qsizetype i = 0; i < orderGuids.size(); ++i) {
        if (i > 0)
            sql.sql(",");
        sql.text(orderGuids[i]);
    }
    sql.sql(")");
    return sql;
}

} // namespace zelu::lan
