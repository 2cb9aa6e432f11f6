#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace zelu::paths {

namespace {
QString ensured(const QString &dir)
{
    QDir().mkpath(dir);
    return dir;
}
} // namespace

QString documentsDir()
{
    const QString env = qEnvironmentVariable("ZELUPOS_DATA_DIR");
    if (!env.isEmpty())
        return ensured(env);
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

QString tempDir()
{
    const QString env = qEnvironmentVariable("ZELUPOS_DATA_DIR");
    if (!env.isEmpty())
        return ensured(env + QStringLiteral("/tmp"));
    return ensured(QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/zelupos"));
}

QString assetsDir()
{
    const QString env = qEnvironmentVariable("ZELUPOS_ASSETS_DIR");
    if (!env.isEmpty())
        return env;
    const QString besideBinary = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
    if (QDir(besideBinary).exists())
        return besideBinary;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zelupos/assets");
}

QString assetPath(const QString &relative)
{
    QString r = relative;
    if (r.startsWith(QStringLiteral("assets/")))
        r = r.mid(7);
    return assetsDir() + QLatin1Char('/') + r;
}

} // namespace zelu::paths
