#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QString>

namespace zelu::platform
{

// The receipt printer built into the terminal, reached as a device file (a USB receipt printer
// appears as one). The path is a setting.
inline const QString builtinPrinterDeviceKey = QStringLiteral("builtin_printer_device");
inline const QString defaultBuiltinPrinterDevice = QStringLiteral("/dev/usb/lp0");

// The device path from the settings, or the default.
QString builtinPrinterDevice();

// Writes raw printer bytes to the device file whole. Fails when the device is missing, cannot
// be opened for writing or takes fewer bytes than given.
VoidResult writeToBuiltinPrinter(const QString &devicePath, const QByteArray &data);

} // namespace zelu::platform
