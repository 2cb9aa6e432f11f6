#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

namespace zelu::printing
{

// The pauses and limits of sending pictures to network printers. Tests shrink them.
struct SenderTiming {
    int connectTimeoutMs = 5000;
    int afterConnectMs = 100;
    int betweenBandsMs = 200;
    int afterLastBandMs = 100;
    int afterCutMs = 100;
    // After a picture, before the next one: at least this, and one per thousand rows begun.
    int afterPictureMinMs = 3000;
    int afterPicturePerThousandRowsMs = 1000;
    // How long the printer may take to accept what was sent before it counts as stalled.
    int stallTimeoutMs = 15000;
};

SenderTiming &senderTiming(); // the timing the queue uses

// The wait after a picture of `rows` rows, in milliseconds.
int afterPictureWaitMs(int rows, const SenderTiming &timing);

// Sends one picture to a network printer over TCP as ESC/POS raster: initialise, the picture in
// bands of at most 500 rows with a pause after each, five line feeds and a cut. It succeeds only
// when the printer has taken every byte; a refused or timed-out connection, a connection the
// printer drops and a printer that stops taking data all fail. Emits finished exactly once.
class RasterSender : public QObject
{
    Q_OBJECT
public:
    RasterSender(QString host, quint16 port, QImage picture, SenderTiming timing, QObject *parent = nullptr);
    // Sends finished printer commands as they are, after the initialise command, with no feed
    // or cut of its own (a test page brings its own).
    static RasterSender *forCommands(QString host, quint16 port, QByteArray commands, SenderTiming timing,
                                     QObject *parent = nullptr);

    void start();

Q_SIGNALS:
    // `connected` tells a failure before the connection from one after it.
    void finished(const zelu::VoidResult &result, bool connected);

private:
    void sendNextBand();
    void waitUntilTaken();
    void finish(const VoidResult &result);

    QString m_host;
    quint16 m_port;
    QImage m_picture;
    SenderTiming m_timing;
    QTcpSocket m_socket;
    QTimer m_connectTimer;
    QTimer m_stallTimer;
    QList<QByteArray> m_bands;
    qsizetype m_nextBand = 0;
    bool m_connected = false;
    bool m_done = false;
    bool m_commandsOnly = false;
};

} // namespace zelu::printing
