#pragma once

#include <QObject>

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
    void afterImport();
    void acceptStaffOrders();
    void sendToKitchen();
    void sendNextTable(QStringList tables);
    void finish();

    QStringList m_problems;
};

OrderPipeline &orderPipeline();

} // namespace zelu::lan
