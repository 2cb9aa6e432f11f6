#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace zelu::session
{

// What the sign-in road and the menu reach in subsystems built elsewhere (the local server, the
// master-data pull, the uploads, shift slips, the second display, the card terminal). Start-up
// fills the members it has; a member left empty answers "not available yet".
struct SessionHooks {
    // Starts the local HTTP server on the address ("" lets the server choose one itself).
    std::function<VoidResult(const QString &address)> startLocalServer;
    // One master-data pull; `done` gets its outcome (called once, on the event loop).
    std::function<void(QObject *context, std::function<void(VoidResult)> done)> firstMasterDataPull;
    // The upload pass of unsent bills and shifts; not waited for.
    std::function<void()> startUploadPass;
    // Prints the slip of the shift row with this key; `done` once it is handed to the printer.
    std::function<void(const QString &shiftGuid, QObject *context, std::function<void(VoidResult)> done)> printShiftSlip;
    // Passes a message to the view on the second display.
    std::function<void(const Json &message)> sendToSecondScreen;
    // Asks the card-terminal link to connect the terminal of that product name; not waited for.
    std::function<void(const QString &productName)> connectCardTerminal;
    // Lists the card terminals that can be connected now (the machine's serial ports and the
    // terminal connected last), fresh each time.
    std::function<QStringList()> listCardTerminals;
    // The card terminal connected now ("" when none).
    std::function<QString()> connectedCardTerminal;
};

SessionHooks &sessionHooks();

// The error of a hook nobody has filled yet.
Error notAvailableYet(const QString &what);

// The calls through the hooks, each answering "not available yet" when its member is empty.
VoidResult startLocalServer(const QString &address);
void firstMasterDataPull(QObject *context, std::function<void(VoidResult)> done);
VoidResult startUploadPass();
void printShiftSlip(const QString &shiftGuid, QObject *context, std::function<void(VoidResult)> done);
VoidResult sendToSecondScreen(const Json &message);

} // namespace zelu::session
