#pragma once

#include "masterdatasync.h"

#include <QObject>

#include <functional>

// What start-up and the screens call of the master-data pull and the uploads.

namespace zelu::cloud
{

// Installs the master-data pull as the body of the synchronisation timer, and lets the end of
// every master-data run start the upload pass that waited for it (or, when bills or shift
// records still wait, a retry, unless the uploads wait after failed passes; a complete run ends
// that wait early). Call once at start-up.
void installSyncAndUpload();

// The loading screen's first pull: progress by module and row count, then the outcome (the
// codes of syncerrors for a run that could not start). See MasterDataSync::firstPull.
void firstMasterDataPull(QObject *context, std::function<void(const QString &module, qint64 rows)> progress,
                         MasterDataSync::RunDone done);

// The upload pass trigger: payment completion, "close_table", the shift dialog, the main menu.
void syncBillProcess();

} // namespace zelu::cloud
