#include "queuefiles.h"

#include "printlog.h"

#include "common/paths.h"
#include "common/wholefile.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include <algorithm>

namespace zelu::printing
{

namespace
{

// The spooler reads the pictures as its own user.
constexpr auto kReadableByAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

QString queueFolderName(const QString &deviceName)
{
    const QString base = deviceName.trimmed().toLower().remove(QLatin1Char('.'));
    QString out;
    out.reserve(base.size());
    for (const QChar c : base)
        out.append(c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('-') || c == QLatin1Char('_') ? c : QLatin1Char('_'));
    return out;
}

QString queueFolderPath(const QString &folderName) { return QDir(paths::tempDir()).filePath(folderName); }

Result<QString> createQueueFolder(const QString &folderName)
{
    if (folderName.isEmpty())
        return makeError(QStringLiteral("printing.queue"), QStringLiteral("the printer has no device name"));
    const QString path = queueFolderPath(folderName);
    if (!QDir().mkpath(path))
        return makeError(QStringLiteral("printing.queue"), QStringLiteral("cannot create the print queue folder ") + path);
    return path;
}

Result<QString> savePrintQueueToFile(const QString &deviceName, const QByteArray &png)
{
    auto folder = createQueueFolder(queueFolderName(deviceName));
    if (!folder)
        return folder.error();
    const QString name = QString::number(QDateTime::currentMSecsSinceEpoch()) +
                         QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".png");
    const QString path = QDir(*folder).filePath(name);
    // Written whole or not at all: a picture the disk cut short never reaches the queue.
    if (const VoidResult written = writeWholeFile(path, png, kReadableByAll); !written.ok())
        return makeError(QStringLiteral("printing.queue"), written.error().message);
    qCInfo(lcPrint) << "Save Print Queue Success :" << path;
    return path;
}

QList<QFileInfo> queuedFiles(const QString &folderName)
{
    if (folderName.isEmpty())
        return {};
    QDir dir(queueFolderPath(folderName));
    if (!dir.exists())
        return {};
    QList<QFileInfo> files = dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files | QDir::NoDotAndDotDot);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = a.fileTime(QFileDevice::FileMetadataChangeTime);
        const QDateTime tb = b.fileTime(QFileDevice::FileMetadataChangeTime);
        if (ta != tb)
            return ta < tb;
        return a.fileName() < b.fileName();
    });
    return files;
}

Result<QString> moveToFailed(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString failedDir = info.dir().filePath(QStringLiteral("failed"));
    if (!QDir().mkpath(failedDir))
        return makeError(QStringLiteral("printing.queue"), QStringLiteral("cannot create ") + failedDir);
    const QString target = QDir(failedDir).filePath(info.fileName());
    QFile::remove(target);
    if (!QFile::rename(filePath, target))
        return makeError(QStringLiteral("printing.queue"), QStringLiteral("cannot move ") + filePath + QStringLiteral(" to ") + failedDir);
    return target;
}

} // namespace zelu::printing
