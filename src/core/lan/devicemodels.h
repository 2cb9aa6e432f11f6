#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zelu::lan
{

// The message of every POST to the local server and of every push to a device: a command name
// and its argument as text (for most commands the JSON text of a record).
struct HttpPost {
    QString command;
    QString data;

    Json toJson() const;
    // Both keys are required and must be strings.
    static Result<HttpPost> fromJson(const Json &object);
};

// A device on the shop's network, and the form in which this terminal describes itself.
struct SyncDeviceModel {
    QString deviceId{};
    std::optional<QString> deviceName{};
    QString ip{}; // host only; a push goes to this host at the push's port
    bool connected = false;
    std::optional<bool> isCashierTerminal{};
    std::optional<bool> isClient{};
    std::optional<QString> holdCodeActive{};
    std::optional<std::int64_t> docModeActive{};
    bool processSuccess = true; // true when missing or null

    Json toJson() const;
    // deviceId and ip text and connected a flag are required; the rest may be null or missing.
    static Result<SyncDeviceModel> fromJson(const Json &object);
    bool operator==(const SyncDeviceModel &) const = default;
};

// A customer looked up by telephone number.
struct SyncCustomerDisplayModel {
    QString code;
    QString phone;
    QString name;

    Json toJson() const;
    static Result<SyncCustomerDisplayModel> fromJson(const Json &object);
};

// A staff ordering device's pairing request.
struct SyncStaffDeviceModel {
    QString clientGuid;
    QString clientName;
    QString clientIp; // as the device reports it; the terminal uses the request's own address
    QString securityCode;

    Json toJson() const;
    static Result<SyncStaffDeviceModel> fromJson(const Json &object);
};

// The command of one GET request.
struct HttpGetDataModel {
    QString code;
    QString json;

    Json toJson() const;
    static Result<HttpGetDataModel> fromJson(const Json &object);
};

// The argument of the GET commands named after the query helpers. Every key may be missing.
struct HttpParameterModel {
    QString parentGuid;
    QString guid;
    QString barcode;
    QString jsonData;
    QString holdCode;
    std::int64_t docMode = 0;

    Json toJson() const;
    static Result<HttpParameterModel> fromJson(const Json &object);
};

// Reads a record from the JSON text of a command's argument: the text must be a JSON object.
template <class T> Result<T> readRecord(const QString &text)
{
    Result<Json> parsed = json::parse(text);
    if (!parsed)
        return parsed.error();
    if (!parsed->is_object())
        return makeError(QStringLiteral("json"), QStringLiteral("the argument is not a JSON object"));
    return T::fromJson(*parsed);
}

// The devices that work with this terminal, in registration order, for the life of the process.
// Entries are only appended (and the staff list loses the entries of a re-pairing address), so a
// position in the two device lists stays valid.
std::vector<SyncDeviceModel> &customerDisplayDeviceList();
std::vector<SyncDeviceModel> &posRemoteDeviceList();

// Position of the first entry with that device id, or -1.
int findDevice(const std::vector<SyncDeviceModel> &list, const QString &deviceId);
// This terminal as a device, connected and at rest: no order in hand, its last process done.
SyncDeviceModel terminalDevice(const QString &deviceId, const QString &ip, bool isCashierTerminal);

// The pairing code shown by the pairing page: empty while the page is closed, else four digits.
QString &staffPairingCode();
// Opens pairing: draws a new code (1000 to 9999) from the system's secure random source and makes
// it the one in force, for as long as the pairing page stays open but at most the configured
// lifetime (LanSettings::pairingOpenMs).
QString newStaffPairingCode();
// Closes pairing (the page closed): no code is in force, no device may register and the devices
// still waiting for approval are dropped.
void closeStaffPairing();
// Whether pairing is open: the page is open and its code has not outlived its lifetime. Remote
// terminals and customer displays register only then.
bool staffPairingOpen();
// The code a device may pair with now; empty while pairing is closed.
QString staffPairingCodeInForce();

// A device that asked to register while the pairing page was open and waits for the cashier: a
// remote terminal or customer display without the page's code, one that asks to move to another
// address, or a staff device once the page's code is spent. Its commands are refused until the
// cashier approves it on the page. Only a request that sent the code while it was in force, and
// not yet spent, is marked as having sent it.
enum class DeviceKind { staffDevice = 1, remoteTerminal, customerDisplay };
struct PendingDevice {
    DeviceKind kind = DeviceKind::staffDevice;
    QString id;               // clientGuid or deviceId
    QString name;             // as the device names itself
    QString peer;             // the address the request came from
    SyncDeviceModel device{}; // the registration as received (remote terminals and displays)
    bool withCode = false;    // it sent the code the page shows
};
// Those that sent the page's code first, then the others; each part in arrival order. Emptied
// whenever the pairing page opens or closes.
const std::vector<PendingDevice> &pendingDevices();
// Lists a request: it replaces one of the same kind from the same address, so an address holds at
// most one entry per kind. When the list is full (LanSettings::pendingDevicesLimit) the oldest
// entry without the page's code makes room. So the shop's own device, which sends the code shown
// on the page, is always listed for the cashier: an entry with the code is never pushed out by one
// without it, and once the code's wrong guesses are spent (PairingGuard) no request is marked at
// all, so no number of requests or addresses lets strangers fill the list with the code. A device without the code stays listed while fewer than the list's size of other
// addresses and kinds ask after it. False only when every entry has the code.
bool addPendingDevice(PendingDevice device);
// What the cashier's approval of a waiting device does. A device that did not send the page's code
// never takes the place of a listed one; one of its own (a remote terminal or display, which
// registers without a code, or a staff device that asked after the code was spent) may be added.
// The code alone never pairs a device once it is spent: the cashier's tap does.
enum class Approval {
    pairs,           // it sent the page's code: it pairs, or moves a listed device to its address
    addsWithoutCode, // without the code, with an id not yet listed: added as a new device
    listedElsewhere, // without the code, with the id of a device listed at another address: nothing
};
Approval approvalOf(const PendingDevice &device);
// The cashier's answer to the entry at `index`. Approving enters the device in its list at the
// address the request came from (see Approval); false when it does nothing, and the entry stays
// for the cashier to refuse. Refusing drops the request.
bool approvePendingDevice(std::size_t index);
void refusePendingDevice(std::size_t index);

// What a device says of itself (its name, or its id where it gives no name) as the terminal keeps
// and shows it: one line. Line breaks, tabs and other control characters become spaces, invisible
// format characters (direction overrides, zero-width marks) are dropped, a letter keeps at most
// three marks stacked on it, spaces are collapsed, and a text longer than kShownTextLength
// letters (a Thai letter with its marks counts one) is cut and ends in "…".
constexpr int kShownTextLength = 48;
QString shownDeviceText(const QString &sent);

// This terminal's device name as answered to "get_device_name"; nothing sets it.
QString &deviceName();

// The address the local server listens on; empty while no server runs.
QString &serverIp();

} // namespace zelu::lan
