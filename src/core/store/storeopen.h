#pragma once

#include "common/result.h"
#include "model.h"
#include "record.h"
#include "store.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zelu
{

// The terminal's one open store, for the life of the process.
store::Store *objectBoxStore(); // null until objectBoxInit() has succeeded
bool objectBoxReady();

// The error (errors::kClosed) of a call that needs the terminal's store while none is open.
Error storeNotOpen();

// Opens the store of the current shop (appState().shopId) in
// "<documents>/objectbox<shopId><suffix>" with the entities of `model` (the terminal's:
// zelu::terminalModel(), which lives as long as the process) and keeps what it holds, with the
// start-up check's child walking the store while the event loop goes on; `done` gets the
// opening's result, in a later turn when a child runs (never after `context` is gone; a null
// context always gets it). The opening first takes the lock of the data folder (storeopenlock.h):
// while another terminal holds it the result is "store.locked", with the cashier's text, and
// nothing of the store is touched. `model` must outlive the call, as terminalModel() does. The first
// success of the process opens it; later calls return at once, and a call while an opening runs
// waits for that one.
//
// A store that cannot be read (damaged or cut-short files, another model or format, damage
// found while the last run used it) is recovered: what still reads of it is taken into a new
// store built in "<folder>.staging" (through LMDB in children, then a scan of its pages), and
// only then is it moved aside under a timestamped name and the new one put in its place; this is
// logged and reported through storeProblemHook(). So is a store that opens without bills while
// noteBillState() says it had some. A start after a power cut in a recovery goes on with it (see
// storerecovery_p.h). The new store is put in place only when it is complete; when it cannot be
// (a full disk) the store stays as it was and closed, the cashier is told how much room is
// needed, and the next start tries again ("store.full"). A recovery that stopped short (its
// time ran out) puts what it took in place and leaves the rest to the next starts, which take
// over from the store kept aside what the store in place lacks. Errors: "store.shopId" for a shop id that is
// not 1 to 64 letters, digits,
// '-' or '_'; "store.open" when no store can be opened.
void objectBoxInitAsync(const std::vector<store::EntityDef> &model, QObject *context,
                        std::function<void(VoidResult)> done);
// The same, waiting for the result in an event loop of its own when a child runs.
VoidResult objectBoxInit(const std::vector<store::EntityDef> &model);

// What the store's opening is doing, for the splash to show: a text for the cashier while it
// checks or recovers the store, empty otherwise.
class StoreOpeningStatus : public QObject
{
    Q_OBJECT
public:
    static StoreOpeningStatus &instance();
    QString text() const { return m_text; }
    void set(const QString &text);

Q_SIGNALS:
    void changed(const QString &text);

private:
    QString m_text;
};

// How the start-up check of the store runs: the program started for it (the terminal itself)
// with `arguments` before the check's own. With no program the check runs in this process.
struct StoreCheckProcess {
    QString program;
    QStringList arguments;
    int timeoutMs = 60000; // a walk that takes longer is taken for one that never ends
    // The time of a whole recovery, every child of it together: what has not come over by then
    // stays in the store kept aside.
    int recoveryBudgetMs = 120000;
};
StoreCheckProcess &storeCheckProcess();
inline constexpr char kStoreCheckFlag[] = "--check-store";
inline constexpr char kStoreSalvageFlag[] = "--salvage-store";
inline constexpr char kStoreScanFlag[] = "--scan-store";
inline constexpr char kStoreTakeoverFlag[] = "--takeover-store";

// The work of such a child, when `arguments` (the program's, without its name) begin with one of
// the flags: "--check-store <folder>" opens and walks the store, takes out the records that do
// not read and says its verdict on stdout; "--salvage-store <from> <to> <entity> <id> [<skip>]"
// copies what reads of a damaged store into a new one through LMDB; "--scan-store <from> <to>"
// takes what a scan of the damaged store's data file's pages still finds and the new store lacks;
// "--takeover-store <aside> <folder>" takes into the store in place what a scan of a store kept
// aside finds of the boxes of takeoverBoxes() and the store in place lacks. Each works under the
// lock of the data folder its terminal handed down (storeopenlock.h), and is refused (exit code
// 3) while another process holds it. A write the new store refuses is said as "unwritable <code>
// <message>". Returns the exit code, or -1 for arguments that ask for none of them.
int runStoreChild(const QStringList &arguments, const std::vector<store::EntityDef> &model);

// Empties every box in one transaction, then removes the synchronisation marks from the
// settings (appState().appStorage). Nothing is removed when the boxes cannot be emptied.
VoidResult objectBoxDeleteAll();

// Run once the store has opened; the order engine sets it to its loadPosHoldProcess.
std::function<void()> &afterStoreOpened();

// What the store cannot know of bills (it knows boxes and records), handed in by the layer that
// defines them: zelu::installTerminalStoreHooks() sets both, in the terminal and in each of its
// store children, before the store is opened or scanned.
//
// Of two versions of a record of box `entityId` found by a page scan where neither can be told the
// newer, true when `candidate` is to be taken rather than `chosen`. Unset, the first found stays.
std::function<bool(int entityId, QByteArrayView candidate, QByteArrayView chosen)> &scanPreferenceHook();
// The bills of `store` not yet sent to the back office; nullopt when they cannot be counted. Unset
// or failing, the count noted beside the store (billState()) stands.
std::function<std::optional<qint64>(store::Store &store)> &unsentBillCounter();
// The numbers of the bills a store holds only in part (lines whose bill did not come over, a
// bill whose lines do not add up to it), as the order engine tells them. Asked of the new store
// after a damaged one was taken into it, so that the cashier is told which bills neither the
// copy nor the scan of the pages found whole; unset, nothing is named.
std::function<QStringList(store::Store &)> &billsNotWholeHook();

// The records a store kept aside after a recovery that stopped short must not keep from the
// upload: per box, the key that names a record among those of its box (a bill by its number).
// Handed in by the layer that knows them (installTerminalStoreHooks()); boxes not listed are left
// in the store kept aside.
struct TakeoverBox {
    int entityId = 0;
    std::function<QString(const store::RecordView &record)> key; // may throw a RecordError
};
std::vector<TakeoverBox> &takeoverBoxes();

// Called before each step of a recovery that changes what the next start finds ("marker",
// "swap-note", "swap-rename", "swap-rename-new"), so that a test can cut a start there. Unset in
// the terminal.
std::function<void(const char *step)> &recoveryStepHook();

// Called with a message for the cashier when the store is found damaged (at a start or while
// running) or comes back empty although it held bills; the message names the unsent bills the
// store held. The screens set it to show the message; by default it is only logged.
std::function<void(const QString &message)> &storeProblemHook();

// What the terminal knows of its bills outside the store: the last bill number and the count
// of bills not yet uploaded. Kept in "<store folder>.bills.json" beside the store, so that a
// store that comes back empty or damaged can be told apart from a new one, and so that the bill
// numbers of a store put aside are never given again. The bill saving and the upload call these
// after each change; an empty `lastDocNumber` keeps the one noted before.
void noteBillState(const QString &lastDocNumber, qint64 unsentBills);
struct BillState {
    QString lastDocNumber;
    qint64 unsentBills = 0;
    bool storeHeldBills =
        false; // the store has held a bill (a new one put in place of a damaged one has not)
};
BillState billState(); // of the open store's folder; empty when none was noted

// The folder objectBoxInit() uses for a shop id, or an error for a shop id it refuses.
Result<QString> objectBoxDirectory(const QString &shopId);

// The synchronisation marks that objectBoxDeleteAll() removes. A start that puts the store aside
// without taking all of it over removes them too, and a start that takes a damaged record out of
// a box of master data removes the mark of that box, so that the next pull brings everything again.
const QStringList &syncMarkKeys();

// Closes the store so that a test can open it again, and lets go of the lock of the data folder
// so that the test can start terminals there; never called by the program.
void objectBoxCloseForTests();

} // namespace zelu
