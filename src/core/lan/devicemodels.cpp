/*
 * Keeps the process-wide state of the local network's devices: the customer display and remote
 * terminal lists, the pairing code and the time it was drawn, and the list of requests waiting for
 * the cashier. Each piece lives in a function-local static, made on first use and shared by every
 * caller. Opening pairing draws a code and empties the waiting list and the guess count;
 * addPendingDevice queues requests with the code ahead of those without; approvePendingDevice asks
 * approvalOf and then enters the device in the staff list or one of the two device lists at the
 * request's address.
 */
#include "devicemodels.h"

#include "lanpolicy.h"

#include "common/jsonrecord.h"
#include "store/entities/staffclientobjectboxstruct.h"

#include <QRandomGenerator>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace zelu::lan
{

// Each record's JSON reader and writer; a field marked Optional may be null or missing in what is
// read.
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
    // Every optional field is given a value, so none of them is left absent.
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
    // A linear scan that returns the first match; nothing here keeps ids unique.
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
    // Milliseconds on the lanNowMs clock at which the code in force was drawn; 0 until the page
    // first opens.
    static std::int64_t at = 0;
    return at;
}

std::vector<PendingDevice> &pendingList()
{
    static std::vector<PendingDevice> list;
    return list;
}
} // namespace

const std::vector<PendingDevice> &pendingDevices()
{
    return pendingList();
}

bool addPendingDevice(PendingDevice device)
{
    auto &list = pendingList();
    // A repeated request from the same address and kind leaves its place, so it cannot count twice
    // against the limit.
    std::erase_if(list,
                  [&](const PendingDevice &p) { return p.kind == device.kind && p.peer == device.peer; });
    const auto firstWithoutCode =
        std::find_if(list.begin(), list.end(), [](const PendingDevice &p) { return !p.withCode; });
    // The limit is at least 1, even with a setting of 0 or below. With a limit of 3, [A with code,
    // B, C] and a new D without code: B goes and D is appended, giving [A, C, D].
    if (int(list.size()) >= std::max(1, lanSettings().pendingDevicesLimit)) {
        if (firstWithoutCode == list.end())
            return false; // an entry with the code is never pushed out
        list.erase(firstWithoutCode); // the oldest without the code
    }
    // Placed before the first entry without the code, which is the end of the part with it, so
    // arrival order holds in each part.
    if (device.withCode)
        list.insert(std::find_if(list.begin(), list.end(), [](const PendingDevice &p) { return !p.withCode; }),
                    std::move(device));
    else
        list.push_back(std::move(device));
    return true;
}

Approval approvalOf(const PendingDevice &device)
{
    if (device.withCode)
        return Approval::pairs;
    switch (device.kind) {
    case DeviceKind::staffDevice:
        // A staff device with the same guid at the same address counts as new, not as listed
        // elsewhere.
        return std::any_of(staffClientList().cbegin(), staffClientList().cend(),
                           [&](const StaffClientObjectBoxStruct &c) {
                               return c.client_guid == device.id && c.client_ip != device.peer;
                           })
                   ? Approval::listedElsewhere
                   : Approval::addsWithoutCode;
    case DeviceKind::remoteTerminal:
        return findDevice(posRemoteDeviceList(), device.id) < 0 ? Approval::addsWithoutCode
                                                                : Approval::listedElsewhere;
    case DeviceKind::customerDisplay:
        return findDevice(customerDisplayDeviceList(), device.id) < 0 ? Approval::addsWithoutCode
                                                                      : Approval::listedElsewhere;
    }
    // Reached only by a value outside the enum; it gives the answer that approves nothing.
    return Approval::listedElsewhere;
}

bool approvePendingDevice(std::size_t index)
{
    auto &pending = pendingList();
    if (index >= pending.size())
        return false;
    const Approval approval = approvalOf(pending[index]);
    if (approval != Approval::pairs && approval != Approval::addsWithoutCode)
        return false;
    // Copied before the erase, which would leave a reference to the entry dangling.
    const PendingDevice p = pending[index];
    pending.erase(pending.begin() + std::ptrdiff_t(index));
    // Every other request of the same kind and id goes too, so one tap answers them all.
    std::erase_if(pending, [&](const PendingDevice &o) { return o.kind == p.kind && o.id == p.id; });
    switch (p.kind) {
    case DeviceKind::staffDevice: {
        auto &list = staffClientList();
        // Whatever the staff list held at that address or under that guid is dropped, so the
        // approved device is entered once.
        std::erase_if(list, [&](const StaffClientObjectBoxStruct &c) {
            return c.client_ip == p.peer || c.client_guid == p.id;
        });
        list.emplace_back(p.id, p.name, p.peer);
        break;
    }
    case DeviceKind::remoteTerminal:
    case DeviceKind::customerDisplay: {
        auto &list =
            p.kind == DeviceKind::remoteTerminal ? posRemoteDeviceList() : customerDisplayDeviceList();
        const int known = findDevice(list, p.id);
        if (known < 0) {
            list.push_back(p.device);
            // The address the request came from wins over any ip the record carried.
            list.back().ip = p.peer;
        } else {
            // The cashier moved the device here; a remote terminal also brings its open order.
            list[std::size_t(known)].ip = p.peer;
            if (p.kind == DeviceKind::remoteTerminal)
                list[std::size_t(known)].holdCodeActive = p.device.holdCodeActive;
        }
        break;
    }
    }
    return true;
}

void refusePendingDevice(std::size_t index)
{
    auto &pending = pendingList();
    if (index < pending.size())
        pending.erase(pending.begin() + std::ptrdiff_t(index));
}

QString newStaffPairingCode()
{
    // bounded(9000) yields 0 to 8999, so the code runs from 1000 to 9999.
    staffPairingCode() = QString::number(1000 + QRandomGenerator::system()->bounded(9000));
    pairingOpenedAt() = lanNowMs();
    // A new code starts with no wrong guesses counted and no devices waiting.
    pairingGuard().clear();
    pendingList().clear();
    return staffPairingCode();
}

void closeStaffPairing()
{
    staffPairingCode().clear();
    pendingList().clear();
}

bool staffPairingOpen()
{
    // Opened at 10000 ms with pairingOpenMs 300000, pairing is open until 309999 ms.
    return !staffPairingCode().isEmpty() && lanNowMs() - pairingOpenedAt() < lanSettings().pairingOpenMs;
}

QString staffPairingCodeInForce()
{
    return staffPairingOpen() ? staffPairingCode() : QString();
}

QString shownDeviceText(const QString &sent)
{
    constexpr int kMarksOnALetter = 3;
    QString line;
    line.reserve(std::min<qsizetype>(sent.size(), 8 * kShownTextLength));
    int marks = 0;
    // Starting true drops leading spaces; a space is added only after something visible.
    bool space = true; // drops leading spaces and collapses runs
    for (qsizetype i = 0; i < sent.size(); ++i) {
        char32_t c = sent.at(i).unicode();
        // A valid surrogate pair is read as one character; a lone surrogate falls under
        // Other_Surrogate and is dropped.
        if (QChar::isHighSurrogate(c) && i + 1 < sent.size() && sent.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(sent.at(i), sent.at(i + 1));
            ++i;
        }
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Separator_Space:
            if (!space)
                line += QLatin1Char(' ');
            space = true;
            marks = 0;
            continue;
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            continue;
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            // Any character other than a mark resets the count, so the limit applies to each base
            // letter.
            if (++marks > kMarksOnALetter)
                continue;
            break;
        default:
            marks = 0;
            break;
        }
        space = false;
        line += QStringView(QChar::fromUcs4(c));
        // At most 384 UTF-16 units are gathered, more than 48 graphemes need.
        if (line.size() > 8 * kShownTextLength)
            break; // more than can be shown; the cut below ends it
    }
    // Runs are collapsed, so at most one trailing space is left.
    if (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, line);
    int count = 0;
    qsizetype cut = -1;
    // The cut is taken after grapheme 47. If a 49th grapheme exists, the text becomes those 47
    // plus "…", 48 in all; a text of exactly 48 is kept whole.
    while (letters.toNextBoundary() >= 0) {
        if (++count == kShownTextLength - 1)
            cut = letters.position();
        if (count > kShownTextLength)
            return line.left(cut).trimmed() + QChar(0x2026);
    }
    return line;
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
