/*
 * Runs one sale screen over an order stored as command rows in the pos log. Each command passes
 * through logInsert, which follows an order a device moved or billed, refuses while a bill runs,
 * checks quantity and bounds, and stores a row. It ends in commonTail, which recomputes the order
 * with posCompileProcess and redraws through signals. The order worked on is the hold in
 * posHoldProcessResult() whose code is appState().activeHoldCode, which restartClearData sets to
 * "0". m_shownSince marks the last departure already seen, and beginPayment keeps a BillingMark in
 * m_payment until endPayment drops it.
 */
#include "posscreenstate.h"

#include "salehooks.h"

#include "common/cashiernotices.h"
#include "common/entrybounds.h"
#include "common/kitchennote.h"
#include "common/log.h"
#include "common/numberformat.h"
#include "common/numberinput.h"
#include "common/timestamp.h"
#include "common/translation.h"
#include "order/billbounds.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/posprocess.h"
#include "order/takentenders.h"
#include "payment/pospaymodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/posloghelper.h"
#include "store/storeopen.h"

namespace zelu
{

// Default product record for the option panel, used at construction and by loadOptions when no
// product is found.
ProductBarcodeObjectBoxStruct blankProductRecord()
{
    ProductBarcodeObjectBoxStruct p;
    p.new_line = 0;
    p.product_count = 0;
    p.vat_type = 1;
    p.image_or_color = true;
    p.isalacarte = true;
    p.food_type = 0;
    p.is_except_vat = false;
    p.issplitunitprint = false;
    p.is_resterant_use_stock = false;
    return p;
}

PosScreenState::PosScreenState(PosScreenModeEnum mode, QObject *parent)
    : QObject(parent), m_mode(mode), m_optionProduct(blankProductRecord())
{
    // The pad's text is mirrored in m_numPadText, which onScan reads as the pending quantity; a
    // submitted entry goes to onSubmit as a typed item.
    connect(&m_numPad, &NumPadState::changed, this, [this](const QString &text) { m_numPadText = text; });
    connect(&m_numPad, &NumPadState::submitted, this, [this](const QString &text) { onSubmit(text); });
}

PosScreenState::~PosScreenState() = default;

// Clears the screen, which leaves hold "0" active, then binds that hold's payments to this
// screen's mode and recomputes it.
void PosScreenState::open()
{
    restartClearData();
    // The working payment record is the active order's own record, not a copy of it: a copy
    // would be written over the order the record was linked to before. It holds the payments of
    // this screen's mode only.
    if (PosHoldProcessModel *hold = activeHold()) {
        bindPaymentsToMode(*hold, docMode());
        linkPayScreenData(hold->payScreenData);
    }
    processEvent(QString(), appState().activeHoldCode);
}

// A pointer into posHoldProcessResult(), null when no hold there has the active code.
PosHoldProcessModel *PosScreenState::activeHold()
{
    const int index = findPosHoldProcessResultIndex(appState().activeHoldCode);
    return index < 0 ? nullptr : &posHoldProcessResult()[std::size_t(index)];
}

const PosHoldProcessModel *PosScreenState::activeHold() const
{
    const int index = findPosHoldProcessResultIndex(appState().activeHoldCode);
    return index < 0 ? nullptr : &posHoldProcessResult()[std::size_t(index)];
}

QString PosScreenState::billDiscountFormula() const
{
    const PosHoldProcessModel *hold = activeHold();
    return hold ? hold->detailDiscountFormula : QString();
}

// Every recompute of a hold uses these arguments: no cash rounding, the bill discount on food
// only, this screen's document mode, and the hold's own discount formula, which is empty for an
// unknown hold code.
ProcessArgs PosScreenState::processArgs(const QString &holdCode) const
{
    const int index = findPosHoldProcessResultIndex(holdCode);
    return ProcessArgs{.cashRoundAmount = false,
                       .detailDiscountFormula =
                           index >= 0 ? posHoldProcessResult()[std::size_t(index)].detailDiscountFormula
                                      : QString(),
                       .discountFoodOnly = true,
                       .docMode = docMode(),
                       .holdCode = holdCode};
}

// The new formula is judged against the current one for the same hold and is kept only when the
// bill stays within bounds. A refusal while billed or out of bounds returns without recomputing,
// but with no active hold the order is still recomputed.
void PosScreenState::setBillDiscountFormula(const QString &formula)
{
    if (!refuseWhileBilled())
        return;
    if (PosHoldProcessModel *hold = activeHold()) {
        // A smaller discount or none raises the bill: never past the bounds.
        ProcessArgs changed = processArgs(hold->code);
        changed.detailDiscountFormula = formula;
        if (!boundsTold(checkArgsKeepBounds(processArgs(hold->code), changed)))
            return;
        hold->detailDiscountFormula = formula;
    }
    processEvent(QString(), appState().activeHoldCode);
}

void PosScreenState::selectHold(const QString &holdCode, bool tableMode, const QString &tableNumber)
{
    // Departures up to now count as seen, so followShownOrder reports only what happens to the
    // order after it is shown.
    m_shownSince = lastHoldDeparture();
    m_tableMode = tableMode;
    m_activeTableNumber = tableMode ? tableNumber : QString();
    appState().activeHoldCode = holdCode;
    if (PosHoldProcessModel *hold = activeHold()) {
        bindPaymentsToMode(*hold, docMode());
        linkPayScreenData(hold->payScreenData);
    }
    processEvent(QString(), holdCode);
    Q_EMIT sound(SaleSound::beep);
}

void PosScreenState::clearOptionGroups()
{
    m_optionGroups.clear();
    Q_EMIT changed();
}

// Every refusal is logged, sounded and shown, then handed back as an error with the same code and
// text.
VoidResult PosScreenState::refuse(const QString &code, const QString &text)
{
    qCInfo(lcOrder) << "sale command refused:" << code << text;
    Q_EMIT sound(SaleSound::fail);
    Q_EMIT message(text);
    return makeError(code, text);
}

// The store's failure goes back as its own error, while the cashier sees the general save_failed
// text.
VoidResult PosScreenState::storeRow(PosLogObjectBoxStruct &row)
{
    auto id = posLogHelper().insert(row);
    if (!id) {
        qCWarning(lcOrder) << "a command row was not stored:" << id.error().toString();
        Q_EMIT sound(SaleSound::fail);
        Q_EMIT message(language(QStringLiteral("save_failed")));
        return id.error();
    }
    return {};
}

VoidResult PosScreenState::keepsBounds(const QString &holdCode, const PosLogObjectBoxStruct &row)
{
    return boundsTold(checkRowKeepsBounds(processArgs(holdCode), row));
}

// Only the "bounds.order" error is a refusal with its own message. Any other error means the check
// itself could not run, and it is shown as save_failed.
VoidResult PosScreenState::boundsTold(const VoidResult &kept)
{
    if (kept)
        return {};
    if (kept.error().code == QStringLiteral("bounds.order"))
        return refuse(kept.error().code, kept.error().message);
    qCWarning(lcOrder) << "the order could not be checked:" << kept.error().toString();
    Q_EMIT sound(SaleSound::fail);
    Q_EMIT message(language(QStringLiteral("save_failed")));
    return kept;
}

Result<bool> PosScreenState::lineExists(const QString &guid) const
{
    // An empty guid is no line, and no store read is made.
    if (guid.isEmpty())
        return false;
    auto rows = posLogHelper().selectByGuidFixed(guid);
    if (!rows)
        return rows.error();
    return !rows->empty();
}

// The line's quantity after every row stored so far, whatever the screen last showed: two fast
// taps on -1 are each judged on what the log already holds.
Result<double> PosScreenState::storedLineQty(const QString &holdCode, const QString &guid) const
{
    // Recomputed in full from the stored rows; a line not found, or one that is voided, counts as
    // quantity 0.
    PosProcess process;
    auto order = process.process(processArgs(holdCode));
    if (!order)
        return order.error();
    const int index = process.findByGuid(guid);
    if (index < 0)
        return 0.0;
    const PosProcessDetailModel &line = order->details[std::size_t(index)];
    return line.is_void ? 0.0 : line.qty;
}

VoidResult PosScreenState::refuseWhileBilled()
{
    // The active hold is checked for a bill in progress by the free function of the same name; its
    // refusal goes through refuse so it is sounded and shown.
    if (VoidResult free = zelu::refuseWhileBilled({appState().activeHoldCode}); !free)
        return refuse(free.error().code, free.error().message);
    return {};
}

// Walks the departures after m_shownSince, starting from the shown hold: each one adds its notice
// and moves on to the hold it went to, as long as that hold is still in the list. Shown on A,
// moved to B, then B billed: two notices, and with no hold left to follow the screen restarts.
// Moved only to B: B is selected, in table mode when it has a table number. Returns nullopt when
// nothing departed, otherwise the joined text, after posting each non-empty notice to the cashier.
std::optional<QString> PosScreenState::followShownOrder()
{
    QString at = appState().activeHoldCode;
    std::uint64_t since = m_shownSince;
    QStringList told;
    // Followed on and on: guests moved twice, or moved and then billed, before the cashier looked.
    for (HoldDeparture left = holdDepartureAfter(at, since); left.sequence != 0;
         left = holdDepartureAfter(at, since)) {
        told << left.notice;
        // The next departure is looked for after this one, so each is read once.
        since = left.sequence;
        at = findPosHoldProcessResultIndex(left.wentTo) >= 0 ? left.wentTo : QString();
        if (at.isEmpty())
            break;
    }
    if (told.isEmpty())
        return std::nullopt;
    if (at.isEmpty()) {
        restartClearData();
    } else {
        const QString table =
            posHoldProcessResult()[std::size_t(findPosHoldProcessResultIndex(at))].tableNumber;
        selectHold(at, !table.isEmpty(), table);
    }
    // Empty notices are dropped before joining, so they leave no blank lines.
    told.removeAll(QString());
    const QString text = told.join(u'\n');
    qCInfo(lcOrder).noquote() << "the sale screen left an order a device changed:" << text;
    for (const QString &line : std::as_const(told))
        cashierNotices().post(line);
    Q_EMIT message(text);
    return text;
}

// Refused when the shown order departed or is being billed. The order is then read from the store
// once more, and only a readable order gets the till's BillingMark in m_payment, which stays until
// endPayment.
VoidResult PosScreenState::beginPayment()
{
    if (const std::optional<QString> left = followShownOrder())
        return makeError(QStringLiteral("order_left"), *left); // the cashier looks again first
    const QString holdCode = appState().activeHoldCode;
    if (VoidResult free = refuseWhileBilled(); !free)
        return free;
    auto reread = posCompileProcess(processArgs(holdCode));
    if (!reread) {
        qCWarning(lcOrder) << "order" << holdCode << "not read again before its payment:" << reread.error().toString();
        return refuse(QStringLiteral("save_failed"), language(QStringLiteral("save_failed")));
    }
    m_payment = std::make_unique<BillingMark>(holdCode, BillingBy::till);
    processEventRefresh();
    return {};
}

void PosScreenState::endPayment()
{
    m_payment.reset();
}

VoidResult PosScreenState::logInsert(int commandCode, const QString &lineGuid, const LogInsertArgs &args)
{
    // An order a device billed, freed or moved since it was shown is never worked on where it
    // was: a new item goes where the screen now is (the order's new table, or a fresh sale); a
    // command for a line or the order as shown is not given to another order.
    if (const std::optional<QString> left = followShownOrder())
        if (commandCode != salecommand::addItem && commandCode != salecommand::openCashDrawer)
            return makeError(QStringLiteral("order_left"), *left);
    // The drawer opens whatever the order; every other command changes it.
    if (commandCode != salecommand::openCashDrawer)
        if (VoidResult free = refuseWhileBilled(); !free)
            return free;
    // The hold found now is the one the command belongs to, whatever becomes active meanwhile.
    const int holdIndex = findPosHoldProcessResultIndex(appState().activeHoldCode);
    const QString holdCode = appState().activeHoldCode;
    if (m_numPadPresent)
        m_numPad.clear();

    // An empty quantity text stays 0, which addItem refuses as zero_qty and which the rows of
    // other commands carry as it is.
    double qty = 0.0;
    if (!args.qty.isEmpty()) {
        Result<double> parsed = calcTextToNumber(args.qty);
        if (!parsed)
            return refuse(QStringLiteral("qty"), language(QStringLiteral("qty_not_a_number")) +
                                                     QStringLiteral(" : ") + args.qty);
        qty = *parsed;
        // A pending quantity of twenty digits, or a code typed where the quantity goes, is no
        // quantity; 0 keeps its own meaning below.
        if (Result<double> bounded = checkQuantity(qty); qty != 0 && !bounded)
            return refuse(bounded.error().code, bounded.error().message);
    }
    // Only setPrice has its price amount checked here.
    if (commandCode == salecommand::setPrice)
        if (Result<double> bounded = checkAmount(args.price); !bounded)
            return refuse(bounded.error().code, bounded.error().message);

    // The active line of the hold captured above, empty when there is none; line commands point
    // their rows at it.
    const QString activeLine = holdIndex >= 0 ? posHoldProcessResult()[std::size_t(holdIndex)].activeLineGuid : QString();
    auto newRow = [&](int code, const PosLogOptions &options) {
        return PosLogObjectBoxStruct(code, docMode(), holdCode, Timestamp::now(), options);
    };
    // A row that adds to the order is stored only when the order it leads to stays within the
    // bounds: a merge, a +1, a new price or quantity are judged on the whole line and bill.
    auto store = [this, &holdCode](PosLogObjectBoxStruct row) {
        if (VoidResult kept = keepsBounds(holdCode, row); !kept)
            return kept;
        return storeRow(row);
    };

    switch (commandCode) {
    case salecommand::addItem: {
        // A product not found or a quantity of 0 still runs commonTail, which recomputes the order
        // and shows the not-found line; any other failure returns at once.
        VoidResult added = addItem(holdIndex, qty, args);
        if (!added && added.error().code != QStringLiteral("not_found") && added.error().code != QStringLiteral("zero_qty"))
            return added;
        commonTail(holdIndex, args.barcode);
        return added;
    }
    case salecommand::qtyPlusOne:
    case salecommand::qtyMinusOne: {
        // A +1 checks the line it was given and a -1 checks the active line; a gone line is
        // refused and the screen still recomputes.
        const QString guid = commandCode == salecommand::qtyPlusOne ? lineGuid : activeLine;
        Result<bool> exists = lineExists(guid);
        if (!exists)
            return exists.error();
        if (!*exists) {
            Q_EMIT sound(SaleSound::fail);
            commonTail(holdIndex, args.barcode);
            return makeError(QStringLiteral("no_line"), QStringLiteral("the line is gone"));
        }
        if (commandCode == salecommand::qtyMinusOne) {
            Result<double> current = storedLineQty(holdCode, guid);
            if (!current)
                return current.error();
            // Judged on the stored quantity: 2 lets -1 through, while 1 or less is refused.
            if (*current <= 1.0) {
                VoidResult refused = refuse(QStringLiteral("qty_minimum"), language(QStringLiteral("qty_minimum_one")));
                commonTail(holdIndex, args.barcode);
                return refused;
            }
        }
        // The row carries the parsed quantity, which is 0 when none was typed.
        VoidResult stored = store(newRow(int(commandCode), {.guid_ref = activeLine, .qty = qty}));
        if (!stored)
            return stored;
        Q_EMIT sound(SaleSound::beep);
        break;
    }
    case salecommand::setQty:
    case salecommand::setPrice:
    case salecommand::lineDiscount:
    case salecommand::remark: {
        // One value of the active line changes.
        PosLogOptions change{.guid_ref = activeLine};
        if (commandCode == salecommand::setQty)
            change.qty = qty;
        else if (commandCode == salecommand::setPrice)
            change.price = args.price;
        else if (commandCode == salecommand::lineDiscount)
            change.discount_text = args.discount;
        else
            change.remark = boundedNote(args.remark, QStringLiteral("the till's remark"));
        if (VoidResult r = store(newRow(commandCode, change)); !r)
            return r;
        break;
    }
    case salecommand::voidLine:
        if (VoidResult r = store(newRow(commandCode, {.guid_ref = activeLine})); !r)
            return r;
        // The option panel is emptied with the line.
        m_optionGroups.clear();
        Q_EMIT sound(SaleSound::beep);
        break;
    case salecommand::clearOrder: {
        // Only the rows of this screen's document mode: a return in progress on the same slot
        // survives the restart of a sale, and the reverse.
        auto removed = posLogHelper().deleteByHoldCodeDocMode(holdCode, docMode());
        if (!removed) {
            qCWarning(lcOrder) << "the order was not cleared:" << removed.error().toString();
            Q_EMIT sound(SaleSound::fail);
            Q_EMIT message(language(QStringLiteral("save_failed")));
            return removed.error();
        }
        m_optionGroups.clear();
        // With its rows gone, the hold has no active line.
        if (holdIndex >= 0)
            posHoldProcessResult()[std::size_t(holdIndex)].activeLineGuid.clear();
        Q_EMIT sound(SaleSound::beep);
        break;
    }
    case salecommand::addOption: {
        // Checks the line the option attaches to; when the line is gone, no row is stored and the
        // command still ends in commonTail.
        Result<bool> exists = lineExists(lineGuid);
        if (!exists)
            return exists.error();
        if (*exists) {
            VoidResult r = store(newRow(commandCode, {.guid_ref = args.guidRef,
                                                      .guid_code_ref = args.guidCodeRef,
                                                      .price = args.price,
                                                      .name = args.name,
                                                      .qty = qty,
                                                      .qty_fixed = qty,
                                                      .selected = args.selected}));
            if (!r)
                return r;
        }
        break;
    }
    default:
        // Other codes, openCashDrawer among them, store no row and go on to commonTail.
        qCDebug(lcOrder) << "commandCode=" << commandCode;
        break;
    }
    commonTail(holdIndex, args.barcode);
    return {};
}

// Looks the barcode up with the product's line texts, then refuses in this order: a failed look-up
// as save_failed, an unknown barcode with the not-found panel, a quantity of 0, and a price list
// that does not read. The bounds check runs first; the row's guid then becomes the hold's active
// line, and then the row is stored.
VoidResult PosScreenState::addItem(int holdIndex, double qty, const LogInsertArgs &args)
{
    auto found = productBarcodeHelper().selectByBarcodeFirst(args.barcode, ProductBarcodeHelper::kLineTexts);
    if (!found) {
        qCWarning(lcOrder) << "product look-up failed:" << found.error().toString();
        Q_EMIT sound(SaleSound::fail);
        Q_EMIT message(language(QStringLiteral("save_failed")));
        return found.error();
    }
    if (!found->has_value()) {
        showNotFound(args.barcode);
        Q_EMIT sound(SaleSound::fail);
        Q_EMIT message(language(QStringLiteral("item_not_found")) + QLatin1Char(' ') + args.barcode);
        return makeError(QStringLiteral("not_found"), QStringLiteral("no product with that barcode"));
    }
    const ProductBarcodeObjectBoxStruct &product = **found;
    // Checked after the look-up, so an unknown barcode is reported even with quantity 0.
    if (qty == 0.0)
        return makeError(QStringLiteral("zero_qty"), QStringLiteral("a quantity of 0 adds nothing"));
    Result<double> price = getProductPrice(product.prices);
    if (!price) {
        // Selling at a guessed price would be wrong to the satang: the item is refused.
        qCWarning(lcOrder) << "unreadable price list of" << product.barcode << ":" << price.error().toString();
        return refuse(QStringLiteral("price"), language(QStringLiteral("price_unreadable")) + QLatin1Char(' ') + product.barcode);
    }
    // The row goes to the hold active now, with its price, names and units taken from the product
    // record.
    PosLogObjectBoxStruct row(salecommand::addItem, docMode(), appState().activeHoldCode, Timestamp::now(),
                              {.price = *price,
                               .name = product.names,
                               .qty = qty,
                               .unit_code = product.unit_code,
                               .unit_name = product.unit_names,
                               .barcode = args.barcode,
                               .is_except_vat = product.is_except_vat});
    if (VoidResult kept = keepsBounds(row.hold_code, row); !kept)
        return kept;
    if (holdIndex >= 0)
        posHoldProcessResult()[std::size_t(holdIndex)].activeLineGuid = row.guid_auto_fixed;
    if (VoidResult stored = storeRow(row); !stored)
        return stored;
    showLastItem(product, qty, *price);
    Q_EMIT sound(SaleSound::beep);
    return {};
}

// Fills five panel lines in the user's language: name, quantity with unit, unit price, total and
// barcode. The total is qty times price, so 2 at 45 shows 90.
void PosScreenState::showLastItem(const ProductBarcodeObjectBoxStruct &product, double qty, double price)
{
    const QString lang = appState().userLanguage;
    const QString money = language(QStringLiteral("money_symbol"));
    m_lastItemInfo = {
        {LastItemLine::Kind::name, getNameFromJsonLanguage(product.names, lang)},
        {LastItemLine::Kind::detail, language(QStringLiteral("qty")) + QLatin1Char(' ') + moneyFormat().format(qty) +
                                         QLatin1Char(' ') + getNameFromJsonLanguage(product.unit_names, lang)},
        {LastItemLine::Kind::detail,
         language(QStringLiteral("price")) + QLatin1Char(' ') + moneyFormat().format(price) + QLatin1Char(' ') + money},
        {LastItemLine::Kind::detail, language(QStringLiteral("total")) + QLatin1Char(' ') +
                                         moneyFormat().format(qty * price) + QLatin1Char(' ') + money},
        {LastItemLine::Kind::barcode,
         language(QStringLiteral("barcode")) + QStringLiteral(" : ") + product.barcode},
    };
    m_lastItemImageUrl = product.images_url;
}

// Replaces the whole panel with one not-found line and drops the image.
void PosScreenState::showNotFound(const QString &barcode)
{
    m_lastItemInfo = {{LastItemLine::Kind::notFound, language(QStringLiteral("item_not_found")) + QLatin1Char(' ') + barcode}};
    m_lastItemImageUrl.clear();
}

// Runs after every command in this order: remote terminals are marked stale, the hold's row count
// is refreshed, the order is recomputed (loading options for the barcode when one is given), and
// the table state is uploaded. Hooks that are not set are skipped.
void PosScreenState::commonTail(int holdIndex, const QString &barcode)
{
    const QString holdCode = appState().activeHoldCode;
    if (saleHooks().markRemoteTerminalsStale)
        saleHooks().markRemoteTerminalsStale(holdCode);
    updateLogCount(holdIndex);
    processEvent(barcode, holdCode);
    if (saleHooks().uploadTableState)
        saleHooks().uploadTableState();
}

void PosScreenState::updateLogCount(int holdIndex)
{
    // No hold index, as for an unknown active code, leaves the counts alone.
    if (holdIndex < 0)
        return;
    PosHoldProcessModel &hold = posHoldProcessResult()[std::size_t(holdIndex)];
    auto count = posLogHelper().holdCount(hold.code);
    if (count)
        hold.logCount = *count;
    else
        qCWarning(lcOrder) << "row count of hold" << hold.code << "failed:" << count.error().toString();
}

// A failed recompute is logged and the screen is not refreshed. When the last command was addItem,
// its line becomes the hold's active line. A table hold also tells devices its figures changed,
// passing false where restart passes true.
void PosScreenState::processEvent(const QString &barcode, const QString &holdCode)
{
    if (!barcode.isEmpty())
        loadOptions(barcode);
    const int holdIndex = findPosHoldProcessResultIndex(holdCode);
    auto result = posCompileProcess(processArgs(holdCode));
    if (!result) {
        qCWarning(lcOrder) << "recompute of hold" << holdCode << "failed:" << result.error().toString();
        return;
    }
    if (!result->lineGuid.isEmpty() && result->commandCode == salecommand::addItem && holdIndex >= 0)
        posHoldProcessResult()[std::size_t(holdIndex)].activeLineGuid = result->lineGuid;
    // Devices read a table's figures: what the cashier voided or cleared is no longer on them.
    if (holdIndex >= 0 && orderHooks().tableOrderChanged)
        if (const PosHoldProcessModel &hold = posHoldProcessResult()[std::size_t(holdIndex)];
            hold.holdType == 2 && !hold.tableNumber.isEmpty())
            orderHooks().tableOrderChanged(hold.tableNumber, false);
    processEventRefresh();
}

// Groups are cleared first and a missing product leaves the blank record, so the panel never shows
// the previous product's options. An unreadable options text is logged and leaves no groups.
void PosScreenState::loadOptions(const QString &barcode)
{
    auto found = productBarcodeHelper().selectByBarcodeFirst(barcode);
    m_optionProduct = (found && found->has_value()) ? **found : blankProductRecord();
    m_optionGroups.clear();
    // A product without options is stored with "null" there: nothing to read, nothing to report.
    const QString &options = m_optionProduct.options_json;
    if (!options.isEmpty() && options != QLatin1String("null")) {
        auto groups = readProductOptions(options);
        if (groups)
            m_optionGroups = *groups;
        else
            qCInfo(lcOrder) << "options of" << barcode << "not readable:" << groups.error().toString();
    }
}

void PosScreenState::showOptionsOf(const QString &barcode)
{
    loadOptions(barcode);
    // Unlike loadOptions alone, this also tells the screen to redraw.
    Q_EMIT changed();
}

void PosScreenState::processEventRefresh()
{
    // When followShownOrder moves or restarts the screen, it has already recomputed through
    // selectHold or restartClearData. Their own refresh sees nothing new, because m_shownSince was
    // advanced.
    if (followShownOrder())
        return; // drawn where the screen went
    const int index = findActiveLineIndex(appState().activeHoldCode);
    if (saleHooks().markRemoteTerminalsStale)
        saleHooks().markRemoteTerminalsStale(appState().activeHoldCode);
    // Scrolls to the active line, or to the top when there is none.
    Q_EMIT scrollToLine(index < 0 ? 0 : index);
    Q_EMIT changed();
}

void PosScreenState::onSubmit(const QString &text)
{
    // A '*' counts as 'X'. "3X885" becomes quantity "3" and barcode "885", while an X in first
    // place, or none at all, keeps the whole entry as the barcode at quantity 1. Text after a
    // second X is dropped, and a lowercase x is not a separator.
    QString entry = text.trimmed();
    entry.replace(QLatin1Char('*'), QLatin1Char('X'));
    if (entry.isEmpty())
        return;
    QString qty = QStringLiteral("1.0");
    QString barcode = entry;
    if (entry.indexOf(QLatin1Char('X')) >= 1) {
        const QStringList parts = entry.split(QLatin1Char('X'));
        qty = parts.value(0).trimmed();
        barcode = parts.value(1).trimmed();
    }
    (void)logInsert(salecommand::addItem, QString(), {.barcode = barcode, .qty = qty});
}

void PosScreenState::onScan(const QString &text)
{
    // A blank scan takes the barcode from the pad when one is present, and the pad's last text is
    // the quantity, 1 when it is empty.
    QString barcode = text;
    if (barcode.trimmed().isEmpty() && m_numPadPresent) {
        barcode = m_numPad.text();
        m_numPad.clear();
    }
    const QString qty = m_numPadText.isEmpty() ? QStringLiteral("1.0") : m_numPadText;
    (void)logInsert(salecommand::addItem, QString(), {.barcode = barcode, .qty = qty});
    m_numPadText.clear();
}

// Goes through logInsert, which lets the drawer past a departed or billed order, stores no row and
// runs commonTail.
void PosScreenState::openCashDrawer()
{
    (void)logInsert(salecommand::openCashDrawer, QString());
}

QStringList PosScreenState::takenTenders()
{
    PosHoldProcessModel *hold = activeHold();
    if (!hold)
        return {};
    // Payments are bound to this screen's mode before they are read, so only this mode's tenders
    // are listed.
    bindPaymentsToMode(*hold, docMode());
    return tenderTexts(hold->payScreenData);
}

// Refused when the shown order departed or is billed. Taken tenders decide the rest: ask returns
// them listed for the cashier, keep returns success with nothing cleared, and any other choice
// gives them back and posts a notice for each. Then the on-account amount is dropped from the
// store, the rows are cleared through logInsert, the table's devices are told, and the screen
// restarts.
VoidResult PosScreenState::restart(TakenMoney money)
{
    if (const std::optional<QString> left = followShownOrder())
        return makeError(QStringLiteral("order_left"), *left); // not the order the cashier cleared
    if (VoidResult free = refuseWhileBilled(); !free)
        return free;
    const QStringList taken = takenTenders();
    if (!taken.isEmpty()) {
        if (money == TakenMoney::ask)
            return makeError(QStringLiteral("tenders_taken"),
                             language(QStringLiteral("restart_order_holds_tenders")).arg(taken.join(u'\n')));
        if (money == TakenMoney::keep)
            return {};
        store::Store *store = objectBoxStore();
        PosHoldProcessModel *hold = activeHold();
        if (!store || !hold)
            return refuse(QStringLiteral("save_failed"), language(QStringLiteral("save_failed")));
        Result<QStringList> given = giveBackTenders(*store, *hold, docMode());
        if (!given) {
            qCWarning(lcOrder).noquote()
                << "payments of the order not given back:" << given.error().toString();
            return refuse(QStringLiteral("save_failed"), language(QStringLiteral("save_failed")));
        }
        for (const QString &line : *given)
            cashierNotices().post(line);
    }
    // The amount put on account goes with the order cleared, from the store first: never kept
    // for the order rung next.
    if (store::Store *store = objectBoxStore()) {
        if (VoidResult forgot = forgetOnAccount(*store, appState().activeHoldCode, docMode()); !forgot) {
            qCWarning(lcOrder).noquote()
                << "amount on account of the order not dropped:" << forgot.error().toString();
            return refuse(QStringLiteral("save_failed"), language(QStringLiteral("save_failed")));
        }
    }
    // Clearing goes through logInsert, so it is refused and shown like any command and runs
    // commonTail.
    if (VoidResult cleared = logInsert(salecommand::clearOrder, QString()); !cleared)
        return cleared;
    if (PosHoldProcessModel *hold = activeHold()) {
        hold->payScreenData.credit_amount = 0.0; // its order is gone
        if (hold->holdType == 2 && !hold->tableNumber.isEmpty() && orderHooks().tableOrderChanged)
            orderHooks().tableOrderChanged(hold->tableNumber, true);
    }
    restartClearData();
    return {};
}

void PosScreenState::restartClearData()
{
    // Departures so far count as seen.
    m_shownSince = lastHoldDeparture();
    // The order starts again, but payments already taken for it (a card approved, a QR paid)
    // stay with it, as they stay in the store, until a bill takes them or the cashier deletes
    // them on the payment page: money taken is never dropped with the order's lines. Nor is the
    // amount the cashier put on the member's account, which goes with the order until its bill
    // (or the order is cleared).
    if (PosHoldProcessModel *hold = activeHold()) {
        // The pay screen is closed and the bill discount dropped; paymentLinesOnly keeps only the
        // payments, and credit_amount is copied across it.
        hold->payScreenActive = 0;
        hold->detailDiscountFormula.clear();
        const double onAccount = hold->payScreenData.credit_amount;
        hold->payScreenData = hold->payScreenData.paymentLinesOnly();
        hold->payScreenData.credit_amount = onAccount;
    }
    m_lastItemInfo.clear();
    m_lastItemImageUrl.clear();
    m_numPadText.clear();
    resetPayScreenData();
    // The index is taken before the active code becomes "0", so the recompute and the count update
    // still reach the order just cleared.
    const int holdIndex = findPosHoldProcessResultIndex(appState().activeHoldCode);
    processEvent(QString(), appState().activeHoldCode);
    m_optionGroups.clear();
    m_tableMode = false;
    m_activeTableNumber.clear();
    // From here on, the screen works on hold "0".
    appState().activeHoldCode = QStringLiteral("0");
    updateLogCount(holdIndex);
    Q_EMIT changed();
}

} // namespace zelu
