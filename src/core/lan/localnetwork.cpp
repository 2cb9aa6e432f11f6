/*
 * Owns the process's single LocalServer in a function-local slot, starts and stops it, and finds
 * this machine's 192.168. address. It also installs the order and background hooks that connect
 * the server to the recompute and the timers. startServer checks the address before touching the
 * running server. A failed bind leaves the old server stopped and the stored address unchanged.
 */
#include "localnetwork.h"

#include "devicemodels.h"
#include "lanpolicy.h"
#include "localserver.h"
#include "orderpipeline.h"
#include "pushes.h"
#include "tableend.h"
#include "tableorders.h"

#include "common/appstate.h"
#include "common/backgroundwork.h"
#include "common/errorreport.h"
#include "order/poscompileprocess.h"

#include <QLoggingCategory>
#include <QNetworkInterface>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

namespace
{

std::unique_ptr<LocalServer> &serverSlot()
{
    // Resetting this pointer destroys the server and closes its listener.
    static std::unique_ptr<LocalServer> server;
    return server;
}

} // namespace

QString ipAddress()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (iface.name() == QLatin1String("lo"))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            // The test is on the text "192.168.", so 10.x and 172.16.x addresses are never picked.
            // The first match in interface order wins.
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal() &&
                a.toString().contains(QLatin1String("192.168.")))
                return a.toString();
        }
    }
    return QString();
}

Result<quint16> startServer(const QString &address)
{
    loadLanSettings();
    // The address comes from the argument first, then the stored serverIp, then ipAddress().
    QString ip = address.isEmpty() ? serverIp() : address;
    if (ip.isEmpty())
        ip = ipAddress();
    if (ip.isEmpty())
        return makeError(QStringLiteral("lan.address"),
                         QStringLiteral("this machine has no local network address"));
    const QHostAddress host(ip);
    // Text that is not an address, such as "abc", gives a null QHostAddress.
    if (host.isNull())
        return makeError(QStringLiteral("lan.address"), QStringLiteral("not an address: ") + ip);
    // The old server is stopped before the new one binds, so the port it held is free again.
    stopServer();
    auto server = std::make_unique<LocalServer>();
    Result<quint16> port = server->start(host, lanSettings().serverPort);
    if (!port) {
        sendErrorToDevTeam(QStringLiteral("server->startServer"),
                           QStringLiteral("startServer 1 : ") + port.error().toString());
        return port.error();
    }
    // The chosen address is stored only after a successful start.
    serverIp() = ip;
    serverSlot() = std::move(server);
    return port;
}

void stopServer()
{
    serverSlot().reset();
}

LocalServer *localServer()
{
    return serverSlot().get();
}

void installLocalNetwork()
{
    OrderHooks &hooks = orderHooks();
    hooks.remoteTerminals = [] {
        // The list is built in posRemoteDeviceList order, so markRemoteProcessed's position
        // indexes the same device.
        std::vector<RemoteTerminalState> states;
        for (const SyncDeviceModel &remote : posRemoteDeviceList())
            states.push_back(
                RemoteTerminalState{remote.holdCodeActive, remote.docModeActive, remote.processSuccess});
        return states;
    };
    hooks.markRemoteProcessed = [](std::size_t position) {
        // A position past the end of the list is ignored.
        if (position < posRemoteDeviceList().size())
            posRemoteDeviceList()[position].processSuccess = true;
    };
    hooks.sendProcessToCustomerDisplay = sendProcessToCustomerDisplay;
    hooks.sendProcessToRemote = sendProcessToRemote;
    hooks.tableOrderChanged = [](const QString &tableNumber, bool cleared) {
        // Table totals are recounted only when noting the change succeeded. A failure of either
        // step is logged, not passed back to the caller.
        VoidResult counted = cleared ? noteTableOrderCleared(tableNumber) : noteTableRungAtTill(tableNumber);
        if (counted)
            counted = orderSumAndUpdateTable(tableNumber);
        if (!counted)
            qCWarning(lcLan).noquote()
                << "figures of table" << tableNumber << "not counted again:" << counted.error().toString();
    };

    BackgroundHooks &background = backgroundHooks();
    background.displayHeartbeat = [] {
        // The heartbeat does nothing until the terminal is signed in.
        if (appState().loginSuccess)
            systemProcess();
    };
    background.checkOrderOnline = [] {
        // The check is skipped without a sign-in, without a shop id, or while an online-order run
        // is still going.
        if (appState().loginSuccess && !appState().shopId.isEmpty() && !appState().orderOnlineRunning)
            orderPipeline().checkOrderOnline();
    };
}

} // namespace zelu::lan
