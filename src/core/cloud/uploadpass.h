#pragma once

#include "common/result.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace zelu::store
{
class Store;
}

namespace zelu::cloud
{

// The upload of saved bills (as sale invoices and returns) and shift records. The store is the
// queue: a bill waits while its `is_sync` is false, a shift record while its `isSync` is. A pass
// posts the bills waiting at its start, in the order they were saved, then the shift records.
//
// - A document is marked uploaded only after a reply that passes the reply check, and a bill
//   only when it has not changed since it was read for the post (a reprint, a tax invoice or a
//   cancellation during the post sends it again at the next pass).
// - A document the back office refuses (a 4xx status, an error reply, "success": false), or one
//   whose record cannot be built, is set aside with the reason and posted again by a later pass;
//   the documents after it go on.
// - A transport failure (no reply, a time-out, a 5xx status) ends the pass at once; the next pass
//   starts from that document.
// - Passes never overlap each other nor a master-data run (appState().syncProcessRunning); a
//   trigger that comes meanwhile asks for one more pass after it.
class UploadPass : public QObject
{
    Q_OBJECT
public:
    static UploadPass &instance();
    explicit UploadPass(QObject *parent = nullptr);

    // The trigger (payment completion, a table closed from a staff device, a shift record
    // stored, the main menu opening, the synchronisation timer). Returns at once.
    void syncBillProcess();

    bool isRunning() const { return m_running; }
    bool morePending() const { return m_pending; }

    // Documents set aside by the latest passes, by "bill <number>" or "shift <key>", with the
    // reason; an entry goes once the document is uploaded.
    const QMap<QString, QString> &setAside() const { return m_setAside; }

    // The store the pass reads and marks; the terminal's open store when null.
    store::Store *store = nullptr;

    // Whether any bill or shift record waits (the timer starts a pass only then).
    bool anythingWaiting() const;

Q_SIGNALS:
    // A pass ended; `complete` false when a transport failure or the network stopped it.
    void passEnded(bool complete);

private:
    struct Pass;
    void startPass();
    void signInThenUpload(std::shared_ptr<Pass> pass);
    void uploadBills(std::shared_ptr<Pass> pass);
    void postBill(std::shared_ptr<Pass> pass, std::size_t index);
    void postShift(std::shared_ptr<Pass> pass, std::size_t index);
    void endPass(std::shared_ptr<Pass> pass, bool complete);
    store::Store *targetStore() const;

    bool m_running = false;
    bool m_pending = false;
    QMap<QString, QString> m_setAside;
};

} // namespace zelu::cloud
