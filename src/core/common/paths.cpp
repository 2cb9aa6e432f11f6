/*
 * Chooses the program's data, temporary and asset folders, with environment overrides taking
 * precedence over the platform locations, and keeps the data folders to their owner. The data
 * folder functions create a missing folder with owner-only rights as they go. protectDataFolder
 * sets the creation mask, ignores the file-size signal and then walks both data trees.
 */
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>

#include <sys/stat.h>

namespace zelu::paths {

namespace {
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;

// Permissions are set only on a folder this call created, so an existing folder keeps its modes.
// The path is returned even when mkpath fails.
QString ensured(const QString &dir)
{
    if (!QFileInfo::exists(dir) && QDir().mkpath(dir))
        QFile::setPermissions(dir, kOwnerFolder);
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
    // An "assets" folder beside the binary wins. Otherwise the installed layout's path is returned
    // without checking that it exists.
    const QString besideBinary = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
    if (QDir(besideBinary).exists())
        return besideBinary;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zelupos/assets");
}

QString assetPath(const QString &relative)
{
    QString r = relative;
    // Seven characters, the length of "assets/", are cut, so "assets/logo.png" becomes the asset
    // folder followed by "/logo.png".
    if (r.startsWith(QStringLiteral("assets/")))
        r = r.mid(7);
    return assetsDir() + QLatin1Char('/') + r;
}

void restrictToOwner(const QString &folder)
{
    const QFileInfo top(folder);
    // A missing path, a plain file or a symbolic link to a folder is left alone.
    if (!top.isDir() || top.isSymLink())
        return;
    QFile::setPermissions(folder, kOwnerFolder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        // Links are skipped, so no mode changes reach anything through them.
        if (entry.isSymLink())
            continue;
        QFile::setPermissions(entry.filePath(), entry.isDir() ? kOwnerFolder : kOwnerFile);
    }
}

void protectDataFolder()
{
    ::umask(S_IRWXG | S_IRWXO);
    // A file that may not grow (a process file-size limit) fails the write that would grow it,
    // which the writer reports and survives, instead of ending the program with a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    // The mask is set first, so a folder that documentsDir or tempDir creates here is already
    // owner-only.
    restrictToOwner(documentsDir());
    restrictToOwner(tempDir());
}

} // namespace zelu::paths
