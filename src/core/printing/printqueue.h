#pragma once

#include "printerlist.h"
#include "rastersender.h"

#include "common/backgroundwork.h"

#include <QObject>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

namespace zelu::printing
{

// Sends the queued pictures of the network printers. Every tick starts, for each network printer
// whose queue is not being drained already, a drain of its folder: its pictures go out oldest
// first, one after the other, each deleted once the printer has taken it. A printer that cannot
// be reached or fails during a send ends its drain, so its pictures keep their order and wait
// for the next tick; the drains of other printers go on independently. A queued file that is
// not a picture is moved to the "failed" folder beside it and reported once.
class PrintQueue : public QObject
{
    Q_OBJECT
public:
    explicit PrintQueue(QObject *parent = nullptr);

    // The application's queue, owned by the application object.
    static PrintQueue &instance();

    // One tick over the given printers (the printer list by default).
    void tick(const PrinterList &printers);
    void tick() { tick(printerList()); }

    // The body of the 1-second timer: marks the timer state busy while it schedules.
    void timerTick(PrintQueueTimerState &state);

    QStringList foldersInProgress() const { return QStringList(m_inProgress.cbegin(), m_inProgress.cend()); }
    void setTiming(const SenderTiming &timing) { m_timing = timing; }

    // Where reports of background failures go (place, message); the error report by default.
    std::function<void(const QString &, const QString &)> report;

Q_SIGNALS:
    void pictureSent(const QString &folder, const QString &fileName);
    void sendFailed(const QString &folder, const QString &message);
    void pictureRejected(const QString &folder, const QString &fileName);
    void drainFinished(const QString &folder);

private:
    void drain(const PrinterLocalStrongDataModel &printer, const QString &folder);
    void sendNext(const PrinterLocalStrongDataModel &printer, const QString &folder, QStringList files);
    void endDrain(const QString &folder);

    void reportOnce(const QString &folder, const QString &place, const QString &message);

    QSet<QString> m_inProgress;
    QHash<QString, QString> m_lastReport; // per folder, so a lasting fault is reported once
    SenderTiming m_timing;
};

} // namespace zelu::printing
