/*
 * Lists the interfaces the local server may listen on, and keeps behind networkLister the function
 * that callers reach the list through, so a test can replace it.
 */
#include "networkaddress.h"

#include <QNetworkInterface>

namespace zelu::session
{

QList<NetworkChoice> listNetworkChoices()
{
    QList<NetworkChoice> out;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!iface.flags().testFlag(QNetworkInterface::IsUp) || iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || ip.isLinkLocal())
                continue;
            out.append(NetworkChoice{iface.humanReadableName(), ip.toString()});
            // Stop at the first address that passes the filter, so each interface gives at most
            // one choice.
            break;
        }
    }
    return out;
}

std::function<QList<NetworkChoice>()> &networkLister()
{
    static std::function<QList<NetworkChoice>()> lister = listNetworkChoices;
    return lister;
}

} // namespace zelu::session
