#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>

namespace zelu::printing
{

// The queue folder name of a printer's device name: trimmed, lower case, without "."; any
// character other than a letter (with its marks), a digit, "-" or "_" becomes "_", so the folder always stays
// directly inside the temporary folder. An address gives its digits without the dots; a blank
// name gives "" (no queue).
QString queueFolderName(const QString &deviceName);

// The folder of a queue inside the temporary directory; created on demand.
QString queueFolderPath(const QString &folderName);
Result<QString> createQueueFolder(const QString &folderName);

// Stores a PNG picture as a new file of the device's queue: named by the milliseconds since the
// epoch and a random UUID without dashes, ".png". The bytes are written under a temporary name
// and renamed when complete, so a drain never sees half a picture. Returns the file's path.
Result<QString> savePrintQueueToFile(const QString &deviceName, const QByteArray &png);

// Pictures held back from their queues. While a hold is current, savePrintQueueToFile() writes
// each picture beside its queue under a name no drain lists ("<name>.png.<batch>.held"); whoever
// holds them then lets them join their queues or drops them, by batch, with settleHeldPictures().
// A kitchen run holds its tickets until the order lines they cook are marked sent, so that a
// picture reaches a printer only for a line the store will not send again.
class PictureHold
{
public:
    explicit PictureHold(QString batch);
    ~PictureHold(); // stops holding; what was held stays for settleHeldPictures()
    PictureHold(const PictureHold &) = delete;
    PictureHold &operator=(const PictureHold &) = delete;

    const QString &batch() const { return m_batch; }
    int held() const { return m_held; }

private:
    friend Result<QString> savePrintQueueToFile(const QString &deviceName, const QByteArray &png);
    QString m_batch;
    int m_held = 0;
    PictureHold *m_outer = nullptr;
};

// The held pictures of `batch`, in every queue folder: with `release`, each joins its queue (in
// the order it was made); without, each is removed. Returns how many were found.
int settleHeldPictures(const QString &batch, bool release);
// The batches of every held picture of the queue folders: what a run cut short left behind.
QStringList heldPictureBatches();

// The queued pictures of a folder, oldest first (change time, then name). Sub-folders and
// files that are not ".png" are not listed; a missing folder lists nothing.
QList<QFileInfo> queuedFiles(const QString &folderName);

// Where a queued file that cannot be read as a picture is moved: "failed" inside its folder.
Result<QString> moveToFailed(const QString &filePath);

} // namespace zelu::printing
