#pragma once

#include "printjob.h"

#include "common/appstate.h"
#include "common/json.h"
#include "common/result.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

namespace zelu::printing
{

// The clock of the printed times; tests set it.
std::function<QDateTime()> &printClock();

// The online-ordering service's table list, which a table slip marks with its QR code. The cloud
// layer fills these at start-up; until then the look-up answers "online.unavailable" and the mark
// does nothing. The statements themselves are built by the cloud layer, from these values only.
struct OnlineTableHooks {
    // Asks for the rows of the shop's table list with this table number. `done` gets the reply
    // object (rows under "data"; an object without "data" for an error status) or the failure to
    // reach the service, once, on the event loop and only while `context` lives.
    std::function<void(const QString &shopId, const QString &tableNumber, QObject *context,
                       std::function<void(Result<Json>)> done)>
        findTable;
    // Starts the update of those rows to carry the order address as their QR code, with table
    // status 1. Not waited for; a failure is reported by the service call itself.
    std::function<void(const QString &shopId, const QString &tableNumber, const QString &orderAddress)> markTable;
};
OnlineTableHooks &onlineTableHooks();

// The slip of a stored shift opening, closing or cash movement, on the ticket printer.
Result<PrintOutcome> shiftAndMoneyPrint(const QString &shiftGuid);
PrintCommands shiftSlipCommands(const ShiftObjectBoxStruct &shift, const QString &shopName, const QDateTime &now);

struct TableSlipRequest {
    QString qrText; // the table's online-ordering address, printed as a QR code at the bottom
    TableProcessObjectBoxStruct table;
    TableManagerEnum action = TableManagerEnum::openTable;
    QString fromTable{};
    QString toTable{};
    bool fullDetail = true; // adds the guests line
};

// The slip of an opened or moved table with its ordering QR code, on the ticket printer; then
// looks the table up in the online-ordering service and, when the service lists it, starts marking
// it as carrying that code. `done` (may be empty) gets the print outcome once the look-up has
// answered, or the failure: of the print (then nothing is asked of the service), or of the
// look-up (after the slip was printed; the table row is then not updated). A failed print answers
// at once; every other answer comes on the event loop, and none after `context` is gone.
using TableSlipDone = std::function<void(Result<PrintOutcome>)>;
void printTableQrCode(const TableSlipRequest &request, QObject *context, TableSlipDone done);
PrintCommands tableSlipCommands(const TableSlipRequest &request, const QString &shopName, const QDateTime &now);

} // namespace zelu::printing
