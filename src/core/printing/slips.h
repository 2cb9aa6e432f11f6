#pragma once

#include "printjob.h"

#include "common/appstate.h"
#include "common/json.h"
#include "common/result.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace zelu::printing
{

// The clock of the printed times; tests set it.
std::function<QDateTime()> &printClock();

// The online-ordering service's table list, which a table slip marks with its QR code. Filled by
// the cloud layer; until then a select fails and an execute does nothing.
struct OnlineTableHooks {
    std::function<Result<Json>(const QString &sql)> select;
    std::function<void(const QString &sql)> execute;
};
OnlineTableHooks &onlineTableHooks();

// A text as an SQL text literal: in quotes, with every quote and backslash inside escaped, so
// no value can end its literal or change the statement.
QString sqlTextLiteral(const QString &value);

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
// marks the table in the online-ordering service as carrying that code. A failure of the
// service is returned after the slip was printed.
Result<PrintOutcome> printTableQrCode(const TableSlipRequest &request);
PrintCommands tableSlipCommands(const TableSlipRequest &request, const QString &shopName, const QDateTime &now);

} // namespace zelu::printing
