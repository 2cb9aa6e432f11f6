// The open orders a sale screen switches between, the cleanup after a payment, and the option
// choices of the active line.

#include "posscreenstate.h"

#include "common/entrybounds.h"
#include "common/json.h"
#include "common/log.h"
#include "common/numberinput.h"
#include "common/translation.h"
#include "order/billbounds.h"
#include "order/holdresults.h"
#include "payment/pospaymodel.h"
#include "store/helpers/posloghelper.h"
#include "store/helpers/tablehelpers.h"
#include "store/storeopen.h"

namespace zelu
{

// The table's discount formula is put on the hold before selectHold recomputes, because
// processArgs reads the formula from the hold. When no hold has this code, the formula is dropped
// and the hold is still selected.
void PosScreenState::selectTable(const QString &holdCode, const QString &tableNumber,
                                 const QString &discountFormula)
{
    const int index = findPosHoldProcessResultIndex(holdCode);
    if (index >= 0)
        posHoldProcessResult()[std::size_t(index)].detailDiscountFormula = discountFormula;
    selectHold(holdCode, true, tableNumber);
}

// Refreshes every hold's logCount as it goes, through the list posHoldProcessResult gives even in
// this const method. Kind 1 yields the holds of holdType 1. Kind 2 yields only tables, each as a
// new hold coded "T-" plus its number, so table 5 gives "T-5". Any other kind yields an empty
// list.
std::vector<PosHoldProcessModel> PosScreenState::holdChoices(int kind) const
{
    std::vector<PosHoldProcessModel> choices;
    for (PosHoldProcessModel &hold : posHoldProcessResult()) {
        auto count = posLogHelper().holdCount(hold.code);
        // A failed count keeps the hold's earlier logCount.
        if (count)
            hold.logCount = *count;
        if (kind == 1 && hold.holdType == 1)
            choices.push_back(hold);
    }
    if (kind != 2)
        return choices;
    auto tables = TableProcessHelper().getAll();
    // On a failed read, kind 2 gives no choices, only the warning.
    if (!tables) {
        qCWarning(lcOrder) << "table list not read:" << tables.error().toString();
        return choices;
    }
    for (const TableProcessObjectBoxStruct &row : *tables) {
        if (row.table_status != 2)
            continue;
        choices.emplace_back(QStringLiteral("T-") + row.number,
                             PosHoldOptions{.holdType = 2,
                                            .tableNumber = row.number,
                                            .isDelivery = row.is_delivery,
                                            .deliveryNumber = row.delivery_number,
                                            .detailDiscountFormula = row.detail_discount_formula});
    }
    return choices;
}

bool PosScreenState::hasTables() const
{
    auto tables = TableProcessHelper().getAll();
    // A table list that cannot be read counts as no tables.
    return tables && !tables->empty();
}

// The rows are removed first, and a failure there stops everything; a failure to empty the table
// row is only logged. The paid hold is made active before its credit is zeroed and
// restartClearData runs, because both act through activeHold() and restartClearData keeps the
// credit_amount it finds.
VoidResult PosScreenState::paymentCompleted(const QString &holdCode, const QString &tableNumber)
{
    // Only this screen's document mode: a return open on the same slot is not the paid order.
    auto removed = posLogHelper().deleteByHoldCodeDocMode(holdCode, docMode());
    if (!removed) {
        qCWarning(lcOrder) << "rows of the paid order not removed:" << removed.error().toString();
        return removed.error();
    }
    // With no table number or no open store, the table rows stay as they are.
    if (!tableNumber.isEmpty() && objectBoxStore()) {
        auto box = objectBoxStore()->box<TableProcessObjectBoxStruct>();
        auto rows = box.query(TableProcessObjectBoxStruct_::number.equals(tableNumber)).build().findFirst();
        if (rows && rows->has_value()) {
            TableProcessObjectBoxStruct row = **rows;
            row.order_count = 0;
            row.amount = 0;
            auto put = box.put(row);
            if (!put)
                qCWarning(lcOrder) << "table row not emptied:" << put.error().toString();
        }
    }
    appState().activeHoldCode = holdCode;
    if (PosHoldProcessModel *hold = activeHold())
        hold->payScreenData.credit_amount = 0.0; // its bill took it
    restartClearData();
    return {};
}

// Works on a copy of m_optionGroups: a choice is ticked when any option row on the active line
// carries its guid. Without an active hold or line, the copy keeps whatever selected flags the
// groups were read with.
QList<ProductOptionModel> PosScreenState::optionGroupsWithTicks() const
{
    QList<ProductOptionModel> groups = m_optionGroups;
    const PosHoldProcessModel *hold = activeHold();
    const int lineIndex = findActiveLineIndex(appState().activeHoldCode);
    if (!hold || lineIndex < 0)
        return groups;
    const PosProcessDetailModel &line = hold->posProcess.details[std::size_t(lineIndex)];
    for (ProductOptionModel &group : groups) {
        for (ProductChoiceModel &choice : group.choices) {
            choice.selected = false;
            for (const PosProcessDetailExtraModel &option : line.extra)
                if (option.guid_code_or_ref == choice.guid)
                    choice.selected = true;
        }
    }
    return groups;
}

// Indexes are checked against the ticked copy. A ticked choice is taken off after the bounds
// check; an unticked one is added as an addOption row through logInsert, within the group's
// maxselect and the line bound.
VoidResult PosScreenState::toggleOption(int groupIndex, int choiceIndex)
{
    if (VoidResult free = refuseWhileBilled(); !free)
        return free;
    const QList<ProductOptionModel> groups = optionGroupsWithTicks();
    if (groupIndex < 0 || groupIndex >= groups.size() || choiceIndex < 0 ||
        choiceIndex >= groups[groupIndex].choices.size())
        return makeError(QStringLiteral("range"), QStringLiteral("no such option choice"));
    const ProductOptionModel &group = groups[groupIndex];
    const ProductChoiceModel &choice = group.choices[choiceIndex];
    PosHoldProcessModel *hold = activeHold();
    const QString holdCode = appState().activeHoldCode;
    if (choice.selected.value_or(false)) {
        // Taking a negative option ("no egg -5") off raises the line and the bill.
        if (hold) {
            const VoidResult kept =
                checkOptionRemovalKeepsBounds(processArgs(holdCode), choice.guid, hold->activeLineGuid);
            if (VoidResult told = boundsTold(kept); !told)
                return told;
        }
        // The row of this choice on the active line only: the same choice on another line stays.
        auto removed = posLogHelper().deleteByGuidCodeRefHoldCodeCommandCode(
            choice.guid, holdCode, hold ? std::optional<QString>(hold->activeLineGuid) : std::nullopt);
        if (!removed)
            return removed.error();
        Q_EMIT sound(SaleSound::beep);
        processEvent(QString(), holdCode);
        return {};
    }
    // Counts the group's ticks: with maxselect 2 and two already ticked, a third is refused, and a
    // maxselect of 0 refuses every addition.
    int ticked = 0;
    for (const ProductChoiceModel &c : group.choices)
        ticked += c.selected.value_or(false) ? 1 : 0;
    if (ticked >= group.maxselect) {
        Q_EMIT sound(SaleSound::fail);
        return makeError(QStringLiteral("option_limit"), QStringLiteral("the group has its most choices"));
    }
    if (!hold)
        return makeError(QStringLiteral("no_order"), QStringLiteral("no order on screen"));
    // The choice's price under the option-price rule, as the back office's was checked: a price
    // that does not read is refused, never billed as 0, and the line with its options stays
    // within 0 and the bound ("no egg -5" on a 3.00 side dish would take it below 0).
    Result<double> price = optionPriceFromText(choice.price);
    // The line total is built in satang: quantity times the line price, plus quantity times each
    // option already on it, plus quantity times the new price. An out-of-bound total replaces the
    // price with its error, so it takes the same refusal below. If the active line is not found,
    // this check is skipped.
    if (price) {
        const int lineIndex = findActiveLineIndex(holdCode);
        if (lineIndex >= 0) {
            const PosProcessDetailModel &line = hold->posProcess.details[std::size_t(lineIndex)];
            std::optional<qint64> amount = itemSatang(line.qty, line.price);
            for (const PosProcessDetailExtraModel &option : line.extra)
                amount = addSatang(amount, lineSatang(line.qty, option.price));
            amount = addSatang(amount, lineSatang(line.qty, *price));
            if (Result<qint64> bounded = checkLineSatang(amount); !bounded)
                price = bounded.error();
        }
    }
    if (!price) {
        Q_EMIT sound(SaleSound::fail);
        Q_EMIT message(price.error().message);
        return price.error();
    }
    Json names = Json::array();
    for (const LanguageDataModel &n : choice.names)
        names.push_back(n.toJson());
    // The active line's guid is both the line logInsert checks for and the guidRef the option row
    // points at.
    const QString line = hold->activeLineGuid;
    VoidResult logged = logInsert(salecommand::addOption, line,
                                  {.barcode = choice.barcode.value_or(QString()),
                                   .guidCodeRef = choice.guid,
                                   .guidRef = line,
                                   .name = json::dumpText(names),
                                   .price = *price,
                                   .qty = QString::number(choice.qty),
                                   .selected = false});
    if (!logged)
        return logged; // refused with its own sound and message
    Q_EMIT sound(SaleSound::beep);
    return logged;
}

} // namespace zelu
