#pragma once

#include "common/result.h"

#include <QHostAddress>
#include <QString>

namespace zelu::lan
{

class LocalServer;

// Wires the local network service into the terminal: the pushes after every recompute, the
// remote terminals the recompute looks at, the display heartbeat and the online-order tick.
// Start-up calls it once.
void installLocalNetwork();

// Starts the local server on `address` (empty: the first 192.168. address of this machine) at
// the configured port; the bound port, or why it could not start. A server already running is
// stopped first, so the address page may choose again.
Result<quint16> startServer(const QString &address = QString());
void stopServer();
LocalServer *localServer();

// The first IPv4 address containing "192.168." of an interface other than "lo"; "" when none.
QString ipAddress();

} // namespace zelu::lan
