/*
 * Sends an order's lines to the kitchen printers and prints a table's order summary on the ticket
 * printer. run finds the kitchens that make the lines and builds one combined ticket per kitchen
 * plus one ticket per unit for products set to split. It also keeps a per-line tally of which
 * tickets were queued. On an order send, the queued pictures are held in a batch until markLines
 * has stored each line's kitchen, its sent mark and the batch name in one write transaction;
 * settleBatch then releases the batch. settleKitchenTickets does the same at store open for
 * batches that a run left behind.
 */
#include "kitchentickets.h"

#include "printerlist.h"
#include "printlog.h"
#include "queuefiles.h"
#include "slips.h"

#include "common/appstate.h"
#include "common/entrybounds.h"
#include "common/kitchennote.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "model/orderproductoptionmodel.h"
#include "order/posprocess.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/entityhelper.h"
#include "store/store.h"
#include "store/storeopen.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zelu::printing
{

namespace
{
// A cell that holds fixed text rather than a placeholder command.
FormDesignColumnModel col(const QString &text, double width, double size, PrintColumnAlign align)
{
    FormDesignColumnModel c;
    c.text = text;
    c.width = width;
    c.font_size = size;
    c.text_align = align;
    return c;
}

// One single cell, whose alignment is also given to the row's style.
PosPrintBillCommandModel row1(const QString &text, double size, PrintColumnAlign align, bool boldStyle)
{
    return PosPrintBillCommandModel::row({col(text, 1, size, align)}, EscPosStyle{boldStyle, align, 1});
}

PosPrintBillCommandModel noOp() { return PosPrintBillCommandModel{int(PrintCommandKind::Nothing), {}, {}, {}, {}}; }

QString tableLabel(const QString &orderid) { return QStringLiteral("โต๊ะ : ") + orderid; }

// Finds the table whose number equals the order id. A store that cannot open, a failed query and
// no match all give no table.
std::optional<TableProcessObjectBoxStruct> tableOf(const QString &orderid)
{
    auto box = EntityHelper<TableProcessObjectBoxStruct>().box();
    if (!box)
        return std::nullopt;
    auto found = box->query(TableProcessObjectBoxStruct_::number.equals(orderid)).build().findFirst();
    if (!found || !found->has_value())
        return std::nullopt;
    return **found;
}

struct Product {
    QString name;
    QString unit;
    bool splitUnit = false;
    std::optional<double> price; // the catalogue's sale price, none when it cannot be read
};

// Looks up the product by barcode, with names in the user's language. A price that cannot be read
// leaves price empty instead of failing the whole product.
std::optional<Product> productOf(const QString &barcode)
{
    auto found = ProductBarcodeHelper().selectByBarcodeFirst(barcode, ProductBarcodeHelper::kLineTexts);
    if (!found || !found->has_value())
        return std::nullopt;
    const QString &lang = appState().userLanguage;
    const Result<double> price = getProductPrice((*found)->prices);
    return Product{getNameFromJsonLanguage((*found)->names, lang),
                   getNameFromJsonLanguage((*found)->unit_names, lang), (*found)->issplitunitprint,
                   price ? std::optional<double>(*price) : std::nullopt};
}

// The remark and option rows of a line; a bad option text fails the line only. `chosenPrices`,
// when given, receives the price of each choice made.
Result<PrintCommands> remarkAndOptions(const OrderTempDataModel &line, double size, bool withPrices,
                                       QList<double> *chosenPrices = nullptr)
{
    PrintCommands cmds;
    // Lines take their notes bounded where they enter; a line stored before that, with a note of
    // any length, still prints a ticket of a few lines.
    if (!line.remark.trimmed().isEmpty())
        cmds << row1(QStringLiteral("x หมายเหตุ x : ") +
                         boundedNote(line.remark, QStringLiteral("the ticket of line ") + line.orderguid.left(40)),
                     size, PrintColumnAlign::Left, true);
    // A line without options stops after its remark row.
    if (line.optionselected.isEmpty())
        return cmds;
    auto doc = json::parse(line.optionselected);
    // Text that is not JSON, or not an array, fails the whole line with a message naming its
    // barcode.
    if (!doc || !doc->is_array())
        return makeError(QStringLiteral("printing.options"), QStringLiteral("the options of %1 are not a list").arg(line.barcode));
    for (const Json &g : *doc) {
        auto group = OrderProductOptionModel::fromJson(g);
        if (!group)
            return group.error();
        // A group's name prints once, above its first selected choice, so a group with nothing
        // selected prints nothing.
        bool first = true;
        for (const OrderProductOptionChoiceModel &choice : group->choices) {
            if (!choice.selected) // a choice taken back is not made
                continue;
            if (first) {
                // Only the first name of a group or choice is printed; an empty name list gives an
                // empty name.
                cmds << row1(QStringLiteral(" * ") + (group->names.isEmpty() ? QString() : group->names.first().name), size,
                             PrintColumnAlign::Left, false);
                first = false;
            }
            if (chosenPrices)
                chosenPrices->append(choice.priceValue);
            QString text = QStringLiteral("   - ") + (choice.names.isEmpty() ? QString() : choice.names.first().name);
            // Prices are shown only when asked for, and a choice priced 0 shows none.
            if (withPrices && choice.priceValue != 0)
                text += QStringLiteral(" @") + moneyFormat().format(choice.priceValue);
            cmds << row1(text, size, PrintColumnAlign::Left, false);
        }
    }
    return cmds;
}

// The name cell defaults to width 4 beside a quantity cell of width 1. The quantity is formatted
// with the money format.
PosPrintBillCommandModel itemRow(const QString &name, double qty, double size, double nameWidth = 4)
{
    return PosPrintBillCommandModel::row({col(name, nameWidth, size, PrintColumnAlign::Left),
                                          col(moneyFormat().format(qty), 1, size, PrintColumnAlign::Right)},
                                         EscPosStyle{true, PrintColumnAlign::Left, 1});
}

QString takeAwayMark() { return QStringLiteral("* ") + language(QStringLiteral("กลับบ้าน")) + QStringLiteral(" * "); }

struct Kitchen {
    QString code;
    QString name;
    QStringList products;
};

// Lists each kitchen whose product list holds the barcode of at least one line, once per code even
// if several records share a code. If the kitchens cannot be read, the list is empty and the error
// joins the failures.
QList<Kitchen> kitchensOf(const QList<OrderTempDataModel> &lines, QStringList &failures)
{
    QList<Kitchen> out;
    auto all = KitchenHelper().getAll();
    if (!all) {
        failures << all.error().message;
        return out;
    }
    for (const KitchenObjectBoxStruct &k : *all) {
        const bool takes = std::any_of(k.products.cbegin(), k.products.cend(), [&](const QString &barcode) {
            return std::any_of(lines.cbegin(), lines.cend(), [&](const OrderTempDataModel &l) { return l.barcode == barcode; });
        });
        if (takes && std::none_of(out.cbegin(), out.cend(), [&](const Kitchen &o) { return o.code == k.code; }))
            out << Kitchen{k.code, getNameFromJsonLanguage(k.names, appState().userLanguage), k.products};
    }
    return out;
}

// The dish as the cashier knows it: the product's name, its barcode when it has none.
QString dishName(const OrderTempDataModel &l)
{
    const auto product = productOf(l.barcode);
    return product && !product->name.isEmpty() ? product->name : l.barcode;
}

void addNotice(KitchenRunResult &run, const OrderTempDataModel &l, QString text, bool retry = false)
{
    // The same text for the same line is told only once, however many kitchens or tickets give
    // rise to it.
    if (std::any_of(run.notices.cbegin(), run.notices.cend(),
                    [&](const KitchenNotice &n) { return n.orderguid == l.orderguid && n.text == text; }))
        return;
    run.notices << KitchenNotice{l.orderguid, std::move(text), retry};
}

PosPrintBillCommandModel footer(const Kitchen &k)
{
    // The time comes from printClock, in hours and minutes, under the kitchen's name.
    return row1(k.name + QStringLiteral(" : เวลา : ") + printClock()().toString(QStringLiteral("HH:mm")), 40, PrintColumnAlign::Center, true);
}

bool sendTicket(int printerIndex, const PrintCommands &cmds, KitchenRunResult &run, const Kitchen &k)
{
    // Each ticket is a job of its own on the kitchen's printer, and it counts as sent only when
    // sendToPrinter succeeds.
    PrinterClass job(printerIndex);
    for (const auto &c : cmds)
        job.addCommand(c);
    auto sent = job.sendToPrinter();
    if (sent) {
        ++run.ticketsSent;
        if (kitchenStepHook())
            kitchenStepHook()("kitchen ticket stored");
        return true;
    }
    // A failed send is recorded with the kitchen code, and the caller goes on to the next ticket.
    run.failures << QStringLiteral("kitchen %1: %2").arg(k.code, sent.error().message);
    return false;
}

// Whether the kitchen's printer record can take a ticket: one that exists and is set up.
bool kitchenHasPrinter(int printerIndex)
{
    const auto printer = printerAt(printerIndex);
    return printer && printer->isConfigConnectSuccess;
}

// The batches of held kitchen tickets whose lines the store has marked sent, kept in the store
// itself so that they are marked in the same transaction as the lines.
constexpr char kMarkedBatchesKey[] = "kitchen_tickets_marked";

QStringList markedBatches(store::Store &store)
{
    // No stored value, or a failed read, means no batch is marked.
    auto kept = store.keptValue(QString::fromLatin1(kMarkedBatchesKey));
    if (!kept || !*kept)
        return {};
    // Batch names are stored as one Latin-1 text, one name per line; empty entries are dropped on
    // reading.
    return QString::fromLatin1(**kept).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

VoidResult setMarkedBatches(store::Store &store, const QStringList &batches)
{
    // The whole list is written again on every change.
    return store.setKeptValue(QString::fromLatin1(kMarkedBatchesKey),
                              batches.join(QLatin1Char('\n')).toLatin1());
}

void step(const char *name)
{
    if (kitchenStepHook())
        kitchenStepHook()(name);
}

// One write for the run: each line takes the kitchen that makes it, each settled line is marked
// sent, and the batch of the run's held tickets is named as marked. All of it or none.
VoidResult markLines(store::Store &store, const QList<Kitchen> &kitchens,
                     const QList<OrderTempDataModel> &lines, const QStringList &unsent,
                     const QString &heldBatch)
{
    // Everything below runs in one write transaction, so an error returned from it leaves neither
    // the lines nor the batch name stored.
    return store.runInWriteTransaction([&]() -> VoidResult {
        auto box = EntityHelper<OrderTempObjectBoxStruct>().box();
        if (!box)
            return box.error();
        for (const OrderTempDataModel &l : lines) {
            QString kitchen; // the last kitchen that makes it, as the display shows one
            for (const Kitchen &k : kitchens)
                if (k.products.contains(l.barcode))
                    kitchen = k.code;
            // A line counts as settled unless run listed it as unsent, meaning every one of its
            // tickets failed.
            const bool settled = !unsent.contains(l.orderguid);
            // A line that no kitchen makes and that is still unsent is left in the store as it
            // was.
            if (kitchen.isEmpty() && !settled)
                continue;
            auto found =
                box->query(OrderTempObjectBoxStruct_::orderGuid.equals(l.orderguid)).build().findFirst();
            if (!found)
                return found.error();
            // A line no longer in the store is skipped, not treated as an error.
            if (!found->has_value())
                continue;
            OrderTempObjectBoxStruct stored = **found;
            if (!kitchen.isEmpty()) {
                stored.kdsId = kitchen;
                // The kitchen display is given the line afresh, unfinished, with the time it was
                // taken.
                stored.kdsSuccess = false;
                stored.kdsSuccessTime = Timestamp::fromDateTime(printClock()());
            }
            if (settled)
                stored.isOrderSendKdsSuccess = true;
            if (auto put = box->put(stored); !put)
                return put.error();
        }
        // When no ticket was held there is no batch to name.
        if (heldBatch.isEmpty())
            return {};
        QStringList batches = markedBatches(store);
        batches << heldBatch;
        return setMarkedBatches(store, batches);
    });
}

// The held tickets of `batch` join their queues when the store has marked their lines, and go
// otherwise (their lines were not marked, so they are sent again).
void settleBatch(const QString &batch)
{
    store::Store *store = objectBoxStore();
    // With no store, or a batch not named as marked, the held tickets are dropped;
    // settleHeldPictures is told which of the two to do.
    const bool marked = store && markedBatches(*store).contains(batch);
    settleHeldPictures(batch, marked);
    if (!marked)
        return;
    step("kitchen tickets released");
    // The name is removed only after the release. If that write fails, the name stays, and
    // settleKitchenTickets clears the whole list at the next store open.
    const VoidResult done = store->runInWriteTransaction([&]() -> VoidResult {
        QStringList batches = markedBatches(*store);
        batches.removeAll(batch);
        return setMarkedBatches(*store, batches);
    });
    if (!done)
        qCWarning(lcPrint) << "kitchen print: the released batch stays named:" << done.error().message;
}

void report(const KitchenRunResult &run)
{
    for (const QString &f : run.failures)
        qCWarning(lcPrint) << "kitchen print:" << f;
}

// The per-unit tickets of a line: one per unit begun, the last showing what is left.
QList<double> unitQuantities(double qty)
{
    QList<double> out;
    // The number of units begun: 2.5 gives 3. The 1e-9 keeps a quantity barely above a whole
    // number, such as 2.0000000001, at 2 units. Zero or a negative quantity gives no ticket.
    const int n = qty > 0 ? int(std::ceil(qty - 1e-9)) : 0;
    double r = qty;
    for (int i = 0; i < n; ++i) {
        // Each ticket takes one unit, and the last takes the rest: 2.5 gives 1, 1 and 0.5.
        out << (r > 1 ? 1.0 : r);
        r -= 1;
    }
    return out;
}

KitchenRunResult run(const QString &orderid, const QList<OrderTempDataModel> &lines, bool cancel)
{
    KitchenRunResult result;
    // A cancel always prints the table label. An order send for a table with a delivery code
    // prints that code and the delivery number instead.
    QString title = tableLabel(orderid);
    if (!cancel)
        if (const auto table = tableOf(orderid); table && !table->delivery_code.isEmpty())
            title = table->delivery_code + QStringLiteral(" : ") + table->delivery_number;
    const QList<Kitchen> kitchens = kitchensOf(lines, result.failures);
    // A line no kitchen makes (a bottled drink) needs no ticket: it is settled and told once.
    if (!cancel)
        for (const OrderTempDataModel &l : lines)
            if (std::none_of(kitchens.cbegin(), kitchens.cend(),
                             [&](const Kitchen &k) { return k.products.contains(l.barcode); })) {
                result.failures << QStringLiteral("no kitchen makes %1 (order %2)").arg(l.barcode, l.orderid);
                addNotice(result, l,
                          language(QStringLiteral("kitchen_no_kitchen")).arg(l.orderid, dishName(l)));
            }
    // The run's tickets wait beside their queues until the store has marked the lines they cook,
    // so that a kill between the two never cooks a dish twice (a start settles what was held).
    store::Store *store = cancel ? nullptr : objectBoxStore();
    std::optional<PictureHold> hold;
    // Each run's hold gets a fresh batch name.
    if (store)
        hold.emplace(QUuid::createUuid().toString(QUuid::Id128));

    // Per line: tickets queued and tickets that could not be; a line whose every ticket failed
    // is the only one sent again.
    QHash<QString, std::pair<int, int>> tally;
    // The first count holds queued tickets and the second holds failed ones, per order line.
    const auto count = [&tally](const OrderTempDataModel &l, bool queued) {
        auto &t = tally[l.orderguid];
        (queued ? t.first : t.second) += 1;
    };

    for (const Kitchen &k : kitchens) {
        const int printerIndex = printerIndexByCode(k.code);
        // A kitchen with no printer record, or one not set up, is skipped. On a send its lines get
        // a notice but no tally, so they are not sent again.
        if (printerIndex < 0 || !kitchenHasPrinter(printerIndex)) {
            // A bar served by its kitchen display only: the line is the display's to show.
            result.failures << QStringLiteral("kitchen %1 has no printer").arg(k.code);
            if (!cancel)
                for (const OrderTempDataModel &l : lines)
                    if (k.products.contains(l.barcode) && l.qty > 0)
                        addNotice(result, l,
                                  language(QStringLiteral("kitchen_no_printer"))
                                      .arg(l.orderid, dishName(l), k.name));
            continue;
        }
        struct Known {
            OrderTempDataModel line;
            Product product;
            PrintCommands extras;
        };
        QList<Known> known;
        for (const OrderTempDataModel &l : lines) {
            // Lines of other kitchens, and lines of zero or negative quantity, are left off this
            // kitchen's tickets.
            if (!k.products.contains(l.barcode) || l.qty <= 0)
                continue;
            const auto product = productOf(l.barcode);
            if (!product) {
                result.failures << QStringLiteral("product %1 is not known").arg(l.barcode);
                addNotice(result, l,
                          language(QStringLiteral("kitchen_ticket_failed")).arg(l.orderid, dishName(l)));
                continue;
            }
            auto extras = remarkAndOptions(l, 40, false);
            if (!extras) {
                // The same text would fail every time: told once, not sent again.
                result.failures << QStringLiteral("%1: %2").arg(l.barcode, extras.error().message);
                addNotice(result, l,
                          language(QStringLiteral("kitchen_ticket_failed")).arg(l.orderid, dishName(l)));
                continue;
            }
            known << Known{l, *product, *extras};
        }

        // The combined ticket is built only when at least one line's product is not split by unit.
        const bool anyCombined = std::any_of(known.cbegin(), known.cend(), [](const Known &x) { return !x.product.splitUnit; });
        if (!cancel && anyCombined) {
            PrintCommands cmds{noOp(), row1(title, 80, PrintColumnAlign::Center, true)};
            for (const Known &x : known) {
                const QString mark = x.line.istakeaway == 1 ? takeAwayMark() : QString();
                cmds << itemRow(mark + x.product.name + QStringLiteral("-") + x.product.unit, x.line.qty, 40) << x.extras;
            }
            cmds << footer(k);
            // The whole combined ticket is a single send, so every line on it is tallied the same
            // way.
            const bool queued = sendTicket(printerIndex, cmds, result, k);
            for (const Known &x : known)
                count(x.line, queued);
        }
        for (const Known &x : known) {
            if (!x.product.splitUnit)
                continue;
            // Per-unit tickets are printed for cancels too, headed by the cancel mark instead of
            // the line's QR pair.
            for (double q : unitQuantities(x.line.qty)) {
                PrintCommands cmds{noOp()};
                if (cancel)
                    cmds << row1(QStringLiteral("* ยกเลิก *"), 80, PrintColumnAlign::Center, true);
                else
                    cmds << PosPrintBillCommandModel::qrPair(x.line.orderguid);
                cmds << row1(title, 80, PrintColumnAlign::Center, true);
                if (x.line.istakeaway == 1)
                    cmds << row1(takeAwayMark(), 40, PrintColumnAlign::Center, true);
                cmds << itemRow(x.product.name + QStringLiteral("-") + x.product.unit, q, 40) << x.extras << footer(k);
                count(x.line, sendTicket(printerIndex, cmds, result, k));
            }
        }
    }
    if (!cancel)
        for (const OrderTempDataModel &l : lines) {
            const auto t = tally.value(l.orderguid);
            // A line with no failed ticket needs nothing more.
            if (t.second == 0)
                continue;
            // A line is sent again only when none of its tickets was queued. With 3 unit tickets
            // and 1 failed, the tally is (2, 1): the line gets a notice but is not marked unsent.
            const bool none = t.first == 0;
            if (none && !result.unsent.contains(l.orderguid))
                result.unsent << l.orderguid;
            addNotice(result, l,
                      language(QStringLiteral("kitchen_ticket_failed")).arg(l.orderid, dishName(l)), none);
        }
    if (hold) {
        const QString batch = hold->batch();
        const bool held = hold->held() > 0;
        // The batch name and the held count are read first, because the hold ends here, before the
        // lines are marked.
        hold.reset();
        if (const VoidResult marked =
                markLines(*store, kitchens, lines, result.unsent, held ? batch : QString());
            !marked) {
            // Nothing of it is stored: its tickets go and every line is sent again.
            result.failures << QStringLiteral("the lines could not be marked sent: ") +
                                   marked.error().message;
            // The held tickets are dropped, and every line not already unsent becomes unsent with
            // a retry notice.
            settleHeldPictures(batch, false);
            for (const OrderTempDataModel &l : lines)
                if (!result.unsent.contains(l.orderguid)) {
                    result.unsent << l.orderguid;
                    addNotice(result, l,
                              language(QStringLiteral("kitchen_ticket_failed")).arg(l.orderid, dishName(l)),
                              true);
                }
        } else if (held) {
            step("kitchen lines marked");
            // Inside a caller's transaction the marks are stored only when it commits: the
            // tickets follow once it has (or go, when it was undone).
            if (store->inWriteTransaction() && QCoreApplication::instance())
                QTimer::singleShot(0, QCoreApplication::instance(), [batch] { settleBatch(batch); });
            else
                settleBatch(batch);
        }
    }
    // The failures are also written to the log.
    report(result);
    return result;
}
} // namespace

std::function<void(const char *step)> &kitchenStepHook()
{
    // One hook shared by every run; it stays empty until a caller sets it.
    static std::function<void(const char *)> hook;
    return hook;
}

void settleKitchenTickets()
{
    store::Store *store = objectBoxStore();
    if (!store)
        return;
    const QStringList marked = markedBatches(*store);
    // Each batch a cut-short run left held is released if the store had named it marked, and
    // dropped otherwise.
    for (const QString &batch : heldPictureBatches()) {
        const bool release = marked.contains(batch);
        const int found = settleHeldPictures(batch, release);
        qCInfo(lcPrint).noquote() << found << "kitchen tickets of a run cut short"
                                  << (release ? "joined their queue"
                                              : "were dropped; their lines are sent again");
    }
    // Once every held batch is settled no name is needed, so the stored list is emptied.
    if (!marked.isEmpty())
        if (const VoidResult cleared = setMarkedBatches(*store, {}); !cleared)
            qCWarning(lcPrint) << "kitchen print:" << cleared.error().message;
}

void installKitchenTickets()
{
    // Chains onto the after-open action already in place, which still runs first.
    std::function<void()> opened = afterStoreOpened();
    afterStoreOpened() = [opened] {
        if (opened)
            opened();
        settleKitchenTickets();
    };
}

KitchenRunResult sendOrderToKitchen(const QString &orderid, const QList<OrderTempDataModel> &lines)
{
    return run(orderid, lines, false);
}

KitchenRunResult sendOrderCancelToKitchen(const QString &orderid, const QList<OrderTempDataModel> &lines)
{
    return run(orderid, lines, true);
}

Result<PrintCommands> orderSummaryCommands(const QString &orderid, const QList<OrderTempDataModel> &lines,
                                           const QDateTime &now)
{
    QString title = QStringLiteral("สรุปโต๊ะ : ") + orderid;
    if (const auto table = tableOf(orderid); table && !table->delivery_code.isEmpty())
        title = table->delivery_code + QStringLiteral(" : ") + table->delivery_number;
    PrintCommands cmds{noOp(), row1(title, 64, PrintColumnAlign::Center, true)};
    // The guests check the slip against their bill: each line at the price the bill takes (the
    // catalogue's, not the one the device showed, which may be 0) and a total that holds the
    // chosen options' prices, as the bill does.
    std::optional<qint64> sum = 0;
    for (const OrderTempDataModel &l : lines) {
        const auto product = productOf(l.barcode);
        // Lines whose product is not known are left out of the slip and of its total.
        if (!product)
            continue;
        QList<double> choices;
        auto extras = remarkAndOptions(l, 32, true, &choices);
        // Unlike a kitchen ticket, a bad option text here fails the whole summary.
        if (!extras)
            return extras.error();
        if (!product->price)
            qCWarning(lcPrint).noquote() << "summary of" << orderid << ": the catalogue price of" << l.barcode
                                         << "cannot be read; the device's price is printed";
        const double price = product->price.value_or(l.price);
        const std::optional<qint64> amount = itemSatang(l.qty, price);
        const QString text = (l.istakeaway == 1 ? QStringLiteral("* กลับบ้าน * ") : QString()) + product->name +
                             QStringLiteral("-") + product->unit + QStringLiteral(" @") +
                             moneyFormat().format(price) + QStringLiteral(" = ") +
                             moneyFormat().format(amount ? fromSatang(*amount) : l.qty * price);
        cmds << itemRow(text, l.qty, 32) << *extras;
        sum = addSatang(sum, amount);
        // Each chosen option's price is added together with the line's quantity, as the bill takes
        // it.
        for (double choice : std::as_const(choices))
            sum = addSatang(sum, lineSatang(l.qty, choice));
    }
    if (!sum)
        return makeError(
            QStringLiteral("printing.summary"),
            QStringLiteral("the summary of %1 adds up past what a bill holds").arg(orderid.left(40)));
    cmds << row1(QStringLiteral("รวมเงิน : ") + moneyFormat().format(fromSatang(*sum)) +
                     QStringLiteral(" บาท"),
                 32, PrintColumnAlign::Center, true)
         << row1(QStringLiteral("เวลา : ") + now.toString(QStringLiteral("dd/MM/yyyy - HH:mm")), 32,
                 PrintColumnAlign::Center, true);
    return cmds;
}

Result<PrintOutcome> printOrderSummery(const QString &orderid, const QList<OrderTempDataModel> &lines)
{
    // The ticket printer is found by its key; without such a record, notConfigured is returned and
    // nothing is built.
    const int printerIndex = printerIndexByCode(ticketPrinterKey);
    if (printerIndex < 0)
        return PrintOutcome::notConfigured;
    const auto cmds = orderSummaryCommands(orderid, lines, printClock()());
    if (!cmds)
        return cmds.error();
    PrinterClass job(printerIndex);
    for (const PosPrintBillCommandModel &c : *cmds)
        job.addCommand(c);
    // The job's own send result is returned.
    return job.sendToPrinter();
}

} // namespace zelu::printing
