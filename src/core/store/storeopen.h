#pragma once

#include "common/result.h"
#include "store.h"

#include <QString>

#include <functional>

namespace zelu
{

// The terminal's one open store, for the life of the process.
store::Store *objectBoxStore(); // null until objectBoxInit() has succeeded
bool objectBoxReady();

// Opens the store of the current shop (appState().shopId) in
// "<documents>/objectbox<shopId><suffix>" and keeps what it holds. Synchronous: the handle is
// set before it returns. The first success of the process opens it; later calls return at once.
// A store that cannot be read (damaged files, another model or format) is moved aside under a
// timestamped name, logged, and a new empty one is opened. Errors: "store.shopId" for a shop id
// that is not 1 to 64 letters, digits, '-' or '_'; "store.open" when no store can be opened.
VoidResult objectBoxInit();

// Empties every box in one transaction, then removes the synchronisation marks from the
// settings (appState().appStorage). Nothing is removed when the boxes cannot be emptied.
VoidResult objectBoxDeleteAll();

// Run once the store has opened; the order engine sets it to its loadPosHoldProcess.
std::function<void()> &afterStoreOpened();

// The folder objectBoxInit() uses for a shop id, or an error for a shop id it refuses.
Result<QString> objectBoxDirectory(const QString &shopId);

// The synchronisation marks that objectBoxDeleteAll() removes.
const QStringList &syncMarkKeys();

// Closes the store so that a test can open it again; never called by the program.
void objectBoxCloseForTests();

} // namespace zelu
