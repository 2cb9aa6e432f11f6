#pragma once

#include "client.h"
#include "masterdataapply.h"

#include "common/result.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zelu::store
{
class Store;
}

namespace zelu::cloud
{

// One member of the back office's status reply: a module and the time of its last change.
struct SyncMasterStatusModel {
    QString tableName;
    QString lastUpdate;
};

inline const QString kStartMark = QStringLiteral("2000-01-01T00:00:00");

// A mark in its one form "yyyy-MM-ddTHH:mm:ss": the date and time fields as written, fraction
// and zone dropped. Fails on a text that is not an ISO-8601 date-time.
Result<QString> normaliseMark(const QString &text);
// The normalised last-update time of a module in the status list; the start mark when the list
// names it not.
Result<QString> syncFindLastUpdate(const QList<SyncMasterStatusModel> &status, const QString &module);

// Reads the status reply: an object whose every member is a module with its time as text.
Result<QList<SyncMasterStatusModel>> readMasterStatus(const HttpReply &reply);

// What a complete run brought.
struct SyncRunReport {
    qint64 rowsApplied = 0;     // removed and stored rows of every page
    qint64 rowsWritten = 0;     // of them, rows that changed the store (new, changed or taken away)
    QStringList modulesPulled;  // modules whose marks differed
    QStringList modulesRefused; // modules whose page the back office refused; their marks stayed
    QList<SkippedRow> skipped;  // rows left out, with module, key and reason
    qint64 stockStatusRows = 0; // stock-status rows given to a-la-carte products without one
    int stockStatusSteps = 0;   // turns of the event loop that gave them
};

// Error codes of a run that could not start or did not end.
namespace syncerrors
{
inline const QString kBusy = QStringLiteral("sync.busy");       // another run or upload holds the flag
inline const QString kOffline = QStringLiteral("sync.offline"); // the network check found no network
inline const QString kNoToken = QStringLiteral("sync.token");   // no usable cloud token yet
inline const QString kSignedOut = QStringLiteral("sync.signedout");
inline const QString kEndless = QStringLiteral("sync.endless"); // the back office never ended a module
} // namespace syncerrors

// The master-data pull: the run over the six modules, page by page, with the marks in the
// settings. One instance for the process; runs never overlap each other nor an upload pass
// (appState().syncProcessRunning). A module whose pull left rows out (rows that did not read)
// keeps its mark where the pull started, so the next run asks for them again; the run still
// completes, and names them in the log and in syncState().masterRowsSkipped.
class MasterDataSync : public QObject
{
    Q_OBJECT
public:
    using RunDone = std::function<void(Result<SyncRunReport>)>;

    static MasterDataSync &instance();
    explicit MasterDataSync(QObject *parent = nullptr);

    // The tick's entry: checks the network, then starts a run when signed in, with a token and
    // with nothing else running. Does not wait for the run.
    void syncMasterProcess();

    // The first pull after sign-in, for the loading screen: checks the network and starts a run
    // (or joins the one that runs), reports progress by module and row count, and ends with the
    // run's report or why it could not run (the codes of syncerrors, or the failure that ended
    // it). Nothing is called once `context` is gone.
    void firstPull(QObject *context, std::function<void(const QString &module, qint64 rows)> progress,
                   RunDone done);

    // The run itself; `done` (optional) gets its outcome. Fails at once with kBusy while another
    // run or an upload pass runs.
    void syncMasterData(RunDone done = {});

    bool isRunning() const { return m_running; }

    // A module is abandoned (and the run ends) after this many pages without its end; tests
    // lower it.
    int maxPagesPerModule = 2000;
    // The store the run writes to; the terminal's open store when null.
    store::Store *store = nullptr;
    // Products whose stock-status rows are completed in one turn of the event loop; tests lower it.
    int stockStatusBatch = 2000;

Q_SIGNALS:
    void progress(const QString &module, qint64 rows);
    // A run ended, whichever way; the upload pass waiting for the busy flag goes on from here.
    void runEnded(bool complete);

private:
    struct Run;
    void runModule(std::shared_ptr<Run> run, int index);
    void requestPage(std::shared_ptr<Run> run, int index, const QString &localMark, const QString &serverMark,
                     qint64 offset, int pages);
    void finishModule(std::shared_ptr<Run> run, int index);
    void endRun(std::shared_ptr<Run> run, Result<SyncRunReport> outcome);
    void completeStockStatusStep(std::shared_ptr<Run> run, Result<SyncRunReport> outcome,
                                 std::shared_ptr<StockStatusCompletion> completion);
    void finishRun(Result<SyncRunReport> outcome);
    store::Store *targetStore() const;

    bool m_running = false;
    QList<RunDone> m_waiting;
};

} // namespace zelu::cloud
