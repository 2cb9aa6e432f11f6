/*
 * Queues HTTP pushes per "host:port" target and sends them one at a time per target, and builds
 * the pushes for customer displays and remote terminals. post() checks the address, coalesces or
 * trims the queue, and calls sendNext only when the target is idle. Each reply's finished handler
 * calls the optional reply handler, emits pushFinished and sends the next item, so a target stays
 * busy until its queue is empty. The free functions wrap an order or device record in an HttpPost
 * envelope and post it to the display or remote-terminal port from lanSettings.
 */
#include "pushes.h"

#include "devicemodels.h"
#include "lanhooks.h"
#include "lanpolicy.h"

#include "common/appstate.h"
#include "order/holdresults.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

// The network manager is parented to the client, so it is destroyed with it.
PushClient::PushClient(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

void PushClient::post(const QString &host, quint16 port, const QString &command, const QByteArray &message,
                      ReplyHandler onReply, bool coalesce)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    // When the host is empty or the URL invalid, the push is only logged: onReply is not called
    // and pushFinished is not emitted.
    if (!url.isValid() || host.isEmpty()) {
        qCWarning(lcLan).noquote() << "sendToServer :"
                                   << "not a valid address:" << host;
        return;
    }
    const QString target = host + QLatin1Char(':') + QString::number(port);
    // The first push to a device creates its Target, and nothing here ever removes one.
    Target &t = m_targets[target];
    // Only items still in the queue are compared; the item in flight has already been popped, so
    // it does not block a new one.
    if (coalesce) {
        for (const Item &waitingItem : t.queue)
            if (waitingItem.command == command)
                return;
    }
    // For example, with a limit of 3 and the queue [process, info, process], the info is dropped
    // before the new item is appended; with no info in the queue, the oldest item goes.
    if (int(t.queue.size()) >= lanSettings().pushQueueLimit) {
        // Drop a heartbeat before an order push; an order push only when nothing else can go.
        auto info = std::find_if(t.queue.begin(), t.queue.end(),
                                 [](const Item &i) { return i.command == QLatin1String("info"); });
        const auto victim = info != t.queue.end() ? info : t.queue.begin();
        qCWarning(lcLan).noquote() << "push queue full for" << target << ", dropped" << victim->command;
        t.queue.erase(victim);
    }
    t.queue.push_back(Item{command, message, std::move(onReply)});
    // While a push is outstanding, its finished handler picks up this item later, so the order is
    // kept.
    if (!t.busy)
        sendNext(target);
}

int PushClient::waiting() const
{
    int n = 0;
    for (const Target &t : m_targets)
        n += int(t.queue.size()) + (t.busy ? 1 : 0);
    return n;
}

int PushClient::waitingFor(const QString &host, quint16 port) const
{
    const auto it = m_targets.constFind(host + QLatin1Char(':') + QString::number(port));
    return it == m_targets.cend() ? 0 : int(it->queue.size()) + (it->busy ? 1 : 0);
}

void PushClient::sendNext(const QString &target)
{
    Target &t = m_targets[target];
    if (t.queue.empty()) {
        // Only here does a target become idle, once its queue has run dry.
        t.busy = false;
        return;
    }
    t.busy = true;
    // The item is moved out of the queue so that the reply lambda owns its command, message and
    // handler.
    Item item = std::move(t.queue.front());
    t.queue.pop_front();

    QNetworkRequest request(QUrl(QStringLiteral("http://") + target + QStringLiteral("/")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Accept", "text/event-stream");
    // When the time-out passes, the reply finishes with an error, so the push is logged, counts as
    // not ok, and the queue moves on.
    request.setTransferTimeout(lanSettings().pushTimeoutMs);
    QNetworkReply *reply = m_network->post(request, item.message);
    connect(reply, &QNetworkReply::finished, this, [this, reply, target, item = std::move(item)] {
        // deleteLater keeps the reply readable for the rest of this handler.
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (!ok)
            qCDebug(lcLan).noquote() << "push" << item.command << "to" << target
                                     << "dropped:" << reply->errorString();
        else if (item.onReply)
            item.onReply(reply->readAll());
        Q_EMIT pushFinished(target, item.command, ok);
        // Starting the next send from each finished reply keeps at most one request in flight per
        // target.
        sendNext(target);
    });
}

PushClient &pushClient()
{
    // It has no parent and is never deleted, so the reference stays valid for the whole run.
    static PushClient *client = new PushClient();
    return *client;
}

namespace
{

QByteArray wrap(const QString &command, const Json &data)
{
    // The data is dumped to text first and placed in the envelope, which is dumped again, so the
    // payload travels as a JSON string inside JSON.
    return json::dump(HttpPost{command, json::dumpText(data)}.toJson());
}

const PosHoldProcessModel *holdOf(const QString &code)
{
    const int index = findPosHoldProcessResultIndex(code);
    // A negative index means no open order has that code.
    return index < 0 ? nullptr : &posHoldProcessResult()[std::size_t(index)];
}

} // namespace

void sendProcessToCustomerDisplay()
{
    const PosHoldProcessModel *hold = holdOf(appState().activeHoldCode);
    // It stays empty until the first connected display is found while a hold exists, so nothing is
    // serialised when no display would receive it.
    QByteArray message; // made once for all displays
    for (const SyncDeviceModel &display : customerDisplayDeviceList()) {
        if (!display.connected)
            continue;
        if (!hold) {
            qCDebug(lcLan).noquote() << "no open order" << appState().activeHoldCode << ":" << display.ip;
            continue;
        }
        if (message.isEmpty())
            message = wrap(QStringLiteral("process"), hold->toJson());
        pushClient().post(display.ip, lanSettings().displayPort, QStringLiteral("process"), message);
    }
}

void sendPayScreenCommandToCustomerDisplay()
{
    const int index = findPosHoldProcessResultIndex(appState().activeHoldCode);
    if (index < 0)
        return;
    PosHoldProcessModel &hold = posHoldProcessResult()[std::size_t(index)];
    // When the hook is set, it writes the payload into the stored hold itself, not into a copy;
    // these pushes go to displays whether or not they are flagged connected.
    if (lanHooks().promptPayPayload)
        hold.posProcess.qr_code = lanHooks().promptPayPayload(QString(), hold.posProcess.total_amount);
    const QByteArray message = wrap(QStringLiteral("pay_screen"), hold.toJson());
    for (const SyncDeviceModel &display : customerDisplayDeviceList())
        pushClient().post(display.ip, lanSettings().displayPort, QStringLiteral("pay_screen"), message);
}

void systemProcess()
{
    const SyncDeviceModel self = terminalDevice(appState().deviceId, QString(), false);
    const QByteArray message = wrap(QStringLiteral("info"), self.toJson());
    const auto &displays = customerDisplayDeviceList();
    for (std::size_t i = 0; i < displays.size(); ++i) {
        // The entry is named by its id: the cashier may remove a display while a reply is due.
        auto onReply = [id = displays[i].deviceId, ip = displays[i].ip](const QByteArray &body) {
            // An empty or whitespace-only body leaves the display's connected flag as it was.
            if (body.trimmed().isEmpty())
                return;
            Result<SyncDeviceModel> answer = readRecord<SyncDeviceModel>(QString::fromUtf8(body));
            if (!answer) {
                qCDebug(lcLan).noquote() << "info reply:" << answer.error().toString();
                return;
            }
            const int index = findDevice(customerDisplayDeviceList(), id);
            // The display is found by id and its IP is then compared, so a display removed or
            // moved to another address since the push is not updated.
            if (index >= 0 && customerDisplayDeviceList()[std::size_t(index)].ip == ip)
                customerDisplayDeviceList()[std::size_t(index)].connected = answer->connected;
        };
        // With coalesce true, at most one unsent heartbeat waits per display.
        pushClient().post(displays[i].ip, lanSettings().displayPort, QStringLiteral("info"), message, onReply,
                          true);
    }
}

void sendProcessToRemote()
{
    for (const SyncDeviceModel &remote : posRemoteDeviceList()) {
        if (!remote.connected)
            continue;
        // Each remote shows its own hold, so the message is built per remote; a remote with no
        // active hold code, or with an unknown one, is skipped.
        const PosHoldProcessModel *hold = remote.holdCodeActive ? holdOf(*remote.holdCodeActive) : nullptr;
        if (!hold) {
            qCDebug(lcLan).noquote() << "no open order for remote terminal :" << remote.ip;
            continue;
        }
        pushClient().post(remote.ip, lanSettings().remoteTerminalPort, QStringLiteral("process_result"),
                          wrap(QStringLiteral("process_result"), hold->toJson()));
    }
}

} // namespace zelu::lan
