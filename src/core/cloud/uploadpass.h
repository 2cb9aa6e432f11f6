#pragma once

#include "common/result.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace zelu::store
{
class Store;
}

namespace zelu::cloud
{

// How long the uploads keep away from a back office that failed them: the wait after the first
// failed pass (or the first refusal of a document), doubled after each further one, up to the
// longest.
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
// - A bill the back office accepted and the store then could not mark keeps its posts and waits
//   as a refused one does, so it is posted at most kMaxPostsPerHour times an hour however long
//   the store cannot write; the cashier is told (marksFailing) until a mark succeeds again.
// - A document the back office refuses (a 4xx status, 401, 403, 408 and 429 included, an error
//   reply, "success": false) is set aside with the back office's reason and waits on its own
//   (refusedBackoff, growing with each refusal) before it is posted again; the documents after it
//   go on. One whose record cannot be built is set aside too and tried again by the next pass
//   (nothing leaves for it). The cashier sees the documents set aside (setAsideChanged).
// - No document is posted more than kMaxPostsPerHour times in any hour without being accepted,
//   whatever answers come and however often the program restarts.
// - A post that never reached the back office (refused, unreachable, host not found, closed before
//   the request went out, or no network at all, so that the pass posts nothing) does not count
//   towards the document's posts: it ends the pass, and the next pass comes after a wait
//   (UploadBackoff) of at most unreachedWaitMs, so what waits arrives soon after the back office
//   is back. The cashier is told once the back office has been out of reach for longOutageMs.
// - A post that got no usable answer (a 5xx status, a body that is not JSON, a connection closed
//   or silent after the request went out) may have been stored all the same: it counts, ends the
//   pass, and the next pass waits (UploadBackoff). Triggers during a wait (a new bill) ask for the
//   pass that ends it; a complete pass resets the wait.
// - A document whose post had such an unclear outcome is posted again only after the wait, also
//   when the back office answering again (a complete master-data run) or the network coming back
//   ends the wait early for the others. Every post of a document carries its number and its own
//   key (the Idempotency-Key header for an invoice, "guidfixed" for a shift record), so the back
//   office keeps one.
// - Each post is written to the settings ("uploadState") before it leaves, with the document's
//   earlier posts of the hour, refusals and wait, so a program that ends between the post and
//   the mark counts that post after its restart and waits before posting it again. A post that
//   cannot be written down (the settings cannot be written) does not leave; the pass ends.
// - Passes never overlap each other nor a master-data run (appState().syncProcessRunning); a
//   trigger that comes meanwhile asks for one more pass after it.
class UploadPass : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxPostsPerHour = 2;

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
    // Whether the uploads keep away from the back office after a failed pass.
    bool isWaiting() const { return m_waitUntil > now(); }
    int failedPasses() const { return m_failedPasses; }

    // Documents set aside, by "bill <number>" or "shift <key>", with the reason (for a refusal,
    // the back office's own words); an entry goes once the document is uploaded. Refusals are
    // kept across a restart.
    const QMap<QString, QString> &setAside() const { return m_setAside; }
    // Bills the back office accepted could not be marked uploaded: the store cannot write.
    bool marksFailing() const { return m_marksFailing; }

    // The store the pass reads and marks; the terminal's open store when null.
    store::Store *store = nullptr;
    // The waits between failed passes; tests shorten them.
    UploadBackoff backoff;
    // The waits of a refused document before its next post.
    UploadBackoff refusedBackoff{60 * 1000, 60 * 60 * 1000};
    // The longest wait after passes whose posts did not reach the back office.
    int unreachedWaitMs = 30 * 1000;
    // How long the back office may stay out of reach before the cashier is told.
    qint64 longOutageMs = 10 * 60 * 1000;
    // The time in milliseconds since the epoch; tests move it.
    std::function<qint64()> clock;

    // Whether any bill or shift record waits (the timer starts a pass only then).
    bool anythingWaiting() const;

Q_SIGNALS:
    // A pass ended; `complete` false when a failure, the network or a missing sign-in stopped it.
    void passEnded(bool complete);
    // The uploads keep away from the back office for `ms` milliseconds.
    void waitStarted(int ms);
    // setAside() changed.
    void setAsideChanged();
    // marksFailing() changed.
    void marksFailingChanged();

private:
    struct Pass;
    // Unreached: a post never reached the back office (refused, unreachable, closed before the
    // request went out).
    enum class End { Complete, Failed, Unreached, Skipped };
    // What is kept of a document that was posted and not (yet) accepted.
    struct Document {
        QString label;        // "bill <number>", "shift <key>"
        QList<qint64> posts;  // when it was posted within the last hour
        int refusals = 0;     // refusals in a row
        QString reason;       // the back office's reason for the latest refusal
        qint64 notBefore = 0; // not posted again before this time
        bool unclear = false; // its latest post had no clear outcome
    };
    void loadState();
    bool saveState(); // false when the settings did not take it
    void startPass();
    void signInThenUpload(std::shared_ptr<Pass> pass);
    void uploadBills(std::shared_ptr<Pass> pass);
    void postBill(std::shared_ptr<Pass> pass, std::size_t index);
    void postShift(std::shared_ptr<Pass> pass, std::size_t index);
    void endPass(std::shared_ptr<Pass> pass, End end);
    void noteUnreached();
    void startWait(int ms);
    void wakeAt(qint64 at);
    qint64 now() const;
    bool held(const QString &key);
    bool posting(const QString &key, const QString &label);
    void accepted(const QString &key, const QString &label);
    void refused(const QString &key, const QString &label, const QString &reason);
    void unmarked(const QString &key, const QString &label);
    void setMarksFailing(bool failing);
    void undelivered(const QString &key);
    void unclear(const QString &key);
    void setAsideAs(const QString &label, const QString &reason);
    store::Store *targetStore() const;

    bool m_running = false;
    bool m_pending = false;
    bool m_loaded = false;
    int m_failedPasses = 0;
    qint64 m_waitUntil = 0; // the wait after failed passes ends then (on clock())
    QTimer m_wait;          // ends the wait
    QTimer m_wake;          // a pass for the first document whose own wait ends
    // Documents ("bill <key>", "shift <key>") posted and not accepted yet.
    QHash<QString, Document> m_documents;
    QString m_posting; // the document whose post is on its way
    QMap<QString, QString> m_setAside;
    bool m_marksFailing = false;
    qint64 m_unreachedSince = 0; // the first of the passes in a row that did not reach it
    bool m_outageTold = false;
};

} // namespace zelu::cloud
