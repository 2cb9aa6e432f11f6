#pragma once

#include "common/result.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace zelu::cloud
{

// The terminal's sign-in and synchronisation flags: one set, which the start road, the sign-in
// page and the loading screen (as session::sessionState()) and the master-data pull and the
// uploads (as syncState()) all read and write. The busy flag itself (`syncProcessRunning`), the
// back-off (`syncInterval`), `networkAvailable` and `loginSuccess` live in appState().
struct SyncState {
    bool cloudTokenReady = false;      // a bearer token is stored and usable
    bool cloudLoginRunning = false;    // a background sign-in runs (or the start road provided the token)
    QString selectedShopGuid;          // the shop this terminal works for, selected again after a background sign-in
    bool syncMasterSuccess = false;    // a complete master-data run ended since the sign-in page opened
    bool productBarcodeChanged = true; // the product module pulled: stock-status rows to complete
    // Set by the apply when categories or products came in; the sale screen clears them when it
    // has reloaded.
    bool syncRefreshProductCategory = true;
    bool syncRefreshProductBarcode = true;
    // The rows the latest complete master-data run left out because they did not read: their keys
    // by module. They are asked for again at the next run; the loading screen names them.
    QMap<QString, QStringList> masterRowsSkipped;
    // Kept for the start road.
    QString serverIp;    // the address chosen for the local server; "" lets it choose
    QString startNotice; // why the start road went on without the back office, if it did
};

SyncState &syncState();

// Points where the pull and the uploads reach outside their own area. Tests replace them.
struct SyncHooks {
    // The network presence check; the default looks up the configured public host.
    std::function<void(QObject *context, std::function<void(Result<bool>)> done)> probeNetwork;
};

SyncHooks &syncHooks();

// Runs the presence check through the hook (the default when none is set).
void probeNetwork(QObject *context, std::function<void(Result<bool>)> done);

} // namespace zelu::cloud
