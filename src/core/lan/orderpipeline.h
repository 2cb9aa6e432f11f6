#pragma once

#include "lanhooks.h"
#include "toldonce.h"

#include "common/json.h"
#include "common/result.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace zelu::lan
{

// The table order pipeline: every tick it imports the lines customers ordered online, accepts
// the orders staff devices have sent, and sends the accepted lines that are ready to the kitchen.
// One run at a time (appState().orderOnlineRunning).
class OrderPipeline : public QObject
{
    Q_OBJECT
public:
    explicit OrderPipeline(QObject *parent = nullptr);

    // Starts one run unless one is in progress; returns at its first wait.
    void checkOrderOnline();

Q_SIGNALS:
    // The run has ended (normally or by a failure); `problems` says what failed, "" when nothing.
    void runFinished(const QString &problems);

private:
    void importOnline();
    void takeOnlineRows(Result<cloud::ReplyRows> reply);
    // `known`: what tells the row from others when it is offered again; its bytes when empty.
    void setAside(const Json &row, const QString &table, const QString &reason, const QString &detail,
                  const QByteArray &known = {});
    void afterImport();
    void acceptStaffOrders();
    void sendToKitchen();
    void sendNextTable(QStringList tables);
    void tellCashier(const KitchenSendOutcome &outcome);
    void finish();

    static constexpr int kMaxToldUnsent = 500;
    QStringList m_problems;
    QSet<QString> m_toldUnsent; // lines whose failed ticket the cashier has been told of
    ToldOnce m_toldAside{kMaxToldUnsent}; // online rows set aside that the cashier and the log were told of
    QSet<QString> m_asideNow;             // of those, the ones the service offered in this run
};

// Takes the lines that staff devices have sent (all tables, or one) into their tables' orders:
// accepted, counted in the table's totals and appended to its open order. A line whose product
// is not in the catalogue waits, since it could not be billed.
VoidResult acceptSentLines(const std::optional<QString> &table = std::nullopt);

// The order guids of the lines whose kitchen tickets are being printed right now.
QSet<QString> &kitchenInFlight();

OrderPipeline &orderPipeline();

} // namespace zelu::lan
