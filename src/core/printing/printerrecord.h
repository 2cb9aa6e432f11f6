#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QString>

#include <optional>

namespace zelu::printing
{

enum class PrinterTypeEnum { thermal, dot, laser, inkjet };
// How a printer is reached: `ip` a network printer over TCP, `windows` a printer of the spooler,
// `sunmi1` the built-in printer of a handheld device; `bluetooth` and `usb` have no transport.
enum class PrinterConnectEnum { ip, bluetooth, usb, windows, sunmi1 };

QString enumText(PrinterTypeEnum v);
QString enumText(PrinterConnectEnum v);
std::optional<PrinterTypeEnum> printerTypeFromText(const QString &text);
std::optional<PrinterConnectEnum> printerConnectFromText(const QString &text);

// The settings of one printer role (cashier, ticket or a kitchen station), kept as the JSON text
// of one object in the settings store under the key equal to `code`.
struct PrinterLocalStrongDataModel {
    QString code{};
    QString name{};
    QString ipAddress{};
    qint64 ipPort = 0;
    QString productName{};
    QString deviceName{}; // spooler printer name, or the name of a network printer's queue
    QString deviceId{};
    QString manufacturer{};
    QString vendorId{};
    QString productId{};
    qint64 paperType = 2; // 1 is 58 mm paper, anything else 80 mm
    bool printBillAuto = false;
    PrinterTypeEnum printerType = PrinterTypeEnum::thermal;
    PrinterConnectEnum printerConnectType = PrinterConnectEnum::ip;
    bool isConfigConnectSuccess = false; // chosen and saved: only such a printer prints
    bool isReady = false;
    bool isPaperOut = false;
    QString formSummeryCode{};
    QString formTaxCode{};
    QString formFullTaxCode{};

    // Every member in field order; the enumerations as their texts.
    Json toJson() const;
    // Any order; a missing or null member takes the default. A member of the wrong JSON type or
    // an enumeration text that is not one of the listed ones fails the whole record.
    static Result<PrinterLocalStrongDataModel> fromJson(const Json &value);

    bool operator==(const PrinterLocalStrongDataModel &) const = default;
};

// Keys of the two fixed roles; a kitchen's printer is stored under the kitchen's code.
inline const QString cashierPrinterKey = QStringLiteral("printer_config_cashier");
inline const QString ticketPrinterKey = QStringLiteral("printer_config_ticket");

// The record of a role that has not been set up: nothing prints for it.
PrinterLocalStrongDataModel defaultPrinterRecord(const QString &code, const QString &name);

// Width of the picture for the printer's paper, in dots: 384 on 58 mm paper, 576 on 80 mm.
int printerWidthByPixel(const PrinterLocalStrongDataModel &printer);
// The printable width the bottom QR code is centred in: 378 or 575.
int ticketPaperMaxWidth(const PrinterLocalStrongDataModel &printer);

} // namespace zelu::printing
