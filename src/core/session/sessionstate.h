#pragma once

#include <QObject>
#include <QString>

namespace zelu::session
{

// The sign-in state of the terminal that the start road, the sign-in page and the loading screen
// share, beside appState().loginSuccess and userLogin().
struct SessionState {
    bool cloudTokenReady = false;   // a back-office token is stored and usable
    bool cloudLoginRunning = false; // set with the token so no background cloud sign-in starts
    bool syncMasterSuccess = false; // a master-data pull completed since the sign-in page opened
    QString selectedShopGuid;       // the shop this terminal works for
    QString serverIp;               // the address chosen for the local server; "" lets it choose
    QString startNotice;            // why the start road went on without the back office, if it did
};

SessionState &sessionState();

// A context object that lives as long as the process, for work that outlives the page that
// started it (the configuration reload after a password change).
QObject *sessionContext();

// Preferences key of the shop this terminal was last enrolled in or started with, so that a
// start without the back office still opens that shop's data.
inline const QString kCachedShopKey = QStringLiteral("selected_shop");

} // namespace zelu::session
