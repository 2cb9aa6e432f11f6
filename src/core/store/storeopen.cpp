#include "storeopen.h"

#include "boxcore.h"
#include "pagescan.h"
#include "storeerrors.h"

#include "common/appstate.h"
#include "common/json.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/translation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>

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

// Renames an unreadable store folder to "<folder>.broken-yyyyMMdd-HHmmss" (with a counter when
// that name is taken): its files are kept for whoever wants to look at them.
Result<QString> moveAside(const QString &folder)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = folder + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QDir().rename(folder, target))
        return makeError(store::errors::kOpen,
                         QStringLiteral("Cannot move the unreadable store %1 aside.").arg(folder));
    return target;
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

constexpr int kBillLineEntityId = 2;
constexpr int kBillEntityId = 3;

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

// The start-up check of a store, as runStoreCheck() gives it: the records it took out and, when
// the store cannot be used at all, why.
struct CheckVerdict {
    bool unreadable = false;
    QString why;
    QStringList setAside; // "<box> <id>: <why>" per record taken out
};

CheckVerdict checkHere(const QString &folder, const std::vector<store::EntityDef> &model)
{
    CheckVerdict verdict;
    Result<std::unique_ptr<store::Store>> opened = store::Store::open(folder, model);
    if (!opened) {
        const QString &code = opened.error().code;
        verdict.unreadable = code == store::errors::kCorrupt || code == store::errors::kModel ||
                             code == store::errors::kRecord;
        verdict.why = opened.error().message;
        return verdict;
    }
    store::Store &s = **opened;
    const auto found = s.findDamagedRecords();
    if (!found) {
        verdict.unreadable = true;
        verdict.why = found.error().message;
        return verdict;
    }
    if (found->empty())
        return verdict;
    if (VoidResult moved = s.setAsideRecords(*found, folder + QStringLiteral(".damaged-records")); !moved) {
        verdict.unreadable = true;
        verdict.why = moved.error().message;
        return verdict;
    }
    for (const store::Store::RecordProblem &p : *found)
        verdict.setAside << QStringLiteral("%1 %2: %3").arg(p.entityId).arg(p.id).arg(p.why);
    return verdict;
}

struct ChildRun {
    bool finished = false; // ended by itself, exit code 0
    QStringList lines;
};

ChildRun runChild(const QStringList &arguments)
{
    const StoreCheckProcess &how = storeCheckProcess();
    ChildRun run;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(how.program, how.arguments + arguments);
    if (!child.waitForStarted(30000)) {
        run.lines << QStringLiteral("nostart");
        return run;
    }
    if (!child.waitForFinished(how.timeoutMs)) {
        child.kill();
        child.waitForFinished(5000);
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            run.lines << QString::fromUtf8(line.trimmed());
    run.finished = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

// What a check child said: its verdict, or unreadable when it stopped without one.
CheckVerdict verdictOf(const ChildRun &run)
{
    CheckVerdict verdict;
    bool said = false;
    for (const QString &line : run.lines) {
        if (line.startsWith(QLatin1String("record ")))
            verdict.setAside << line.mid(7);
        else if (line == QLatin1String("verdict healthy"))
            said = true;
        else if (line.startsWith(QLatin1String("verdict unreadable"))) {
            said = true;
            verdict.unreadable = true;
            verdict.why = line.mid(19);
        }
    }
    if (!run.finished || !said) {
        verdict.unreadable = true;
        verdict.why = QStringLiteral("the check of the store stopped without an answer");
    }
    return verdict;
}

// The verdict of a check that ran while the event loop went on (objectBoxInitAsync), for the
// folder it checked; taken by the opening that follows it.
std::optional<std::pair<QString, CheckVerdict>> &checkedAhead()
{
    static std::optional<std::pair<QString, CheckVerdict>> verdict;
    return verdict;
}

// Runs the check in a child process where one is set, so that LMDB ending the process on a
// damaged page ends the child only: a child that stops without a verdict is what says the store
// cannot be used. A power cut during the check leaves nothing behind that a later start reads.
CheckVerdict checkStore(const QString &folder, const std::vector<store::EntityDef> &model)
{
    if (auto &ahead = checkedAhead(); ahead && ahead->first == folder) {
        CheckVerdict verdict = std::move(ahead->second);
        ahead.reset();
        return verdict;
    }
    checkedAhead().reset();
    if (storeCheckProcess().program.isEmpty())
        return checkHere(folder, model);
    const ChildRun run = runChild({QString::fromLatin1(kStoreCheckFlag), folder});
    if (run.lines.contains(QStringLiteral("nostart"))) {
        qCWarning(lcStore) << "The store check could not be started; checking here.";
        return checkHere(folder, model);
    }
    return verdictOf(run);
}

// What a salvage took into the new store: the records, and whether every record of the store
// put aside came over (then the new store holds all it held).
struct Salvage {
    std::int64_t copied = 0;
    bool whole = false;
};

// Of two versions of a bill found where neither can be told the newer, the one not yet sent is
// taken: sent again, the back office has it twice under one key; taken as sent, it never goes.
// Which one that is, the layer that knows bills tells (scanPreferenceHook()).
bool preferUnsentBill(int entityId, QByteArrayView candidate, QByteArrayView chosen)
{
    const auto &prefer = scanPreferenceHook();
    return prefer && prefer(entityId, candidate, chosen);
}

// Takes into `target` the records a page scan of the store put aside at `aside` still finds, leaving
// those the target holds already (copied through LMDB, from the store's own tree). `committed` is
// told the records taken after each commit.
Result<std::int64_t> takeScannedRecords(const QString &aside, store::Store &target,
                                        const std::vector<store::EntityDef> &model,
                                        const std::function<void(std::int64_t)> &committed)
{
    std::vector<const store::EntityDef *> entities;
    for (const store::EntityDef &e : model)
        entities.push_back(&e);
    for (const store::EntityDef *e : store::extraEntityList())
        entities.push_back(e);
    store::PageScanPolicy policy;
    // Bills and their lines are never removed by the till's work, so a version on a freed page
    // is an older state of a bill, never one taken away on purpose.
    policy.fromFreedPages = [](int entityId) {
        return entityId == kBillEntityId || entityId == kBillLineEntityId;
    };
    policy.prefer = preferUnsentBill;
    std::int64_t taken = 0;
    std::vector<std::tuple<int, std::int64_t, QByteArray>> pending;
    std::optional<Error> failed;
    const auto flush = [&]() -> VoidResult {
        for (auto &[entityId, id, record] : pending) {
            const Result<std::int64_t> put =
                store::BoxCore(&target, entityId).put(id, record, store::PutMode::Insert);
            if (put)
                ++taken;
            else if (put.error().code == store::errors::kFull || put.error().code == store::errors::kStore)
                return put.error();
            else if (put.error().code != store::errors::kExists)
                qCWarning(lcStore).noquote() << "Not taken over:" << put.error().toString();
        }
        pending.clear();
        return {};
    };
    const auto scanned = store::scanDataFile(
        aside + QStringLiteral("/data.mdb"), entities, policy, [&](const store::ScannedRecord &r) {
            if (failed)
                return;
            pending.emplace_back(r.entityId, r.id, r.bytes.toByteArray());
            if (pending.size() < 500)
                return;
            if (VoidResult done = target.runInWriteTransaction(flush); !done)
                failed = done.error();
            else if (committed)
                committed(taken);
        });
    if (!scanned)
        return scanned.error();
    if (!failed)
        if (VoidResult done = target.runInWriteTransaction(flush); !done)
            failed = done.error();
    qCInfo(lcStore).noquote()
        << QStringLiteral("Page scan of %1: %2 pages, %3 leaf pages, %4 header page(s) read, %5 record(s) "
                          "found, %6 taken, %7 found in differing versions, %8 only on freed pages left out.")
               .arg(aside)
               .arg(scanned->pages)
               .arg(scanned->leafPages)
               .arg(scanned->headersRead)
               .arg(scanned->records)
               .arg(taken)
               .arg(scanned->versionsDiffering)
               .arg(scanned->freedLeftOut);
    if (failed)
        return *failed;
    return taken;
}

// Copies what still reads of a store put aside into the new one at `folder`: through LMDB first,
// record by record; where LMDB cannot open the store or a record or page does not read, a scan of
// its data file's pages takes what LMDB could not reach. In a child where one is set: a copy that
// stops on a damaged page is started again past that record, from the last records it saved, a
// few times at most, and the scan runs in a child of its own.
Salvage salvage(const QString &aside, const QString &folder, const std::vector<store::EntityDef> &model)
{
    Salvage result;
    const auto scanHere = [&]() -> std::int64_t {
        auto to = store::Store::open(folder, model);
        if (!to) {
            qCWarning(lcStore).noquote()
                << "Nothing could be taken from" << aside << ":" << to.error().toString();
            return 0;
        }
        const auto taken = takeScannedRecords(aside, **to, model, nullptr);
        if (!taken)
            qCWarning(lcStore).noquote()
                << "The page scan of" << aside << "failed:" << taken.error().toString();
        return taken ? *taken : 0;
    };
    const auto copyHere = [&]() {
        auto from = store::Store::open(aside, model);
        auto to = store::Store::open(folder, model);
        if (!from || !to) {
            qCWarning(lcStore).noquote() << "LMDB cannot open" << aside << ":"
                                         << (from ? to.error().toString() : from.error().toString());
            return;
        }
        std::int64_t unread = 0;
        const auto copied = (*from)->copyReadableRecords(**to, 0, 0, {}, 500, nullptr, &unread);
        result.copied = copied ? *copied : 0;
        result.whole = copied && unread == 0;
    };
    if (storeCheckProcess().program.isEmpty()) {
        copyHere();
        if (!result.whole)
            result.copied += scanHere();
        return result;
    }
    int fromEntity = 0;
    qint64 fromId = 0;
    QStringList skip;
    bool lmdbWhole = false;
    bool started = true;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const ChildRun run =
            runChild({QString::fromLatin1(kStoreSalvageFlag), aside, folder, QString::number(fromEntity),
                      QString::number(fromId), skip.join(u',')});
        if (run.lines.contains(QStringLiteral("nostart"))) {
            started = false;
            break;
        }
        QString at;
        bool opened = true;
        qint64 unread = -1; // a child that did not say what it could not read copied nothing whole
        for (const QString &line : run.lines) {
            const QStringList parts = line.split(u' ');
            if (parts.size() == 3 && parts[0] == QLatin1String("at"))
                at = parts[1] + u':' + parts[2];
            else if (parts.size() == 4 && parts[0] == QLatin1String("saved")) {
                fromEntity = parts[1].toInt();
                fromId = parts[2].toLongLong() + 1;
                result.copied += parts[3].toLongLong();
            } else if (parts.size() == 2 && parts[0] == QLatin1String("unread"))
                unread = parts[1].toLongLong();
            else if (parts[0] == QLatin1String("nothing") || parts[0] == QLatin1String("failed"))
                opened = false;
        }
        if (run.finished) {
            lmdbWhole = opened && unread == 0 && skip.isEmpty();
            break;
        }
        if (at.isEmpty() || skip.contains(at))
            break;
        qCWarning(lcStore).noquote() << "Taking records from" << aside << "stopped at" << at
                                     << "; going on past it.";
        skip << at;
    }
    if (!started) {
        copyHere();
        if (!result.whole)
            result.copied += scanHere();
        return result;
    }
    result.whole = lmdbWhole;
    if (lmdbWhole)
        return result;
    // The scan's child says what it has committed as it goes, so a crash keeps the count of
    // what was taken before it.
    const ChildRun scan = runChild({QString::fromLatin1(kStoreScanFlag), aside, folder});
    qint64 taken = 0;
    for (const QString &line : scan.lines) {
        const QStringList parts = line.split(u' ');
        if (parts.size() == 2 && (parts[0] == QLatin1String("taken") || parts[0] == QLatin1String("scanned")))
            taken = parts[1].toLongLong();
    }
    if (!scan.finished)
        qCWarning(lcStore).noquote() << "The page scan of" << aside << "stopped after" << taken
                                     << "record(s).";
    result.copied += taken;
    return result;
}

// The bills of the open store not yet sent, or the noted count when they cannot be counted.
qint64 unsentNow(store::Store *s, const BillState &noted)
{
    const auto &count = unsentBillCounter();
    if (!s || !count)
        return noted.unsentBills;
    const std::optional<qint64> unsent = count(*s);
    return unsent ? *unsent : noted.unsentBills;
}

} // namespace

StoreCheckProcess &storeCheckProcess()
{
    static StoreCheckProcess how;
    return how;
}

int runStoreChild(const QStringList &arguments, const std::vector<store::EntityDef> &model)
{
    const auto say = [](const QString &line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    if (arguments.size() >= 2 && arguments[0] == QLatin1String(kStoreCheckFlag)) {
        const CheckVerdict verdict = checkHere(arguments[1], model);
        for (const QString &record : verdict.setAside)
            say(QStringLiteral("record ") + record);
        say(verdict.unreadable ? QStringLiteral("verdict unreadable ") + verdict.why
                               : QStringLiteral("verdict healthy"));
        return 0;
    }
    if (arguments.size() >= 5 && arguments[0] == QLatin1String(kStoreSalvageFlag)) {
        auto from = store::Store::open(arguments[1], model);
        auto to = store::Store::open(arguments[2], model);
        if (!from || !to) {
            say(QStringLiteral("nothing ") + (from ? to.error().toString() : from.error().toString()));
            return 0;
        }
        std::int64_t sinceSaved = 0;
        std::int64_t unread = 0;
        const auto copied = (*from)->copyReadableRecords(
            **to, arguments[3].toInt(), arguments[4].toLongLong(),
            arguments.size() > 5 ? arguments[5].split(u',', Qt::SkipEmptyParts) : QStringList(), 500,
            [&](int entityId, std::int64_t id, bool saved) {
                if (!saved) {
                    ++sinceSaved;
                    say(QStringLiteral("at %1 %2").arg(entityId).arg(id));
                    return;
                }
                say(QStringLiteral("saved %1 %2 %3").arg(entityId).arg(id).arg(sinceSaved));
                sinceSaved = 0;
            },
            &unread);
        say(QStringLiteral("unread %1").arg(unread));
        say(copied ? QStringLiteral("copied %1").arg(*copied)
                   : QStringLiteral("failed ") + copied.error().toString());
        return copied ? 0 : 2;
    }
    if (arguments.size() >= 3 && arguments[0] == QLatin1String(kStoreScanFlag)) {
        auto to = store::Store::open(arguments[2], model);
        if (!to) {
            say(QStringLiteral("nothing ") + to.error().toString());
            return 0;
        }
        const auto taken = takeScannedRecords(
            arguments[1], **to, model, [&](std::int64_t n) { say(QStringLiteral("taken %1").arg(n)); });
        say(taken ? QStringLiteral("scanned %1").arg(*taken)
                  : QStringLiteral("failed ") + taken.error().toString());
        return taken ? 0 : 2;
    }
    return -1;
}

VoidResult objectBoxInit(const std::vector<store::EntityDef> &model)
{
    if (openStore())
        return {};
    const Result<QString> folder = objectBoxDirectory(appState().shopId);
    if (!folder) {
        qCWarning(lcStore) << folder.error().toString();
        return folder.error();
    }
    notedState() = NotedState{};
    const BillState noted = readBillState(*folder);
    bool movedAside = false;
    Salvage salvaged;
    // `cashierKey` says in the table's words why the store was put aside; `why` gives the
    // detail for the log. What still reads of it is taken into the new store, and the cashier is
    // told how many bills not yet sent came over: counted in the new store, not taken from the
    // note, which may count bills sent since it was written. Only a store that came back without
    // bills, where nothing can be counted, is told by the note.
    const auto putAside = [&](const QString &why, const QString &cashierKey) -> VoidResult {
        movedAside = true;
        const Result<QString> aside = moveAside(*folder);
        if (!aside) {
            qCWarning(lcStore) << why << aside.error().toString();
            return aside.error();
        }
        salvaged = salvage(*aside, *folder, model);
        const QString takenLog =
            salvaged.copied > 0
                ? QStringLiteral(" %1 record(s) that still read were taken into the new store%2.")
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
        if (salvaged.copied > 0)
            if (auto reopened = store::Store::open(*folder, model))
                fresh = std::move(*reopened);
        const qint64 carried = fresh ? unsentNow(fresh.get(), BillState{}) : 0;
        const Result<std::int64_t> billsTaken =
            fresh ? store::BoxCore(fresh.get(), kBillEntityId).count() : Result<std::int64_t>(0);
        // The bills that came over only in part are named: the cashier knows which to look into.
        const QStringList notWhole =
            fresh && billsNotWholeHook() ? billsNotWholeHook()(*fresh) : QStringList();
        fresh.reset();
        // A store that held bills of which none came over: the last number noted tells support
        // where to look in the copy kept aside.
        const bool noBillCame = !byNote && billsTaken.ok() && *billsTaken == 0 && noted.storeHeldBills &&
                                !noted.lastDocNumber.isEmpty();
        QString cashierText = language(cashierKey) + (byNote ? cashierUnsentText(noted) : QString());
        if (noBillCame)
            cashierText += QLatin1Char(' ') +
                           language(QStringLiteral("store_bills_not_taken_over")).arg(noted.lastDocNumber);
        else if (salvaged.copied > 0)
            cashierText += QLatin1Char(' ') + language(QStringLiteral("store_bills_taken_over")).arg(carried);
        if (!notWhole.isEmpty())
            cashierText +=
                QLatin1Char(' ') +
                language(QStringLiteral("store_bills_not_whole")).arg(notWhole.join(QStringLiteral(", ")));
        report(QStringLiteral(
                   "The local store could not be used (%1). It was kept as %2 and a new store opened.")
                       .arg(why, *aside) +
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
        return {};
    };
    const QString unreadableKey = QStringLiteral("store_put_aside");

    // The note an earlier version left while it opened the store says nothing any more.
    QFile::remove(openingNotePath(*folder));
    const QString damageMarker = *folder + QLatin1Char('/') + QLatin1String(store::Store::kDamageMarker);
    if (QDir(*folder).exists()) {
        // The check decides, not the mark of damage met while the last run used the store: a
        // record that does not read is taken out and kept; only a store LMDB cannot open or walk
        // is put aside.
        const CheckVerdict verdict = checkStore(*folder, model);
        if (verdict.unreadable) {
            if (VoidResult r = putAside(verdict.why, unreadableKey); !r)
                return r;
        } else {
            QFile::remove(damageMarker);
            // A box of master data that lost a record is pulled again from the start.
            QStringList marks;
            for (const QString &record : verdict.setAside)
                for (const QString &mark : syncMarksOfBox(record.section(u' ', 0, 0).toInt()))
                    if (!marks.contains(mark))
                        marks << mark;
            forgetSyncMarks(marks, QStringLiteral("records of its box were taken out"));
            if (!verdict.setAside.isEmpty())
                report(QStringLiteral("%1 damaged record(s) were taken out of the local store and kept in %2 "
                                      "(box id: why): %3. Everything else is in use.")
                           .arg(verdict.setAside.size())
                           .arg(*folder + QStringLiteral(".damaged-records"),
                                verdict.setAside.join(QStringLiteral("; "))),
                       language(QStringLiteral("store_records_set_aside")).arg(verdict.setAside.size()));
        }
    }
    Result<std::unique_ptr<store::Store>> opened = store::Store::open(*folder, model);
    const auto unreadable = [](const Error &e) {
        return e.code == store::errors::kCorrupt || e.code == store::errors::kModel ||
               e.code == store::errors::kRecord;
    };
    if (!opened && unreadable(opened.error()) && !movedAside) {
        if (VoidResult r = putAside(opened.error().message, unreadableKey); !r)
            return r;
        opened = store::Store::open(*folder, model);
    }
    // A store that comes back without a bill although bills were noted: its files were lost or
    // replaced. Keep what is there for whoever looks into it, and say so.
    if (opened && !movedAside && (noted.unsentBills > 0 || noted.storeHeldBills)) {
        const Result<std::int64_t> bills = store::BoxCore(opened->get(), kBillEntityId).count();
        if (bills.ok() && *bills == 0) {
            opened->reset();
            if (VoidResult r = putAside(QStringLiteral("it came back without any bill"),
                                        QStringLiteral("store_came_back_empty"));
                !r)
                return r;
            opened = store::Store::open(*folder, model);
        }
    }
    if (!opened) {
        qCWarning(lcStore) << opened.error().toString();
        return opened.error();
    }
    openStore() = std::move(opened.value());
    openFolder() = *folder;
    // The last number stays noted, so numbering goes on after it; the unsent count is that of the
    // bills the new store took over.
    if (movedAside)
        writeBillState(*folder, BillState{noted.lastDocNumber, unsentNow(openStore().get(), BillState{}),
                                          salvaged.copied > 0});
    openStore()->setDamageHandler([folderPath = *folder](const Error &error) {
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
    return {};
}

void objectBoxInitAsync(const std::vector<store::EntityDef> &model, QObject *context,
                        std::function<void(VoidResult)> done)
{
    const Result<QString> folder = objectBoxDirectory(appState().shopId);
    const StoreCheckProcess &how = storeCheckProcess();
    if (openStore() || !folder || how.program.isEmpty() || !QDir(*folder).exists())
        return done(objectBoxInit(model));
    // The walk of a big store takes a while: the child walks it while the screen goes on, and
    // the opening that follows takes its verdict instead of walking again.
    auto *child = new QProcess(context);
    auto *limit = new QTimer(child);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, child, [child] { child->kill(); });
    const QString checked = *folder;
    auto finish = std::make_shared<std::function<void(VoidResult)>>(std::move(done));
    QObject::connect(child, &QProcess::finished, context,
                     [child, checked, &model, finish](int code, QProcess::ExitStatus status) {
                         ChildRun run;
                         for (const QByteArray &line : child->readAllStandardOutput().split('\n'))
                             if (!line.trimmed().isEmpty())
                                 run.lines << QString::fromUtf8(line.trimmed());
                         run.finished = status == QProcess::NormalExit && code == 0;
                         child->deleteLater();
                         if (!openStore())
                             checkedAhead() = std::make_pair(checked, verdictOf(run));
                         (*finish)(objectBoxInit(model));
                     });
    QObject::connect(child, &QProcess::errorOccurred, context,
                     [child, &model, finish](QProcess::ProcessError e) {
                         if (e != QProcess::FailedToStart)
                             return; // a crash or a kill ends in finished()
                         child->deleteLater();
                         (*finish)(objectBoxInit(model)); // checks the way a start without a child does
                     });
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(how.program, how.arguments + QStringList{QString::fromLatin1(kStoreCheckFlag), checked});
    limit->start(how.timeoutMs);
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
    openFolder().clear();
    notedState() = NotedState{};
}

} // namespace zelu
