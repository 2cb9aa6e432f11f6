#include "printerrecord.h"

#include "common/jsonrecord.h"

#include <array>

namespace zelu::printing
{

namespace
{
const std::array<QString, 4> typeTexts{QStringLiteral("thermal"), QStringLiteral("dot"), QStringLiteral("laser"),
                                       QStringLiteral("inkjet")};
const std::array<QString, 5> connectTexts{QStringLiteral("ip"), QStringLiteral("bluetooth"), QStringLiteral("usb"),
                                          QStringLiteral("windows"), QStringLiteral("sunmi1")};
} // namespace

QString enumText(PrinterTypeEnum v) { return typeTexts[std::size_t(v)]; }
QString enumText(PrinterConnectEnum v) { return connectTexts[std::size_t(v)]; }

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

using json::Rule;
using R = PrinterLocalStrongDataModel;

// Every member is optional: a missing or null one keeps the default of a new record.
constexpr auto printerFields = std::tuple{
    json::field("code", &R::code, Rule::Optional),
    json::field("name", &R::name, Rule::Optional),
    json::field("ipAddress", &R::ipAddress, Rule::Optional),
    json::field("ipPort", &R::ipPort, Rule::Optional),
    json::field("productName", &R::productName, Rule::Optional),
    json::field("deviceName", &R::deviceName, Rule::Optional),
    json::field("deviceId", &R::deviceId, Rule::Optional),
    json::field("manufacturer", &R::manufacturer, Rule::Optional),
    json::field("vendorId", &R::vendorId, Rule::Optional),
    json::field("productId", &R::productId, Rule::Optional),
    json::field("paperType", &R::paperType, Rule::Optional),
    json::field("printBillAuto", &R::printBillAuto, Rule::Optional),
    json::field("printerType", &R::printerType, Rule::Optional),
    json::field("printerConnectType", &R::printerConnectType, Rule::Optional),
    json::field("isConfigConnectSuccess", &R::isConfigConnectSuccess, Rule::Optional),
    json::field("isReady", &R::isReady, Rule::Optional),
    json::field("isPaperOut", &R::isPaperOut, Rule::Optional),
    json::field("formSummeryCode", &R::formSummeryCode, Rule::Optional),
    json::field("formTaxCode", &R::formTaxCode, Rule::Optional),
    json::field("formFullTaxCode", &R::formFullTaxCode, Rule::Optional),
};

} // namespace

ZELU_JSON_FROM_FIELDS(PrinterLocalStrongDataModel, printerFields)

PrinterLocalStrongDataModel defaultPrinterRecord(const QString &code, const QString &name)
{
    PrinterLocalStrongDataModel r;
    r.code = code;
    r.name = name;
    return r;
}

int printerWidthByPixel(const PrinterLocalStrongDataModel &printer) { return printer.paperType == 1 ? 384 : 576; }
int ticketPaperMaxWidth(const PrinterLocalStrongDataModel &printer) { return printer.paperType == 1 ? 378 : 575; }

} // namespace zelu::printing
