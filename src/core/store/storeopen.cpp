#include "storeopen.h"

#include "common/appstate.h"
#include "common/log.h"
#include "common/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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
        return makeError(QStringLiteral("store.open"),
                         QStringLiteral("Cannot move the unreadable store %1 aside.").arg(folder));
    return target;
}

} // namespace

store::Store *objectBoxStore()
{
    return openStore().get();
}

bool objectBoxReady()
{
    return openStore() != nullptr;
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
            QStringLiteral("store.shopId"),
            QStringLiteral(
                "The shop id is not 1 to 64 letters, digits, '-' or '_'; the store was not opened."));
    const QString documents = QDir::cleanPath(QDir(paths::documentsDir()).absolutePath());
    const QString folder = QDir::cleanPath(documents + QStringLiteral("/objectbox") + shopId + kPathSuffix);
    if (!folder.startsWith(documents + QLatin1Char('/')))
        return makeError(QStringLiteral("store.shopId"),
                         QStringLiteral("The store folder would lie outside the documents folder."));
    return folder;
}

VoidResult objectBoxInit()
{
    if (openStore())
        return {};
    const Result<QString> folder = objectBoxDirectory(appState().shopId);
    if (!folder) {
        qCWarning(lcStore) << folder.error().toString();
        return folder.error();
    }
    Result<std::unique_ptr<store::Store>> opened = store::Store::open(*folder);
    if (!opened && (opened.error().code == QStringLiteral("store.corrupt") ||
                    opened.error().code == QStringLiteral("store.model"))) {
        const Result<QString> aside = moveAside(*folder);
        if (!aside) {
            qCWarning(lcStore) << opened.error().toString() << aside.error().toString();
            return aside.error();
        }
        qCWarning(lcStore).noquote() << "The store could not be read (" << opened.error().toString()
                                     << "); moved to" << *aside << "and a new store opened.";
        opened = store::Store::open(*folder);
    }
    if (!opened) {
        qCWarning(lcStore) << opened.error().toString();
        return opened.error();
    }
    openStore() = std::move(opened.value());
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

VoidResult objectBoxDeleteAll()
{
    store::Store *s = objectBoxStore();
    if (!s)
        return makeError(QStringLiteral("store.closed"), QStringLiteral("The store is not open."));
    if (VoidResult r = s->removeAllObjects(); !r)
        return r;
    if (const auto &settings = appState().appStorage)
        return settings->removeMany(syncMarkKeys());
    return {};
}

void objectBoxCloseForTests()
{
    openStore().reset();
}

} // namespace zelu
