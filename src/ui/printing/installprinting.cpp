/*
 * Fills the global print transport hooks and the background print-queue tick with platform
 * implementations, then loads the printer list. The spooler server is read from app storage again
 * on each job and printer query. With no storage, or no stored value, it is an empty string.
 */
#include "installprinting.h"

#include "platform/builtinprinter.h"
#include "platform/spooler.h"
#include "printing/printerlist.h"
#include "printing/printjob.h"
#include "printing/printqueue.h"

#include "common/appstate.h"
#include "common/backgroundwork.h"

namespace zelu::printing
{

namespace
{
QString spoolerServer()
{
    if (const auto &settings = appState().appStorage)
        return settings->text(platform::spoolerServerKey).value_or(QString());
    return {};
}
} // namespace

void installPrinting()
{
    // A failed spooler job returns its error as the VoidResult. A successful job returns an empty
    // result.
    printTransports().spooler = [](const QString &printerName, const QByteArray &data) -> VoidResult {
        auto job = platform::Spooler(spoolerServer()).printRaw(printerName, data);
        if (!job)
            return job.error();
        return {};
    };
    printTransports().builtin = [](const QByteArray &data) {
        return platform::writeToBuiltinPrinter(platform::builtinPrinterDevice(), data);
    };
    printTransports().spoolerPrinters = [] { return platform::Spooler(spoolerServer()).printers(); };
    backgroundHooks().printQueueTick = [](PrintQueueTimerState &state) { PrintQueue::instance().timerTick(state); };
    reloadPrinters();
}

} // namespace zelu::printing
