/*
 * Builds the table snapshot from the store and posts it under the branch code through
 * ApiRepository's radisPost. TableStateUpload throttles the posting. trigger marks the state
 * dirty. schedule sends at once when the interval since the last post start has passed, or arms
 * the single-shot timer for the rest. The reply handler calls schedule again, so a trigger that
 * came during a post is sent afterwards.
 */
#include "tablestateupload.h"

#include "apirepository.h"

#include "common/appstate.h"
#include "common/log.h"
#include "store/entities/tableobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/store.h"
#include "store/storeopen.h"

namespace zelu::cloud
{

Result<Json> systemInfoSnapshot(store::Store &store)
{
    // If either read fails, its error is returned and nothing is posted.
    auto tables = store.box<TableObjectBoxStruct>().getAll();
    if (!tables.ok())
        return tables.error();
    auto states = store.box<TableProcessObjectBoxStruct>().getAll();
    if (!states.ok())
        return states.error();
    Json tableList = Json::array();
    for (const auto &t : *tables)
        tableList.push_back(t.toJson());
    Json stateList = Json::array();
    for (const auto &s : *states)
        stateList.push_back(s.toJson());
    Json out = Json::object();
    out["tableObjectBox"] = std::move(tableList);
    out["tableProcessObjectBox"] = std::move(stateList);
    return out;
}

TableStateUpload &TableStateUpload::instance()
{
    // Allocated once and never deleted, so the instance stays valid for the whole process.
    static TableStateUpload *upload = new TableStateUpload();
    return *upload;
}

TableStateUpload::TableStateUpload(QObject *parent, int intervalMs) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { send(); });
}

void TableStateUpload::trigger()
{
    m_dirty = true;
    schedule();
}

void TableStateUpload::schedule()
{
    // Nothing starts while a post is out or the timer runs. The dirty flag keeps the request alive
    // until the reply or the timer calls back.
    if (m_inFlight || m_timer.isActive() || !m_dirty)
        return;
    const int interval = m_timer.interval();
    // Example: with a 300 ms interval and the last post started 120 ms ago, the timer is armed for
    // 180 ms. With no post yet, the snapshot is sent at once.
    if (!m_sinceLast.isValid() || m_sinceLast.elapsed() >= interval)
        return send();
    m_timer.start(int(interval - m_sinceLast.elapsed()));
}

void TableStateUpload::send()
{
    store::Store *s = store ? store : objectBoxStore();
    // Cleared before the reads, so a trigger during the post marks the state dirty again. A failed
    // read drops the request until the next trigger.
    m_dirty = false;
    if (!s) {
        qCWarning(lcCloud) << "table state: the local store is not open";
        return;
    }
    auto snapshot = systemInfoSnapshot(*s);
    if (!snapshot.ok()) {
        qCWarning(lcCloud).noquote() << "table state:" << snapshot.error().toString();
        return;
    }
    m_inFlight = true;
    // The interval is counted from the start of a post, not from its reply.
    m_sinceLast.start();
    ApiRepository().radisPost(
        appState().branchCode, json::dump(*snapshot), this, [this](Result<bool> answer) {
            m_inFlight = false;
            if (!answer.ok())
                qCInfo(lcCloud).noquote() << "table state not taken:" << answer.error().toString();
            // ok is true only when the call succeeded and the back office answered true.
            Q_EMIT posted(answer.ok() && *answer);
            schedule();
        });
}

void systemInfoSendToServer()
{
    TableStateUpload::instance().trigger();
}

} // namespace zelu::cloud
