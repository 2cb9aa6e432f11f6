#pragma once

#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <deque>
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
    qint64 maxGetArgumentBytes = 64 * 1024;
    int pushTimeoutMs = 3000;
    int pushQueueLimit = 64; // pushes waiting for one device; beyond it the oldest "info" goes first
    // Pairing: the code is in force while the pairing page is open, for at most pairingOpenMs.
    // `pairingAttempts` wrong codes within `pairingWindowMs`, from whatever addresses, pause
    // every pairing for `pairingLockMs`.
    std::int64_t pairingOpenMs = 10 * 60 * 1000;
    int pairingAttempts = 10;
    int pairingWindowMs = 60000;
    int pairingLockMs = 60000;
    // Connections: open ones in total and per address; a request's header must be in within
    // `headerDeadlineMs` of its first byte and the whole request within `requestDeadlineMs`; a
    // kept-alive connection with no request under way is closed after `idleTimeoutMs`.
    int maxConnections = 512;
    int maxConnectionsPerAddress = 32;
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

// Counts wrong pairing codes over all addresses, since a guesser may change address at will.
// After `pairingAttempts` wrong codes within `pairingWindowMs` every pairing pauses for
// `pairingLockMs`; the pairing page tells the cashier so.
class PairingGuard
{
public:
    bool isLocked() const { return lockedForMs() > 0; }
    // Milliseconds until pairing is possible again; 0 while it is.
    std::int64_t lockedForMs() const;
    void wrongCode();
    void clear();

private:
    std::deque<std::int64_t> m_wrongAt;
    std::int64_t m_lockedUntil = 0;
};

PairingGuard &pairingGuard();

} // namespace zelu::lan
