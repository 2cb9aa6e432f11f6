#pragma once

#include "common/result.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

namespace zelu::store
{
class Store;
}

namespace zelu::cloud
{

// How long the uploads keep away from a back office that failed them: the wait after the first
// failed pass, doubled after each further one, up to the longest.
struct UploadBackoff {
    int firstMs = 10 * 1000;
    int longestMs = 5 * 60 * 1000;

    int waitAfter(int failedPasses) const;
};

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
// - Any other outcome ends the pass at once, and the next pass waits (UploadBackoff): a post that
//   got no usable answer (a 5xx status, a body that is not JSON, a connection closed or silent
//   after the request went out) may have been stored all the same, and a post that never left
//   (no network, no connection, refused credentials) would only fail again. Triggers during the
//   wait (a new bill) ask for the pass that ends it; a complete pass resets the wait.
// - A document whose post had such an unclear outcome is posted again only after the wait, also
//   when the back office answering again (a complete master-data run) or the network coming back
//   ends the wait early for the others. Every post of a document carries its number and its own
//   key (the Idempotency-Key header for an invoice, "guidfixed" for a shift record), so the back
//   office keeps one.
// - The document being posted is written to the settings ("uploadState") before its post, so a
//   program that ends between the post and the mark waits after its restart before posting it
//   again.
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

    // The back office answered again (a master-data run completed) or the network came back: a
    // wait in force ends now, except for documents whose last post had an unclear outcome.
    void resumeNow();

    bool isRunning() const { return m_running; }
    bool morePending() const { return m_pending; }
    bool isWaiting() const { return m_wait.isActive(); }
    int failedPasses() const { return m_failedPasses; }

    // Documents set aside by the latest passes, by "bill <number>" or "shift <key>", with the
    // reason; an entry goes once the document is uploaded.
    const QMap<QString, QString> &setAside() const { return m_setAside; }

    // The store the pass reads and marks; the terminal's open store when null.
    store::Store *store = nullptr;
    // The waits between failed passes; tests shorten them.
    UploadBackoff backoff;

    // Whether any bill or shift record waits (the timer starts a pass only then).
    bool anythingWaiting() const;

Q_SIGNALS:
    // A pass ended; `complete` false when a failure, the network or a missing sign-in stopped it.
    void passEnded(bool complete);
    // The uploads keep away from the back office for `ms` milliseconds.
    void waitStarted(int ms);

private:
    struct Pass;
    enum class End { Complete, Failed, Skipped };
    void loadState();
    void saveState();
    void startPass();
    void signInThenUpload(std::shared_ptr<Pass> pass);
    void uploadBills(std::shared_ptr<Pass> pass);
    void postBill(std::shared_ptr<Pass> pass, std::size_t index);
    void postShift(std::shared_ptr<Pass> pass, std::size_t index);
    void endPass(std::shared_ptr<Pass> pass, End end);
    void startWait(int ms);
    bool held(const QString &key) const;
    void posting(const QString &key);
    void posted(const QString &key, bool clear);
    store::Store *targetStore() const;

    bool m_running = false;
    bool m_pending = false;
    bool m_loaded = false;
    int m_failedPasses = 0;
    QTimer m_wait;
    QElapsedTimer m_clock;
    // Documents ("bill <key>", "shift <key>") whose last post had an unclear outcome, with the
    // time on m_clock before which they are not posted again.
    QHash<QString, qint64> m_unclear;
    QString m_posting; // the document whose post is on its way
    QMap<QString, QString> m_setAside;
};

} // namespace zelu::cloud
