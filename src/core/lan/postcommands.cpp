#include "postcommands.h"

#include "devicemodels.h"
#include "lanpolicy.h"

#include "common/errorreport.h"
#include "common/json.h"
#include "store/entities/staffclientobjectboxstruct.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

const QHash<QString, PostCommand> &postCommands()
{
    static const QHash<QString, PostCommand> table = [] {
        QHash<QString, PostCommand> t;
        addDeviceCommands(t);
        addOrderLineCommands(t);
        addTableCommands(t);
        addKitchenCommands(t);
        return t;
    }();
    return table;
}

Result<void> checkSender(Sender sender, const QString &peer, const QHostAddress &address)
{
    switch (sender) {
    case Sender::anyone:
        return {};
    case Sender::localNetwork:
        if (isLocalNetworkAddress(address))
            return {};
        return makeError(QStringLiteral("lan.sender"),
                         QStringLiteral("Only devices of the shop's local network may register"));
    case Sender::staffDevice:
        for (const StaffClientObjectBoxStruct &client : staffClientList())
            if (client.client_ip == peer)
                return {};
        return makeError(QStringLiteral("lan.sender"),
                         QStringLiteral("This device is not paired with the terminal"));
    case Sender::remoteTerminal:
        for (const SyncDeviceModel &remote : posRemoteDeviceList())
            if (remote.ip == peer)
                return {};
        return makeError(QStringLiteral("lan.sender"),
                         QStringLiteral("This device is not a registered remote terminal"));
    }
    return makeError(QStringLiteral("lan.sender"), QStringLiteral("Refused"));
}

Result<Json> objectOf(const QString &data)
{
    Result<Json> parsed = json::parse(data);
    if (!parsed)
        return parsed.error();
    if (!parsed->is_object())
        return makeError(QStringLiteral("json"), QStringLiteral("the argument is not a JSON object"));
    return parsed;
}

void failCommand(const Respond &respond, const QString &place, const Error &error)
{
    qCWarning(lcLan).noquote() << place << ":" << error.toString();
    sendErrorToDevTeam(QStringLiteral("server_post->") + place, error.toString());
    respond(Reply::refused(error.code == QLatin1String("json") ? 400 : 500, error.message));
}

} // namespace zelu::lan
