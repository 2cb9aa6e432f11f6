#pragma once

#include "cloud/sqltext.h"
#include "common/json.h"
#include "common/result.h"
#include "store/entities/ordertempobjectboxstruct.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zelu::lan
{

// A chosen option of an order line, as its optionSelected text holds it.
struct SelectedChoice {
    QString guid;
    Json names = Json::array(); // the choice's names list
    double qty = 0.0;
    double priceValue = 0.0; // the price as a number
    QString priceText;       // the price as the device wrote it
    QString barcode;         // optional
    QString refunitcode;     // optional
};

// The selected choices of an optionSelected text ("" or a JSON list of option groups, each with
// its "choices"). A text that is not such a list is an error.
Result<std::vector<SelectedChoice>> selectedChoices(const QString &optionSelected);

// qty * price plus qty * the price of every selected choice; not rounded.
Result<double> orderCalcSumAmount(const OrderTempObjectBoxStruct &line);

// Appends each line to its table's open order ("T-" + orderId) as an add-item row at the
// catalogue price and a row per selected choice. A line whose product is not in the catalogue
// is left out. The open orders touched are recomputed.
VoidResult saveOrderToHoldBill(const std::vector<OrderTempObjectBoxStruct> &lines);

// Replaces the hold's command log by rows made from the table's unpaid lines.
VoidResult rebuildOrderToHoldBill(const QString &holdCode, const QString &tableNumber);

// The table's item count and amount from its accepted unpaid lines, written to its table state,
// and its open-order slot made when missing.
VoidResult orderSumAndUpdateTable(const QString &tableNumber);

// The part of a table number before the first "#" (all of it when there is none).
QString mainTableOf(const QString &number);

// Marks the given online order lines of one table taken at the online-ordering service. Only
// lines the terminal has stored are named, so a line ordered after the query stays offered.
cloud::SqlText orderTempTaken(const QString &shopId, const QString &orderId, const QStringList &orderGuids);

} // namespace zelu::lan
