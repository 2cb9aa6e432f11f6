/*
 * Keeps one process-wide set of payment hooks, and answers a print with an error when no print
 * hook is installed.
 */
#include "paymenthooks.h"

#include <QTimer>

namespace zelu
{

PaymentHooks &paymentHooks()
{
    static PaymentHooks hooks;
    return hooks;
}

void printBillThroughHook(const BillPrintRequest &request, QObject *context,
                          std::function<void(VoidResult)> done)
{
    if (const auto &print = paymentHooks().printBill) {
        print(request, context, std::move(done));
        return;
    }
    // Posted to the event loop with a zero delay, so `done` runs later on `context`'s thread,
    // never inside the caller's call.
    QTimer::singleShot(0, context, [done = std::move(done)] {
        done(makeError(QStringLiteral("print.unavailable"),
                       QStringLiteral("bill printing is not available yet")));
    });
}

} // namespace zelu
