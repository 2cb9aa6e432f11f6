#include "tableorders.h"

#include "lanstore.h"

#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/posprocess.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/posloghelper.h"

#include <QSet>

namespace zelu::lan
{

namespace
{

double numberOf(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double d = json::qstr(value.get<std::string>()).toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

} // namespace

Result<std::vector<SelectedChoice>> selectedChoices(const QString &optionSelected)
{
    std::vector<SelectedChoice> out;
    if (optionSelected.trimmed().isEmpty())
        return out;
    Result<Json> parsed = json::parse(optionSelected);
    if (!parsed)
        return parsed.error();
    if (parsed->is_null())
        return out;
    if (!parsed->is_array())
        return makeError(QStringLiteral("json"), QStringLiteral("the chosen options are not a list"));
    for (const Json &group : *parsed) {
        if (!group.is_object())
            return makeError(QStringLiteral("json"), QStringLiteral("an option group is not an object"));
        const auto choices = group.find("choices");
        if (choices == group.end() || choices->is_null())
            continue;
        if (!choices->is_array())
            return makeError(QStringLiteral("json"), QStringLiteral("the choices are not a list"));
        for (const Json &choice : *choices) {
            if (!choice.is_object() || !choice.value("selected", false))
                continue;
            SelectedChoice c;
            c.guid = json::optText(choice, "guid");
            c.names = choice.contains("names") ? choice["names"] : Json::array();
            c.qty = numberOf(choice.value("qty", Json(0)));
            c.priceText = choice.contains("price") && choice["price"].is_string()
                              ? json::qstr(choice["price"].get<std::string>())
                              : QString();
            c.priceValue = choice.contains("priceValue") ? numberOf(choice["priceValue"])
                                                         : numberOf(choice.value("price", Json(0)));
            c.barcode = choice.contains("barcode") && choice["barcode"].is_string()
                            ? json::qstr(choice["barcode"].get<std::string>())
                            : QString();
            c.refunitcode = choice.contains("refunitcode") && choice["refunitcode"].is_string()
                                ? json::qstr(choice["refunitcode"].get<std::string>())
                                : QString();
            out.push_back(std::move(c));
        }
    }
    return out;
}

Result<double> orderCalcSumAmount(const OrderTempObjectBoxStruct &line)
{
    double amount = line.qty * line.price;
    Result<std::vector<SelectedChoice>> choices = selectedChoices(line.optionSelected);
    if (!choices)
        return choices.error();
    for (const SelectedChoice &c : *choices)
        amount += line.qty * c.priceValue;
    return amount;
}

VoidResult saveOrderToHoldBill(const std::vector<OrderTempObjectBoxStruct> &lines)
{
    QStringList holds;
    for (const OrderTempObjectBoxStruct &line : lines) {
        const QString holdCode = QStringLiteral("T-") + line.orderId;
        auto product =
            productBarcodeHelper().selectByBarcodeFirst(line.barcode, ProductBarcodeHelper::kLineTexts);
        if (!product)
            return product.error();
        if (!*product)
            continue;
        Result<double> price = getProductPrice((*product)->prices);
        if (!price)
            return price.error();
        Result<std::vector<SelectedChoice>> choices = selectedChoices(line.optionSelected);
        if (!choices)
            return choices.error();
        const Timestamp now = Timestamp::now();
        PosLogObjectBoxStruct item(1, 1, holdCode, now,
                                   {.price = *price,
                                    .name = (*product)->names,
                                    .qty = line.qty,
                                    .unit_code = (*product)->unit_code,
                                    .unit_name = (*product)->unit_names,
                                    .barcode = line.barcode});
        if (auto put = posLogHelper().insert(item); !put)
            return put.error();
        for (const SelectedChoice &c : *choices) {
            PosLogObjectBoxStruct option(101, 1, holdCode, now,
                                         {.guid_ref = item.guid_auto_fixed,
                                          .code = c.guid,
                                          .price = c.priceValue,
                                          .name = json::dumpText(c.names),
                                          .qty = c.qty,
                                          .qty_fixed = c.qty,
                                          .selected = true});
            if (auto put = posLogHelper().insert(option); !put)
                return put.error();
        }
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
    auto lines = unpaidLines(tableNumber);
    if (!lines)
        return lines.error();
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
    double amount = 0.0;
    for (const OrderTempObjectBoxStruct &line : *lines) {
        count += line.qty;
        Result<double> a = orderCalcSumAmount(line);
        if (!a)
            return a.error();
        amount += *a;
    }
    auto tables = findAll<TableProcessObjectBoxStruct>(TP::number.equals(tableNumber));
    if (!tables)
        return tables.error();
    if (tables->empty())
        return {};
    TableProcessObjectBoxStruct first = tables->front();
    first.order_count = count;
    first.amount = amount;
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
