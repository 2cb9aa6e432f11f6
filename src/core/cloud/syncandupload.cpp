/*
 * Links the master-data pull to the upload pass. The background timer's pull hook runs
 * syncMasterProcess. Each end of a master-data run may then start the upload pass. The other two
 * functions forward to the MasterDataSync and UploadPass singletons.
 */
#include "syncandupload.h"

#include "uploadpass.h"

#include "common/backgroundwork.h"

namespace zelu::cloud
{

void installSyncAndUpload()
{
    // Replaces any earlier pull hook. The connect below is added on every call, though, so a
    // second call would run the handler twice per run.
    backgroundHooks().startMasterDataPull = [] { MasterDataSync::instance().syncMasterProcess(); };
    QObject::connect(&MasterDataSync::instance(), &MasterDataSync::runEnded, &UploadPass::instance(),
                     [](bool complete) {
                         UploadPass &upload = UploadPass::instance();
                         if (complete)
                             upload.resumeNow(); // the back office answers again
                         // Even an incomplete run starts the pass when bills or other work still
                         // wait. A complete run only clears the wait first.
                         if (upload.morePending() || upload.anythingWaiting())
                             upload.syncBillProcess();
                     });
}

void firstMasterDataPull(QObject *context, std::function<void(const QString &, qint64)> progress,
                         MasterDataSync::RunDone done)
{
    MasterDataSync::instance().firstPull(context, std::move(progress), std::move(done));
}

void syncBillProcess()
{
    UploadPass::instance().syncBillProcess();
}

} // namespace zelu::cloud
