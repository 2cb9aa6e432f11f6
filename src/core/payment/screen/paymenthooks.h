#pragma once

#include "common/appstate.h"
#include "common/result.h"
#include "common/timestamp.h"

#include <QString>

#include <functional>

class QObject;

namespace zelu
{

// One print of a saved bill, as completion and a reprint ask for it.
struct BillPrintRequest {
    Timestamp docDate;
    QString docNumber;
    QString languageCode;
    PosScreenModeEnum screenMode = PosScreenModeEnum::posSale;
    bool printLogo = false;
    bool printPaySlip = false;
    QString topText; // "สำเนา" on the copy
};

// What completion hands on to printing and to the upload. Printing and synchronisation install
// their bodies at start-up; until then a print answers "not available" (completion shows it as a
// warning with a reprint offer) and the upload is skipped with a log line.
struct PaymentHooks {
    // Prints one bill; `done` gets the outcome, on `context`'s thread, once.
    std::function<void(const BillPrintRequest &request, QObject *context,
                       std::function<void(VoidResult)> done)>
        printBill;
    // Prints a bill and then its copy, reading the bill once; `done` gets the first failure, or
    // success, once. Optional: without it the two are printed one after the other by printBill.
    std::function<void(const BillPrintRequest &bill, const BillPrintRequest &copy, QObject *context,
                       std::function<void(VoidResult)> done)>
        printBillAndCopy;
    // Starts the upload of the bills and shifts not yet uploaded; not waited for, never fails.
    std::function<void()> syncBillProcess;
};

PaymentHooks &paymentHooks();

// Runs the print hook, or answers "not available" when none is installed.
void printBillThroughHook(const BillPrintRequest &request, QObject *context,
                          std::function<void(VoidResult)> done);

} // namespace zelu
