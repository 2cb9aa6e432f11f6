#include "devicemodels.h"

#include "lanpolicy.h"

#include "common/jsonrecord.h"

#include <QRandomGenerator>

namespace zelu::lan
{

ZELU_JSON_RECORD(HttpPost, (command), (data))

ZELU_JSON_RECORD(SyncDeviceModel, (deviceId), (deviceName, Optional), (ip), (connected),
                 (isCashierTerminal, Optional), (isClient, Optional), (holdCodeActive, Optional),
                 (docModeActive, Optional), (processSuccess, Optional))

ZELU_JSON_RECORD(SyncCustomerDisplayModel, (code), (phone), (name))

ZELU_JSON_RECORD(SyncStaffDeviceModel, (clientGuid), (clientName), (clientIp), (securityCode))

ZELU_JSON_RECORD(HttpGetDataModel, (code), (json))

ZELU_JSON_RECORD(HttpParameterModel, (parentGuid, Optional), (guid, Optional), (barcode, Optional),
                 (jsonData, Optional), (holdCode, Optional), (docMode, Optional))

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

namespace
{
std::int64_t &pairingOpenedAt()
{
    static std::int64_t at = 0;
    return at;
}
} // namespace

QString newStaffPairingCode()
{
    staffPairingCode() = QString::number(1000 + QRandomGenerator::system()->bounded(9000));
    pairingOpenedAt() = lanNowMs();
    return staffPairingCode();
}

void closeStaffPairing()
{
    staffPairingCode().clear();
}

bool staffPairingOpen()
{
    return !staffPairingCode().isEmpty() && lanNowMs() - pairingOpenedAt() < lanSettings().pairingOpenMs;
}

QString staffPairingCodeInForce()
{
    return staffPairingOpen() ? staffPairingCode() : QString();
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
