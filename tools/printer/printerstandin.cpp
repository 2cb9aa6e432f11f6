/*
 * Runs a fake receipt printer on a QTcpServer and decodes what it receives. start listens and
 * keeps the bound port, so setMode can close and reopen that same port when the mode changes,
 * while refuse mode leaves it closed. Each accepted connection gets its own buffer and keeps the
 * mode in force when it was accepted. When the connection ends, its bytes become a job and
 * jobReceived gives the job's index. decodeEscPosRaster walks a job command by command, counting
 * the simple commands and stacking raster bands and column stripes into one picture.
 */
#include "printerstandin.h"

#include <QPainter>
#include <QTcpSocket>

#include <memory>

#include <sys/socket.h>

namespace zelu::tools
{

PrinterStandin::PrinterStandin(QObject *parent) : QObject(parent)
{
    // onConnection drains every queued connection each time this fires.
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { onConnection(); });
}

PrinterStandin::~PrinterStandin() = default;

bool PrinterStandin::start(const QHostAddress &address, quint16 port)
{
    m_address = address;
    m_port = port;
    listen();
    if (!m_server.isListening())
        return false;
    // With port 0 the system chose the port; keeping it lets setMode reopen the same one.
    m_port = m_server.serverPort();
    // Refuse mode still binds first, so a port is chosen and reported, then stops listening.
    if (m_mode == Mode::refuse)
        m_server.close();
    return true;
}

void PrinterStandin::listen()
{
    if (m_server.isListening())
        return;
    m_server.listen(m_address, m_port);
    if (m_mode == Mode::stall) {
        // A printer that stops reading has a small buffer; so does this one.
        const int size = 4096;
        ::setsockopt(int(m_server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
}

void PrinterStandin::setMode(Mode mode)
{
    m_mode = mode;
    // Before start there is no port to reopen, so only the mode is stored, and start applies it.
    if (m_port == 0)
        return;
    // Reopening applies the new mode's socket option to the listener; connections already open
    // keep the mode they were accepted with.
    m_server.close();
    if (mode != Mode::refuse)
        listen();
}

void PrinterStandin::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        // Copied so that a later setMode does not change this connection's behaviour.
        const Mode mode = m_mode;
        if (mode == Mode::stall)
            socket->setReadBufferSize(1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, mode] {
            if (mode == Mode::stall)
                return;
            buffer->append(socket->readAll());
            // Reads arrive in chunks, so the bytes kept may pass m_dropAfter before the abort.
            if (mode == Mode::drop && buffer->size() >= m_dropAfter)
                socket->abort();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, buffer] {
            if (socket->isOpen())
                buffer->append(socket->readAll());
            // Jobs are appended in the order connections end, and the signal carries the new job's
            // index.
            m_jobs.append(*buffer);
            buffer->clear();
            socket->deleteLater();
            Q_EMIT jobReceived(int(m_jobs.size() - 1));
        });
        Q_EMIT connectionAccepted();
    }
}

Result<DecodedPrint> decodeEscPosRaster(const QByteArray &data)
{
    DecodedPrint out;
    QList<QImage> bands;
    // Bytes are read as unsigned so that values above 0x7f compare correctly with the command
    // bytes.
    const auto byteAt = [&](qsizetype i) { return uchar(data.at(i)); };
    qsizetype i = 0;
    const qsizetype n = data.size();
    // Every branch checks need before reading its bytes, so a command cut short at the end matches
    // no branch and ends in the unknown-command error.
    auto need = [&](qsizetype count) { return i + count <= n; };
    while (i < n) {
        const uchar b = byteAt(i);
        if (b == 0x0a) {
            ++out.lineFeeds;
            ++i;
        } else if (b == 0x1b && need(2) && byteAt(i + 1) == 0x40) {
            out.initialized = true;
            i += 2;
        } else if (b == 0x1b && need(3) && byteAt(i + 1) == 0x61) {
            // The alignment byte counts only before the first band; later ones are skipped.
            if (bands.isEmpty() && byteAt(i + 2) == 1)
                out.centred = true;
            i += 3;
        } else if (b == 0x1c && need(2) && byteAt(i + 1) == 0x2e) {
            i += 2;
        } else if (b == 0x1b && need(3) && byteAt(i + 1) == 0x64) {
            out.linesFed += byteAt(i + 2);
            i += 3;
        } else if (b == 0x1b && need(5) && byteAt(i + 1) == 0x70) {
            ++out.drawerPulses;
            i += 5;
        } else if (b == 0x1b && need(3) && byteAt(i + 1) == 0x33) {
            i += 3; // line spacing
        } else if (b == 0x1b && need(2) && byteAt(i + 1) == 0x32) {
            i += 2; // default line spacing
        } else if (b == 0x1b && need(5) && byteAt(i + 1) == 0x2a && byteAt(i + 2) == 0x21) {
            // One stripe of 24 dot rows, column by column, and the LF that prints it.
            const int w = byteAt(i + 3) | (byteAt(i + 4) << 8);
            i += 5;
            // The stripe must be followed by its LF, which is consumed here and so not counted in
            // lineFeeds.
            if (!need(qsizetype(w) * 3 + 1) || byteAt(i + qsizetype(w) * 3) != 0x0a)
                return makeError(QStringLiteral("escpos"), QStringLiteral("column image data ends early"));
            QImage stripe(w, 24, QImage::Format_Grayscale8);
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < 24; ++y) {
                    // Each column has three bytes of eight rows each; with a little-endian width,
                    // bytes 0x80 0x01 give 384 columns and 1153 bytes including the LF.
                    const uchar v = byteAt(i + qsizetype(x) * 3 + y / 8);
                    // The top row of each byte is its high bit, and a set bit becomes black (0), a
                    // clear bit white (255).
                    stripe.scanLine(y)[x] = (v & (0x80 >> (y % 8))) ? 0 : 255;
                }
            i += qsizetype(w) * 3 + 1;
            out.columnImages = true;
            bands.append(stripe);
            out.bandRows.append(24);
        } else if (b == 0x1d && need(3) && byteAt(i + 1) == 0x56) {
            out.cut = true;
            i += 3;
        } else if (b == 0x1d && need(8) && byteAt(i + 1) == 0x76 && byteAt(i + 2) == 0x30) {
            // Width in bytes and height in rows, both little-endian; the byte at i + 3 is not
            // examined.
            const int wBytes = byteAt(i + 4) | (byteAt(i + 5) << 8);
            const int h = byteAt(i + 6) | (byteAt(i + 7) << 8);
            i += 8;
            // Each row takes wBytes bytes, so 48 bytes wide and 100 rows need 4800 bytes and give
            // a 384 by 100 band.
            if (!need(qsizetype(wBytes) * h))
                return makeError(QStringLiteral("escpos"), QStringLiteral("raster data ends early"));
            QImage band(wBytes * 8, h, QImage::Format_Grayscale8);
            for (int y = 0; y < h; ++y) {
                uchar *line = band.scanLine(y);
                for (int bx = 0; bx < wBytes; ++bx) {
                    const uchar v = byteAt(i + qsizetype(y) * wBytes + bx);
                    for (int bit = 0; bit < 8; ++bit)
                        line[bx * 8 + bit] = (v & (0x80 >> bit)) ? 0 : 255;
                }
            }
            i += qsizetype(wBytes) * h;
            bands.append(band);
            out.bandRows.append(h);
        } else {
            return makeError(QStringLiteral("escpos"), QStringLiteral("unknown command byte 0x%1 at %2").arg(b, 2, 16, QLatin1Char('0')).arg(i));
        }
    }
    // The picture is as wide as the widest band and as tall as all bands together, with narrower
    // bands left-aligned on white.
    int width = 0, height = 0;
    for (const QImage &b : bands) {
        width = std::max(width, b.width());
        height += b.height();
    }
    // With no bands, the counters are returned with a null picture.
    if (bands.isEmpty())
        return out;
    QImage picture(width, height, QImage::Format_Grayscale8);
    picture.fill(255);
    QPainter p(&picture);
    int y = 0;
    for (const QImage &b : bands) {
        p.drawImage(0, y, b);
        y += b.height();
    }
    p.end();
    out.picture = picture;
    return out;
}

} // namespace zelu::tools
