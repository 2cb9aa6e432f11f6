#include "orderpipeline.h"

#include "lanhooks.h"
#include "lanstore.h"
#include "tableorders.h"

#include "cloud/onlineorderapi.h"
#include "common/appstate.h"
#include "common/cashiernotices.h"
#include "common/entrybounds.h"
#include "common/translation.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/textfold.h"

#include <QLoggingCategory>
#include <QSet>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

namespace
{

using Line = OrderTempObjectBoxStruct;

double numberText(const Json &value)
{
    QString text;
    if (value.is_string())
        text = json::qstr(value.get<std::string>());
    else if (value.is_number())
        return value.get<double>();
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

QStringList distinctOrderIds(const std::vector<Line> &lines)
{
    QStringList ids;
    for (const Line &l : lines)
        if (!ids.contains(l.orderId))
            ids.append(l.orderId);
    return ids;
}

// An order line from one row of the service's order table.
Line importedLine(const Json &row)
{
    Line line;
    line.orderId = json::requireText(row, "orderid");
    line.orderGuid = json::requireText(row, "orderguid");
    line.orderIdMain = mainTableOf(line.orderId);
    line.barcode = json::requireText(row, "barcode");
    line.optionSelected = json::optText(row, "optionselected");
    line.remark = json::optText(row, "remark");
    const QString when = json::requireText(row, "orderdatetime");
    const std::optional<Timestamp> time =
        Timestamp::parseIso(when.trimmed().replace(QLatin1Char(' '), QLatin1Char('T')));
    if (!time)
        throw json::ReadError("orderdatetime", "not a date-time: " + when.toStdString());
    line.orderDateTime = *time;
    line.qty = numberText(row.value("qty", Json()));
    line.orderQty = line.qty;
    line.price = numberText(row.value("price", Json()));
    line.amount = numberText(row.value("amount", Json()));
    line.takeAway = json::optInt(row, "istakeaway") == 1;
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
    for (const QString &orderId : distinctOrderIds(accepted))
        if (VoidResult totals = orderSumAndUpdateTable(orderId); !totals)
            problems.append(totals.error().toString());
    if (!accepted.empty())
        if (VoidResult appended = saveOrderToHoldBill(accepted); !appended)
            problems.append(appended.error().toString());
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
// recognised by its order guid.
void OrderPipeline::importOnline()
{
    const cloud::SqlText sql = cloud::onlineorder::statements::orderTempWaiting(appState().shopId);
    callClickHouseSelect(sql, this, [this](Result<Json> reply) {
        if (!reply) {
            m_problems.append(QStringLiteral("import: ") + reply.error().toString());
            return afterImport();
        }
        if (!reply->is_object() || reply->empty())
            return afterImport();
        struct Batch {
            std::vector<Line> fresh; // not stored yet
            std::vector<Line> all;
        };
        Result<Batch> batch = json::guard("ordertemp", [&] {
            Batch b;
            const Json &rows = json::requireArray(*reply, "data");
            for (const Json &row : rows) {
                json::requireObject(row, "ordertemp row");
                b.all.push_back(importedLine(row));
            }
            return b;
        });
        if (!batch) {
            m_problems.append(QStringLiteral("import: ") + batch.error().toString());
            return afterImport();
        }
        QSet<QString> seen;
        QHash<QString, qint64> batchSatang; // of the lines taken so far, by table as the store finds it
        for (Line &line : batch->all) {
            if (seen.contains(line.orderGuid))
                continue;
            seen.insert(line.orderGuid);
            auto known = findFirst<Line>(OT::orderGuid.equals(line.orderGuid));
            if (!known) {
                m_problems.append(QStringLiteral("import: ") + known.error().toString());
                return afterImport();
            }
            if (*known)
                continue; // stored by an earlier run whose marking did not reach the service
            // Checked once, here: a line past what a shop bills is not taken. It is marked taken
            // in the service all the same, so it is not offered again, and the cashier is told.
            const QString table = QString::fromStdString(store::foldText(line.orderId));
            Result<Line> checked = checkedOrderLine(line);
            VoidResult total = checked ? checkTableTotal(*checked, batchSatang.value(table)) : VoidResult();
            if (!checked || !total) {
                const QString reason = checked ? total.error().message : checked.error().message;
                qCWarning(lcLan).noquote() << "online order line" << line.orderGuid << "of table"
                                           << line.orderId << "refused:" << reason;
                cashierNotices().post(
                    language(QStringLiteral("online_line_refused")).arg(line.orderId, line.barcode, reason));
                continue;
            }
            line = *checked;
            batchSatang[table] += toSatang(line.amount);
            auto product =
                productBarcodeHelper().selectByBarcodeFirst(line.barcode, ProductBarcodeHelper::kLineTexts);
            if (!product) {
                m_problems.append(QStringLiteral("import: ") + product.error().toString());
                return afterImport();
            }
            if (*product) {
                line.names = (*product)->names;
                line.unitCode = (*product)->unit_code;
                line.unitName = (*product)->unit_names;
                line.imageUri = (*product)->images_url;
            }
            // A line the terminal cannot bill waits unaccepted, out of the kitchen's reach,
            // until its product is in the catalogue.
            line.isOrderSuccess = bool(*product);
            line.isOrderReadySendKds = true;
            batch->fresh.push_back(line);
        }
        if (VoidResult stored = putAll(batch->fresh, store::PutMode::Insert); !stored) {
            m_problems.append(QStringLiteral("import: ") + stored.error().toString());
            return afterImport();
        }
        for (const QString &orderId : distinctOrderIds(batch->fresh))
            if (VoidResult noted = noteTableOpened(orderId); !noted)
                m_problems.append(QStringLiteral("import: ") + noted.error().toString());
        for (const QString &orderId : distinctOrderIds(batch->all)) {
            QStringList guids;
            for (const Line &l : batch->all)
                if (l.orderId == orderId)
                    guids.append(l.orderGuid);
            callClickHouseExecute(orderTempTaken(appState().shopId, orderId, guids), this, [orderId](VoidResult done) {
                if (!done)
                    qCWarning(lcLan).noquote()
                        << "online order" << orderId << "not marked taken:" << done.error().toString();
            });
        }
        std::vector<Line> accepted;
        for (const Line &l : batch->fresh)
            if (l.isOrderSuccess)
                accepted.push_back(l);
        for (const QString &orderId : distinctOrderIds(batch->fresh))
            if (VoidResult totals = orderSumAndUpdateTable(orderId); !totals)
                m_problems.append(QStringLiteral("import: ") + totals.error().toString());
        if (!accepted.empty())
            if (VoidResult appended = saveOrderToHoldBill(accepted); !appended)
                m_problems.append(QStringLiteral("import: ") + appended.error().toString());
        afterImport();
    });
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
    auto ready = findAll<Line>(OT::isOrder.equals(false) && OT::isOrderReadySendKds.equals(true) &&
                               OT::isOrderSendKdsSuccess.equals(false) && OT::isPaySuccess.equals(false) &&
                               OT::isOrderSuccess.equals(true));
    if (!ready) {
        m_problems.append(QStringLiteral("kitchen: ") + ready.error().toString());
        return finish();
    }
    sendNextTable(distinctOrderIds(*ready));
}

void OrderPipeline::sendNextTable(QStringList tables)
{
    if (tables.isEmpty())
        return finish();
    const QString number = tables.takeFirst();
    auto lines =
        findAll<Line>(OT::orderId.equals(number) && OT::isOrder.equals(false) &&
                      OT::isOrderReadySendKds.equals(true) && OT::isOrderSendKdsSuccess.equals(false) &&
                      OT::isPaySuccess.equals(false) && OT::isOrderSuccess.equals(true));
    if (!lines) {
        m_problems.append(QStringLiteral("kitchen ") + number + QStringLiteral(": ") +
                          lines.error().toString());
        return sendNextTable(tables); // one table's trouble holds back no other table
    }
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
