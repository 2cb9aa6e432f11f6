#include "printqueue.h"

#include "printlog.h"
#include "queuefiles.h"

#include "common/errorreport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace zelu::printing
{

PrintQueue::PrintQueue(QObject *parent) : QObject(parent), m_timing(senderTiming())
{
    report = [](const QString &place, const QString &message) { sendErrorToDevTeam(place, message); };
}

PrintQueue &PrintQueue::instance()
{
    static QPointer<PrintQueue> queue;
    if (!queue)
        queue = new PrintQueue(QCoreApplication::instance());
    return *queue;
}

void PrintQueue::timerTick(PrintQueueTimerState &state)
{
    state.busy = true;
    tick();
    state.printerNames = foldersInProgress();
    state.busy = false;
}

void PrintQueue::tick(const PrinterList &printers)
{
    QSet<QString> seenFolders;
    for (const PrinterLocalStrongDataModel &printer : printers) {
        // A device shared by two roles is drained once, by the first of its records that is set
        // up as a network printer: a role whose record was disconnected but still names the
        // device does not hold back the other role's jobs.
        if (printer.printerConnectType != PrinterConnectEnum::ip || !printer.isConfigConnectSuccess)
            continue;
        const QString folder = queueFolderName(printer.deviceName);
        if (folder.isEmpty() || seenFolders.contains(folder))
            continue;
        seenFolders.insert(folder);
        if (m_inProgress.contains(folder))
            continue;
        if (auto made = createQueueFolder(folder); !made) {
            qCWarning(lcPrint) << made.error().message;
            report(QStringLiteral("printqueue->tick"), QStringLiteral("Print Queue : ") + made.error().message);
            continue;
        }
        m_inProgress.insert(folder);
        drain(printer, folder);
    }
}

void PrintQueue::drain(const PrinterLocalStrongDataModel &printer, const QString &folder)
{
    QStringList files;
    for (const QFileInfo &f : queuedFiles(folder))
        files.append(f.absoluteFilePath());
    sendNext(printer, folder, files);
}

void PrintQueue::sendNext(const PrinterLocalStrongDataModel &printer, const QString &folder, QStringList files)
{
    if (files.isEmpty()) {
        endDrain(folder);
        return;
    }
    const QString path = files.takeFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Gone or unreadable: the rest waits for the next drain.
        const QString message = QStringLiteral("Print Queue : cannot read ") + path + QStringLiteral(": ") + file.errorString();
        qCWarning(lcPrint) << message;
        report(QStringLiteral("printqueue->drain"), message);
        endDrain(folder);
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QImage picture;
    if (!picture.loadFromData(bytes, "PNG") || picture.height() == 0) {
        // Retrying would fail every second for ever: set it aside and say so once.
        const QString name = QFileInfo(path).fileName();
        auto moved = moveToFailed(path);
        const QString message = printer.deviceName + QStringLiteral(" : the queued print ") + name +
                                QStringLiteral(" is not a picture") +
                                (moved ? QStringLiteral(" and was set aside") : QStringLiteral("; ") + moved.error().message);
        qCWarning(lcPrint) << message;
        report(QStringLiteral("printqueue->send"), message);
        Q_EMIT pictureRejected(folder, name);
        if (!moved) {
            endDrain(folder);
            return;
        }
        sendNext(printer, folder, files);
        return;
    }

    auto *sender = new RasterSender(printer.ipAddress, quint16(printer.ipPort), picture, m_timing, this);
    const int rows = picture.height();
    connect(sender, &RasterSender::finished, this,
            [this, sender, printer, folder, files, path, rows](const VoidResult &result, bool connected) {
                sender->deleteLater();
                if (!result) {
                    // The file stays for the next tick. A printer that is off is not news every
                    // second; a failure during a send is.
                    qCWarning(lcPrint) << printer.deviceName << result.error().message;
                    if (connected)
                        reportOnce(folder, QStringLiteral("printqueue->send"), printer.deviceName + QStringLiteral(" : ") + result.error().message);
                    Q_EMIT sendFailed(folder, result.error().message);
                    endDrain(folder);
                    return;
                }
                m_lastReport.remove(folder);
                if (!QFile::remove(path))
                    qCWarning(lcPrint) << "cannot delete the printed file" << path;
                Q_EMIT pictureSent(folder, QFileInfo(path).fileName());
                // The printer needs time to print before it takes the next picture: a precise
                // timer, since a coarse one may end a wait of seconds up to 5 % early.
                QTimer::singleShot(afterPictureWaitMs(rows, m_timing), Qt::PreciseTimer, this,
                                   [this, printer, folder, files] { sendNext(printer, folder, files); });
            });
    sender->start();
}

void PrintQueue::reportOnce(const QString &folder, const QString &place, const QString &message)
{
    if (m_lastReport.value(folder) == message)
        return;
    m_lastReport.insert(folder, message);
    report(place, message);
}

void PrintQueue::endDrain(const QString &folder)
{
    m_inProgress.remove(folder);
    Q_EMIT drainFinished(folder);
}

} // namespace zelu::printing
