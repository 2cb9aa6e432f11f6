#pragma once

#include "printcommand.h"
#include "printjob.h"

#include "common/result.h"
#include "order/posprocessmodel.h"
#include "store/entities/formdesignobjectboxstruct.h"

#include <QString>

namespace zelu::printing
{

// The summary statement of an open order on form "S-01": its lines and options as the order
// engine computes them (like lines merged), the totals and a notice that it is not a receipt.
// Voided lines and options are left out: the slip shows what the guests are to pay for.
PrintCommands holdBillCommands(const QString &holdCode, const PosProcessModel &order, const FormDesignObjectBoxStruct &form,
                               const QString &languageCode);

// Recomputes the open order (sale, no bill discount, no rounding) and prints its summary on the
// cashier printer chosen now. A cashier printer that is not set up, or whose connection is
// neither network nor spooler, prints nothing.
Result<PrintOutcome> printHoldBill(const QString &holdCode, const QString &languageCode);

} // namespace zelu::printing
