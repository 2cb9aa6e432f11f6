#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace zelu::store
{
class Store;
}

namespace zelu::cloud
{

// The snapshot of every stored table and table state, as the back office takes it:
// {"tableObjectBox": [...], "tableProcessObjectBox": [...]}, each list in store order.
Result<Json> systemInfoSnapshot(store::Store &store);

// The table-state upload that follows every command of an open order. At most one post is in
// flight and at most one starts per interval; the state is read from the store when the post
// starts, so a burst of commands sends the last state once, not every one. Failures are logged
// and dropped: the next command sends the whole state again.
class TableStateUpload : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultIntervalMs = 300;

    static TableStateUpload &instance();
    explicit TableStateUpload(QObject *parent = nullptr, int intervalMs = defaultIntervalMs);

    // Asks for an upload of the state as it will be when the upload starts. Returns at once.
    void trigger();

    bool inFlight() const { return m_inFlight; }
    bool isScheduled() const { return m_timer.isActive(); }

    // The store to read; the terminal's open store when null.
    store::Store *store = nullptr;

Q_SIGNALS:
    // One post ended, whatever the back office answered.
    void posted(bool ok);

private:
    void send();
    void schedule();

    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    bool m_inFlight = false;
    bool m_dirty = false;
};

// The trigger for the sale screen and the local server.
void systemInfoSendToServer();

} // namespace zelu::cloud
