/*
 * Builds the table of POST commands once from four command groups, and decides from a request's
 * address whether its sender may run a command of a given kind. Device membership is checked by
 * exact IP match against the staff client list, the remote terminal list and the customer display
 * list. It also parses a command's argument into a JSON object and turns a failed command into an
 * error reply that carries a failure report.
 */
#include "postcommands.h"

#include "devicemodels.h"
#include "lanpolicy.h"

#include "common/json.h"
#include "store/entities/staffclientobjectboxstruct.h"

#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

const QHash<QString, PostCommand> &postCommands()
{
    // The table is filled on the first call only, and the language guarantees that this static is
    // initialised once even when the first calls come from several threads.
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

namespace
{

// Matches on the IP string alone; the device id and the connected flag play no part.
bool listed(const std::vector<SyncDeviceModel> &list, const QString &peer)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const SyncDeviceModel &d) { return d.ip == peer; });
}

} // namespace

bool isPairedStaffDevice(const QString &peer)
{
    const auto &list = staffClientList();
    return std::any_of(list.cbegin(), list.cend(),
                       [&](const StaffClientObjectBoxStruct &c) { return c.client_ip == peer; });
}

bool isKnownDevice(const QString &peer)
{
    return isPairedStaffDevice(peer) || listed(posRemoteDeviceList(), peer) ||
           listed(customerDisplayDeviceList(), peer);
}

// localNetwork and kitchenDisplay pass the same address test and differ only in the refusal text,
// while knownDevice accepts a match in any of the three device lists.
Result<void> checkSender(Sender sender, const QString &peer, const QHostAddress &address)
{
    const auto refuse = [](const QString &why) { return makeError(QStringLiteral("lan.sender"), why); };
    switch (sender) {
    case Sender::localNetwork:
        if (isLocalNetworkAddress(address))
            return {};
        return refuse(QStringLiteral("Only devices of the shop's local network may register"));
    case Sender::knownDevice:
        if (isKnownDevice(peer))
            return {};
        return refuse(QStringLiteral("This device is not paired with the terminal"));
    case Sender::kitchenDisplay:
        if (isLocalNetworkAddress(address))
            return {};
        return refuse(QStringLiteral("Only devices of the shop's local network may reach the kitchen"));
    case Sender::staffDevice:
        if (isPairedStaffDevice(peer))
            return {};
        return refuse(QStringLiteral("This device is not paired with the terminal"));
    case Sender::remoteTerminal:
        if (listed(posRemoteDeviceList(), peer))
            return {};
        return refuse(QStringLiteral("This device is not a registered remote terminal"));
    case Sender::customerDisplay:
        if (listed(customerDisplayDeviceList(), peer))
            return {};
        return refuse(QStringLiteral("This device is not a registered customer display"));
    }
    // Every named Sender returns inside the switch, so only a value outside the enum's named ones
    // gets here.
    return refuse(QStringLiteral("Refused"));
}

// A parse failure is passed on unchanged; text that is valid JSON but not an object, such as
// "[1]", gets the "json" error instead.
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
    // Error code "json" means a bad argument and gets 400, and any other code gets 500; so
    // objectOf("[1]") failing inside LAN_TRY is answered with 400.
    Reply reply = Reply::refused(error.code == QLatin1String("json") ? 400 : 500, error.message);
    reply.report = FailureReport{QStringLiteral("server_post->") + place, error.toString()};
    respond(std::move(reply));
}

} // namespace zelu::lan
