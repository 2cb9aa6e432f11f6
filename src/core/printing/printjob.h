#pragma once

#include "printcommand.h"
#include "printerlist.h"

#include "common/result.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace zelu::printing
{

// The transports outside the core: the system spooler and the built-in printer. Each takes the
// printer's device name and the raw ESC/POS bytes. Until the platform layer is installed they
// fail with "not available".
struct PrintTransports {
    std::function<VoidResult(const QString &printerName, const QByteArray &data)> spooler;
    std::function<VoidResult(const QByteArray &data)> builtin;
    std::function<Result<QStringList>()> spoolerPrinters; // the spooler's printer names
};
PrintTransports &printTransports();

// What happened to a print.
enum class PrintOutcome {
    notConfigured, // the printer has not been set up: nothing printed
    noTransport,   // the connection kind has no transport (bluetooth, usb)
    queued,        // stored in the network printer's queue
    printed,       // handed to the spooler or the built-in printer
};

// Hands a finished picture to the transport of its printer: a network printer's queue, the
// spooler or the built-in printer. A failure of the transport is returned and logged, never
// silent.
Result<PrintOutcome> sendPicture(const PrinterLocalStrongDataModel &printer, const QImage &picture,
                                 bool builtinAllowed = false);

// One print job for the printer at an index of the printer list: filled with commands, sent
// once. The record used is the one in the list when the job is sent.
class PrinterClass
{
public:
    PrinterClass(int printerIndex, QString qrCodeBottom = {});

    void addCommand(PosPrintBillCommandModel command) { m_commands.append(std::move(command)); }
    const PrintCommands &commands() const { return m_commands; }
    int printerIndex() const { return m_printerIndex; }

    // Renders and sends the job. Fails when the printer index is outside the list, the picture
    // cannot be stored or the spooler refuses it; a printer that is not set up, or one whose
    // connection has no transport, prints nothing and is no failure.
    Result<PrintOutcome> sendToPrinter();

private:
    int m_printerIndex;
    QString m_qrCodeBottom;
    PrintCommands m_commands;
};

} // namespace zelu::printing
