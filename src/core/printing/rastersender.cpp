/*
 * Drives one TCP send to a network printer as a chain of single-shot timers. start() connects, the
 * connected handler writes the initialise command, then each band follows after its pause, then
 * the feed and cut. After that the socket is polled until it holds no unsent or unacknowledged
 * bytes. The connect timeout bounds the wait for a connection, the stall timeout bounds the
 * polling, and a socket error ends the send. Success and failure both go through finish(), whose
 * m_done flag stops pending timer callbacks and keeps finished to one emission.
 */
#include "rastersender.h"

#include "escpos.h"

#include <cmath>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace zelu::printing
{

SenderTiming &senderTiming()
{
    // One shared instance, returned by reference. PrintQueue copies it when constructed, so later
    // changes reach an existing queue only through setTiming.
    static SenderTiming timing;
    return timing;
}

int afterPictureWaitMs(int rows, const SenderTiming &timing)
{
    // Rounds up to whole thousands of rows and treats a negative count as zero. 1500 rows give 2 ×
    // 1000 = 2000, below the 3000 minimum, so the wait is 3000; 4200 rows give 5000.
    const int thousands = (std::max(rows, 0) + 999) / 1000;
    return std::max(timing.afterPictureMinMs, thousands * timing.afterPicturePerThousandRowsMs);
}

namespace
{
// Bytes the printer has not yet acknowledged; 0 where the system cannot tell.
int unacknowledged(QTcpSocket &socket)
{
#ifdef Q_OS_LINUX
    int pending = 0;
    // SIOCOUTQ reports bytes in the send queue that the peer has not acknowledged. If the call
    // fails, or off Linux, 0 leaves bytesToWrite alone to decide.
    if (::ioctl(int(socket.socketDescriptor()), SIOCOUTQ, &pending) == 0)
        return pending;
#else
    Q_UNUSED(socket);
#endif
    return 0;
}

int socketError(QTcpSocket &socket)
{
#ifdef Q_OS_LINUX
    int err = 0;
    socklen_t len = sizeof err;
    // SO_ERROR reads the socket's pending error; waitUntilTaken treats any nonzero value as a
    // dropped connection.
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_ERROR, &err, &len) == 0)
        return err;
#else
    Q_UNUSED(socket);
#endif
    return 0;
}
} // namespace

RasterSender::RasterSender(QString host, quint16 port, QImage picture, SenderTiming timing, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_port(port), m_picture(std::move(picture)), m_timing(timing)
{
    m_connectTimer.setSingleShot(true);
    m_stallTimer.setSingleShot(true);
    // Fires only if the connected handler has not stopped this timer first.
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        finish(makeError(QStringLiteral("printer.timeout"), QStringLiteral("no connection to %1:%2").arg(m_host).arg(m_port)));
    });
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        finish(makeError(QStringLiteral("printer.stalled"),
                         QStringLiteral("the printer at %1:%2 stopped taking data").arg(m_host).arg(m_port)));
    });
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_connectTimer.stop();
        // From here on, errors are reported as printer.dropped and finished passes connected as
        // true. The queue uses this flag to report only failures that came after a connection.
        m_connected = true;
        m_socket.write(escpos::initialize);
        // The pause gives the printer time to take the initialise command before the first band.
        QTimer::singleShot(m_timing.afterConnectMs, this, [this] { sendNextBand(); });
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        finish(makeError(m_connected ? QStringLiteral("printer.dropped") : QStringLiteral("printer.refused"),
                         QStringLiteral("%1:%2: %3").arg(m_host).arg(m_port).arg(m_socket.errorString())));
    });
}

RasterSender *RasterSender::forCommands(QString host, quint16 port, QByteArray commands, SenderTiming timing,
                                        QObject *parent)
{
    // The empty picture is never checked in this mode: start() goes straight to connecting, and
    // the commands go out as the single band.
    auto *sender = new RasterSender(std::move(host), port, QImage(), timing, parent);
    sender->m_commandsOnly = true;
    sender->m_bands = {std::move(commands)};
    return sender;
}

void RasterSender::start()
{
    if (m_commandsOnly) {
        m_connectTimer.start(m_timing.connectTimeoutMs);
        m_socket.connectToHost(m_host, m_port);
        return;
    }
    // finished is emitted from the event loop rather than inside start(), so it still reaches a
    // slot connected after start() returns.
    if (m_picture.isNull() || m_picture.height() == 0) {
        QTimer::singleShot(0, this, [this] {
            finish(makeError(QStringLiteral("printer.picture"), QStringLiteral("the picture is empty")));
        });
        return;
    }
    m_bands = escpos::rasterBands(m_picture);
    m_connectTimer.start(m_timing.connectTimeoutMs);
    m_socket.connectToHost(m_host, m_port);
}

void RasterSender::sendNextBand()
{
    // Band timers still pending after a failure find m_done set and stop here.
    if (m_done)
        return;
    if (m_nextBand < m_bands.size()) {
        m_socket.write(m_bands.at(m_nextBand++));
        const bool last = m_nextBand == m_bands.size();
        // Each band is followed by a pause; the last one gets afterLastBandMs before the feed and
        // cut.
        QTimer::singleShot(last ? m_timing.afterLastBandMs : m_timing.betweenBandsMs, this, [this] { sendNextBand(); });
        return;
    }
    if (!m_commandsOnly)
        m_socket.write(escpos::feedAndCut);
    QTimer::singleShot(m_timing.afterCutMs, this, [this] {
        // The stall timer starts only now, so the band pauses do not count toward it. If it fires,
        // finish sets m_done and the polling stops.
        m_stallTimer.start(m_timing.stallTimeoutMs);
        waitUntilTaken();
    });
}

void RasterSender::waitUntilTaken()
{
    if (m_done)
        return;
    if (m_socket.state() != QAbstractSocket::ConnectedState || socketError(m_socket) != 0) {
        finish(makeError(QStringLiteral("printer.dropped"),
                         QStringLiteral("%1:%2 closed the connection before the print was complete").arg(m_host).arg(m_port)));
        return;
    }
    // The send is done only when Qt's buffer and the kernel's unacknowledged bytes are both empty.
    // Otherwise it polls again in 20 ms until the data drains or the stall timer fires.
    if (m_socket.bytesToWrite() == 0 && unacknowledged(m_socket) == 0) {
        m_socket.disconnectFromHost();
        finish({});
        return;
    }
    QTimer::singleShot(20, this, [this] { waitUntilTaken(); });
}

void RasterSender::finish(const VoidResult &result)
{
    if (m_done)
        return;
    m_done = true;
    m_connectTimer.stop();
    m_stallTimer.stop();
    // Only a failed send is aborted; on success, waitUntilTaken has already called
    // disconnectFromHost.
    if (!result)
        m_socket.abort();
    Q_EMIT finished(result, m_connected);
}

} // namespace zelu::printing
