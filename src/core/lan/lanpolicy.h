#pragma once

#include <QHash>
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
    qint64 maxGetArgumentBytes = 64 * 1024;
    int pushTimeoutMs = 3000;
    int pushQueueLimit = 64; // pushes waiting for one device; beyond it the oldest "info" goes first
    int pairingAttempts = 5; // wrong codes from one address before it must wait
    int pairingLockMs = 60000;
    // Milliseconds of a monotonic clock, for the pairing wait.
    std::function<std::int64_t()> clockMs;
};

LanSettings &lanSettings();
// Reads "local_server_port", "customer_display_port" and "remote_terminal_port" from the
// settings store when they hold numbers in range; the others keep their values.
void loadLanSettings();
std::int64_t lanNowMs();

// The host part of an address as devices and lists hold it: an IPv4-mapped IPv6 address is
// written as its IPv4 form.
QString hostText(const QHostAddress &address);

// Loopback, the IPv4 private ranges and link-local, and IPv6 unique-local and link-local.
bool isLocalNetworkAddress(const QHostAddress &address);

// Counts wrong pairing codes per address. After `pairingAttempts` wrong codes the address must
// wait `pairingLockMs` before its next try; a right code clears its count.
class PairingGuard
{
public:
    bool isLocked(const QString &host) const;
    void wrongCode(const QString &host);
    void rightCode(const QString &host);
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        int wrong = 0;
        std::int64_t lockedUntil = 0;
    };
    QHash<QString, Entry> m_entries;
};

PairingGuard &pairingGuard();

} // namespace zelu::lan
