#pragma once

#include "localserver.h"

#include "common/json.h"

#include <QHash>
#include <QString>

#include <functional>

namespace zelu::lan
{

// Who may send a command, judged by the address the request came from (never by anything the
// request says about itself). Each kind of device sends only its own kind of command.
enum class Sender {
    localNetwork,    // loopback and the private ranges: pairing and registration, which check
                     // the pairing code or the open pairing page themselves
    knownDevice,     // any paired staff device, registered remote terminal or customer display
    staffDevice,     // a paired staff device
    kitchenDisplay,  // the kitchen display, which never pairs: any device of the shop's network
                     // (its commands carry dishes and tables, no money; each one is logged)
    remoteTerminal,  // a registered remote terminal
    customerDisplay, // a registered customer display
};

struct PostCommand {
    Sender sender = Sender::localNetwork;
    std::function<void(const PostRequest &request, Respond respond)> run;
};

// The POST commands by exact, case-sensitive name.
const QHash<QString, PostCommand> &postCommands();

// Whether the request's address may send a command of that kind, and if not, why.
Result<void> checkSender(Sender sender, const QString &peer, const QHostAddress &address);
// Whether the address belongs to a paired or registered device (the readers of GET commands).
bool isKnownDevice(const QString &peer);
bool isPairedStaffDevice(const QString &peer);

// The command groups, each adding its commands to the table.
void addDeviceCommands(QHash<QString, PostCommand> &table);
void addOrderLineCommands(QHash<QString, PostCommand> &table);
void addTableCommands(QHash<QString, PostCommand> &table);
void addKitchenCommands(QHash<QString, PostCommand> &table);

// A command's argument (of a GET or a POST) as a JSON object, or why it is not one.
Result<Json> objectOf(const QString &data);

// The values `read(const Json &object)` takes from a command's argument object; it throws
// json::ReadError for a missing or wrong key, reported under `what`.
template <typename F>
auto readArgument(const QString &data, const char *what, F &&read) -> Result<decltype(read(Json()))>
{
    Result<Json> arg = objectOf(data);
    if (!arg)
        return arg.error();
    return json::guard(what, [&] { return read(*arg); });
}

// Answers a failed command with a clear error and hands the failure ("server_post->" + place) to
// the server, which logs it and reports it when the request came from a known device.
void failCommand(const Respond &respond, const QString &place, const Error &error);

// In a command handler (which has `respond`): ends the command on a failed Result, reported and
// answered with an error.
#define LAN_TRY(place, expr)                                                                                 \
    do {                                                                                                     \
        if (auto lanTry_ = (expr); !lanTry_)                                                                 \
            return ::zelu::lan::failCommand(respond, place, lanTry_.error());                                \
    } while (false)

} // namespace zelu::lan
