#pragma once

// What the cloud tests share: settings and documents in a temporary folder, the stand-in back
// office in this process, and a way to wait for one asynchronous call.

#include "backoffice/backofficestandin.h"
#include "cloud/backofficeaddress.h"
#include "cloud/client.h"
#include "cloud/httpcall.h"

#include "common/appstate.h"
#include "common/environment.h"
#include "common/keyvaluestore.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace zelu::testing
{

class CloudFixture
{
public:
    // Fresh settings, preferences and documents folder, and a listening stand-in that both
    // environments point at.
    bool start()
    {
        if (!m_dir.isValid())
            return false;
        qputenv("ZELUPOS_DATA_DIR", m_dir.path().toUtf8());
        qunsetenv(cloud::kBaseUrlOverrideEnv);
        AppState &s = appState();
        s = AppState{};
        s.appStorage = std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("settings.json")));
        s.preferences = std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("preferences.json")));
        s.applicationDocumentsDirectory = m_dir.path();
        if (!s.appStorage->load().ok() || !s.preferences->load().ok())
            return false;
        Environment::instance().initConfig(QStringLiteral("PROD"));
        cloud::requestTimeouts() = cloud::Timeouts{3000, 3000};
        if (!standIn.listen().ok())
            return false;
        pointAt(standIn.baseUrl());
        return true;
    }

    void pointAt(const QString &baseUrl)
    {
        (void)appState().appStorage->setText(QString::fromLatin1(cloud::kProductionUrlKey), baseUrl);
        (void)appState().appStorage->setText(QString::fromLatin1(cloud::kDevelopmentUrlKey), baseUrl);
    }

    void setCredentials(const QString &token, const QString &apiKey)
    {
        auto &settings = appState().appStorage;
        (void)(token.isNull() ? settings->remove(QStringLiteral("token"))
                              : settings->setText(QStringLiteral("token"), token));
        (void)(apiKey.isNull() ? settings->remove(QStringLiteral("apikey"))
                               : settings->setText(QStringLiteral("apikey"), apiKey));
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    standin::BackofficeStandIn standIn;

private:
    QTemporaryDir m_dir;
};

// Runs an asynchronous call to its end and gives its result; none when it never ended.
template <typename T>
std::optional<Result<T>> waitFor(const std::function<void(QObject *, cloud::Done<T>)> &start,
                                 int timeoutMs = 15000)
{
    std::optional<Result<T>> out;
    QObject context;
    start(&context, [&out](Result<T> r) { out.emplace(std::move(r)); });
    (void)QTest::qWaitFor([&] { return out.has_value(); }, timeoutMs);
    return out;
}

inline std::optional<cloud::HttpReply>
waitForReply(const std::function<void(QObject *, std::function<void(const cloud::HttpReply &)>)> &start,
             int timeoutMs = 15000)
{
    std::optional<cloud::HttpReply> out;
    QObject context;
    start(&context, [&out](const cloud::HttpReply &r) { out = r; });
    (void)QTest::qWaitFor([&] { return out.has_value(); }, timeoutMs);
    return out;
}

} // namespace zelu::testing
