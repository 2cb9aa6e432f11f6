/*
 * Connects the bill print to the payment screen's print hooks. Each hook converts the payment's
 * request into the printing module's own request and prints before returning. It then passes
 * success, or the print error, to the caller's callback when one is given.
 */
#include "paymentprinting.h"

#include "billprint.h"

#include "payment/screen/paymenthooks.h"

namespace zelu::printing
{

namespace
{
printing::BillPrintRequest asPrinted(const zelu::BillPrintRequest &r)
{
    return {r.docNumber, r.screenMode, r.languageCode, r.printLogo, r.printPaySlip, r.topText};
}

// Keeps only whether the print succeeded and its error; the PrintOutcome itself is dropped.
VoidResult outcome(const Result<PrintOutcome> &printed)
{
    return printed ? VoidResult{} : VoidResult(printed.error());
}
} // namespace

void installPaymentPrinting()
{
    paymentHooks().printBill = [](const zelu::BillPrintRequest &r, QObject *,
                                  std::function<void(VoidResult)> done) {
        const VoidResult printed = outcome(printBillProcess(asPrinted(r)));
        if (done)
            done(printed);
    };
    paymentHooks().printBillAndCopy = [](const zelu::BillPrintRequest &bill,
                                         const zelu::BillPrintRequest &copy, QObject *,
                                         std::function<void(VoidResult)> done) {
        const VoidResult printed = outcome(printBillAndCopy(asPrinted(bill), asPrinted(copy)));
        if (done)
            done(printed);
    };
}

} // namespace zelu::printing
