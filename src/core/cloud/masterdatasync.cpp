/*
 * Runs the master-data pull over the modules in masterModules() order. syncMasterData takes the
 * busy flags and fetches the status list. runModule compares each module's stored mark with the
 * server's mark and, when they differ, requestPage pulls page after page until an empty page, then
 * saves the mark. finishModule does per-module follow-up, and endRun records the rows left out and
 * may complete stock-status rows in batches across event-loop turns. finishRun clears the flags
 * and answers every waiter. A shared Run carries the state from callback to callback, and
 * m_running with m_waiting lets callers join a run already under way.
 */
#include "masterdatasync.h"

#include "syncstate.h"

#include "common/appstate.h"
#include "common/log.h"
#include "common/memorytrim.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/tablehelpers.h"
#include "store/store.h"
#include "store/storeopen.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace zelu::cloud
{

namespace
{

// The one form marks are stored and compared in: runModule decides whether to skip a module by
// comparing these texts for equality.
const QString kMarkPattern = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// Its count decides whether a stored mark is trusted. A module whose table is empty is pulled from
// the start mark whatever mark is stored.
Result<std::int64_t> localRowCount(store::Store &store, MasterModule module)
{
    switch (module) {
    case MasterModule::Category:
        return ProductCategoryHelper(&store).count();
    case MasterModule::Product:
        return ProductBarcodeHelper(&store).count();
    case MasterModule::Bank:
        return BankHelper(&store).count();
    case MasterModule::Table:
        return TableHelper(&store).count();
    case MasterModule::BuffetMode:
        return BuffetModeHelper(&store).count();
    case MasterModule::Kitchen:
        return KitchenHelper(&store).count();
    }
    // Reached only for a value outside the enumerated modules, which then counts as empty.
    return std::int64_t(0);
}

// Empty both when no settings storage is open and when the key was never written.
QString storedMark(const QString &key)
{
    const auto &settings = appState().appStorage;
    return settings ? settings->text(key).value_or(QString()) : QString();
}

} // namespace

// Tries the form with milliseconds first, then the plain ISO form. A text that carries a fraction
// or a zone gives the same fields without them, so marks from the server and from the settings
// compare as equal texts.
Result<QString> normaliseMark(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return makeError(QStringLiteral("json"),
                         QStringLiteral("\"%1\" is not an ISO-8601 date-time").arg(text));
    return parsed.toString(kMarkPattern);
}

// The first entry with the module's name wins. A mark that does not parse fails here, and
// runModule then ends the whole run.
Result<QString> syncFindLastUpdate(const QList<SyncMasterStatusModel> &status, const QString &module)
{
    for (const SyncMasterStatusModel &entry : status)
        if (entry.tableName == module)
            return normaliseMark(entry.lastUpdate);
    // A module the status does not name gets the start mark. A local mark still at the start mark
    // then equals it, and the module is skipped.
    return kStartMark;
}

// A non-success status becomes a transport failure before the body is read. Any member whose value
// is not text fails the whole reply, with the member named in the error.
Result<QList<SyncMasterStatusModel>> readMasterStatus(const HttpReply &reply)
{
    if (!reply.isSuccessStatus())
        return transportFailure(reply);
    auto doc = decodeObject(reply.body);
    if (!doc.ok())
        return doc.error();
    QList<SyncMasterStatusModel> out;
    for (auto it = doc->begin(); it != doc->end(); ++it) {
        if (!it.value().is_string())
            return makeError(errors::kFormat,
                             QStringLiteral("status member \"%1\" is not a text").arg(json::qstr(it.key())));
        out.append({json::qstr(it.key()), json::qstr(it.value().get<std::string>())});
    }
    return out;
}

// One per run. The callbacks share it by shared_ptr, so it lives until the last pending reply or
// timer is done. The module fields are reset at each module; moduleSkipped stays set across the
// pages of a module once any page left rows out.
struct MasterDataSync::Run {
    store::Store *store = nullptr;
    QList<SyncMasterStatusModel> status;
    SyncRunReport report;
    qint64 moduleRows = 0;
    bool modulePulled = false;
    bool moduleSkipped = false; // a row of the module's pull was left out
};

// Built on the first call and never destroyed, so replies and timers aimed at it never find it
// gone.
MasterDataSync &MasterDataSync::instance()
{
    static MasterDataSync *sync = new MasterDataSync();
    return *sync;
}

MasterDataSync::MasterDataSync(QObject *parent) : QObject(parent) {}

// Null when no store was set and none is open; syncMasterData then ends the run with storeNotOpen.
store::Store *MasterDataSync::targetStore() const
{
    return store ? store : objectBoxStore();
}

// A failed network check is only logged. A working check records the network state even when
// offline, and a run starts only when every condition holds.
void MasterDataSync::syncMasterProcess()
{
    probeNetwork(this, [this](Result<bool> online) {
        if (!online.ok()) {
            qCWarning(lcCloud).noquote() << "master-data: network check failed:" << online.error().toString();
            return;
        }
        appState().networkAvailable = *online;
        const AppState &s = appState();
        if (*online && syncState().cloudTokenReady && s.loginSuccess && !s.syncProcessRunning)
            syncMasterData();
    });
}

// The progress relay lasts only until finish runs, and the guard keeps done from being called once
// the context is destroyed. A caller arriving while a run is under way is queued and gets that
// run's outcome.
void MasterDataSync::firstPull(QObject *context, std::function<void(const QString &, qint64)> progressFn,
                               RunDone done)
{
    QPointer<QObject> guard(context);
    auto relay = std::make_shared<QMetaObject::Connection>();
    if (progressFn)
        *relay = connect(this, &MasterDataSync::progress, context, progressFn);
    // Disconnects first, so no progress reaches the context after its outcome.
    auto finish = [guard, relay, done = std::move(done)](Result<SyncRunReport> outcome) {
        if (*relay)
            QObject::disconnect(*relay);
        if (guard && done)
            done(std::move(outcome));
    };
    if (m_running) {
        m_waiting.append(finish);
        return;
    }
    probeNetwork(context, [this, finish](Result<bool> online) {
        if (!online.ok())
            return finish(online.error());
        appState().networkAvailable = *online;
        if (!*online)
            return finish(makeError(syncerrors::kOffline, QStringLiteral("no network")));
        if (!syncState().cloudTokenReady)
            return finish(makeError(syncerrors::kNoToken, QStringLiteral("the cloud sign-in is not ready")));
        if (!appState().loginSuccess)
            return finish(makeError(syncerrors::kSignedOut, QStringLiteral("nobody is signed in")));
        // Checked again because a run may have started while the network check was pending.
        if (m_running) {
            m_waiting.append(finish);
            return;
        }
        syncMasterData(finish);
    });
}

// The waiter is queued before anything can fail. Both flags are set before the store check, so
// every path, including an early failure, goes through endRun and finishRun, which clear them and
// answer the waiter.
void MasterDataSync::syncMasterData(RunDone done)
{
    if (m_running || appState().syncProcessRunning) {
        if (done)
            done(makeError(syncerrors::kBusy, QStringLiteral("a synchronisation or an upload is running")));
        return;
    }
    if (done)
        m_waiting.append(std::move(done));
    auto run = std::make_shared<Run>();
    run->store = targetStore();
    m_running = true;
    appState().syncProcessRunning = true;
    if (!run->store)
        return endRun(run, storeNotOpen());

    // A status reply that does not read ends the run before any module is touched.
    Client::init().send(HttpCall::Verb::Get, ApiPath("/master-sync/status"), {}, this,
                        [this, run](const HttpReply &reply) {
                            auto status = readMasterStatus(reply);
                            if (!status.ok())
                                return endRun(run, status.error());
                            run->status = std::move(status).value();
                            runModule(run, 0);
                        });
}

// Running past the last module ends the run with the collected report as a success.
void MasterDataSync::runModule(std::shared_ptr<Run> run, int index)
{
    if (index >= masterModules().size())
        return endRun(run, run->report);
    const MasterModuleInfo &info = masterModules()[index];
    run->moduleRows = 0;
    run->modulePulled = false;
    run->moduleSkipped = false;

    auto serverMark = syncFindLastUpdate(run->status, info.serverName);
    if (!serverMark.ok())
        return endRun(run, serverMark.error());
    auto rows = localRowCount(*run->store, info.module);
    if (!rows.ok())
        return endRun(run, rows.error());
    // The stored mark is used only when it is present, the table has rows, and it parses;
    // otherwise the module is pulled from the start mark. For example, a table emptied by hand
    // with its mark still stored is pulled in full.
    QString localMark = kStartMark;
    const QString stored = storedMark(info.markKey);
    if (!stored.isEmpty() && *rows > 0) {
        auto normal = normaliseMark(stored);
        if (normal.ok())
            localMark = *normal;
    }
    // Equal marks mean nothing changed. The next module starts at once in the same call, without
    // finishModule.
    if (localMark == *serverMark)
        return runModule(run, index + 1);
    run->modulePulled = true;
    run->report.modulesPulled.append(info.serverName);
    requestPage(run, index, localMark, *serverMark, 0, 0);
}

// Pages are asked for by offset, advancing by the module's page size. With a page size of 500 the
// offsets run 0, 500, 1000, and after maxPagesPerModule pages without an empty one the run ends
// with kEndless.
void MasterDataSync::requestPage(std::shared_ptr<Run> run, int index, const QString &localMark,
                                 const QString &serverMark, qint64 offset, int pages)
{
    const MasterModuleInfo &moduleInfo = masterModules()[index];
    if (pages >= maxPagesPerModule)
        return endRun(
            run,
            makeError(syncerrors::kEndless,
                      QStringLiteral("%1 did not end after %2 pages").arg(moduleInfo.serverName).arg(pages)));
    ApiPath path("/master-sync/list");
    path.query("lastupdate", localMark)
        .query("module", moduleInfo.serverName)
        .query("offset", QString::number(offset))
        .query("limit", QString::number(moduleInfo.pageSize))
        .query("action", QStringLiteral("all"));
    Client::init().send(
        HttpCall::Verb::Get, path, {}, this,
        [this, run, index, localMark, serverMark, offset, pages](const HttpReply &reply) {
            // Looked up again from the index, since only the index is captured.
            const MasterModuleInfo &info = masterModules()[index];
            auto checked = checkReply(reply);
            if (!checked.ok() && checked.error().code == errors::kRefused) {
                // The back office did not serve this module now: its mark stays, the run goes on.
                run->report.modulesRefused.append(info.serverName);
                return finishModule(run, index);
            }
            if (!checked.ok())
                return endRun(run, checked.error());
            auto envelope = ApiResponse::fromMap(*checked);
            if (!envelope.ok())
                return endRun(run, envelope.error());
            const std::string name = info.serverName.toStdString();
            if (!envelope->data.is_object() || !envelope->data.contains(name))
                return endRun(run,
                              makeError(errors::kFormat,
                                        QStringLiteral("the page has no member %1").arg(info.serverName)));
            // The page's member for this module is handed to the apply, which reports removed,
            // stored, written, deleted and skipped rows.
            auto outcome = applyMasterPage(*run->store, info.module, envelope->data[name]);
            if (!outcome.ok()) {
                qCWarning(lcCloud).noquote() << "master-data: page of" << info.serverName
                                             << "not applied:" << outcome.error().toString();
                // A category page that fails to apply ends only its module; its mark is not saved,
                // so the next run pulls the categories again.
                if (info.module == MasterModule::Category)
                    return finishModule(run, index); // the categories wait for the next run
                return endRun(run, outcome.error());
            }
            run->report.skipped += outcome->skipped;
            run->moduleSkipped = run->moduleSkipped || !outcome->skipped.isEmpty();
            // An empty page is the only normal end of a module's pull.
            if (outcome->isEmpty()) {
                // The end of the change set: everything up to the server's mark is stored, unless
                // rows were left out. Then the mark stays where this pull started, before the
                // first of them, so the next run asks for them again (the rows that did read come
                // again too and replace themselves by key).
                const QString mark = run->moduleSkipped ? localMark : serverMark;
                if (auto saved = appState().appStorage->setText(info.markKey, mark); !saved.ok())
                    qCWarning(lcCloud).noquote()
                        << "master-data: mark not saved:" << saved.error().toString();
                return finishModule(run, index);
            }
            // Progress counts the rows of the module so far across pages, not the rows of this
            // page.
            const qint64 applied = outcome->removed + outcome->stored;
            run->moduleRows += applied;
            run->report.rowsApplied += applied;
            run->report.rowsWritten += outcome->written + outcome->deleted;
            Q_EMIT progress(info.serverName, run->moduleRows);
            requestPage(run, index, localMark, serverMark, offset + info.pageSize, pages + 1);
        },
        kMaxMasterDataReplyBytes);
}

// Reached only after a module was pulled, including a refused one. Product changes set a flag that
// endRun consumes.
void MasterDataSync::finishModule(std::shared_ptr<Run> run, int index)
{
    const MasterModuleInfo &info = masterModules()[index];
    if (info.module == MasterModule::Product)
        syncState().productBarcodeChanged = true;
    // Table states are completed from the stored tables, and a failure ends the whole run.
    if (info.module == MasterModule::Table && run->modulePulled) {
        if (auto made = completeTableStates(*run->store); !made.ok())
            return endRun(run, made.error());
    }
    runModule(run, index + 1);
}

// On success the rows left out are logged one by one, then grouped by module. The grouped map
// replaces the previous run's in syncState. A failed run leaves that map as it was.
void MasterDataSync::endRun(std::shared_ptr<Run> run, Result<SyncRunReport> outcome)
{
    const bool complete = outcome.ok();
    if (complete) {
        syncState().syncMasterSuccess = true;
        QMap<QString, QStringList> skipped;
        for (const SkippedRow &s : outcome->skipped) {
            qCWarning(lcCloud).noquote() << "master-data: left out" << s.toString();
            skipped[s.module].append(s.key);
        }
        for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
            qCWarning(lcCloud).noquote()
                << "master-data:" << it->size() << "rows of" << it.key()
                << "left out, asked for again at the next run:" << it->join(QStringLiteral(", "));
        syncState().masterRowsSkipped = skipped;
    } else {
        qCWarning(lcCloud).noquote() << "master-data run ended:" << outcome.error().toString();
    }
    // The flag is cleared before the work starts and set again on any failure, so the products
    // left over are taken up after the next successful run.
    if (complete && syncState().productBarcodeChanged && run->store) {
        syncState().productBarcodeChanged = false;
        // Over the whole catalogue, a batch a turn; the run ends once every product is done.
        auto completion = std::make_shared<StockStatusCompletion>();
        if (VoidResult started = completion->start(*run->store); !started) {
            syncState().productBarcodeChanged = true;
            qCWarning(lcCloud).noquote() << "master-data: stock-status rows:" << started.error().toString();
            return finishRun(std::move(outcome));
        }
        return completeStockStatusStep(run, std::move(outcome), completion);
    }
    finishRun(std::move(outcome));
}

// Each call does one batch of stockStatusBatch products. When the completion is not yet done, the
// next batch is queued with a zero timer so the event loop turns between batches. A failing batch
// still finishes the run with its outcome.
void MasterDataSync::completeStockStatusStep(std::shared_ptr<Run> run, Result<SyncRunReport> outcome,
                                             std::shared_ptr<StockStatusCompletion> completion)
{
    if (!completion->done()) {
        auto stepped = completion->step(*run->store, stockStatusBatch);
        if (!stepped) {
            // The rows of this batch and after wait for the next run.
            syncState().productBarcodeChanged = true;
            qCWarning(lcCloud).noquote() << "master-data: stock-status rows:" << stepped.error().toString();
            return finishRun(std::move(outcome));
        }
        if (!*stepped) {
            QTimer::singleShot(0, this, [this, run, outcome = std::move(outcome), completion]() mutable {
                completeStockStatusStep(run, std::move(outcome), completion);
            });
            return;
        }
    }
    // The counts reach the report only when the outcome is a success.
    if (outcome.ok()) {
        outcome->stockStatusRows = completion->made();
        outcome->stockStatusSteps = completion->steps();
    }
    finishRun(std::move(outcome));
}

// The flags are cleared before the waiters are called, so a waiter may start a new run. The
// waiting list is swapped out first, so a waiter queued during these calls belongs to the next
// run, not this one.
void MasterDataSync::finishRun(Result<SyncRunReport> outcome)
{
    const bool complete = outcome.ok();
    m_running = false;
    appState().syncProcessRunning = false;
    const QList<RunDone> waiting = std::exchange(m_waiting, {});
    for (const RunDone &done : waiting)
        done(outcome);
    releaseFreedMemory(); // the run's pages and records, freed but still held by the heap
    Q_EMIT runEnded(complete);
}

} // namespace zelu::cloud
