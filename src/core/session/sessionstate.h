#pragma once

#include "cloud/syncstate.h"

#include <QObject>
#include <QString>

namespace zelu::session
{

// The sign-in state of the terminal that the start road, the sign-in page and the loading screen
// share, beside appState().loginSuccess and userLogin(). It is the one set of flags the
// synchronisation keeps (cloud::syncState()): a token the start road provides, the shop it
// selects and a completed pull are seen by both sides at once, without copying.
using SessionState = cloud::SyncState;

SessionState &sessionState();

// A context object that lives as long as the process, for work that outlives the page that
// started it (the configuration reload after a password change).
QObject *sessionContext();

// Preferences key of the shop this terminal was last enrolled in or started with, so that a
// start without the back office still opens that shop's data.
inline const QString kCachedShopKey = QStringLiteral("selected_shop");

} // namespace zelu::session
