#pragma once

#include "common/result.h"

#include <QObject>
#include <QString>

#include <functional>

namespace zelu::cloud
{

// The flags the master-data pull and the uploads share with the sign-in road and the sale
// screen. The busy flag itself (`syncProcessRunning`), the back-off (`syncInterval`),
// `networkAvailable` and `loginSuccess` live in appState().
struct SyncState {
    bool cloudTokenReady = false;      // a bearer token is stored and usable
    bool cloudLoginRunning = false;    // a background sign-in runs (or the splash provided the token)
    QString selectedShopGuid;          // the shop selected again after a background sign-in
    bool syncMasterSuccess = false;    // a complete master-data run ended; the loading screen waits for it
    bool productBarcodeChanged = true; // the product module pulled: stock-status rows to complete
    // Set by the apply when categories or products came in; the sale screen clears them when it
    // has reloaded.
    bool syncRefreshProductCategory = true;
    bool syncRefreshProductBarcode = true;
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
