#include "printerrecord.h"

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

Json PrinterLocalStrongDataModel::toJson() const
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["name"] = json::str(name);
    j["ipAddress"] = json::str(ipAddress);
    j["ipPort"] = ipPort;
    j["productName"] = json::str(productName);
    j["deviceName"] = json::str(deviceName);
    j["deviceId"] = json::str(deviceId);
    j["manufacturer"] = json::str(manufacturer);
    j["vendorId"] = json::str(vendorId);
    j["productId"] = json::str(productId);
    j["paperType"] = paperType;
    j["printBillAuto"] = printBillAuto;
    j["printerType"] = json::str(enumText(printerType));
    j["printerConnectType"] = json::str(enumText(printerConnectType));
    j["isConfigConnectSuccess"] = isConfigConnectSuccess;
    j["isReady"] = isReady;
    j["isPaperOut"] = isPaperOut;
    j["formSummeryCode"] = json::str(formSummeryCode);
    j["formTaxCode"] = json::str(formTaxCode);
    j["formFullTaxCode"] = json::str(formFullTaxCode);
    return j;
}

Result<PrinterLocalStrongDataModel> PrinterLocalStrongDataModel::fromJson(const Json &value)
{
    return json::guard("PrinterLocalStrongDataModel", [&] {
        json::requireObject(value, "PrinterLocalStrongDataModel");
        PrinterLocalStrongDataModel r;
        r.code = json::optText(value, "code");
        r.name = json::optText(value, "name");
        r.ipAddress = json::optText(value, "ipAddress");
        r.ipPort = json::optInt(value, "ipPort", 0);
        r.productName = json::optText(value, "productName");
        r.deviceName = json::optText(value, "deviceName");
        r.deviceId = json::optText(value, "deviceId");
        r.manufacturer = json::optText(value, "manufacturer");
        r.vendorId = json::optText(value, "vendorId");
        r.productId = json::optText(value, "productId");
        r.paperType = json::optInt(value, "paperType", 2);
        r.printBillAuto = json::optFlag(value, "printBillAuto");
        if (json::has(value, "printerType")) {
            const QString t = json::optText(value, "printerType");
            const auto e = printerTypeFromText(t);
            if (!e)
                throw json::ReadError("printerType", "unknown printer type \"" + t.toStdString() + "\"");
            r.printerType = *e;
        }
        if (json::has(value, "printerConnectType")) {
            const QString t = json::optText(value, "printerConnectType");
            const auto e = printerConnectFromText(t);
            if (!e)
                throw json::ReadError("printerConnectType", "unknown connect type \"" + t.toStdString() + "\"");
            r.printerConnectType = *e;
        }
        r.isConfigConnectSuccess = json::optFlag(value, "isConfigConnectSuccess");
        r.isReady = json::optFlag(value, "isReady");
        r.isPaperOut = json::optFlag(value, "isPaperOut");
        r.formSummeryCode = json::optText(value, "formSummeryCode");
        r.formTaxCode = json::optText(value, "formTaxCode");
        r.formFullTaxCode = json::optText(value, "formFullTaxCode");
        return r;
    });
}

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
