#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace zelu::tools
{

// A network receipt printer for tests: a TCP listener that records every connection's bytes.
// It can also refuse connections (not listening), stall (accept and stop reading) or drop the
// connection after a number of bytes.
class PrinterStandin : public QObject
{
    Q_OBJECT
public:
    enum class Mode { accept, refuse, stall, drop };

    explicit PrinterStandin(QObject *parent = nullptr);
    ~PrinterStandin() override;

    // Listens on `address`:`port` (0 picks a free port). In refuse mode the port is kept but
    // nothing listens.
    bool start(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_port; }
    QHostAddress address() const { return m_address; }

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void setDropAfterBytes(qsizetype bytes) { m_dropAfter = bytes; }

    // The bytes of every connection that has ended, in the order they ended.
    const QList<QByteArray> &jobs() const { return m_jobs; }
    int connectionsSeen() const { return m_connections; }

Q_SIGNALS:
    void jobReceived(int index);
    void connectionAccepted();

private:
    void listen();
    void onConnection();

    QTcpServer m_server;
    QHostAddress m_address;
    quint16 m_port = 0;
    Mode m_mode = Mode::accept;
    qsizetype m_dropAfter = 64;
    QList<QByteArray> m_jobs;
    int m_connections = 0;
};

// What a printer makes of ESC/POS raster data.
struct DecodedPrint {
    QImage picture;      // the raster bands or column-image stripes stacked top to bottom
    QList<int> bandRows; // the height of each raster band or column-image stripe, in order
    bool initialized = false;
    bool centred = false;  // centring was asked before the first band
    int lineFeeds = 0;     // LF bytes, those ending a column-image stripe not counted
    int linesFed = 0;      // the lines of every ESC d n
    bool cut = false;
    bool columnImages = false; // the picture came as ESC * column images
    int drawerPulses = 0;      // ESC p
};

// Reads raster or column-image print data back into a picture. Fails on a command it does not
// know or data that ends inside a command.
Result<DecodedPrint> decodeEscPosRaster(const QByteArray &data);

} // namespace zelu::tools
