#pragma once

// What the synchronisation and upload tests share besides the cloud fixture: an empty store of
// their own, the flags of a signed-in terminal, a network check that answers at once.

#include "cloudtestfixture.h"

#include "cloud/syncstate.h"
#include "common/appstate.h"
#include "store/entities/terminalmodel.h"
#include "store/store.h"

#include <QMetaObject>
#include <QTemporaryDir>

namespace zelu::testing
{

inline const QString kIssuedToken = QStringLiteral("standin-access-token");

class SyncFixture : public CloudFixture
{
public:
    bool startSync()
    {
        if (!start())
            return false;
        setOnline(true);
        return true;
    }

    // Before each test: fresh stand-in data, a new empty store, a signed-in terminal.
    bool reset()
    {
        if (!standIn.reset().ok())
            return false;
        store.reset();
        m_storeDir = std::make_unique<QTemporaryDir>();
        auto opened = openTerminalStore(m_storeDir->path());
        if (!opened.ok())
            return false;
        store = std::move(opened).value();
        cloud::syncState() = cloud::SyncState{};
        cloud::syncState().cloudTokenReady = true;
        AppState &s = appState();
        s.loginSuccess = true;
        s.syncProcessRunning = false;
        s.syncInterval = 1;
        s.branchCode = QStringLiteral("B01");
        setCredentials(kIssuedToken, QStringLiteral("key"));
        for (const char *key : {"lastSyncCategory", "lastSyncProductBarcode", "lastSyncBank", "lastSyncTable",
                                "lastSyncBuffetMode", "lastSyncTableZone"})
            (void)s.appStorage->remove(QString::fromLatin1(key));
        setOnline(true);
        return true;
    }

    void setOnline(bool online)
    {
        cloud::syncHooks().probeNetwork = [online](QObject *context, std::function<void(Result<bool>)> done) {
            QMetaObject::invokeMethod(
                context, [done, online] { done(online); }, Qt::QueuedConnection);
        };
    }

    QString mark(const char *key) const
    {
        return appState().appStorage->text(QString::fromLatin1(key)).value_or(QString());
    }

    // The store closed, its files given to `edit` (as editClosedStore gives them), and opened again.
    template <class Edit> bool editStoreFiles(Edit &&edit)
    {
        store.reset();
        edit(m_storeDir->path());
        auto opened = openTerminalStore(m_storeDir->path());
        if (!opened.ok())
            return false;
        store = std::move(opened).value();
        return true;
    }

    std::unique_ptr<store::Store> store;

private:
    std::unique_ptr<QTemporaryDir> m_storeDir;
};

} // namespace zelu::testing
