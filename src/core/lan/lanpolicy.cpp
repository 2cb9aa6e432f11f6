/*
 * Keeps the local network service's process-wide settings and pairing guard as function-local
 * statics, so every caller shares one copy. It fills the ports from the settings store, raises the
 * open-file limit, supplies the monotonic clock and tests peer addresses. loadLanSettings changes
 * a port only when the stored value is an integer from 1 to 65535. lanNowMs uses the clock set in
 * the settings when there is one, and otherwise a timer started on its first call.
 */
#include "lanpolicy.h"

#include "common/appstate.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

#include <sys/resource.h>

namespace zelu::lan
{

LanSettings &lanSettings()
{
    static LanSettings settings;
    return settings;
}

std::uint64_t raiseOpenFileLimit()
{
    rlimit limit{};
    // When the limits cannot be read, 0 is returned and nothing is changed.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (limit.rlim_max == RLIM_INFINITY) {
        // An unlimited hard limit still stops at the kernel's ceiling per process.
        QFile ceiling(QStringLiteral("/proc/sys/fs/nr_open"));
        bool ok = false;
        const rlim_t most =
            ceiling.open(QIODevice::ReadOnly) ? ceiling.readAll().trimmed().toULongLong(&ok) : 0;
        // When nr_open cannot be read or holds no positive number, 1024 * 1024 = 1,048,576 is
        // asked for instead.
        raised.rlim_cur = ok && most > 0 ? most : rlim_t(1024 * 1024);
    }
    // The soft limit is only ever raised; a refused setrlimit keeps the old one as the answer.
    // Example: soft 1024, hard 4096 asks for 4096 and returns it on success.
    if (limit.rlim_cur < raised.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
        limit = raised;
    return std::uint64_t(limit.rlim_cur);
}

namespace
{

void readPort(const char *key, quint16 &port)
{
    const auto &storage = appState().appStorage;
    if (!storage)
        return;
    const auto value = storage->value(QString::fromLatin1(key));
    if (value && value->is_number_integer()) {
        const auto n = value->get<std::int64_t>();
        // A value such as 0, 70000 or a string leaves the default port in place.
        if (n > 0 && n < 65536)
            port = quint16(n);
    }
}

} // namespace

void loadLanSettings()
{
    readPort("local_server_port", lanSettings().serverPort);
    readPort("customer_display_port", lanSettings().displayPort);
    readPort("remote_terminal_port", lanSettings().remoteTerminalPort);
}

std::int64_t lanNowMs()
{
    // A clock set in the settings replaces the timer, so tests can move time at will.
    if (lanSettings().clockMs)
        return lanSettings().clockMs();
    // Started on the first call, so values count from then, not from process start.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

QString hostText(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    return address.toString();
}

bool isLocalNetworkAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    // IPv4-mapped IPv6 peers are judged by the IPv4 ranges.
    if (isV4) {
        const QHostAddress a(v4);
        return a.isLoopback() || a.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8) ||
               a.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12) ||
               a.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16) ||
               a.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16);
    }
    // The remaining IPv6 addresses: fc00::/7 is unique-local and fe80::/10 is link-local.
    return address.isLoopback() || address.isInSubnet(QHostAddress(QStringLiteral("fc00::")), 7) ||
           address.isInSubnet(QHostAddress(QStringLiteral("fe80::")), 10);
}

PairingGuard &pairingGuard()
{
    static PairingGuard guard;
    return guard;
}

} // namespace zelu::lan
