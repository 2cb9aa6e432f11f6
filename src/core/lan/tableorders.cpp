#include "tableorders.h"

#include "lanhooks.h"
#include "lanstore.h"
#include "tableend.h"

#include "common/appstate.h"
#include "common/entrybounds.h"
#include "common/numberinput.h"
#include "common/translation.h"

#include "order/billbounds.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/posprocess.h"
#include "order/processsummery.h"
#include "order/productfacts.h"
#include "order/replayrows.h"
#include "store/binding.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/posloghelper.h"
#include "store/store.h"
#include "store/storeopen.h"
#include "store/textfold.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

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
    std::optional<qint64> amount = itemSatang(line.qty, line.price);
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

QString wentKey(const QString &number)
{
    return QStringLiteral("lan.table-went/") + QString::fromStdString(store::foldText(number));
}

// The tables whose orders went to `number`, so that when its own order goes on and new guests
// sit there, theirs are followed past it (noteTableOpened), not to the new guests.
QString cameKey(const QString &number)
{
    return QStringLiteral("lan.table-came/") + QString::fromStdString(store::foldText(number));
}

Result<QStringList> tablesCame(store::Store &db, const QString &number)
{
    auto kept = db.keptValue(cameKey(number));
    if (!kept)
        return kept.error();
    QStringList came;
    if (kept->has_value())
        for (const QJsonValue &v : QJsonDocument::fromJson(**kept).array())
            came << v.toString();
    return came;
}

VoidResult setTablesCame(store::Store &db, const QString &number, const QStringList &came)
{
    return db.setKeptValue(cameKey(number), came.isEmpty() ? QByteArray()
                                                           : QJsonDocument(QJsonArray::fromStringList(came))
                                                                 .toJson(QJsonDocument::Compact));
}

// A note of where an order went that was followed past a table new guests opened: no device
// moved it there, so no device's move is a resend of it.
constexpr char followedMark = '\x1f';

// Where the note of the order at `number` says it went.
Result<TableOrderWent> wentNote(store::Store &db, const QString &number)
{
    auto note = db.keptValue(wentKey(number));
    if (!note)
        return note.error();
    if (!note->has_value() || (*note)->isEmpty())
        return TableOrderWent();
    const bool followed = (*note)->startsWith(followedMark);
    return TableOrderWent{QString::fromUtf8(followed ? (*note)->mid(1) : **note), followed};
}

// Notes that the order at `from` went to `to`, and that `to` holds what came from there.
VoidResult noteWent(store::Store &db, const QString &from, const QString &to, bool followed = false)
{
    if (VoidResult noted =
            db.setKeptValue(wentKey(from), (followed ? QByteArray(1, followedMark) : QByteArray()) + to.toUtf8());
        !noted)
        return noted;
    auto came = tablesCame(db, to);
    if (!came)
        return came.error();
    if (std::none_of(came->cbegin(), came->cend(), [&](const QString &c) { return sameTableNumber(c, from); }))
        return setTablesCame(db, to, *came << from);
    return {};
}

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
    // New guests: an order that went from the table earlier is no longer the table's.
    auto went = wentNote(**db, number);
    if (!went)
        return went.error();
    if (const QString &on = went->to; !on.isEmpty()) {
        // Orders that came here and went on with this table's order are followed to where it
        // went, past the new guests.
        auto came = tablesCame(**db, number);
        if (!came)
            return came.error();
        for (const QString &c : std::as_const(*came)) {
            auto cameWent = wentNote(**db, c);
            if (!cameWent)
                return cameWent.error();
            if (sameTableNumber(cameWent->to, number))
                if (VoidResult noted = noteWent(**db, c, on, true); !noted)
                    return noted;
        }
        if (VoidResult cleared = setTablesCame(**db, number, {}); !cleared)
            return cleared;
        if (VoidResult cleared = (*db)->setKeptValue(wentKey(number), QByteArray()); !cleared)
            return cleared;
    }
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
    std::optional<qint64> amount = itemSatang(line.qty, *price);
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
    // The line's rows are known by its guid: the till's corrections name it, and so do the
    // device commands that change the line later.
    rows.front().guid_auto_fixed = line.orderGuid;
    rows.front().extra_code = QString(kDeviceLineMark);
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

// Quantities are kept in whole thousandths: a sum of them is too.
double addQuantities(double a, double b)
{
    return double(std::llround(a * 1000.0) + std::llround(b * 1000.0)) / 1000.0;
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

namespace
{

// What one unpaid line of a table adds to the sums its table's bounds weigh.
struct LineWeight {
    std::optional<qint64> own;    // its amount at its own prices
    std::optional<qint64> billed; // at the catalogue's, as its bill prices it
    bool taken = false;           // in the table's open order already
    bool accepted = false;        // the order pipeline accepted it: the table's figures count it
    // The rows the line adds to the open order when it is not taken yet (holdRowsOf): its
    // quantity, the catalogue's price and its options' prices, their amount at most, and whether
    // none of them takes off. A product the catalogue lacks adds no rows.
    double qty = 0.0;
    double prices = 0.0;
    double options = 0.0;
    double amount = 0.0;
    bool plain = true;
};

Result<LineWeight> weightOf(const OrderTempObjectBoxStruct &line)
{
    LineWeight w;
    Result<qint64> own = orderLineSatang(line);
    w.own = own ? std::optional<qint64>(*own) : std::nullopt;
    Result<std::optional<qint64>> billed = billLineSatang(line);
    if (!billed)
        return billed.error();
    w.billed = *billed;
    w.taken = inTablesOrder(line);
    w.accepted = line.isOrderSuccess;
    w.qty = line.qty;
    static constexpr std::array<QString ProductBarcodeObjectBoxStruct::*, 1> kPrices{
        &ProductBarcodeObjectBoxStruct::prices};
    auto product = productBarcodeHelper().selectByBarcodeFirst(line.barcode, kPrices);
    if (!product)
        return product.error();
    if (!*product)
        return w;
    Result<double> price = getProductPrice((*product)->prices);
    Result<std::vector<SelectedChoice>> choices = selectedChoices(line.optionSelected);
    if (!price || !choices) {
        w.plain = false;
        return w;
    }
    w.plain = *price >= 0 && line.qty >= 0;
    w.prices = std::fabs(*price);
    for (const SelectedChoice &c : *choices) {
        w.plain = w.plain && c.priceValue >= 0;
        w.options += std::fabs(c.priceValue);
    }
    w.prices += w.options;
    w.amount = std::fabs(line.qty) * w.prices;
    return w;
}

// The sums of a table's unpaid lines, kept between checks: every change of a line is weighed
// against them instead of reading every line again. They stand for the store while its lines and
// catalogue are as they were; lines written since are read again one by one, and a change the
// store cannot name (or of the catalogue) reads them all.
struct KeptTable {
    store::Store *store = nullptr;
    std::uint64_t lineRevision = 0;
    std::uint64_t productRevision = 0;
    // The lines in store order, and what each weighs.
    std::vector<OrderTempObjectBoxStruct> records;
    std::vector<LineWeight> weights;
    // Over every line: the sums and the lines whose amount cannot be held.
    qint64 own = 0;
    qint64 billed = 0;
    int ownUnheld = 0;
    int billedUnheld = 0;
    // Over the lines not taken yet, of a quantity above 0: the rows they add to the open order.
    double qty = 0.0;
    double prices = 0.0;
    double options = 0.0;
    double amount = 0.0;
    int rows = 0;
    int notPlain = 0;

    void count(const LineWeight &w, int sign)
    {
        if (w.own)
            own += sign * *w.own;
        else
            ownUnheld += sign;
        if (w.billed)
            billed += sign * *w.billed;
        else
            billedUnheld += sign;
        if (w.taken || w.qty <= 0)
            return;
        qty += sign * w.qty;
        prices += sign * w.prices;
        options += sign * w.options;
        amount += sign * w.amount;
        rows += sign;
        notPlain += w.plain ? 0 : sign;
    }
    void put(const OrderTempObjectBoxStruct &line, const LineWeight &w)
    {
        const std::size_t at = positionOf(line.id);
        if (at < records.size() && records[at].id == line.id) {
            count(weights[at], -1);
            records[at] = line;
            weights[at] = w;
        } else {
            records.insert(records.begin() + std::ptrdiff_t(at), line);
            weights.insert(weights.begin() + std::ptrdiff_t(at), w);
        }
        count(w, 1);
    }
    void drop(std::int64_t id)
    {
        const std::size_t at = positionOf(id);
        if (at == records.size() || records[at].id != id)
            return;
        count(weights[at], -1);
        records.erase(records.begin() + std::ptrdiff_t(at));
        weights.erase(weights.begin() + std::ptrdiff_t(at));
    }
    // Where the line of that id is, or would go.
    std::size_t positionOf(std::int64_t id) const
    {
        return std::size_t(
            std::lower_bound(records.cbegin(), records.cend(), id,
                             [](const OrderTempObjectBoxStruct &l, std::int64_t of) { return l.id < of; }) -
            records.cbegin());
    }
    // What the line of that id weighs; null when it is not kept.
    const LineWeight *weightOfLine(std::int64_t id) const
    {
        const std::size_t at = positionOf(id);
        return at < records.size() && records[at].id == id ? &weights[at] : nullptr;
    }
};

// The records of box `T` written or removed since `revision`, each once in id order, with what
// each holds now (none: removed); none when the store cannot name them, and what is kept of the
// box is then read again.
template <class T> struct ChangedRecords {
    std::vector<std::int64_t> ids;
    std::vector<std::optional<T>> records;
};

template <class T>
Result<std::optional<ChangedRecords<T>>> changedRecords(store::Store &db, std::uint64_t revision)
{
    std::optional<std::vector<std::int64_t>> ids = db.changedSince(store::Binding<T>::entityId, revision);
    if (!ids)
        return std::optional<ChangedRecords<T>>();
    std::sort(ids->begin(), ids->end());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    auto records = db.box<T>().getMany(*ids);
    if (!records)
        return records.error();
    return std::optional<ChangedRecords<T>>(ChangedRecords<T>{std::move(*ids), std::move(records).value()});
}

QHash<QString, KeptTable> &keptTables()
{
    static QHash<QString, KeptTable> kept;
    return kept;
}

// The kept sums of the unpaid lines of `orderId`, brought up to date with the store.
Result<const KeptTable *> tableWeights(const QString &orderId)
{
    store::Store *db = objectBoxStore();
    if (!db)
        return makeError(QStringLiteral("lan.store"), QStringLiteral("no store"));
    constexpr int linesBox = store::Binding<OrderTempObjectBoxStruct>::entityId;
    const std::uint64_t lineRevision = db->boxRevision(linesBox);
    const std::uint64_t productRevision = db->boxRevision(store::Binding<ProductBarcodeObjectBoxStruct>::entityId);
    KeptTable &kept = keptTables()[orderId];
    if (kept.store == db && kept.productRevision == productRevision && kept.lineRevision == lineRevision)
        return &kept;
    std::optional<ChangedRecords<OrderTempObjectBoxStruct>> changed;
    if (kept.store == db && kept.productRevision == productRevision) {
        auto read = changedRecords<OrderTempObjectBoxStruct>(*db, kept.lineRevision);
        if (!read)
            return read.error();
        changed = std::move(read).value();
    }
    // Read before anything of the kept sums changes: a failed read leaves none standing.
    kept.store = nullptr;
    if (changed) {
        for (std::size_t i = 0; i < changed->ids.size(); ++i) {
            const std::optional<OrderTempObjectBoxStruct> &line = changed->records[i];
            if (!line || line->isPaySuccess || !sameTableNumber(line->orderId, orderId)) {
                kept.drop(changed->ids[i]);
                continue;
            }
            Result<LineWeight> w = weightOf(*line);
            if (!w)
                return w.error();
            kept.put(*line, *w);
        }
    } else {
        auto lines = unpaidLines(orderId);
        if (!lines)
            return lines.error();
        kept = KeptTable();
        for (const OrderTempObjectBoxStruct &line : *lines) {
            Result<LineWeight> w = weightOf(line);
            if (!w)
                return w.error();
            kept.put(line, *w);
        }
    }
    kept.store = db;
    kept.lineRevision = lineRevision;
    kept.productRevision = productRevision;
    return &kept;
}

// The table's bill with `line` (replacing the stored line of its id) and `moreSatang`, as
// checkTableTotal weighs it, from the kept sums: the sums on the lines' own prices and on the
// catalogue's must be exact, the joined order surely within its bounds. Nullopt when the
// joined order cannot be weighed so; the caller then replays it.
Result<std::optional<VoidResult>> tableTotalFromWeights(const OrderTempObjectBoxStruct &line, qint64 moreSatang)
{
    Result<const KeptTable *> weights = tableWeights(line.orderId);
    if (!weights)
        return weights.error();
    const KeptTable &kept = **weights;
    Result<LineWeight> added = weightOf(line);
    if (!added)
        return added.error();
    const LineWeight *replaced = nullptr;
    if (line.id != 0)
        replaced = kept.weightOfLine(line.id);
    // On both prices, whole satang, as the bill sums them.
    const LineWeight &own = *added;
    const auto total = [&](qint64 sum, int unheld, std::optional<qint64> LineWeight::*of) -> std::optional<qint64> {
        if (replaced) {
            if (replaced->*of)
                sum -= *(replaced->*of);
            else
                --unheld;
        }
        if (unheld > 0 || !(own.*of))
            return std::nullopt;
        return addSatang(addSatang(sum, moreSatang), own.*of);
    };
    BillSum sum{total(kept.own, kept.ownUnheld, &LineWeight::own),
                total(kept.billed, kept.billedUnheld, &LineWeight::billed)};
    if (VoidResult checked = sum.check(line.orderId); !checked)
        return std::optional<VoidResult>(checked);
    // A line the order took grows where it stands, at the price and with the options it has
    // there, which only the order's rows tell.
    if (replaced && replaced->taken && added->qty > replaced->qty)
        return std::optional<VoidResult>();
    // The open order with the rows of the lines it has not taken yet and of `line`.
    LineWeight adding = *added;
    if (replaced && replaced->taken)
        adding.qty -= replaced->qty;
    adding.amount = std::fabs(adding.qty) * adding.prices;
    adding.taken = false;
    KeptTable rows;
    rows.qty = kept.qty;
    rows.prices = kept.prices;
    rows.options = kept.options;
    rows.amount = kept.amount;
    rows.rows = kept.rows;
    rows.notPlain = kept.notPlain;
    if (replaced)
        rows.count(*replaced, -1);
    if (adding.qty > 0)
        rows.count(adding, 1);
    if (rows.notPlain > 0)
        return std::optional<VoidResult>();
    Result<std::optional<OrderWeight>> order =
        standingOrderWeight(QStringLiteral("T-") + line.orderId, 1, Timestamp::now().millis());
    if (!order)
        return order.error();
    if (!*order)
        return std::optional<VoidResult>();
    // An added item may join the line before it, and that line's options then grow with it: every
    // figure of the joined order is at most the order's sum, the last line, every row added and
    // all they may add to a line they join, with a satang for each rounding.
    const double joins = rows.qty * ((*order)->lastOptions + rows.options);
    const double most = (*order)->amount + (*order)->lastLine + rows.amount + rows.prices + joins + 0.02 * rows.rows;
    if ((*order)->lastLineQty + rows.qty > maxQuantity || !orderSurelyWithinBounds(most))
        return std::optional<VoidResult>();
    return std::optional<VoidResult>(VoidResult{});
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
    // Weighed against the table's kept sums and order when they tell for sure, else read whole.
    Result<std::optional<VoidResult>> weighed = tableTotalFromWeights(line, moreSatang);
    if (!weighed)
        return weighed.error();
    if (*weighed)
        return **weighed;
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
    bool taken = false;
    for (const OrderTempObjectBoxStruct &l : *lines) {
        if (line.id != 0 && l.id == line.id) {
            taken = inTablesOrder(l);
            if (taken)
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
        // A line joins the order once: taken again, it would be billed twice.
        Result<std::vector<PosLogObjectBoxStruct>> held = deviceLineRows(holdCode, line.orderGuid);
        if (!held)
            return held.error();
        if (!held->empty())
            continue;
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

namespace
{

// Log order: the log time in the stored milliseconds, ties by store id.
bool loggedBefore(const PosLogObjectBoxStruct &a, const PosLogObjectBoxStruct &b)
{
    const qint64 ma = a.log_date_time.millis();
    const qint64 mb = b.log_date_time.millis();
    return ma != mb ? ma < mb : a.id < b.id;
}

// The open rows (document mode 1) of a table's order by the line they belong to, kept between
// commands as the table's sums are: the rows of one line are found without reading the order's
// other rows. They stand for the store while its command rows are as they were; rows written
// since are read again one by one, and a change the store cannot name reads the order again.
struct KeptRows {
    store::Store *store = nullptr;
    std::uint64_t logRevision = 0;
    struct Line {
        std::optional<PosLogObjectBoxStruct> add;  // its add-item row
        std::vector<PosLogObjectBoxStruct> acting; // the other rows naming it, in log order
    };
    QHash<QString, Line> lines;             // by the key of the line's add-item row
    QHash<std::int64_t, QString> lineOfRow; // the line each row kept here belongs to
    QSet<QString> added;                    // the lines whose add-item row is here

    void place(const PosLogObjectBoxStruct &row)
    {
        const bool add = row.command_code == LogCommand::AddItem;
        const QString &key = add ? row.guid_auto_fixed : row.guid_ref;
        if (key.isEmpty())
            return;
        Line &line = lines[key];
        if (add) {
            line.add = row;
            added.insert(key);
        } else {
            const auto at = std::upper_bound(line.acting.begin(), line.acting.end(), row, loggedBefore);
            line.acting.insert(at, row);
        }
        lineOfRow.insert(row.id, key);
    }
    void forget(std::int64_t id)
    {
        const auto known = lineOfRow.constFind(id);
        if (known == lineOfRow.constEnd())
            return;
        const auto line = lines.find(*known);
        lineOfRow.erase(known);
        if (line == lines.end())
            return;
        if (line->add && line->add->id == id) {
            line->add.reset();
            added.remove(line.key());
        }
        std::erase_if(line->acting, [id](const PosLogObjectBoxStruct &r) { return r.id == id; });
        if (!line->add && line->acting.empty())
            lines.erase(line);
    }
};

QHash<QString, KeptRows> &keptRowsByHold()
{
    static QHash<QString, KeptRows> kept;
    return kept;
}

// The kept rows of the open order `holdCode` (any letter case, as the store finds it), brought up
// to date with the store.
Result<const KeptRows *> keptRowsOf(const QString &holdCode)
{
    store::Store *db = objectBoxStore();
    if (!db)
        return makeError(QStringLiteral("lan.store"), QStringLiteral("no store"));
    constexpr int logBox = store::Binding<PosLogObjectBoxStruct>::entityId;
    const std::uint64_t revision = db->boxRevision(logBox);
    const std::string hold = store::foldText(holdCode);
    KeptRows &kept = keptRowsByHold()[QString::fromStdString(hold)];
    if (kept.store == db && kept.logRevision == revision)
        return &kept;
    std::optional<ChangedRecords<PosLogObjectBoxStruct>> changed;
    if (kept.store == db) {
        auto read = changedRecords<PosLogObjectBoxStruct>(*db, kept.logRevision);
        if (!read)
            return read.error();
        changed = std::move(read).value();
    }
    // Read before anything kept changes: a failed read leaves none standing.
    kept.store = nullptr;
    if (changed) {
        for (std::size_t i = 0; i < changed->ids.size(); ++i) {
            kept.forget(changed->ids[i]);
            const std::optional<PosLogObjectBoxStruct> &row = changed->records[i];
            if (row && row->is_void == 0 && row->doc_mode == 1 && row->success == 0 &&
                store::foldText(row->hold_code) == hold)
                kept.place(*row);
        }
    } else {
        auto rows = selectOpenRows(holdCode, 1);
        if (!rows)
            return rows.error();
        kept = KeptRows();
        for (const PosLogObjectBoxStruct &r : *rows)
            kept.place(r);
    }
    kept.store = db;
    kept.logRevision = revision;
    return &kept;
}

} // namespace

Result<std::vector<PosLogObjectBoxStruct>> deviceLineRows(const QString &holdCode, const QString &orderGuid)
{
    std::vector<PosLogObjectBoxStruct> out;
    if (orderGuid.isEmpty())
        return out;
    Result<const KeptRows *> kept = keptRowsOf(holdCode);
    if (!kept)
        return kept.error();
    const auto line = (*kept)->lines.constFind(orderGuid);
    if (line == (*kept)->lines.constEnd() || !line->add)
        return out;
    out.reserve(line->acting.size() + 1);
    out.push_back(*line->add);
    out.insert(out.end(), line->acting.begin(), line->acting.end());
    return out;
}

VoidResult adoptEarlierRows(const QString &tableNumber)
{
    const QString holdCode = QStringLiteral("T-") + tableNumber;
    auto lines = findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(tableNumber));
    if (!lines)
        return lines.error();
    QSet<QString> keys;
    for (const OrderTempObjectBoxStruct &l : *lines)
        keys.insert(l.orderGuid);
    auto rows = selectOpenRows(holdCode, 1);
    if (!rows)
        return rows.error();
    QSet<QString> keyed;
    for (const PosLogObjectBoxStruct &r : *rows)
        if (r.command_code == LogCommand::AddItem && keys.contains(r.guid_auto_fixed))
            keyed.insert(r.guid_auto_fixed);
    std::sort(lines->begin(), lines->end(),
              [](const OrderTempObjectBoxStruct &a, const OrderTempObjectBoxStruct &b) { return a.id < b.id; });
    // A line the till cleared with the whole order has no row left to find: every row of the order
    // since is the cashier's, even one of the same dish and quantity rung again.
    Result<QSet<QString>> cleared = linesTheOrderDropped(tableNumber);
    if (!cleared)
        return cleared.error();
    // Every other line without a row of its own finds one, or none is taken.
    std::vector<std::pair<const OrderTempObjectBoxStruct *, std::size_t>> found;
    QSet<std::size_t> taken;
    for (const OrderTempObjectBoxStruct &l : *lines) {
        if (l.isOrder || !l.isOrderSuccess || l.isPaySuccess || l.orderGuid.isEmpty() ||
            keyed.contains(l.orderGuid) || cleared->contains(l.orderGuid))
            continue;
        std::size_t at = 0;
        while (at < rows->size()) {
            const PosLogObjectBoxStruct &r = (*rows)[at];
            if (!taken.contains(at) && r.command_code == LogCommand::AddItem && !keys.contains(r.guid_auto_fixed) &&
                r.barcode == l.barcode && std::llround(r.qty * 1000) == std::llround(l.qty * 1000))
                break;
            ++at;
        }
        if (at == rows->size())
            return {};
        taken.insert(at);
        found.emplace_back(&l, at);
    }
    std::vector<PosLogObjectBoxStruct> changed;
    for (const auto &[line, at] : found) {
        const OrderTempObjectBoxStruct &l = *line;
        PosLogObjectBoxStruct *row = &(*rows)[at];
        const QString earlier = row->guid_auto_fixed;
        row->guid_auto_fixed = l.orderGuid;
        changed.push_back(*row);
        for (PosLogObjectBoxStruct &r : *rows)
            if (r.guid_ref == earlier && r.command_code != LogCommand::AddItem) {
                r.guid_ref = l.orderGuid;
                changed.push_back(r);
            }
    }
    if (changed.empty())
        return {};
    qCInfo(lcLan).noquote() << "table" << tableNumber << ": rows of an earlier version keyed by their lines";
    return putAll(changed, store::PutMode::Update);
}

double DeviceLineNow::left() const
{
    if (!taken())
        return inOrder ? 0.0 : lineQty;
    // What the till added to the line (a +1, a larger quantity) is the till's, never the device's
    // to take back.
    return std::min(lineLeft(), lineQty);
}

double DeviceLineNow::lineLeft() const
{
    if (!line || line->is_void)
        return 0.0;
    return std::max(0.0, line->qty);
}

QString DeviceLineNow::lineKey(const QString &orderGuid) const
{
    return line ? line->guid : orderGuid;
}

Result<DeviceLineNow> deviceLineNow(const OrderTempObjectBoxStruct &l)
{
    DeviceLineNow now;
    now.inOrder = inTablesOrder(l);
    now.lineQty = l.qty;
    const QString holdCode = QStringLiteral("T-") + l.orderId;
    Result<std::vector<PosLogObjectBoxStruct>> rows = deviceLineRows(holdCode, l.orderGuid);
    if (!rows)
        return rows.error();
    now.rows = std::move(rows).value();
    if (now.rows.empty())
        return now;
    if (now.rows.front().extra_code == kDeviceLineMark) {
        // A staff device's line is a line of its own: no row of another joins it, nor it another
        // line, so its own rows make it as the replay of the whole order makes it.
        store::Store *db = objectBoxStore();
        if (!db)
            return makeError(QStringLiteral("lan.store"), QStringLiteral("no store"));
        std::vector<ReplayRow> own;
        own.reserve(now.rows.size());
        for (const PosLogObjectBoxStruct &r : now.rows)
            own.push_back(replayRowOf(r));
        PosProcess replay;
        Result<PosProcessModel> order =
            replay.replayRows(std::move(own), ProcessArgs{.holdCode = holdCode},
                              productFactsCache().lookup(*db), currentVatSetting());
        if (!order)
            return order.error();
        if (!order->details.empty())
            now.line = order->details.front();
        return now;
    }
    // Rows saved by an earlier version carry no such mark: the line may be joined with another.
    PosProcess replay;
    Result<PosProcessModel> order = replay.process(ProcessArgs{.holdCode = holdCode});
    if (!order)
        return order.error();
    // A line joined to an earlier one, or one that others joined: either holds no more than its
    // own quantity of the line the replay made of them.
    const QHash<QString, QString> &joinedInto = replay.result().joinedInto;
    QString key = l.orderGuid;
    if (const auto joined = joinedInto.constFind(l.orderGuid); joined != joinedInto.cend())
        key = *joined;
    now.joined = key != l.orderGuid || std::any_of(joinedInto.cbegin(), joinedInto.cend(),
                                                   [&](const QString &to) { return to == key; });
    const auto line = std::find_if(order->details.cbegin(), order->details.cend(),
                                   [&](const PosProcessDetailModel &d) { return d.guid == key; });
    if (line != order->details.cend())
        now.line = *line;
    return now;
}

VoidResult appendDeviceLineQty(const QString &holdCode, const QString &orderGuid, double qty)
{
    PosLogObjectBoxStruct row(LogCommand::SetQty, 1, holdCode, Timestamp::now(),
                              PosLogOptions{.guid_ref = orderGuid, .qty = qty});
    auto put = putOne(row, store::PutMode::Insert);
    return put ? VoidResult{} : VoidResult(put.error());
}

namespace
{

// Whether every term of a discount formula is a percentage: then each unit of the line carries
// its share of it under the same formula.
bool percentOnly(const QString &formula)
{
    bool any = false;
    for (const QString &term : formula.split(QLatin1Char(','))) {
        const QString t = term.trimmed();
        if (t.isEmpty())
            continue;
        if (!t.endsWith(QLatin1Char('%')))
            return false;
        any = true;
    }
    return any;
}

} // namespace

std::vector<PosLogObjectBoxStruct> splitUnitRows(const QString &fromHold, const DeviceLineNow &from,
                                                 const QString &toHold, const QString &toGuid)
{
    Q_ASSERT(from.taken() && from.line && from.left() >= 1.0);
    const PosProcessDetailModel &line = *from.line;
    const PosLogObjectBoxStruct &add = from.rows.front();
    const Timestamp now = Timestamp::now();
    const double left = from.lineLeft();
    std::vector<PosLogObjectBoxStruct> rows;
    rows.emplace_back(LogCommand::AddItem, 1, toHold, now,
                      PosLogOptions{.extra_code = QString(kDeviceLineMark),
                                    .code = add.code,
                                    .price = line.price,
                                    .name = add.name,
                                    .qty = 1.0,
                                    .unit_code = add.unit_code,
                                    .unit_name = add.unit_name,
                                    .barcode = add.barcode,
                                    .price_exclude_vat_type = add.price_exclude_vat_type,
                                    .is_except_vat = add.is_except_vat});
    rows.back().guid_auto_fixed = toGuid;
    for (const PosLogObjectBoxStruct &r : from.rows) {
        if (r.command_code != LogCommand::AddOption)
            continue;
        PosLogObjectBoxStruct option(LogCommand::AddOption, 1, toHold, now);
        const QString key = option.guid_auto_fixed;
        option = r;
        option.id = 0;
        option.guid_auto_fixed = key;
        option.guid_ref = toGuid;
        option.hold_code = toHold;
        option.log_date_time = now;
        rows.push_back(option);
    }
    if (!line.remark.isEmpty())
        rows.emplace_back(LogCommand::Remark, 1, toHold, now,
                          PosLogOptions{.guid_ref = toGuid, .remark = line.remark});
    // The unit's share of the line's discount goes with it: a percentage as it is, an amount in
    // the unit's part of it, the rest staying on the line.
    rows.emplace_back(LogCommand::SetQty, 1, fromHold, now,
                      PosLogOptions{.guid_ref = line.guid, .qty = addQuantities(left, -1.0)});
    if (!line.discount_text.trimmed().isEmpty() && line.discount != 0.0) {
        if (percentOnly(line.discount_text)) {
            rows.emplace_back(LogCommand::LineDiscount, 1, toHold, now,
                              PosLogOptions{.guid_ref = toGuid, .discount_text = line.discount_text});
        } else {
            const qint64 whole = std::llround(line.discount * 100.0);
            const qint64 share = std::llround(double(whole) / left);
            rows.emplace_back(LogCommand::LineDiscount, 1, toHold, now,
                              PosLogOptions{.guid_ref = toGuid,
                                            .discount_text = QString::number(fromSatang(share), 'f', 2)});
            if (left > 1.0)
                rows.emplace_back(
                    LogCommand::LineDiscount, 1, fromHold, now,
                    PosLogOptions{.guid_ref = line.guid,
                                  .discount_text = QString::number(fromSatang(whole - share), 'f', 2)});
        }
    }
    return rows;
}

VoidResult checkRowsKeepTableBounds(const QString &table, const std::vector<PosLogObjectBoxStruct> &rows)
{
    const QString hold = QStringLiteral("T-") + table;
    std::vector<PosLogObjectBoxStruct> own;
    for (const PosLogObjectBoxStruct &r : rows)
        if (r.hold_code.compare(hold, Qt::CaseInsensitive) == 0)
            own.push_back(r);
    return tablesBillKeepsBounds({table}, table, own);
}

VoidResult checkOneMember(const QString &from, const QString &to)
{
    const int source = findPosHoldProcessResultIndex(QStringLiteral("T-") + from);
    const int target = findPosHoldProcessResultIndex(QStringLiteral("T-") + to);
    if (source < 0 || target < 0)
        return {};
    const QString one = posHoldProcessResult()[std::size_t(source)].customerCode;
    const QString other = posHoldProcessResult()[std::size_t(target)].customerCode;
    if (one.isEmpty() || other.isEmpty() || one == other)
        return {};
    qCInfo(lcLan).noquote() << "tables" << from << "and" << to << "not joined: billed to" << one << "and" << other;
    return makeError(QStringLiteral("two_members"),
                     language(QStringLiteral("tables_billed_to_two_members")).arg(from, to, one, other));
}

Result<bool> tableOrderEmpty(const QString &number)
{
    auto lines = unpaidLines(number);
    if (!lines)
        return lines.error();
    // A line in the order is judged by what the order bills of it (the till may have voided or
    // cleared it); a line on its way to the order counts as it stands.
    if (std::any_of(lines->cbegin(), lines->cend(),
                    [](const OrderTempObjectBoxStruct &l) { return !inTablesOrder(l) && l.qty > 0; }))
        return false;
    PosProcess replay;
    Result<PosProcessModel> order = replay.process(ProcessArgs{.holdCode = QStringLiteral("T-") + number});
    if (!order)
        return order.error();
    return std::none_of(order->details.cbegin(), order->details.cend(),
                        [](const PosProcessDetailModel &d) { return !d.is_void && d.qty != 0; });
}

VoidResult noteTableOrderWent(const QString &from, const QString &to)
{
    auto db = tableStore();
    if (!db)
        return db.error();
    return noteWent(**db, from, to);
}

Result<TableOrderWent> tableOrderWent(const QString &number)
{
    auto db = tableStore();
    if (!db)
        return db.error();
    return wentNote(**db, number);
}

VoidResult noteTableRungAtTill(const QString &number)
{
    auto went = tableOrderWent(number);
    if (!went)
        return went.error();
    if (went->to.isEmpty() || sameTableNumber(went->to, number))
        return {};
    auto rows = selectOpenRows(QStringLiteral("T-") + number, 1);
    if (!rows)
        return rows.error();
    if (std::none_of(rows->cbegin(), rows->cend(),
                     [](const PosLogObjectBoxStruct &r) { return r.command_code == LogCommand::AddItem; }))
        return {};
    qCInfo(lcLan).noquote() << "table" << number << "rung at the till after its order went to" << went->to
                            << ": new guests";
    return noteTableOpened(number);
}

Result<QString> tableOrderNow(const QString &number)
{
    auto db = tableStore();
    if (!db)
        return db.error();
    QString now = number;
    QSet<QString> seen;
    // Guests moved on and on are followed to where they sit; a loop ends where it began.
    while (!seen.contains(QString::fromStdString(store::foldText(now)))) {
        seen.insert(QString::fromStdString(store::foldText(now)));
        auto went = wentNote(**db, now);
        if (!went)
            return went.error();
        if (went->to.isEmpty())
            break;
        now = went->to;
    }
    return now;
}

void redrawTillShowing(const QString &tableNumber)
{
    if (appState().activeHoldCode.compare(QStringLiteral("T-") + tableNumber, Qt::CaseInsensitive) == 0 &&
        lanHooks().posScreenRefresh)
        lanHooks().posScreenRefresh();
}

namespace
{

// The lines of the store by guid (folded as the store's text conditions fold it), kept between
// commands and brought up to date with the lines written since.
struct KeptGuids {
    store::Store *store = nullptr;
    std::uint64_t lineRevision = 0;
    QHash<QString, std::vector<std::int64_t>> idsOf; // ascending
    QHash<std::int64_t, QString> guidOf;

    void forget(std::int64_t id)
    {
        const auto known = guidOf.constFind(id);
        if (known == guidOf.constEnd())
            return;
        const auto ids = idsOf.find(*known);
        if (ids != idsOf.end()) {
            std::erase(*ids, id);
            if (ids->empty())
                idsOf.erase(ids);
        }
        guidOf.erase(known);
    }
    void place(const OrderTempObjectBoxStruct &line)
    {
        const QString guid = QString::fromStdString(store::foldText(line.orderGuid));
        std::vector<std::int64_t> &ids = idsOf[guid];
        ids.insert(std::lower_bound(ids.begin(), ids.end(), line.id), line.id);
        guidOf.insert(line.id, guid);
    }
};

} // namespace

Result<std::vector<OrderTempObjectBoxStruct>> linesOfGuid(const QString &orderGuid)
{
    store::Store *db = objectBoxStore();
    if (!db)
        return makeError(QStringLiteral("lan.store"), QStringLiteral("no store"));
    static KeptGuids kept;
    constexpr int linesBox = store::Binding<OrderTempObjectBoxStruct>::entityId;
    const std::uint64_t revision = db->boxRevision(linesBox);
    auto box = boxOf<OrderTempObjectBoxStruct>();
    if (!box)
        return box.error();
    if (kept.store != db || kept.lineRevision != revision) {
        std::optional<ChangedRecords<OrderTempObjectBoxStruct>> changed;
        if (kept.store == db) {
            auto read = changedRecords<OrderTempObjectBoxStruct>(*db, kept.lineRevision);
            if (!read)
                return read.error();
            changed = std::move(read).value();
        }
        kept.store = nullptr;
        if (changed) {
            for (std::size_t i = 0; i < changed->ids.size(); ++i) {
                kept.forget(changed->ids[i]);
                if (const std::optional<OrderTempObjectBoxStruct> &line = changed->records[i])
                    kept.place(*line);
            }
        } else {
            auto lines = box->getAll();
            if (!lines)
                return lines.error();
            kept = KeptGuids();
            for (const OrderTempObjectBoxStruct &line : *lines)
                kept.place(line);
        }
        kept.store = db;
        kept.lineRevision = revision;
    }
    std::vector<OrderTempObjectBoxStruct> out;
    const auto ids = kept.idsOf.constFind(QString::fromStdString(store::foldText(orderGuid)));
    if (ids == kept.idsOf.constEnd())
        return out;
    auto lines = box->getMany(*ids);
    if (!lines)
        return lines.error();
    for (std::optional<OrderTempObjectBoxStruct> &line : *lines)
        if (line)
            out.push_back(std::move(*line));
    return out;
}

Result<const std::vector<OrderTempObjectBoxStruct> *> keptUnpaidLines(const QString &orderId)
{
    Result<const KeptTable *> kept = tableWeights(orderId);
    if (!kept)
        return kept.error();
    return &(*kept)->records;
}

Result<QSet<QString>> linesWithRows(const QString &holdCode)
{
    Result<const KeptRows *> kept = keptRowsOf(holdCode);
    if (!kept)
        return kept.error();
    return (*kept)->added;
}

VoidResult orderSumAndUpdateTable(const QString &tableNumber)
{
    // What the order no longer bills (voided, set to 0 or cleared at the till) is not the table's.
    Result<QSet<QString>> dropped = linesTheOrderDropped(tableNumber);
    if (!dropped)
        return dropped.error();
    // The lines as they are kept between commands: counting them again costs what changed since.
    Result<const KeptTable *> lines = tableWeights(tableNumber);
    if (!lines)
        return lines.error();
    // The accepted unpaid lines in store order, as the table's figures have always summed them.
    double count = 0.0;
    qint64 amount = 0;
    const KeptTable &kept = **lines;
    for (std::size_t i = 0; i < kept.records.size(); ++i) {
        const OrderTempObjectBoxStruct &line = kept.records[i];
        const LineWeight &w = kept.weights[i];
        if (!w.accepted || dropped->contains(line.orderGuid))
            continue;
        count += line.qty;
        if (!w.own)
            return makeError(QStringLiteral("lan.amount"),
                             QStringLiteral("the amount of line %1 cannot be held").arg(line.orderGuid));
        if (__builtin_add_overflow(amount, *w.own, &amount))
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
    redrawTillShowing(tableNumber);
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
