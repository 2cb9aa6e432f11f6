/*
 * Turns a print job into a delivered print. PrinterClass collects commands, renders them into one
 * picture with ticketCreateImage and passes it to sendPicture, which picks a route by the
 * printer's connection kind. A network printer gets a PNG file in its queue folder, which the
 * print queue sends later. The spooler and the built-in printer get ESC/POS bytes at once, through
 * the shared, replaceable transports that printTransports() returns.
 */
#include "printjob.h"

#include "escpos.h"
#include "printlog.h"
#include "queuefiles.h"
#include "ticketimage.h"

#include "common/errorreport.h"

namespace zelu::printing
{

PrintTransports &printTransports()
{
    // Built on first call and returned by reference, so the platform layer can replace each
    // function. Until then every call fails with printer.unavailable.
    static PrintTransports transports{
        [](const QString &, const QByteArray &) -> VoidResult {
            return makeError(QStringLiteral("printer.unavailable"), QStringLiteral("the print spooler is not available yet"));
        },
        [](const QByteArray &) -> VoidResult {
            return makeError(QStringLiteral("printer.unavailable"), QStringLiteral("the built-in printer is not available yet"));
        },
        []() -> Result<QStringList> {
            return makeError(QStringLiteral("printer.unavailable"), QStringLiteral("the print spooler is not available yet"));
        },
    };
    return transports;
}

Result<PrintOutcome> sendPicture(const PrinterLocalStrongDataModel &printer, const QImage &picture, bool builtinAllowed)
{
    // Checked before the switch, so an unconfigured printer never reaches a transport or the disk.
    if (!printer.isConfigConnectSuccess)
        return PrintOutcome::notConfigured;
    switch (printer.printerConnectType) {
    case PrinterConnectEnum::ip: {
        // The network printer is not contacted here: the PNG is only stored. queued means a later
        // drain of that folder will send it.
        auto png = encodePng(picture);
        if (!png)
            return png.error();
        auto saved = savePrintQueueToFile(printer.deviceName, *png);
        if (!saved)
            return saved.error();
        return PrintOutcome::queued;
    }
    case PrinterConnectEnum::windows: {
        auto sent = printTransports().spooler(printer.deviceName, escpos::pictureToEscPos(picture));
        if (!sent) {
            qCWarning(lcPrint) << "spooler:" << printer.deviceName << sent.error().message;
            sendErrorToDevTeam(QStringLiteral("printjob->spooler"), printer.deviceName + QStringLiteral(" : ") + sent.error().message);
            return sent.error();
        }
        return PrintOutcome::printed;
    }
    case PrinterConnectEnum::sunmi1: {
        // Off by default, so callers that omit the flag never reach the built-in printer.
        if (!builtinAllowed)
            return PrintOutcome::noTransport;
        auto sent = printTransports().builtin(escpos::pictureToEscPos(picture));
        if (!sent) {
            qCWarning(lcPrint) << "built-in printer:" << sent.error().message;
            return sent.error();
        }
        return PrintOutcome::printed;
    }
    case PrinterConnectEnum::bluetooth:
    case PrinterConnectEnum::usb:
        break;
    }
    return PrintOutcome::noTransport;
}

PrinterClass::PrinterClass(int printerIndex, QString qrCodeBottom)
    : m_printerIndex(printerIndex), m_qrCodeBottom(std::move(qrCodeBottom))
{
}

Result<PrintOutcome> PrinterClass::sendToPrinter()
{
    const auto printer = printerAt(m_printerIndex);
    if (!printer)
        return makeError(QStringLiteral("printer.unknown"), QStringLiteral("no printer at index %1").arg(m_printerIndex));
    if (!printer->isConfigConnectSuccess)
        return PrintOutcome::notConfigured;
    // Only these two kinds are rendered. The check comes before ticketCreateImage, so a job for a
    // printer without a transport costs no rendering. sendPicture is then called without
    // builtinAllowed, so the built-in printer is never used from here.
    if (printer->printerConnectType != PrinterConnectEnum::ip && printer->printerConnectType != PrinterConnectEnum::windows)
        return PrintOutcome::noTransport;
    TicketOptions options;
    options.qrCodeBottom = m_qrCodeBottom;
    const QImage picture = ticketCreateImage(m_commands, *printer, options);
    // An empty rendering sends nothing but still reports printed, so the caller treats the job as
    // done.
    if (picture.height() == 0)
        return PrintOutcome::printed; // nothing to print
    return sendPicture(*printer, picture);
}

} // namespace zelu::printing
