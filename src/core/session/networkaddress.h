#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace zelu::session
{

// A network interface the local server may listen on, with the one address offered for it.
struct NetworkChoice {
    QString name;
    QString address; // the interface's first address that is neither loopback nor link-local
};

// The interfaces of the machine that are up and have such an address, in the system's order.
QList<NetworkChoice> listNetworkChoices();

// Where the address page gets its list; tests replace it.
std::function<QList<NetworkChoice>()> &networkLister();

} // namespace zelu::session
