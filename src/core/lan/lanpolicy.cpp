#include "lanpolicy.h"

#include "common/appstate.h"

#include <QElapsedTimer>

namespace zelu::lan
{

LanSettings &lanSettings()
{
    static LanSettings settings;
    return settings;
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
    if (lanSettings().clockMs)
        return lanSettings().clockMs();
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
    if (isV4) {
        const QHostAddress a(v4);
        return a.isLoopback() || a.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8) ||
               a.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12) ||
               a.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16) ||
               a.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16);
    }
    return address.isLoopback() || address.isInSubnet(QHostAddress(QStringLiteral("fc00::")), 7) ||
           address.isInSubnet(QHostAddress(QStringLiteral("fe80::")), 10);
}

bool PairingGuard::isLocked(const QString &host) const
{
    const auto it = m_entries.constFind(host);
    return it != m_entries.cend() && it->lockedUntil > lanNowMs();
}

void PairingGuard::wrongCode(const QString &host)
{
    Entry &e = m_entries[host];
    if (++e.wrong >= lanSettings().pairingAttempts) {
        e.wrong = 0;
        e.lockedUntil = lanNowMs() + lanSettings().pairingLockMs;
    }
}

void PairingGuard::rightCode(const QString &host)
{
    m_entries.remove(host);
}

PairingGuard &pairingGuard()
{
    static PairingGuard guard;
    return guard;
}

} // namespace zelu::lan
