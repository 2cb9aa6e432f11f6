/*
 * Keeps each network printer's queue as PNG files in a folder of the temporary directory, named
 * from its device name; the print queue lists them oldest first and deletes each once printed.
 * While a PictureHold is current, new files get names ending in a batch and .held, which the
 * queue's *.png listing skips. settleHeldPictures later renames them into the queue or deletes
 * them. Holds nest through one static pointer that each hold saves and restores, so they must end
 * in reverse order of creation. Queued files that are not pictures go to a failed subfolder.
 */
#include "queuefiles.h"

#include "printlog.h"

#include "common/paths.h"
#include "common/wholefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace zelu::printing
{

namespace
{

// The spooler reads the pictures as its own user.
constexpr auto kReadableByAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

constexpr QLatin1StringView kHeldSuffix(".held");

// Holds the innermost live hold, or null when none is current. It is function-local so it exists
// before first use, and only code in this file reads it.
PictureHold *&currentHold()
{
    static PictureHold *hold = nullptr;
    return hold;
}

// The held pictures of the queue folders, each with its batch.
QList<std::pair<QFileInfo, QString>> heldPictures()
{
    QList<std::pair<QFileInfo, QString>> out;
    const QDir temp(paths::tempDir());
    for (const QString &folder : temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only names of the form <name>.png.<batch>.held match. Sorting by name puts them in save
        // order within each folder, since names begin with the save time in milliseconds.
        QList<QFileInfo> files =
            QDir(temp.filePath(folder)).entryInfoList({QStringLiteral("*.png.*") + kHeldSuffix}, QDir::Files);
        std::sort(files.begin(), files.end(),
                  [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
        for (const QFileInfo &file : files) {
            const QString name = file.fileName();
            const qsizetype png = name.indexOf(QLatin1String(".png."));
            // The batch lies between .png. and the suffix. For x.png.b7.held, png is 1, so mid(6,
            // 13 - 1 - 5 - 5 = 2) gives b7.
            out.append({file, name.mid(png + 5, name.size() - png - 5 - kHeldSuffix.size())});
        }
    }
    return out;
}

} // namespace

// Saves the current hold and takes its place, so a nested hold is current until its destructor
// puts the outer one back.
PictureHold::PictureHold(QString batch) : m_batch(std::move(batch)), m_outer(currentHold())
{
    currentHold() = this;
}

PictureHold::~PictureHold()
{
    currentHold() = m_outer;
}

int settleHeldPictures(const QString &batch, bool release)
{
    int found = 0;
    for (const auto &[file, of] : heldPictures()) {
        if (of != batch)
            continue;
        // Each matching picture is counted whether or not its removal or rename succeeds; failures
        // are only logged.
        ++found;
        const QString path = file.absoluteFilePath();
        if (!release) {
            if (!QFile::remove(path))
                qCWarning(lcPrint) << "A held picture could not be removed:" << path;
            continue;
        }
        const QString name = file.fileName();
        // Cutting the name just after .png strips the batch and the suffix: x.png.b7.held becomes
        // x.png, which queuedFiles then lists.
        const QString queued = file.dir().filePath(name.left(name.indexOf(QLatin1String(".png.")) + 4));
        if (!QFile::rename(path, queued))
            qCWarning(lcPrint) << "A held picture could not join its queue:" << path;
    }
    return found;
}

QStringList heldPictureBatches()
{
    QStringList batches;
    for (const auto &held : heldPictures())
        if (!batches.contains(held.second))
            batches << held.second;
    return batches;
}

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
    // An empty name, as from a blank device name, has no queue and is refused.
    if (folderName.isEmpty())
        return makeError(QStringLiteral("printing.queue"), QStringLiteral("the printer has no device name"));
    const QString path = queueFolderPath(folderName);
    // mkpath also succeeds when the folder already exists, so this is called on every save and on
    // every queue tick.
    if (!QDir().mkpath(path))
        return makeError(QStringLiteral("printing.queue"), QStringLiteral("cannot create the print queue folder ") + path);
    return path;
}

Result<QString> savePrintQueueToFile(const QString &deviceName, const QByteArray &png)
{
    auto folder = createQueueFolder(queueFolderName(deviceName));
    if (!folder)
        return folder.error();
    PictureHold *hold = currentHold();
    // The milliseconds plus a random UUID keep two saves in the same millisecond apart. Under a
    // hold the name gains .<batch>.held, which the *.png filter of queuedFiles does not match.
    const QString name = QString::number(QDateTime::currentMSecsSinceEpoch()) +
                         QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".png") +
                         (hold ? QLatin1Char('.') + hold->batch() + kHeldSuffix : QString());
    const QString path = QDir(*folder).filePath(name);
    // Written whole or not at all: a picture the disk cut short never reaches the queue.
    if (const VoidResult written = writeWholeFile(path, png, kReadableByAll); !written.ok())
        return makeError(QStringLiteral("printing.queue"), written.error().message);
    // Counted only after the write succeeded; the friend declaration gives this function access to
    // m_held.
    if (hold)
        ++hold->m_held;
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
    // The *.png filter skips held files, and QDir::Files skips the failed folder, so only files
    // ready to send are listed.
    QList<QFileInfo> files = dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files | QDir::NoDotAndDotDot);
    // A stable sort by change time, with ties broken by name. Two files with equal times stay in
    // save order because their names start with the save time in milliseconds.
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
    // QFile::rename does not overwrite, so an earlier file of the same name in failed is removed
    // first. The result is ignored because a failed rename reports the problem.
    QFile::remove(target);
    if (!QFile::rename(filePath, target))
        return makeError(QStringLiteral("printing.queue"), QStringLiteral("cannot move ") + filePath + QStringLiteral(" to ") + failedDir);
    return target;
}

} // namespace zelu::printing
