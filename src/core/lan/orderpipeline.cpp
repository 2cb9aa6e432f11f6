#include "orderpipeline.h"

#include "lanhooks.h"
#include "lanstore.h"
#include "staffline.h"
#include "tableorders.h"

#include "cloud/onlineorderapi.h"
#include "common/appstate.h"
#include "common/cashiernotices.h"
#include "common/entrybounds.h"
#include "common/kitchennote.h"
#include "common/numberinput.h"
#include "common/translation.h"
#include "order/tablebilling.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/textfold.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QSet>

#include <variant>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

namespace
{

using Line = OrderTempObjectBoxStruct;

QStringList distinctOrderIds(const std::vector<Line> &lines)
{
    QStringList ids;
    for (const Line &l : lines)
        if (!ids.contains(l.orderId))
            ids.append(l.orderId);
    return ids;
}

// A row of the service's order table that does not read, or a line the terminal does not take:
// why, for the cashier (translated) and for the log (the technical detail).
struct RowRefusal {
    QString reason;
    QString detail;
};

// A value the service may send as a number or as its text; anything else is refused, never 0.
std::optional<double> numberOf(const Json *value)
{
    if (!value || value->is_null())
        return 0.0;
    if (value->is_number())
        return value->get<double>();
    if (value->is_string())
        return parseDecimal(json::qstr(value->get<std::string>()).trimmed());
    return std::nullopt;
}

const Json *member(const Json &row, const char *key)
{
    const auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

// The text a row's identity field has on the service, as the marking statement names it: a
// text as it is, a number as its digits, "" for anything else.
QString serviceText(const Json &row, const char *key)
{
    const Json *v = member(row, key);
    if (!v)
        return QString();
    if (v->is_string())
        return json::qstr(v->get<std::string>());
    if (v->is_number_integer())
        return QString::fromStdString(v->dump());
    return QString();
}

RowRefusal unreadable(const char *key, const QString &detail)
{
    return {language(QStringLiteral("online_field_unreadable")).arg(QLatin1String(key)), detail};
}

// The order line of one row of the service's order table, read as the shop bills it: its texts,
// date and take-away flag of their own kinds, its quantity and prices as numbers, its options
// under the option-price rule and its amount within the bounds, and its table one the terminal
// holds (named as the store finds it). Whatever the row holds, it gives a line or a refusal.
std::variant<Line, RowRefusal> onlineLine(const Json &row)
{
    if (!row.is_object())
        return RowRefusal{language(QStringLiteral("online_field_unreadable")).arg(QStringLiteral("row")),
                          QStringLiteral("the row is not an object")};
    Line line;
    for (const auto &[key, field] :
         {std::pair{"orderid", &line.orderId}, std::pair{"orderguid", &line.orderGuid},
          std::pair{"barcode", &line.barcode}}) {
        const Json *v = member(row, key);
        if (!v || !v->is_string() || v->get_ref<const std::string &>().empty())
            return unreadable(key, QStringLiteral("not a text"));
        *field = json::qstr(v->get<std::string>());
    }
    for (const auto &[key, field] :
         {std::pair{"optionselected", &line.optionSelected}, std::pair{"remark", &line.remark}}) {
        const Json *v = member(row, key);
        if (v && !v->is_null() && !v->is_string())
            return unreadable(key, QStringLiteral("not a text"));
        *field = v && v->is_string() ? json::qstr(v->get<std::string>()) : QString();
    }
    line.remark = boundedNote(line.remark, QStringLiteral("online order row ") + line.orderGuid.left(40));
    const Json *when = member(row, "orderdatetime");
    if (!when || !when->is_string())
        return unreadable("orderdatetime", QStringLiteral("not a text"));
    const QString whenText = json::qstr(when->get<std::string>());
    const std::optional<Timestamp> time =
        Timestamp::parseIso(whenText.trimmed().replace(QLatin1Char(' '), QLatin1Char('T')));
    if (!time)
        return unreadable("orderdatetime", QStringLiteral("not a date-time: ") + whenText.left(40));
    line.orderDateTime = *time;
    const Json *takeAway = member(row, "istakeaway");
    if (takeAway && !takeAway->is_null() && !takeAway->is_number_integer())
        return unreadable("istakeaway", QStringLiteral("not an integer"));
    line.takeAway = takeAway && takeAway->is_number_integer() && takeAway->get<qint64>() == 1;
    for (const auto &[key, field] :
         {std::pair{"qty", &line.qty}, std::pair{"price", &line.price}, std::pair{"amount", &line.amount}}) {
        const std::optional<double> n = numberOf(member(row, key));
        if (!n)
            return unreadable(key, QStringLiteral("not a number"));
        *field = *n;
    }
    line.orderQty = line.qty;
    if (Result<std::vector<SelectedChoice>> choices = selectedChoices(line.optionSelected); !choices)
        return RowRefusal{
            choices.error().code == QLatin1String("json") || choices.error().code == QLatin1String("format")
                ? language(QStringLiteral("online_field_unreadable")).arg(QStringLiteral("optionselected"))
                : choices.error().message,
            choices.error().toString()};
    Result<Line> checked = checkedOrderLine(line);
    if (!checked)
        return RowRefusal{checked.error().message, checked.error().toString()};
    line = *checked;
    // A line for a table the terminal does not hold could be cooked but never billed.
    auto table = tableByNumber(line.orderId);
    if (!table)
        return RowRefusal{table.error().message, table.error().toString()};
    if (!*table)
        return RowRefusal{language(QStringLiteral("online_table_unknown")).arg(line.orderId.left(40)),
                          QStringLiteral("no such table")};
    // Guests moved or merged onto another table still order from their page of the table they
    // left: the dish goes where their order went, never to the next guests of the table left.
    // Where that table is free again (its bill made), the row waits for the cashier.
    auto sitting = tableOrderNow((*table)->number);
    if (!sitting)
        return RowRefusal{sitting.error().message, sitting.error().toString()};
    if (!sameTableNumber(*sitting, (*table)->number)) {
        const TableProcessObjectBoxStruct here = **table;
        const QString left = here.number;
        table = tableByNumber(*sitting);
        if (!table)
            return RowRefusal{table.error().message, table.error().toString()};
        if ((!*table || (*table)->table_status == 0) && here.table_status != 0) {
            // The order that went was billed there since; the table it left is open (a merge
            // leaves it so): this is its new guests' first order, which opens the table again
            // (noteTableOpened once the row is stored).
            table = std::optional<TableProcessObjectBoxStruct>(here);
        } else if (!*table || (*table)->table_status == 0) {
            return RowRefusal{
                language(QStringLiteral("online_order_went_free")).arg(left.left(40), sitting->left(40)),
                QStringLiteral("the table's order went to a table that is free")};
        }
    }
    line.orderId = (*table)->number;
    line.orderIdMain = mainTableOf(line.orderId);
    const Timestamp now = Timestamp::now();
    line.kdsSuccessTime = now;
    line.servedTime = now;
    line.lastUpdateDateTime = now;
    return line;
}

} // namespace

VoidResult acceptSentLines(const std::optional<QString> &table)
{
    auto condition =
        OT::isOrder.equals(false) && OT::isPaySuccess.equals(false) && OT::isOrderSuccess.equals(false);
    auto pending = table ? findAll<Line>(OT::orderId.equals(*table) && condition) : findAll<Line>(condition);
    if (!pending)
        return pending.error();
    std::vector<Line> accepted;
    for (Line &line : *pending) {
        // A table whose bill is being made takes it once the bill is done: its order stays as
        // its total was computed.
        if (billingOfTable(line.orderId))
            continue;
        auto product = productBarcodeHelper().selectByBarcodeFirst(line.barcode, {}); // whether there is one
        if (!product)
            return product.error();
        if (!*product)
            continue; // never to the kitchen without being billed
        line.isOrderSuccess = true;
        line.isOrderSendKdsSuccess = false;
        accepted.push_back(line);
    }
    if (VoidResult stored = putAll(accepted, store::PutMode::Update); !stored)
        return stored;
    QStringList problems;
    // The figures once the order holds the lines: they are counted from it.
    if (!accepted.empty())
        if (VoidResult appended = saveOrderToHoldBill(accepted); !appended)
            problems.append(appended.error().toString());
    for (const QString &orderId : distinctOrderIds(accepted))
        if (VoidResult totals = orderSumAndUpdateTable(orderId); !totals)
            problems.append(totals.error().toString());
    if (!problems.isEmpty())
        return makeError(QStringLiteral("lan.accept"), problems.join(QStringLiteral("; ")));
    return {};
}

OrderPipeline::OrderPipeline(QObject *parent) : QObject(parent) {}

void OrderPipeline::checkOrderOnline()
{
    if (appState().orderOnlineRunning)
        return;
    appState().orderOnlineRunning = true;
    m_problems.clear();
    importOnline();
}

// Step 1: the lines customers ordered online. They are stored first and only then marked taken
// in the service, so a failure in between never loses an order: it is offered again and
// recognised by its order guid. The rows are read one by one: a row that does not read, or that
// the terminal does not take, is set aside (marked taken, never stored or cooked, the cashier
// told and the log given the row) and the rows beside it go on.
void OrderPipeline::importOnline()
{
    const cloud::SqlText sql = cloud::onlineorder::statements::orderTempWaiting(appState().shopId);
    callClickHouseSelectRows(sql, this, [this](Result<cloud::ReplyRows> reply) {
        // The last guard of the run: nothing the service sent may end the program or leave the
        // pipeline marked running.
        try {
            takeOnlineRows(std::move(reply));
        } catch (const std::exception &e) {
            qCCritical(lcLan).noquote() << "online import stopped by" << e.what();
            m_problems.append(QStringLiteral("import: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            qCCritical(lcLan).noquote() << "online import stopped by an unknown exception";
            m_problems.append(QStringLiteral("import: unknown exception"));
        }
        afterImport();
    });
}

void OrderPipeline::setAside(const Json &row, const QString &table, const QString &reason,
                             const QString &detail)
{
    const QString barcode = serviceText(row, "barcode");
    qCWarning(lcLan).noquote() << "online order row set aside:" << detail << "|"
                               << QString::fromUtf8(json::dump(row).left(2000));
    // Told once, not at every run while the service still offers it.
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(json::dump(row), QCryptographicHash::Sha1).toHex());
    if (m_toldAside.contains(key))
        return;
    if (m_toldAside.size() >= kMaxToldUnsent)
        m_toldAside.clear();
    m_toldAside.insert(key);
    cashierNotices().post(
        language(QStringLiteral("online_line_refused")).arg(table.left(40), barcode.left(40), reason));
}

void OrderPipeline::takeOnlineRows(Result<cloud::ReplyRows> reply)
{
    if (!reply) {
        m_problems.append(QStringLiteral("import: ") + reply.error().toString());
        return;
    }
    std::vector<Line> fresh;              // not stored yet
    QList<QPair<QString, QString>> taken; // (orderid, orderguid) as the service names them
    QSet<QString> seen;
    QHash<QString, qint64> batchSatang; // of the lines taken so far, by table as the store finds it
    if (reply->cut)
        qCWarning(lcLan) << "online order reply cut: the rows after the last whole one wait for the next run";
    // A row that did not read is set aside as one that reads but is not taken: marked taken when
    // its identity read, the cashier told once, the log given its start.
    for (const cloud::UnreadRow &unread : reply->unread) {
        Json named = Json::object();
        named["orderid"] = json::str(unread.orderId);
        named["orderguid"] = json::str(unread.orderGuid);
        named["barcode"] = json::str(unread.barcode);
        named["start"] = json::str(QString::fromUtf8(unread.head));
        setAside(named, unread.orderId,
                 language(QStringLiteral("online_field_unreadable")).arg(QStringLiteral("row")), unread.reason);
        if (!unread.orderId.isEmpty() && !unread.orderGuid.isEmpty())
            taken.append({unread.orderId, unread.orderGuid});
    }
    for (const Json &row : reply->rows) {
        const QString serviceTable = row.is_object() ? serviceText(row, "orderid") : QString();
        const QString serviceGuid = row.is_object() ? serviceText(row, "orderguid") : QString();
        const auto markTaken = [&] {
            if (!serviceTable.isEmpty() && !serviceGuid.isEmpty())
                taken.append({serviceTable, serviceGuid});
        };
        std::variant<Line, RowRefusal> read = onlineLine(row);
        if (const RowRefusal *refusal = std::get_if<RowRefusal>(&read)) {
            setAside(row, serviceTable, refusal->reason, refusal->detail);
            markTaken();
            continue;
        }
        Line line = std::get<Line>(std::move(read));
        if (seen.contains(line.orderGuid))
            continue;
        seen.insert(line.orderGuid);
        // Stored by an earlier run whose marking did not reach the service, whether its line
        // still stands or was billed, split or moved since: it is the same order.
        auto known = knownLine(line.orderGuid);
        if (!known) {
            m_problems.append(QStringLiteral("import: ") + known.error().toString());
            return;
        }
        if (*known) {
            markTaken();
            continue;
        }
        // Checked once, here, with the lines of this batch: a line past what a shop bills for a
        // table is not taken.
        const QString table = QString::fromStdString(store::foldText(line.orderId));
        if (VoidResult total = checkTableTotal(line, batchSatang.value(table)); !total) {
            setAside(row, serviceTable, total.error().message, total.error().toString());
            markTaken();
            continue;
        }
        batchSatang[table] += toSatang(line.amount);
        auto product =
            productBarcodeHelper().selectByBarcodeFirst(line.barcode, ProductBarcodeHelper::kLineTexts);
        if (!product) {
            m_problems.append(QStringLiteral("import: ") + product.error().toString());
            return;
        }
        if (*product) {
            line.names = (*product)->names;
            line.unitCode = (*product)->unit_code;
            line.unitName = (*product)->unit_names;
            line.imageUri = (*product)->images_url;
        }
        // A line the terminal cannot bill waits unaccepted, out of the kitchen's reach, until its
        // product is in the catalogue.
        // Nor does a table whose bill is being made: the line joins its order at the next run.
        line.isOrderSuccess = bool(*product) && !billingOfTable(line.orderId);
        line.isOrderReadySendKds = true;
        fresh.push_back(line);
        markTaken();
    }
    if (VoidResult stored = putAll(fresh, store::PutMode::Insert); !stored) {
        m_problems.append(QStringLiteral("import: ") + stored.error().toString());
        return;
    }
    for (const QString &orderId : distinctOrderIds(fresh))
        if (VoidResult noted = noteTableOpened(orderId); !noted)
            m_problems.append(QStringLiteral("import: ") + noted.error().toString());
    QStringList serviceTables;
    for (const auto &[orderId, guid] : taken)
        if (!serviceTables.contains(orderId))
            serviceTables.append(orderId);
    for (const QString &orderId : serviceTables) {
        QStringList guids;
        for (const auto &[id, guid] : taken)
            if (id == orderId && !guids.contains(guid))
                guids.append(guid);
        callClickHouseExecute(
            orderTempTaken(appState().shopId, orderId, guids), this, [orderId](VoidResult done) {
                if (!done)
                    qCWarning(lcLan).noquote()
                        << "online order" << orderId << "not marked taken:" << done.error().toString();
            });
    }
    std::vector<Line> accepted;
    for (const Line &l : fresh)
        if (l.isOrderSuccess)
            accepted.push_back(l);
    if (!accepted.empty())
        if (VoidResult appended = saveOrderToHoldBill(accepted); !appended)
            m_problems.append(QStringLiteral("import: ") + appended.error().toString());
    for (const QString &orderId : distinctOrderIds(fresh))
        if (VoidResult totals = orderSumAndUpdateTable(orderId); !totals)
            m_problems.append(QStringLiteral("import: ") + totals.error().toString());
}

void OrderPipeline::afterImport()
{
    acceptStaffOrders();
    sendToKitchen();
}

// Step 2: orders that staff devices have sent (and online lines whose product has arrived)
// become part of their table's order. Lines still in a device's cart stay there.
void OrderPipeline::acceptStaffOrders()
{
    if (VoidResult accepted = acceptSentLines(); !accepted)
        m_problems.append(QStringLiteral("accept: ") + accepted.error().toString());
}

// Step 3: accepted lines that are ready go to the kitchen, table by table, then the table's
// summary. A line is marked sent only once its ticket has been handed to the printer queue.
void OrderPipeline::sendToKitchen()
{
    // A line billed before its ticket went is cooked all the same.
    auto ready = findAll<Line>(OT::isOrder.equals(false) && OT::isOrderReadySendKds.equals(true) &&
                               OT::isOrderSendKdsSuccess.equals(false) && OT::isOrderSuccess.equals(true));
    if (!ready) {
        m_problems.append(QStringLiteral("kitchen: ") + ready.error().toString());
        return finish();
    }
    // A table a device's close is billing has its lines' tickets sent by that close.
    QStringList tables = distinctOrderIds(*ready);
    tables.removeIf([](const QString &number) { return billingOfTable(number) == BillingBy::tableClose; });
    sendNextTable(tables);
}

void OrderPipeline::sendNextTable(QStringList tables)
{
    if (tables.isEmpty())
        return finish();
    const QString number = tables.takeFirst();
    auto lines =
        findAll<Line>(OT::orderId.equals(number) && OT::isOrder.equals(false) &&
                      OT::isOrderReadySendKds.equals(true) && OT::isOrderSendKdsSuccess.equals(false) &&
                      OT::isOrderSuccess.equals(true));
    if (!lines) {
        m_problems.append(QStringLiteral("kitchen ") + number + QStringLiteral(": ") +
                          lines.error().toString());
        return sendNextTable(tables); // one table's trouble holds back no other table
    }
    // A line whose ticket is on its way already (sent by a tablet's close) is not sent twice.
    std::erase_if(*lines, [](const Line &l) { return kitchenInFlight().contains(l.orderGuid); });
    if (lines->empty())
        return sendNextTable(tables);
    std::vector<KitchenPrintLine> tickets;
    for (const Line &l : *lines) {
        tickets.push_back(kitchenPrintLine(l));
        kitchenInFlight().insert(l.orderGuid);
    }
    std::vector<Line> sent = std::move(lines).value();
    callSendOrderToKitchen(
        number, tickets, this, [this, number, sent, tables](Result<KitchenSendOutcome> outcome) {
            for (const Line &l : sent)
                kitchenInFlight().remove(l.orderGuid);
            if (!outcome) {
                m_problems.append(QStringLiteral("kitchen ") + number + QStringLiteral(": ") +
                                  outcome.error().toString());
                return sendNextTable(tables);
            }
            tellCashier(*outcome);
            // Each line on its own: settled unless none of its tickets reached a printer queue.
            // Marked from their stored state (the kitchen printing routed them meanwhile); a line
            // billed or deleted meanwhile is left as it is.
            std::vector<Line> settled;
            std::vector<KitchenPrintLine> summary;
            for (const Line &l : sent) {
                if (outcome->unsent.contains(l.orderGuid))
                    continue;
                m_toldUnsent.remove(l.orderGuid);
                auto current = boxOf<Line>()->get(l.id);
                if (!current || !*current || (*current)->orderGuid != l.orderGuid)
                    continue;
                Line stored = **current;
                stored.isOrderSendKdsSuccess = true;
                settled.push_back(stored);
                summary.push_back(kitchenPrintLine(l));
            }
            if (VoidResult stored = putAll(settled, store::PutMode::Update); !stored) {
                m_problems.append(QStringLiteral("kitchen ") + number + QStringLiteral(": ") +
                                  stored.error().toString());
                return sendNextTable(tables);
            }
            if (summary.empty())
                return sendNextTable(tables);
            callPrintOrderSummery(number, summary, this, [this, number, tables](VoidResult printed) {
                if (!printed)
                    m_problems.append(QStringLiteral("summary ") + number + QStringLiteral(": ") +
                                      printed.error().toString());
                sendNextTable(tables);
            });
        });
}

// A notice about a settled line comes once by itself; one about a line that is tried again is
// told the first time only.
void OrderPipeline::tellCashier(const KitchenSendOutcome &outcome)
{
    for (const KitchenNotice &notice : outcome.notices) {
        if (notice.retry) {
            if (m_toldUnsent.contains(notice.orderGuid))
                continue;
            if (m_toldUnsent.size() >= kMaxToldUnsent)
                m_toldUnsent.clear();
            m_toldUnsent.insert(notice.orderGuid);
        }
        qCWarning(lcLan).noquote() << "kitchen:" << notice.text;
        cashierNotices().post(notice.text);
    }
}

void OrderPipeline::finish()
{
    appState().orderOnlineRunning = false;
    const QString problems = m_problems.join(QStringLiteral("; "));
    if (!problems.isEmpty())
        qCInfo(lcLan).noquote() << "order pipeline:" << problems;
    Q_EMIT runFinished(problems);
}

QSet<QString> &kitchenInFlight()
{
    static QSet<QString> guids;
    return guids;
}

OrderPipeline &orderPipeline()
{
    static OrderPipeline *pipeline = new OrderPipeline();
    return *pipeline;
}

} // namespace zelu::lan
