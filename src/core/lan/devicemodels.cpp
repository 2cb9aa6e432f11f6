#include "devicemodels.h"

#include "common/jsonrecord.h"

#include <QRandomGenerator>

namespace zelu::lan
{

using namespace json;

namespace
{

// The fields of HttpPost, in JSON key order.
constexpr auto httpPostFields = std::tuple{
    json::field("command", &HttpPost::command),
    json::field("data", &HttpPost::data),
};

// The fields of SyncDeviceModel, in JSON key order.
constexpr auto syncDeviceModelFields = std::tuple{
    json::field("deviceId", &SyncDeviceModel::deviceId),
    json::field("deviceName", &SyncDeviceModel::deviceName, Rule::Optional),
    json::field("ip", &SyncDeviceModel::ip),
    json::field("connected", &SyncDeviceModel::connected),
    json::field("isCashierTerminal", &SyncDeviceModel::isCashierTerminal, Rule::Optional),
    json::field("isClient", &SyncDeviceModel::isClient, Rule::Optional),
    json::field("holdCodeActive", &SyncDeviceModel::holdCodeActive, Rule::Optional),
    json::field("docModeActive", &SyncDeviceModel::docModeActive, Rule::Optional),
    json::field("processSuccess", &SyncDeviceModel::processSuccess, Rule::Optional),
};

// The fields of SyncCustomerDisplayModel, in JSON key order.
constexpr auto syncCustomerDisplayModelFields = std::tuple{
    json::field("code", &SyncCustomerDisplayModel::code),
    json::field("phone", &SyncCustomerDisplayModel::phone),
    json::field("name", &SyncCustomerDisplayModel::name),
};

// The fields of SyncStaffDeviceModel, in JSON key order.
constexpr auto syncStaffDeviceModelFields = std::tuple{
    json::field("clientGuid", &SyncStaffDeviceModel::clientGuid),
    json::field("clientName", &SyncStaffDeviceModel::clientName),
    json::field("clientIp", &SyncStaffDeviceModel::clientIp),
    json::field("securityCode", &SyncStaffDeviceModel::securityCode),
};

// The fields of HttpGetDataModel, in JSON key order.
constexpr auto httpGetDataModelFields = std::tuple{
    json::field("code", &HttpGetDataModel::code),
    json::field("json", &HttpGetDataModel::json),
};

// The fields of HttpParameterModel, in JSON key order.
constexpr auto httpParameterModelFields = std::tuple{
    json::field("parentGuid", &HttpParameterModel::parentGuid, Rule::Optional),
    json::field("guid", &HttpParameterModel::guid, Rule::Optional),
    json::field("barcode", &HttpParameterModel::barcode, Rule::Optional),
    json::field("jsonData", &HttpParameterModel::jsonData, Rule::Optional),
    json::field("holdCode", &HttpParameterModel::holdCode, Rule::Optional),
    json::field("docMode", &HttpParameterModel::docMode, Rule::Optional),
};

} // namespace

ZELU_JSON_FROM_FIELDS(HttpPost, httpPostFields)

ZELU_JSON_FROM_FIELDS(SyncDeviceModel, syncDeviceModelFields)

ZELU_JSON_FROM_FIELDS(SyncCustomerDisplayModel, syncCustomerDisplayModelFields)

ZELU_JSON_FROM_FIELDS(SyncStaffDeviceModel, syncStaffDeviceModelFields)

ZELU_JSON_FROM_FIELDS(HttpGetDataModel, httpGetDataModelFields)

ZELU_JSON_FROM_FIELDS(HttpParameterModel, httpParameterModelFields)

SyncDeviceModel terminalDevice(const QString &deviceId, const QString &ip, bool isCashierTerminal)
{
    SyncDeviceModel self;
    self.deviceId = deviceId;
    self.deviceName = QString();
    self.ip = ip;
    self.connected = true;
    self.isCashierTerminal = isCashierTerminal;
    self.isClient = false;
    self.holdCodeActive = QString();
    self.docModeActive = 0;
    self.processSuccess = true;
    return self;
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
