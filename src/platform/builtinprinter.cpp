/*
 * Finds the built-in receipt printer's device path in the application settings and writes raw
 * bytes to it.
 */
#include "builtinprinter.h"

#include "common/appstate.h"

#include <QFile>

namespace zelu::platform
{

QString builtinPrinterDevice()
{
    // A missing storage, a missing key and an empty text all fall back to the default path.
    if (const auto &settings = appState().appStorage)
        if (const auto path = settings->text(builtinPrinterDeviceKey); path && !path->isEmpty())
            return *path;
    return defaultBuiltinPrinterDevice;
}

VoidResult writeToBuiltinPrinter(const QString &devicePath, const QByteArray &data)
{
    QFile device(devicePath);
    // Appending: a device takes the bytes as they come, and a plain file keeps earlier prints.
    if (!device.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return makeError(QStringLiteral("printer.builtin"),
                         QStringLiteral("cannot open the built-in printer %1: %2").arg(devicePath, device.errorString()));
    qint64 written = 0;
    // A write may take only part of the bytes, so the loop resumes at the first unwritten byte. A
    // call that takes none or fails returns an error rather than looping forever.
    while (written < data.size()) {
        const qint64 n = device.write(data.constData() + written, data.size() - written);
        if (n <= 0)
            return makeError(QStringLiteral("printer.builtin"),
                             QStringLiteral("the built-in printer %1 stopped taking data: %2").arg(devicePath, device.errorString()));
        written += n;
    }
    return {};
}

} // namespace zelu::platform
