#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace zelu::lan
{

// Sends the pushes to devices: HTTP POSTs of an HttpPost message to a device's host and port.
// Each device has at most one push outstanding; later ones wait in order behind it, so a device
// gets its pushes in the order they were made. A push that gets no answer within the time-out
// is dropped, so a silent device never holds up the others or the cashier.
class PushClient : public QObject
{
    Q_OBJECT
public:
    using ReplyHandler = std::function<void(const QByteArray &body)>;

    explicit PushClient(QObject *parent = nullptr);

    // Queues the message for host:port. `coalesce`: when a message of the same command already
    // waits (not sent yet) for that device, this one is not queued (the heartbeat).
    void post(const QString &host, quint16 port, const QString &command, const QByteArray &message,
              ReplyHandler onReply = {}, bool coalesce = false);

    // Pushes queued or outstanding, for all devices or for one.
    int waiting() const;
    int waitingFor(const QString &host, quint16 port) const;

Q_SIGNALS:
    // One push has ended: answered (ok) or dropped.
    void pushFinished(const QString &target, const QString &command, bool ok);

private:
    struct Item {
        QString command;
        QByteArray message;
        ReplyHandler onReply;
    };
    struct Target {
        std::deque<Item> queue;
        bool busy = false;
    };
    void sendNext(const QString &target);

    QNetworkAccessManager *m_network;
    QHash<QString, Target> m_targets;
};

PushClient &pushClient();

// "process" to the connected customer displays: the open order of the active hold code.
void sendProcessToCustomerDisplay();
// "pay_screen" to every customer display: the active open order with a PromptPay payload for its
// total in the computed order's qr_code.
void sendPayScreenCommandToCustomerDisplay();
// "info" to every customer display; the answer's "connected" becomes the display's flag.
void systemProcess();
// "process_result" to each connected remote terminal: the open order it shows.
void sendProcessToRemote();

} // namespace zelu::lan
