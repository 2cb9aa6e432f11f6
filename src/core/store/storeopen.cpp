#include "storeopen.h"

#include "boxcore.h"
#include "record.h"
#include "storechild_p.h"
#include "storeerrors.h"
#include "storeopen_p.h"
#include "storeopenlock.h"
#include "storerecovery_p.h"

#include "common/appstate.h"
#include "common/json.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/translation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

#include <sys/resource.h>
#include <sys/statvfs.h>

namespace zelu
{

namespace
{

// A fixed text of the build, appended to the store folder's name after the shop id.
const QString kPathSuffix;

std::unique_ptr<store::Store> &openStore()
{
    static std::unique_ptr<store::Store> s;
    return s;
}

bool validShopId(const QString &shopId)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
    return pattern.match(shopId).hasMatch();
}

QString billStatePath(const QString &folder)
{
    return folder + QStringLiteral(".bills.json");
}

BillState readBillStateFile(const QString &folder)
{
    QFile file(billStatePath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Result<Json> doc = json::parse(file.readAll());
    if (!doc.ok() || !doc->is_object()) {
        qCWarning(lcStore).noquote() << QStringLiteral("The note %1 is not readable; it is taken as empty.")
                                            .arg(billStatePath(folder));
        return {};
    }
    // The note is only a help: a value of the wrong kind (cut, edited by hand) counts as missing.
    const auto wrongKind = [&folder](const char *key) {
        qCWarning(lcStore).noquote()
            << QStringLiteral("The note %1 holds a wrong kind of value for \"%2\"; it is taken as missing.")
                   .arg(billStatePath(folder), QLatin1String(key));
    };
    BillState state;
    if (const auto number = doc->find("last_doc_number"); number != doc->end()) {
        if (number->is_string())
            state.lastDocNumber = json::qstr(number->get<std::string>());
        else if (!number->is_null())
            wrongKind("last_doc_number");
    }
    if (const auto unsent = doc->find("unsent_bills"); unsent != doc->end()) {
        if (unsent->is_number_integer() && unsent->get<qint64>() >= 0)
            state.unsentBills = unsent->get<qint64>();
        else
            wrongKind("unsent_bills");
    }
    // Notes written before the key: a noted number meant the store held bills.
    const auto held = doc->find("store_held_bills");
    if (held != doc->end() && !held->is_boolean())
        wrongKind("store_held_bills");
    state.storeHeldBills =
        held != doc->end() && held->is_boolean() ? held->get<bool>() : !state.lastDocNumber.isEmpty();
    return state;
}

// The note of the open store's folder as last read or written, so that reading it costs no file.
struct NotedState {
    QString folder;
    BillState state;
};

NotedState &notedState()
{
    static NotedState noted;
    return noted;
}

BillState readBillState(const QString &folder)
{
    NotedState &noted = notedState();
    if (noted.folder != folder) {
        noted.folder = folder;
        noted.state = readBillStateFile(folder);
    }
    return noted.state;
}

void writeBillState(const QString &folder, const BillState &state)
{
    notedState() = NotedState{folder, state};
    Json doc = Json::object();
    doc["last_doc_number"] = json::str(state.lastDocNumber);
    doc["unsent_bills"] = state.unsentBills;
    doc["store_held_bills"] = state.storeHeldBills;
    QSaveFile file(billStatePath(folder));
    if (!file.open(QIODevice::WriteOnly) || file.write(json::dump(doc)) < 0 || !file.commit())
        qCWarning(lcStore) << "Cannot write" << billStatePath(folder);
}

// The note a start leaves beside the store while it opens and checks it.
QString openingNotePath(const QString &folder)
{
    return folder + QStringLiteral(".opening");
}

QString &openFolder()
{
    static QString folder;
    return folder;
}

// The log gets the whole story in English; the cashier gets `cashierText`, from the
// translation table, with the unsent bills the store held when there were any.
void report(const QString &logText, const QString &cashierText)
{
    qCWarning(lcStore).noquote() << logText;
    if (storeProblemHook())
        storeProblemHook()(cashierText);
}

void report(const QString &text)
{
    report(text, text);
}

QString unsentText(const BillState &state)
{
    return QStringLiteral(" It held %1 bill(s) not yet sent to the back office%2.")
        .arg(state.unsentBills)
        .arg(state.lastDocNumber.isEmpty()
                 ? QString()
                 : QStringLiteral(", the last bill being %1").arg(state.lastDocNumber));
}

QString cashierUnsentText(const BillState &state)
{
    if (state.unsentBills <= 0)
        return {};
    if (state.lastDocNumber.isEmpty())
        return QLatin1Char(' ') + language(QStringLiteral("store_unsent_bills")).arg(state.unsentBills);
    return QLatin1Char(' ') + language(QStringLiteral("store_unsent_bills_last"))
                                  .arg(QString::number(state.unsentBills), state.lastDocNumber);
}

// The synchronisation mark of the master data a box holds (none for the till's own records).
QStringList syncMarksOfBox(int entityId)
{
    switch (entityId) {
    case 1:
        return {QStringLiteral("lastSyncBank")};
    case 4:
        return {QStringLiteral("lastSyncBuffetMode")};
    case 7:
        return {QStringLiteral("lastSyncTableZone")};
    case 12:
        return {QStringLiteral("lastSyncProductBarcode")};
    case 14:
        return {QStringLiteral("lastSyncCategory")};
    case 17:
    case 18: // a table's state is made again when the tables are pulled
        return {QStringLiteral("lastSyncTable")};
    case 19:
        return {QStringLiteral("lastSyncWallet")};
    default:
        return {};
    }
}

// Removes synchronisation marks from the settings, so that the next pull of their master data
// asks for all of it.
void forgetSyncMarks(const QStringList &keys, const QString &why)
{
    const auto &settings = appState().appStorage;
    if (!settings || keys.isEmpty())
        return;
    if (VoidResult removed = settings->removeMany(keys); !removed)
        qCWarning(lcStore).noquote() << "The synchronisation marks could not be removed:"
                                     << removed.error().toString();
    else
        qCInfo(lcStore).noquote() << QStringLiteral("The next pull brings all of %1 again: %2.")
                                         .arg(keys.join(QStringLiteral(", ")), why);
}

} // namespace

std::vector<TakeoverBox> &takeoverBoxes()
{
    static std::vector<TakeoverBox> boxes;
    return boxes;
}

std::function<void(const char *)> &recoveryStepHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

std::function<void(const QString &)> &storeProblemHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

void noteBillState(const QString &lastDocNumber, qint64 unsentBills)
{
    const QString folder = openFolder();
    if (folder.isEmpty())
        return;
    BillState state = readBillState(folder);
    if (!lastDocNumber.isEmpty()) {
        state.lastDocNumber = lastDocNumber;
        state.storeHeldBills = true;
    }
    state.unsentBills = unsentBills;
    writeBillState(folder, state);
}

BillState billState()
{
    return openFolder().isEmpty() ? BillState{} : readBillState(openFolder());
}

store::Store *objectBoxStore()
{
    return openStore().get();
}

bool objectBoxReady()
{
    return openStore() != nullptr;
}

Error storeNotOpen()
{
    return makeError(store::errors::kClosed, QStringLiteral("the local store is not open"));
}

std::function<void()> &afterStoreOpened()
{
    static std::function<void()> hook;
    return hook;
}

std::function<QStringList(store::Store &)> &billsNotWholeHook()
{
    static std::function<QStringList(store::Store &)> hook;
    return hook;
}

const QStringList &syncMarkKeys()
{
    static const QStringList keys{
        QStringLiteral("lastSyncCategory"),   QStringLiteral("lastSyncProductBarcode"),
        QStringLiteral("lastSyncInventory"),  QStringLiteral("lastSyncMember"),
        QStringLiteral("lastSyncBank"),       QStringLiteral("lastSyncTable"),
        QStringLiteral("lastSyncBuffetMode"), QStringLiteral("lastSyncTableZone"),
        QStringLiteral("lastSyncWallet"),
    };
    return keys;
}

Result<QString> objectBoxDirectory(const QString &shopId)
{
    if (!validShopId(shopId))
        return makeError(
            store::errors::kShopId,
            QStringLiteral(
                "The shop id is not 1 to 64 letters, digits, '-' or '_'; the store was not opened."));
    const QString documents = QDir::cleanPath(QDir(paths::documentsDir()).absolutePath());
    const QString folder = QDir::cleanPath(documents + QStringLiteral("/objectbox") + shopId + kPathSuffix);
    if (!folder.startsWith(documents + QLatin1Char('/')))
        return makeError(store::errors::kShopId,
                         QStringLiteral("The store folder would lie outside the documents folder."));
    return folder;
}

namespace
{

// What a salvage took into the new store: the records, and whether every record of the store
// put aside came over (then the new store holds all it held).
struct Salvage {
    std::int64_t copied = 0;
    bool whole = false;
};

// The bills of the open store not yet sent, or the noted count when they cannot be counted.
qint64 unsentNow(store::Store *s, const BillState &noted)
{
    const auto &count = unsentBillCounter();
    if (!s || !count)
        return noted.unsentBills;
    const std::optional<qint64> unsent = count(*s);
    return unsent ? *unsent : noted.unsentBills;
}

// The opening of the store at a start, on the event loop: the check in its child, and when the
// store cannot be used, its recovery (the salvage through LMDB in children of its own, the page
// scan in another, the swap of the folders). Nothing here waits for a child; the splash reads
// what it does from StoreOpeningStatus. One runs at a time: a start that asks while it runs
// waits for it.
class StoreOpening : public QObject
{
public:
    explicit StoreOpening(const std::vector<store::EntityDef> &model) : m_model(model) {}

    static QPointer<StoreOpening> &running()
    {
        static QPointer<StoreOpening> opening;
        return opening;
    }

    void addWaiter(QObject *context, std::function<void(VoidResult)> done)
    {
        m_waiters.push_back({QPointer<QObject>(context), context != nullptr, std::move(done)});
    }

    void start();

private:
    struct Waiter {
        QPointer<QObject> context;
        bool needsContext = false;
        std::function<void(VoidResult)> done;
    };

    void check();
    void checked(const CheckVerdict &verdict);
    void takeOver(const QString &aside);
    void tookOver(const QString &aside, bool ended, const Takeover &taken);
    void openFolderStore();
    void recover(const QString &why, const QString &cashierKey);
    void startSalvage();
    void salvageHere();
    void copyAttempt();
    void copyEnded();
    void salvaged();
    void stagingChecked(const CheckVerdict &verdict);
    void keepOldStore(const Error &why);
    void swap();
    void abandonSwap(const QString &why);
    void afterSwap();
    void finish(VoidResult result);
    void tellProgress();
    bool inProcess() const { return storeCheckProcess().program.isEmpty(); }
    QString staging() const { return stagingFolder(m_folder); }

    const std::vector<store::EntityDef> &m_model;
    std::vector<Waiter> m_waiters;
    QString m_folder;
    BillState m_noted; // the note beside the store as the start found it
    bool m_recovered = false;
    RecoveryNote m_note;
    Salvage m_salvage;
    QDeadlineTimer m_budget; // of the whole recovery, every child of it together
    // The copy through LMDB, in children started again past a record that stops one.
    int m_fromEntity = 0;
    qint64 m_fromId = 0;
    QStringList m_skip;
    int m_attempts = 0;
    bool m_lmdbWhole = false;
    // A write the new store refused: the recovery keeps the old store as it is.
    std::optional<Error> m_writeFailed;
    bool m_reachedEnd = true; // the salvage went through the whole damaged store
    QElapsedTimer m_toldProgress;
};

// Before each step of a recovery that changes what the next start finds.
void step(const char *name)
{
    if (recoveryStepHook())
        recoveryStepHook()(name);
}

void StoreOpening::start()
{
    const Result<QString> folder = objectBoxDirectory(appState().shopId);
    if (!folder) {
        qCWarning(lcStore) << folder.error().toString();
        return finish(folder.error());
    }
    m_folder = *folder;
    // One terminal per data folder: a second start touches nothing of the store, and none runs
    // without the lock.
    const FolderLockResult lock = lockDataFolder(QFileInfo(m_folder).absolutePath());
    if (lock == FolderLock::Busy)
        return finish(
            makeError(store::errors::kLocked, language(QStringLiteral("terminal_already_running"))));
    if (lock == FolderLock::Unusable)
        return finish(makeError(store::errors::kLocked, folderLockRefusal(lock)));
    notedState() = NotedState{};
    m_noted = readBillState(m_folder);
    // The note an earlier version left while it opened the store says nothing any more.
    QFile::remove(openingNotePath(m_folder));
    std::optional<RecoveryNote> note = readRecoveryNote(m_folder);
    if (note && note->phase == RecoveryNote::Phase::Salvage && !QDir(m_folder).exists()) {
        // A salvage never moves the store it reads: without one there is nothing to go on with.
        qCWarning(lcStore).noquote() << "The recovery note of" << m_folder
                                     << "tells a salvage of a store that is not there; it is removed.";
        removeRecoveryNote(m_folder);
        note.reset();
    }
    if (note) {
        // A recovery the last run did not end: the salvage starts again from the store it left
        // untouched; a swap is ended.
        m_recovered = true;
        m_note = std::move(*note);
        qCWarning(lcStore).noquote() << QStringLiteral(
                                            "A recovery of %1 did not end (%2); it goes on from its %3.")
                                            .arg(m_folder, m_note.why,
                                                 m_note.phase == RecoveryNote::Phase::Swap
                                                     ? QStringLiteral("swap")
                                                     : QStringLiteral("start"));
        if (m_note.phase == RecoveryNote::Phase::Swap)
            return swap();
        return startSalvage();
    }
    if (QFileInfo(staging()).exists() || QFileInfo(staging()).isSymLink()) {
        // No recovery swaps without its note, so a new store without one is none of ours to put
        // in place, with or without a store beside it: a salvage cut before its note, or a folder
        // left by another store.
        qCWarning(lcStore).noquote() << "A new store was left in" << staging()
                                     << "without a note; it is removed.";
        removeNewStore(staging());
    }
    if (QDir(m_folder).exists())
        return check();
    openFolderStore();
}

void StoreOpening::check()
{
    StoreOpeningStatus::instance().set(language(QStringLiteral("store_checking")));
    if (inProcess())
        return checked(checkHere(m_folder, m_model));
    // In a child, so that LMDB ending the process on a damaged page ends the child only: a child
    // that stops without a verdict is what says the store cannot be used. A power cut during the
    // check leaves nothing behind that a later start reads.
    auto verdict = std::make_shared<CheckVerdict>();
    auto said = std::make_shared<bool>(false);
    const qint64 limitMs = storeCheckProcess().timeoutMs;
    runStoreChildProcess(
        this, {QString::fromLatin1(kStoreCheckFlag), m_folder}, limitMs,
        [verdict, said](const QString &line) {
            if (line.startsWith(QLatin1String("record ")))
                verdict->tookOut(line.mid(7));
            else if (line == QLatin1String("verdict healthy"))
                *said = true;
            else if (line.startsWith(QLatin1String("verdict unreadable"))) {
                *said = true;
                verdict->unreadable = true;
                verdict->why = line.mid(19);
            }
        },
        [this, verdict, said, limitMs](ChildEnd end) {
            if (!end.started) {
                qCWarning(lcStore) << "The store check could not be started; checking here.";
                return checked(checkHere(m_folder, m_model));
            }
            if (!end.finished || !*said) {
                verdict->unreadable = true;
                verdict->why =
                    end.timedOut
                        ? QStringLiteral("the check of the store did not end within %1 s").arg(limitMs / 1000)
                        : QStringLiteral("the check of the store stopped without an answer");
            }
            checked(*verdict);
        });
}

// The check decides, not the mark of damage met while the last run used the store: a record
// that does not read is taken out and kept; only a store LMDB cannot open or walk is recovered.
void StoreOpening::checked(const CheckVerdict &verdict)
{
    if (verdict.unreadable)
        return recover(verdict.why, QStringLiteral("store_put_aside"));
    QFile::remove(m_folder + QLatin1Char('/') + QLatin1String(store::Store::kDamageMarker));
    // A box of master data that lost a record is pulled again from the start.
    QStringList marks;
    for (const int box : verdict.boxes)
        for (const QString &mark : syncMarksOfBox(box))
            if (!marks.contains(mark))
                marks << mark;
    marks.sort();
    forgetSyncMarks(marks, QStringLiteral("records of its box were taken out"));
    if (verdict.takenOut > 0)
        report(QStringLiteral("%1 damaged record(s) were taken out of the local store and kept in %2 "
                              "(box id: why): %3%4. Everything else is in use.")
                   .arg(verdict.takenOut)
                   .arg(m_folder + QStringLiteral(".damaged-records"),
                        verdict.setAside.join(QStringLiteral("; ")),
                        verdict.takenOut > verdict.setAside.size() ? QStringLiteral("; ...") : QString()),
               language(QStringLiteral("store_records_set_aside")).arg(verdict.takenOut));
    // A store put in place by a recovery that stopped short goes on taking over what the store
    // kept aside still holds.
    if (const QStringList asides = readTakeoverNote(m_folder); !asides.isEmpty())
        return takeOver(asides.first());
    openFolderStore();
}

// Takes over from the store kept aside at `aside` what the store in place lacks, in a child (the
// store aside is damaged), within the time of a recovery; what is not reached by then is taken at
// the next start.
void StoreOpening::takeOver(const QString &aside)
{
    StoreOpeningStatus::instance().set(language(QStringLiteral("store_recovering")).arg(0));
    if (inProcess()) {
        Result<Takeover> taken = Takeover{};
        if (auto target = store::Store::open(m_folder, m_model))
            taken = takeOverRecords(aside, **target, m_model, nullptr);
        else
            taken = target.error();
        if (!taken)
            qCWarning(lcStore).noquote()
                << "The takeover from" << aside << "failed:" << taken.error().toString();
        return tookOver(aside, taken.ok(), taken.valueOr(Takeover{}));
    }
    auto taken = std::make_shared<Takeover>();
    auto ended = std::make_shared<bool>(false);
    runStoreChildProcess(
        this, {QString::fromLatin1(kStoreTakeoverFlag), aside, m_folder},
        storeCheckProcess().recoveryBudgetMs,
        [this, taken, ended](const QString &line) {
            const QStringList parts = line.split(u' ');
            if (parts.size() == 3 &&
                (parts[0] == QLatin1String("taken") || parts[0] == QLatin1String("ended"))) {
                taken->records = parts[1].toLongLong();
                taken->bills = parts[2].toLongLong();
                *ended = parts[0] == QLatin1String("ended");
                m_salvage.copied = taken->records;
                tellProgress();
            }
        },
        [this, aside, taken, ended](ChildEnd end) {
            if (!end.started) {
                qCWarning(lcStore) << "The takeover could not be started; it waits for the next start.";
                return tookOver(aside, false, Takeover{});
            }
            tookOver(aside, end.finished && *ended, *taken);
        });
}

void StoreOpening::tookOver(const QString &aside, bool ended, const Takeover &taken)
{
    if (!ended) {
        qCWarning(lcStore).noquote()
            << QStringLiteral(
                   "The takeover from %1 stopped after %2 record(s); the next start goes on with it.")
                   .arg(aside)
                   .arg(taken.records);
        return openFolderStore();
    }
    // The next store kept aside, if there is one, waits for the next start.
    QStringList asides = readTakeoverNote(m_folder);
    asides.removeAll(aside);
    if (!writeTakeoverNote(m_folder, asides))
        qCWarning(lcStore).noquote() << "The takeover note of" << m_folder << "could not be written.";
    // The bills that came over now, and once more the bills no copy found whole.
    QStringList notWhole;
    if (billsNotWholeHook())
        if (auto opened = store::Store::open(m_folder, m_model))
            notWhole = billsNotWholeHook()(**opened);
    qCInfo(lcStore).noquote() << QStringLiteral("The takeover from %1 ended: %2 record(s), %3 bill(s).")
                                     .arg(aside)
                                     .arg(taken.records)
                                     .arg(taken.bills);
    if (taken.bills > 0 || !notWhole.isEmpty()) {
        QString text = language(QStringLiteral("store_bills_taken_over_later")).arg(taken.bills);
        if (!notWhole.isEmpty())
            text +=
                QLatin1Char(' ') +
                language(QStringLiteral("store_bills_not_whole")).arg(notWhole.join(QStringLiteral(", ")));
        report(QStringLiteral("%1 bill(s) left in the store kept aside as %2 were taken over.%3")
                   .arg(taken.bills)
                   .arg(aside, notWhole.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" Bills not whole: %1.").arg(notWhole.join(u' '))),
               text);
    }
    openFolderStore();
}

void StoreOpening::openFolderStore()
{
    Result<std::unique_ptr<store::Store>> opened = store::Store::open(m_folder, m_model);
    const auto unreadable = [](const Error &e) {
        return e.code == store::errors::kCorrupt || e.code == store::errors::kModel ||
               e.code == store::errors::kRecord;
    };
    if (!opened && unreadable(opened.error()) && !m_recovered)
        return recover(opened.error().message, QStringLiteral("store_put_aside"));
    // A store that comes back without a bill although bills were noted: its files were lost or
    // replaced. Keep what is there for whoever looks into it, and say so.
    if (opened && !m_recovered && (m_noted.unsentBills > 0 || m_noted.storeHeldBills)) {
        const Result<std::int64_t> bills = store::BoxCore(opened->get(), kBillEntityId).count();
        if (bills.ok() && *bills == 0) {
            opened->reset();
            return recover(QStringLiteral("it came back without any bill"),
                           QStringLiteral("store_came_back_empty"));
        }
    }
    if (!opened) {
        qCWarning(lcStore) << opened.error().toString();
        return finish(opened.error());
    }
    openStore() = std::move(opened.value());
    openFolder() = m_folder;
    openStore()->setDamageHandler([folderPath = m_folder](const Error &error) {
        // Saving stops at once: no bill goes into a store the cashier was told is damaged.
        if (store::Store *s = objectBoxStore())
            s->stopWrites();
        // Told once the call that met the damage has ended, so the count is that of the bills the
        // store holds after its last write.
        const auto tell = [folderPath, error] {
            BillState state = readBillState(folderPath);
            state.unsentBills = unsentNow(objectBoxStore(), state);
            report(QStringLiteral(
                       "The local store is damaged (%1). Saving stops; it will be checked at the next start. "
                       "Please call for support.")
                           .arg(error.message) +
                       unsentText(state),
                   language(QStringLiteral("store_damaged_in_use")) + cashierUnsentText(state));
        };
        if (QCoreApplication::instance())
            QTimer::singleShot(0, QCoreApplication::instance(), tell);
        else
            tell();
    });
    // A full disk refuses the write it cannot take and keeps what was saved; the cashier is
    // warned before it comes to that.
    openStore()->setLowDiskHandler([](std::int64_t freeBytes) {
        report(language(QStringLiteral("store_disk_low")).arg(freeBytes >> 20));
    });
    if (afterStoreOpened()) {
        try {
            afterStoreOpened()();
        } catch (const std::exception &e) {
            qCWarning(lcStore) << "Loading the open orders failed:" << e.what();
        } catch (...) {
            qCWarning(lcStore) << "Loading the open orders failed.";
        }
    }
    finish({});
}

// The store cannot be used: what still reads of it goes into a new store built beside it, and
// the old one is kept aside whole for whoever wants to look at it.
void StoreOpening::recover(const QString &why, const QString &cashierKey)
{
    m_recovered = true;
    m_note = RecoveryNote{};
    m_note.why = why;
    m_note.cashierKey = cashierKey;
    m_note.aside = asideFolderName(m_folder);
    // Without the note a power cut in the salvage is still safe: the next start finds the store
    // as it was and recovers it again.
    (void)writeRecoveryNote(m_folder, m_note);
    startSalvage();
}

void StoreOpening::startSalvage()
{
    if (!removeNewStore(staging()))
        qCWarning(lcStore).noquote() << "The unfinished new store" << staging() << "could not be removed.";
    m_salvage = Salvage{};
    m_budget = QDeadlineTimer(storeCheckProcess().recoveryBudgetMs);
    m_fromEntity = 0;
    m_fromId = 0;
    m_skip.clear();
    m_attempts = 0;
    m_lmdbWhole = false;
    m_writeFailed.reset();
    m_reachedEnd = true;
    m_toldProgress.invalidate();
    tellProgress();
    if (inProcess())
        return salvageHere();
    copyAttempt();
}

// At most a few times a second, however often the children report.
void StoreOpening::tellProgress()
{
    if (m_toldProgress.isValid() && !m_toldProgress.hasExpired(250))
        return;
    m_toldProgress.start();
    StoreOpeningStatus::instance().set(language(QStringLiteral("store_recovering"))
                                           .arg(QLocale(QLocale::English).toString(m_salvage.copied)));
}

// Copies what still reads of the store at `m_folder` into the new one at staging(): through LMDB
// first, record by record; where LMDB cannot open the store or a record or page does not read, a
// scan of its data file's pages takes what LMDB could not reach. Here, when no child is set.
void StoreOpening::salvageHere()
{
    const QString aside = m_folder;
    const QString folder = staging();
    Salvage &result = m_salvage;
    const auto scanHere = [&]() -> std::int64_t {
        auto to = store::Store::open(folder, m_model);
        if (!to) {
            qCWarning(lcStore).noquote()
                << "Nothing could be taken from" << aside << ":" << to.error().toString();
            m_writeFailed = to.error();
            return 0;
        }
        const auto taken = takeScannedRecords(aside, **to, m_model, nullptr);
        if (!taken) {
            qCWarning(lcStore).noquote()
                << "The page scan of" << aside << "failed:" << taken.error().toString();
            if (isWriteFailure(taken.error()) && taken.error().code != store::errors::kOpen)
                m_writeFailed = taken.error();
        }
        return taken ? *taken : 0;
    };
    const auto copyHere = [&]() {
        auto from = store::Store::open(aside, m_model);
        auto to = store::Store::open(folder, m_model);
        if (!to)
            m_writeFailed = to.error();
        if (!from || !to) {
            qCWarning(lcStore).noquote() << "LMDB cannot open" << aside << ":"
                                         << (from ? to.error().toString() : from.error().toString());
            return;
        }
        std::int64_t unread = 0;
        const auto copied = (*from)->copyReadableRecords(**to, 0, 0, {}, 500, nullptr, &unread);
        if (!copied)
            m_writeFailed = copied.error();
        result.copied = copied ? *copied : 0;
        result.whole = copied && unread == 0;
    };
    copyHere();
    if (!result.whole && !m_writeFailed)
        result.copied += scanHere();
    salvaged();
}

// One child of the copy through LMDB. A copy that stops on a damaged page is started again past
// that record, from the last records it saved, a few times at most, within the budget of the
// recovery.
void StoreOpening::copyAttempt()
{
    if (m_budget.hasExpired()) {
        qCWarning(lcStore).noquote() << "The recovery of" << m_folder << "ran out of time in its copy.";
        m_reachedEnd = false;
        return copyEnded();
    }
    struct Attempt {
        QString at;
        bool opened = true;
        qint64 unread = -1; // a child that did not say what it could not read copied nothing whole
    };
    auto attempt = std::make_shared<Attempt>();
    runStoreChildProcess(
        this,
        {QString::fromLatin1(kStoreSalvageFlag), m_folder, staging(), QString::number(m_fromEntity),
         QString::number(m_fromId), m_skip.join(u',')},
        m_budget.remainingTime(),
        [this, attempt](const QString &line) {
            const QStringList parts = line.split(u' ');
            if (parts.size() == 3 && parts[0] == QLatin1String("at"))
                attempt->at = parts[1] + u':' + parts[2];
            else if (parts.size() == 4 && parts[0] == QLatin1String("saved")) {
                m_fromEntity = parts[1].toInt();
                m_fromId = parts[2].toLongLong() + 1;
                m_salvage.copied += parts[3].toLongLong();
                tellProgress();
            } else if (parts.size() == 2 && parts[0] == QLatin1String("unread"))
                attempt->unread = parts[1].toLongLong();
            else if (parts[0] == QLatin1String("unwritable"))
                m_writeFailed = makeError(parts.value(1), line.section(u' ', 2));
            else if (parts[0] == QLatin1String("nothing") || parts[0] == QLatin1String("failed"))
                attempt->opened = false;
        },
        [this, attempt](ChildEnd end) {
            if (!end.started) {
                qCWarning(lcStore) << "The salvage could not be started; it runs here.";
                m_salvage = Salvage{};
                return salvageHere();
            }
            if (m_writeFailed)
                return salvaged();
            const bool finished = end.finished;
            if (finished) {
                m_lmdbWhole = attempt->opened && attempt->unread == 0 && m_skip.isEmpty();
                return copyEnded();
            }
            const QString at = attempt->at;
            if (end.timedOut || at.isEmpty() || m_skip.contains(at) || ++m_attempts >= 20)
                return copyEnded();
            qCWarning(lcStore).noquote()
                << "Taking records from" << m_folder << "stopped at" << at << "; going on past it.";
            m_skip << at;
            copyAttempt();
        });
}

void StoreOpening::copyEnded()
{
    const bool lmdbWhole = m_lmdbWhole;
    m_salvage.whole = lmdbWhole;
    if (lmdbWhole)
        return salvaged();
    if (m_budget.hasExpired()) {
        qCWarning(lcStore).noquote() << "The recovery of" << m_folder
                                     << "ran out of time before its page scan.";
        m_reachedEnd = false;
        return salvaged();
    }
    // The scan's child says what it has committed as it goes, so a crash keeps the count of
    // what was taken before it.
    auto taken = std::make_shared<qint64>(0);
    const std::int64_t before = m_salvage.copied;
    runStoreChildProcess(
        this, {QString::fromLatin1(kStoreScanFlag), m_folder, staging()}, m_budget.remainingTime(),
        [this, taken, before](const QString &line) {
            const QStringList parts = line.split(u' ');
            if (parts.size() == 2 &&
                (parts[0] == QLatin1String("taken") || parts[0] == QLatin1String("scanned"))) {
                *taken = parts[1].toLongLong();
                m_salvage.copied = before + *taken;
                tellProgress();
            } else if (parts[0] == QLatin1String("unwritable")) {
                m_writeFailed = makeError(parts.value(1), line.section(u' ', 2));
            }
        },
        [this, taken, before](ChildEnd end) {
            if (!end.started) {
                qCWarning(lcStore) << "The page scan could not be started; it runs here.";
                auto to = store::Store::open(staging(), m_model);
                if (!to)
                    m_writeFailed = to.error();
                if (to) {
                    const auto here = takeScannedRecords(m_folder, **to, m_model, nullptr);
                    *taken = here ? *here : 0;
                    if (!here && isWriteFailure(here.error()) && here.error().code != store::errors::kOpen)
                        m_writeFailed = here.error();
                }
            } else if (!end.finished && !m_writeFailed) {
                // What it had not reached stays in the store kept aside, for the next starts.
                m_reachedEnd = false;
                qCWarning(lcStore).noquote()
                    << "The page scan of" << m_folder << "stopped after" << *taken << "record(s)"
                    << (end.timedOut ? "when its time ran out." : ".");
            }
            m_salvage.copied = before + *taken;
            salvaged();
        });
}

// The salvage has ended. Its new store takes the old one's place only when it is complete by
// its own count: no write of it was refused, and it checks whole. Then it is marked as this
// recovery's, the swap is noted, and the folders are renamed.
void StoreOpening::salvaged()
{
    if (m_writeFailed)
        return keepOldStore(*m_writeFailed);
    // The new store exists even when nothing came over, so that the swap below can tell a swap
    // done from one not begun.
    if (auto made = store::Store::open(staging(), m_model); !made) {
        qCWarning(lcStore).noquote() << "The new store" << staging()
                                     << "cannot be opened:" << made.error().toString();
        return keepOldStore(made.error());
    }
    if (inProcess())
        return stagingChecked(checkHere(staging(), m_model));
    auto verdict = std::make_shared<CheckVerdict>();
    auto said = std::make_shared<bool>(false);
    runStoreChildProcess(
        this, {QString::fromLatin1(kStoreCheckFlag), staging()}, storeCheckProcess().timeoutMs,
        [verdict, said](const QString &line) {
            if (line.startsWith(QLatin1String("record ")))
                verdict->tookOut(line.mid(7));
            else if (line == QLatin1String("verdict healthy"))
                *said = true;
            else if (line.startsWith(QLatin1String("verdict unreadable"))) {
                *said = true;
                verdict->unreadable = true;
                verdict->why = line.mid(19);
            }
        },
        [this, verdict, said](ChildEnd end) {
            // The new store is this recovery's own writing: a child that could not check it
            // (not started, or ended without a verdict) leaves the check to the terminal.
            if (!end.finished || !*said) {
                qCWarning(lcStore).noquote()
                    << "The check of the new store" << staging() << "gave no verdict; it is checked here.";
                return stagingChecked(checkHere(staging(), m_model));
            }
            stagingChecked(*verdict);
        });
}

void StoreOpening::stagingChecked(const CheckVerdict &verdict)
{
    if (verdict.unreadable || verdict.takenOut > 0)
        return keepOldStore(makeError(
            store::errors::kStore,
            QStringLiteral("the new store did not check whole (%1)")
                .arg(verdict.unreadable ? verdict.why : verdict.setAside.join(QStringLiteral("; ")))));
    m_note.phase = RecoveryNote::Phase::Swap;
    m_note.copied = m_salvage.copied;
    m_note.whole = m_salvage.whole;
    m_note.reachedEnd = m_reachedEnd;
    m_note.recovery = QUuid::createUuid().toString(QUuid::WithoutBraces);
    step("marker");
    if (!writeFileDurably(recoveryMarkerPath(staging()), m_note.recovery.toLatin1()))
        return keepOldStore(
            makeError(store::errors::kFull, QStringLiteral("the new store could not be marked")));
    step("swap-note");
    // Without its note no swap is begun: a power cut in it would leave a start that cannot tell
    // a new store of ours from any other.
    if (!writeRecoveryNote(m_folder, m_note))
        return keepOldStore(
            makeError(store::errors::kFull, QStringLiteral("the note of the swap could not be written")));
    swap();
}

// The recovery cannot put a complete store in place (a full disk, most often): the store in
// place stays as it is, the new one goes, and the next start tries again. The store stays closed
// in this run: it is the one that could not be read.
void StoreOpening::keepOldStore(const Error &why)
{
    removeNewStore(staging());
    removeRecoveryNote(m_folder);
    // The copy needs about the room the damaged store takes, and a margin for its notes. A write
    // refused on a disk with less room than that is a full disk, whatever error it came with (a
    // write cut short comes back from LMDB as an input/output error).
    const qint64 storeBytes = QFileInfo(m_folder + QStringLiteral("/data.mdb")).size();
    struct statvfs disk = {};
    qint64 freeBytes =
        ::statvfs(QFile::encodeName(QFileInfo(m_folder).absolutePath()).constData(), &disk) == 0
            ? qint64(disk.f_bavail) * qint64(disk.f_frsize)
            : -1;
    // A file may grow no further than the process is allowed (ulimit -f): that is the room too.
    if (rlimit limit = {}; ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        freeBytes =
            std::min<qint64>(freeBytes < 0 ? qint64(limit.rlim_cur) : freeBytes, qint64(limit.rlim_cur));
    const qint64 neededBytes = storeBytes + storeBytes / 10 + (16 << 20);
    const bool full = why.code == store::errors::kFull || (freeBytes >= 0 && freeBytes < neededBytes);
    const qint64 moreMb =
        std::max<qint64>((neededBytes - std::max<qint64>(freeBytes, 0) + (1 << 20) - 1) >> 20, 1);
    const QString cashier = full ? language(QStringLiteral("store_recovery_disk_full")).arg(moreMb)
                                 : language(QStringLiteral("store_recovery_failed"));
    report(QStringLiteral("The local store %1 could not be recovered (%2): %3. It is kept as it was; the "
                          "next start tries again.%4")
               .arg(m_folder, m_note.why, why.toString(),
                    full ? QStringLiteral(" The disk has %1 MB free; about %2 MB more are needed.")
                               .arg(freeBytes >> 20)
                               .arg(moreMb)
                         : QString()),
           cashier);
    finish(makeError(full ? store::errors::kFull : store::errors::kOpen, cashier));
}

// The old store goes aside and the new one takes its place, each by a rename; from a note of the
// swap, whatever of it is still to do. Only a new store that bears the id of the note is put in
// place.
void StoreOpening::swap()
{
    const QString newStore = staging();
    const bool noted = !m_note.recovery.isEmpty();
    const bool stagingOurs = noted && QDir(newStore).exists() && !QFileInfo(newStore).isSymLink() &&
                             readRecoveryMarker(newStore) == m_note.recovery;
    const bool swapDone = noted && !QDir(newStore).exists() && QFileInfo::exists(m_note.aside) &&
                          readRecoveryMarker(m_folder) == m_note.recovery;
    if (!stagingOurs && !swapDone)
        return abandonSwap(QDir(newStore).exists() ? QStringLiteral("its new store is not the one it checked")
                                                   : QStringLiteral("it has no new store"));
    if (stagingOurs) {
        if (QDir(m_folder).exists()) {
            if (QFileInfo::exists(m_note.aside)) {
                m_note.aside = asideFolderName(m_folder);
                (void)writeRecoveryNote(m_folder, m_note);
            }
            step("swap-rename");
            if (!renameDurably(m_folder, m_note.aside)) {
                qCWarning(lcStore).noquote() << "Cannot move the unreadable store" << m_folder << "aside.";
                return finish(
                    makeError(store::errors::kOpen,
                              QStringLiteral("Cannot move the unreadable store %1 aside.").arg(m_folder)));
            }
        }
        step("swap-rename-new");
        if (!renameDurably(newStore, m_folder)) {
            qCWarning(lcStore).noquote() << "Cannot put the new store" << newStore << "in place.";
            return finish(makeError(store::errors::kOpen,
                                    QStringLiteral("Cannot put the new store %1 in place.").arg(newStore)));
        }
    }
    afterSwap();
}

// A note of a swap that cannot be ended as noted: nothing of it is trusted. Its new store goes,
// and the start goes on as any start, from the store in place, which is checked.
void StoreOpening::abandonSwap(const QString &why)
{
    qCWarning(lcStore).noquote() << "The recovery note of" << m_folder << "tells a swap, but" << why
                                 << "; the store in place is checked again.";
    removeNewStore(staging());
    removeRecoveryNote(m_folder);
    m_recovered = false;
    m_note = RecoveryNote{};
    if (QDir(m_folder).exists())
        return check();
    openFolderStore();
}

// What the new store took is told, and noted beside it, before the note of the recovery goes:
// a power cut in between tells it again rather than not at all. The cashier is told how many
// bills not yet sent came over, counted in the new store.
void StoreOpening::afterSwap()
{
    const QString &cashierKey = m_note.cashierKey;
    const QString &why = m_note.why;
    const QString &aside = m_note.aside;
    const BillState &noted = m_noted;
    const Salvage salvaged{m_note.copied, m_note.whole};
    const QString takenLog =
        salvaged.copied > 0 ? QStringLiteral(" %1 record(s) that still read were taken into the new store%2.")
                                  .arg(salvaged.copied)
                                  .arg(salvaged.whole ? QString() : QStringLiteral(", not all it held"))
                            : QString();
    // What the new store lacks is pulled again from the start: all of it when the store put
    // aside did not come over whole, or came back without its bills (files lost or replaced).
    const bool byNote = cashierKey == QLatin1String("store_came_back_empty");
    if (!salvaged.whole || byNote)
        forgetSyncMarks(syncMarkKeys(), QStringLiteral("the store put aside was not taken over whole"));
    // The bills that came over, and those of them not yet sent, are counted in the new store.
    std::unique_ptr<store::Store> fresh;
    if (auto reopened = store::Store::open(m_folder, m_model))
        fresh = std::move(*reopened);
    const qint64 carried = fresh ? unsentNow(fresh.get(), BillState{}) : 0;
    const Result<std::int64_t> billsTaken =
        fresh ? store::BoxCore(fresh.get(), kBillEntityId).count() : Result<std::int64_t>(0);
    // The bills that came over only in part are named: the cashier knows which to look into.
    const QStringList notWhole = fresh && billsNotWholeHook() ? billsNotWholeHook()(*fresh) : QStringList();
    fresh.reset();
    const bool billCame = billsTaken.ok() && *billsTaken > 0;
    // A store that held bills of which none came over: the last number noted tells support
    // where to look in the copy kept aside. The note's count of bills not sent is not told: the
    // uploads since it was written may have sent them.
    const bool noBillCame = !billCame && noted.storeHeldBills && !noted.lastDocNumber.isEmpty();
    QString cashierText = language(cashierKey);
    if (noBillCame)
        cashierText += QLatin1Char(' ') +
                       language(QStringLiteral("store_bills_not_taken_over")).arg(noted.lastDocNumber);
    else if (salvaged.copied > 0)
        cashierText += QLatin1Char(' ') + language(QStringLiteral("store_bills_taken_over")).arg(carried);
    if (!notWhole.isEmpty())
        cashierText +=
            QLatin1Char(' ') +
            language(QStringLiteral("store_bills_not_whole")).arg(notWhole.join(QStringLiteral(", ")));
    if (!m_note.reachedEnd)
        cashierText += QLatin1Char(' ') + language(QStringLiteral("store_takeover_pending"));
    report(QStringLiteral("The local store could not be used (%1). It was kept as %2 and a new store opened.")
                   .arg(why, aside) +
               takenLog +
               (salvaged.copied > 0 ? QStringLiteral(" %1 bill(s) not yet sent came over.").arg(carried)
                                    : QString()) +
               (noBillCame ? QStringLiteral(" None of its bills came over.") : QString()) +
               (notWhole.isEmpty() ? QString()
                                   : QStringLiteral(" Bills that came over only in part: %1.")
                                         .arg(notWhole.join(QStringLiteral(", ")))) +
               (noted.unsentBills > 0 ? QStringLiteral(" The note beside it said:") + unsentText(noted)
                                      : QString()),
           cashierText);
    // The last number stays noted, so numbering goes on after it; the unsent count is that of the
    // bills the new store took over, and it holds bills only when some came over: a store of
    // records without a bill is not taken for one that lost its bills at the next start.
    writeBillState(m_folder, BillState{noted.lastDocNumber, carried, billCame});
    // What the salvage did not reach is taken over at the next starts, until all of it is.
    // A takeover from an earlier store kept aside goes on too.
    if (!m_note.reachedEnd && !writeTakeoverNote(m_folder, readTakeoverNote(m_folder) << aside))
        qCWarning(lcStore).noquote() << "The store kept aside as" << aside
                                     << "could not be noted for a takeover.";
    removeRecoveryNote(m_folder);
    QFile::remove(recoveryMarkerPath(m_folder));
    openFolderStore();
}

void StoreOpening::finish(VoidResult result)
{
    StoreOpeningStatus::instance().set(QString());
    if (running() == this)
        running() = nullptr;
    std::vector<Waiter> waiters = std::move(m_waiters);
    m_waiters.clear();
    for (Waiter &w : waiters)
        if (!w.needsContext || w.context)
            w.done(result);
    deleteLater();
}

} // namespace

StoreCheckProcess &storeCheckProcess()
{
    static StoreCheckProcess how;
    return how;
}

StoreOpeningStatus &StoreOpeningStatus::instance()
{
    static StoreOpeningStatus status;
    return status;
}

void StoreOpeningStatus::set(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT changed(m_text);
}

void objectBoxInitAsync(const std::vector<store::EntityDef> &model, QObject *context,
                        std::function<void(VoidResult)> done)
{
    if (openStore())
        return done({});
    if (StoreOpening *opening = StoreOpening::running()) {
        opening->addWaiter(context, std::move(done));
        return;
    }
    auto *opening = new StoreOpening(model);
    StoreOpening::running() = opening;
    opening->addWaiter(context, std::move(done));
    opening->start();
}

VoidResult objectBoxInit(const std::vector<store::EntityDef> &model)
{
    if (openStore())
        return {};
    std::optional<VoidResult> result;
    std::optional<QEventLoop> loop;
    objectBoxInitAsync(model, nullptr, [&result, &loop](VoidResult r) {
        result = std::move(r);
        if (loop)
            loop->quit();
    });
    if (!result) {
        loop.emplace();
        loop->exec();
    }
    return *result;
}

VoidResult objectBoxDeleteAll()
{
    store::Store *s = objectBoxStore();
    if (!s)
        return makeError(store::errors::kClosed, QStringLiteral("The store is not open."));
    if (VoidResult r = s->removeAllObjects(); !r)
        return r;
    writeBillState(openFolder(), BillState{});
    if (const auto &settings = appState().appStorage)
        return settings->removeMany(syncMarkKeys());
    return {};
}

void objectBoxCloseForTests()
{
    openStore().reset();
    releaseDataFolderLocksForTests();
    openFolder().clear();
    notedState() = NotedState{};
}

} // namespace zelu
