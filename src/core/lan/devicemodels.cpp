#include "devicemodels.h"

#include <QRandomGenerator>

namespace zelu::lan
{

using namespace json;

Json HttpPost::toJson() const
{
    Json j = Json::object();
    j["command"] = str(command);
    j["data"] = str(data);
    return j;
}

Result<HttpPost> HttpPost::fromJson(const Json &object)
{
    return guard("HttpPost", [&] {
        requireObject(object, "HttpPost");
        return HttpPost{requireText(object, "command"), requireText(object, "data")};
    });
}

Json SyncDeviceModel::toJson() const
{
    Json j = Json::object();
    j["deviceId"] = str(deviceId);
    j["deviceName"] = orNull(deviceName);
    j["ip"] = str(ip);
    j["connected"] = connected;
    j["isCashierTerminal"] = orNull(isCashierTerminal);
    j["isClient"] = orNull(isClient);
    j["holdCodeActive"] = orNull(holdCodeActive);
    j["docModeActive"] = orNull(docModeActive);
    j["processSuccess"] = processSuccess;
    return j;
}

Result<SyncDeviceModel> SyncDeviceModel::fromJson(const Json &object)
{
    return guard("SyncDeviceModel", [&] {
        requireObject(object, "SyncDeviceModel");
        SyncDeviceModel d;
        d.deviceId = requireText(object, "deviceId");
        d.deviceName = maybeText(object, "deviceName");
        d.ip = requireText(object, "ip");
        d.connected = requireFlag(object, "connected");
        d.isCashierTerminal = maybeFlag(object, "isCashierTerminal");
        d.isClient = maybeFlag(object, "isClient");
        d.holdCodeActive = maybeText(object, "holdCodeActive");
        d.docModeActive = maybeInt(object, "docModeActive");
        d.processSuccess = optFlag(object, "processSuccess", true);
        return d;
    });
}

Json SyncCustomerDisplayModel::toJson() const
{
    Json j = Json::object();
    j["code"] = str(code);
    j["phone"] = str(phone);
    j["name"] = str(name);
    return j;
}

Result<SyncCustomerDisplayModel> SyncCustomerDisplayModel::fromJson(const Json &object)
{
    return guard("SyncCustomerDisplayModel", [&] {
        requireObject(object, "SyncCustomerDisplayModel");
        return SyncCustomerDisplayModel{requireText(object, "code"), requireText(object, "phone"),
                                        requireText(object, "name")};
    });
}

Json SyncStaffDeviceModel::toJson() const
{
    Json j = Json::object();
    j["clientGuid"] = str(clientGuid);
    j["clientName"] = str(clientName);
    j["clientIp"] = str(clientIp);
    j["securityCode"] = str(securityCode);
    return j;
}

Result<SyncStaffDeviceModel> SyncStaffDeviceModel::fromJson(const Json &object)
{
    return guard("SyncStaffDeviceModel", [&] {
        requireObject(object, "SyncStaffDeviceModel");
        return SyncStaffDeviceModel{requireText(object, "clientGuid"), requireText(object, "clientName"),
                                    requireText(object, "clientIp"), requireText(object, "securityCode")};
    });
}

Json HttpGetDataModel::toJson() const
{
    Json j = Json::object();
    j["code"] = str(code);
    j["json"] = str(this->json);
    return j;
}

Result<HttpGetDataModel> HttpGetDataModel::fromJson(const Json &object)
{
    return guard("HttpGetDataModel", [&] {
        requireObject(object, "HttpGetDataModel");
        return HttpGetDataModel{requireText(object, "code"), requireText(object, "json")};
    });
}

Json HttpParameterModel::toJson() const
{
    Json j = Json::object();
    j["parentGuid"] = str(parentGuid);
    j["guid"] = str(guid);
    j["barcode"] = str(barcode);
    j["jsonData"] = str(jsonData);
    j["holdCode"] = str(holdCode);
    j["docMode"] = docMode;
    return j;
}

Result<HttpParameterModel> HttpParameterModel::fromJson(const Json &object)
{
    return guard("HttpParameterModel", [&] {
        requireObject(object, "HttpParameterModel");
        HttpParameterModel p;
        p.parentGuid = optText(object, "parentGuid");
        p.guid = optText(object, "guid");
        p.barcode = optText(object, "barcode");
        p.jsonData = optText(object, "jsonData");
        p.holdCode = optText(object, "holdCode");
        p.docMode = optInt(object, "docMode");
        return p;
    });
}

std::vector<SyncDeviceModel> &customerDisplayDeviceList()
{
    static std::vector<SyncDeviceModel> list;
    return list;
}

std::vector<SyncDeviceModel> &posRemoteDeviceList()
{
    static std::vector<SyncDeviceModel> list;
    return list;
}

int findDevice(const std::vector<SyncDeviceModel> &list, const QString &deviceId)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].deviceId == deviceId)
            return int(i);
    return -1;
}

QString &staffPairingCode()
{
    static QString code;
    return code;
}

QString newStaffPairingCode()
{
    staffPairingCode() = QString::number(1000 + QRandomGenerator::system()->bounded(9000));
    return staffPairingCode();
}

QString &deviceName()
{
    static QString name;
    return name;
}

QString &serverIp()
{
    static QString ip;
    return ip;
}

} // namespace zelu::lan
