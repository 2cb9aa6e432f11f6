/*
 * Maps the printer enumerations to and from their stored texts and gives the printer record its
 * JSON form through those texts. It also holds the default record and the paper-width helpers. The
 * text arrays are indexed by enumerator value, and the json EnumTexts specialisations pass these
 * conversions to ZELU_JSON_RECORD for the two enumeration members.
 */
#include "printerrecord.h"

#include "common/jsonrecord.h"

#include <array>

namespace zelu::printing
{

namespace
{
// Position i holds the text of enumerator i, and enumText indexes by the enum's value with no
// check, so each enumerator needs its text at its own position.
const std::array<QString, 4> typeTexts{QStringLiteral("thermal"), QStringLiteral("dot"), QStringLiteral("laser"),
                                       QStringLiteral("inkjet")};
const std::array<QString, 5> connectTexts{QStringLiteral("ip"), QStringLiteral("bluetooth"), QStringLiteral("usb"),
                                          QStringLiteral("windows"), QStringLiteral("sunmi1")};
} // namespace

QString enumText(PrinterTypeEnum v) { return typeTexts[std::size_t(v)]; }
QString enumText(PrinterConnectEnum v) { return connectTexts[std::size_t(v)]; }

// A linear search with exact, case-sensitive matching, so "Thermal" reads as no type and the
// record that carries it fails.
std::optional<PrinterTypeEnum> printerTypeFromText(const QString &text)
{
    for (std::size_t i = 0; i < typeTexts.size(); ++i)
        if (typeTexts[i] == text)
            return PrinterTypeEnum(i);
    return std::nullopt;
}

std::optional<PrinterConnectEnum> printerConnectFromText(const QString &text)
{
    for (std::size_t i = 0; i < connectTexts.size(); ++i)
        if (connectTexts[i] == text)
            return PrinterConnectEnum(i);
    return std::nullopt;
}

} // namespace zelu::printing

namespace zelu::json
{
// The printer's two enumerations go into its record as the texts above.
template <> struct EnumTexts<printing::PrinterTypeEnum> {
    static constexpr const char *what = "printer type";
    static QString text(printing::PrinterTypeEnum v) { return printing::enumText(v); }
    static std::optional<printing::PrinterTypeEnum> fromText(const QString &t)
    {
        return printing::printerTypeFromText(t);
    }
};
template <> struct EnumTexts<printing::PrinterConnectEnum> {
    static constexpr const char *what = "connect type";
    static QString text(printing::PrinterConnectEnum v) { return printing::enumText(v); }
    static std::optional<printing::PrinterConnectEnum> fromText(const QString &t)
    {
        return printing::printerConnectFromText(t);
    }
};
} // namespace zelu::json

namespace zelu::printing
{

namespace
{

} // namespace

// Every member is Optional, so a stored record that lacks a field still reads and takes the struct
// default for it.
ZELU_JSON_RECORD(PrinterLocalStrongDataModel, (code, Optional), (name, Optional), (ipAddress, Optional),
                 (ipPort, Optional), (productName, Optional), (deviceName, Optional), (deviceId, Optional),
                 (manufacturer, Optional), (vendorId, Optional), (productId, Optional), (paperType, Optional),
                 (printBillAuto, Optional), (printerType, Optional), (printerConnectType, Optional),
                 (isConfigConnectSuccess, Optional), (isReady, Optional), (isPaperOut, Optional),
                 (formSummeryCode, Optional), (formTaxCode, Optional), (formFullTaxCode, Optional))

PrinterLocalStrongDataModel defaultPrinterRecord(const QString &code, const QString &name)
{
    PrinterLocalStrongDataModel r;
    r.code = code;
    r.name = name;
    return r;
}

// Only paperType 1 gives 384 dots; every other value, such as 0 or 3, gives 576, and likewise 378
// or 575 below.
int printerWidthByPixel(const PrinterLocalStrongDataModel &printer) { return printer.paperType == 1 ? 384 : 576; }
int ticketPaperMaxWidth(const PrinterLocalStrongDataModel &printer) { return printer.paperType == 1 ? 378 : 575; }

} // namespace zelu::printing
