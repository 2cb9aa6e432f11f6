#include "storeopen.h"

#include "boxcore.h"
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
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <exception>
#include <memory>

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
    if (!doc.ok() || !doc->is_object())
        return {};
    BillState state;
    state.lastDocNumber = json::optText(*doc, "last_doc_number");
    state.unsentBills = json::optInt(*doc, "unsent_bills");
    // Notes written before the key: a noted number meant the store held bills.
    const auto held = doc->find("store_held_bills");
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

void writeOpeningNote(const QString &folder)
{
    QSaveFile file(openingNotePath(folder));
    const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(stamp) < 0 || !file.commit())
        qCWarning(lcStore) << "Cannot write" << openingNotePath(folder);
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

constexpr int kBillEntityId = 3;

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
    // `cashierKey` says in the table's words why the store was put aside; `why` gives the
    // detail for the log.
    const auto putAside = [&](const QString &why, const QString &cashierKey) -> VoidResult {
        movedAside = true;
        const Result<QString> aside = moveAside(*folder);
        if (!aside) {
            qCWarning(lcStore) << why << aside.error().toString();
            return aside.error();
        }
        report(QStringLiteral(
                   "The local store could not be used (%1). It was kept as %2 and a new store opened.")
                       .arg(why, *aside) +
                   (noted.unsentBills > 0 ? unsentText(noted) : QString()),
               language(cashierKey) + cashierUnsentText(noted));
        return {};
    };
    const QString unreadableKey = QStringLiteral("store_put_aside");

    // A start that stopped while opening or checking the store (LMDB ends the process on some
    // damaged pages, a wild page number can fault): the store is what stopped it.
    if (QFile::exists(openingNotePath(*folder)) && QDir(*folder).exists()) {
        if (VoidResult r = putAside(QStringLiteral("an earlier start stopped while opening or checking it"),
                                    unreadableKey);
            !r)
            return r;
    }
    // Damage found while the last run used the store.
    if (!movedAside &&
        QFile::exists(*folder + QLatin1Char('/') + QLatin1String(store::Store::kDamageMarker))) {
        if (VoidResult r = putAside(QStringLiteral("it was found damaged while in use"), unreadableKey); !r)
            return r;
    }
    // Noted before the store is touched and removed once it is open, checked and the open
    // orders are read from it; left behind only when the process stops on the way.
    writeOpeningNote(*folder);
    Result<std::unique_ptr<store::Store>> opened = store::Store::open(*folder, model);
    const auto unreadable = [](const Error &e) {
        return e.code == store::errors::kCorrupt || e.code == store::errors::kModel ||
               e.code == store::errors::kRecord;
    };
    // Every record of every box is read once: damage shows here, not in a later query.
    if (opened) {
        if (VoidResult checked = opened.value()->verify(); !checked && unreadable(checked.error())) {
            opened.value().reset();
            opened = checked.error();
        }
    }
    if (!opened && unreadable(opened.error())) {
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
        QFile::remove(openingNotePath(*folder));
        qCWarning(lcStore) << opened.error().toString();
        return opened.error();
    }
    openStore() = std::move(opened.value());
    openFolder() = *folder;
    // The new store holds no bill yet; the last number stays noted, so numbering goes on after it.
    if (movedAside)
        writeBillState(*folder, BillState{noted.lastDocNumber, 0, false});
    openStore()->setDamageHandler([folderPath = *folder](const Error &error) {
        // Told once the call that met the damage has ended (a bill save notes its bill after its
        // transaction), so the count is that of the bills the store holds after its last write.
        const auto tell = [folderPath, error] {
            const BillState state = readBillState(folderPath);
            report(QStringLiteral(
                       "The local store is damaged (%1). Saving stops; the store will be put aside at the "
                       "next start. Please call for support.")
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
    QFile::remove(openingNotePath(*folder));
    return {};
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
