#pragma once

#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <functional>

namespace zelu::lan
{

// The local network service's settings. Ports and limits are read from the settings store by
// loadLanSettings(); tests set them directly (port 0 for a free port on loopback).
struct LanSettings {
    quint16 serverPort = 2020;
    quint16 displayPort = 5041;            // customer displays listen for pushes here
    quint16 remoteTerminalPort = 4040;     // remote terminals listen for "process_result" here
    qint64 maxBodyBytes = 8 * 1024 * 1024; // a close-table request carries a slip picture
    // The body of a request from an address that is no paired or registered device: enough for a
    // registration or a kitchen display's command. A larger one is refused as soon as its header
    // (Content-Length) or its bytes show it, before it is read or parsed.
    qint64 maxStrangerBodyBytes = 8 * 1024;
    qint64 maxGetArgumentBytes = 64 * 1024;
    int pushTimeoutMs = 3000;
    int pushQueueLimit = 64; // pushes waiting for one device; beyond it the oldest "info" goes first
    // Pairing: the code is in force while the pairing page is open, for at most pairingOpenMs.
    // One opening's code takes `pairingWrongCodes` wrong guesses in all, from whatever addresses;
    // after that it is spent and pairs nothing by itself: devices that ask wait for the cashier's
    // approval, until the page is opened again for a new code. With 9,000 codes, guessing then pairs
    // a device in at most 8 of 9,000 openings (under 0.1 %).
    std::int64_t pairingOpenMs = 10 * 60 * 1000;
    int pairingWrongCodes = 8;
    // Devices waiting for the cashier's approval on the pairing page, one per address and kind.
    int pendingDevicesLimit = 32;
    // Connections: open ones in total and per address; a request's header must be in within
    // `headerDeadlineMs` of its first byte and the whole request within `requestDeadlineMs`; a
    // kept-alive connection with no request under way is closed after `idleTimeoutMs`.
    int maxConnections = 512;
    int maxConnectionsPerAddress = 32;
    // Of `maxConnections`, this many are kept for paired and registered devices: other addresses
    // never take them. When even those are full, a device's connection closes a stranger's idle one.
    int connectionsKeptForDevices = 64;
    // Of the rest, this many are places on trial: a connection from an address that is no device,
    // taken when the strangers' share (or its address's cap) is full, one per address at a time.
    // Its first request must begin within `headerDeadlineMs`; a registration while the pairing page
    // is open keeps the connection (a stranger's idle connection, or else one whose request is still
    // arriving, is closed to make room), any other request is answered 503 and the connection
    // closed. So strangers together hold maxConnections - connectionsKeptForDevices -
    // connectionsForRegistration, and a device that comes to pair gets in.
    int connectionsForRegistration = 32;
    // A connection on trial keeps its place at least this long, so that a burst of new ones cannot
    // push it out before its request is read; while every place is younger, a new one is refused.
    int trialGraceMs = 250;
    int headerDeadlineMs = 5000;
    int requestDeadlineMs = 15000;
    int idleTimeoutMs = 30000;
    // A POST command's own writes up to its first wait form one store transaction (one durable
    // commit per request). Off only to measure what it saves.
    bool commitPerRequest = true;
    // Milliseconds of a monotonic clock, for the pairing code's lifetime and the pause.
    std::function<std::int64_t()> clockMs;
};

LanSettings &lanSettings();

// Raises the process's soft limit of open files to the hard limit, so that many devices with
// kept-alive connections do not run the server out of descriptors; the soft limit now in force.
std::uint64_t raiseOpenFileLimit();
// Reads "local_server_port", "customer_display_port" and "remote_terminal_port" from the
// settings store when they hold numbers in range; the others keep their values.
void loadLanSettings();
std::int64_t lanNowMs();

// The host part of an address as devices and lists hold it: an IPv4-mapped IPv6 address is
// written as its IPv4 form.
QString hostText(const QHostAddress &address);

// Loopback, the IPv4 private ranges and link-local, and IPv6 unique-local and link-local.
bool isLocalNetworkAddress(const QHostAddress &address);

// Counts the wrong pairing codes sent since the pairing page made its code, from whatever
// addresses, since a guesser may change address at will. Once they reach `pairingWrongCodes` the
// code is spent: no request pairs with it or is marked as having sent it, and every staff device
// that asks to pair waits, unmarked, for the cashier's approval alike, so the answers tell a guesser
// nothing. The page says so and by how many guesses; the cashier approves the shop's device, or
// opens the page again for a new code with a fresh share.
class PairingGuard
{
public:
    bool codeSpent() const { return m_wrong >= lanSettings().pairingWrongCodes; }
    int wrongCodes() const { return m_wrong; }
    void wrongCode() { ++m_wrong; }
    void clear() { m_wrong = 0; }

private:
    int m_wrong = 0;
};

PairingGuard &pairingGuard();

} // namespace zelu::lan
