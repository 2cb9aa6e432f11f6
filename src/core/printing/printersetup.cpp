#include "printersetup.h"

#include "escpos.h"
#include "printjob.h"
#include "printlog.h"
#include "rowpainter.h"
#include "ticketimage.h"

#include "common/appstate.h"
#include "common/errorreport.h"
#include "common/numberformat.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>

namespace zelu::printing
{

PrinterDeviceModel spoolerDevice(const QString &printerName)
{
    PrinterDeviceModel d;
    d.name = QStringLiteral("Windows Printer : ") + printerName;
    d.productName = d.deviceName = d.deviceId = printerName;
    d.printerConnectType = PrinterConnectEnum::windows;
    return d;
}

PrinterDeviceModel networkDevice(const QString &address)
{
    PrinterDeviceModel d;
    d.name = QStringLiteral("IP Printer : ") + address;
    d.productName = QStringLiteral("IP Printer");
    d.deviceName = d.deviceId = d.ipAddress = address;
    d.printerConnectType = PrinterConnectEnum::ip;
    return d;
}

PrinterLocalStrongDataModel selectedPrinterRecord(const QString &code, const QString &name, const PrinterDeviceModel &device,
                                                  const QString &address, const QString &portText, qint64 paperType,
                                                  bool printBillAuto)
{
    PrinterLocalStrongDataModel r = defaultPrinterRecord(code, name);
    r.ipAddress = address;
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok);
    r.ipPort = ok ? port : 0;
    r.deviceName = device.deviceName;
    r.paperType = paperType;
    r.printBillAuto = printBillAuto;
    r.printerConnectType = device.printerConnectType;
    r.isConfigConnectSuccess = true;
    return r;
}

namespace
{
std::optional<PrinterLocalStrongDataModel> storedRecord(const QString &code)
{
    const int index = printerIndexByCode(code);
    if (index < 0)
        return std::nullopt;
    return printerAt(index);
}
} // namespace

VoidResult disconnectPrinter(const QString &code)
{
    auto record = storedRecord(code);
    if (!record)
        return makeError(QStringLiteral("printing.settings"), QStringLiteral("no printer slot %1").arg(code));
    record->isConfigConnectSuccess = false;
    return savePrinterRecord(*record);
}

VoidResult setPrinterForm(const QString &code, FormRole role, const QString &formCode)
{
    auto record = storedRecord(code);
    if (!record)
        return makeError(QStringLiteral("printing.settings"), QStringLiteral("no printer slot %1").arg(code));
    switch (role) {
    case FormRole::summary:
        record->formSummeryCode = formCode;
        break;
    case FormRole::tax:
        record->formTaxCode = formCode;
        break;
    case FormRole::fullTax:
        record->formFullTaxCode = formCode;
        break;
    }
    return savePrinterRecord(*record);
}

QImage testPagePicture(qint64 paperType)
{
    PrinterLocalStrongDataModel paper;
    paper.paperType = paperType;
    PrintCommands cmds;
    for (int i = 1; i <= 9; ++i) {
        const int size = 12 + 2 * i;
        cmds << textLine(QStringLiteral("สวัสดี,Hello,你好 ") + moneyFormat().format(size), size);
    }
    return ticketCreateImage(cmds, paper);
}

QByteArray testPageBytes(qint64 paperType)
{
    QByteArray bytes = escpos::pictureToEscPos(testPagePicture(paperType));
    bytes += QByteArrayLiteral("\x1b\x70\x30\x33\x30"); // drawer pulse, as a test of the drawer too
    return bytes;
}

VoidResult printTestPage(const PrinterDeviceModel &device, const QString &address, const QString &portText, qint64 paperType,
                         std::function<void(const VoidResult &)> done)
{
    switch (device.printerConnectType) {
    case PrinterConnectEnum::ip: {
        bool ok = false;
        const int port = portText.trimmed().toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return makeError(QStringLiteral("printing.port"), QStringLiteral("the port is not a number"));
        auto *sender = new RasterSender(address, quint16(port), testPagePicture(paperType), senderTiming(), QCoreApplication::instance());
        QObject::connect(sender, &RasterSender::finished, sender, [sender, done](const VoidResult &result, bool connected) {
            sender->deleteLater();
            if (!result && connected)
                sendErrorToDevTeam(QStringLiteral("printersetup->printTestPage"), QStringLiteral("test print : ") + result.error().message);
            if (done)
                done(result);
        });
        sender->start();
        return {};
    }
    case PrinterConnectEnum::windows:
        return printTransports().spooler(device.deviceName, testPageBytes(paperType));
    case PrinterConnectEnum::sunmi1:
        return printTransports().builtin(testPageBytes(paperType));
    case PrinterConnectEnum::bluetooth:
    case PrinterConnectEnum::usb:
        break;
    }
    return {};
}

bool isScanAllowed(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 a = address.toIPv4Address();
    return (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1u) || (a >> 16) == ((192u << 8) | 168u) || (a >> 24) == 127;
}

QString localScanPrefix()
{
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback() && isScanAllowed(ip)) {
                const QString text = ip.toString();
                return text.left(text.lastIndexOf(QLatin1Char('.')));
            }
        }
    }
    return {};
}

NetworkPrinterScan::NetworkPrinterScan(QObject *parent) : QObject(parent) {}

QStringList NetworkPrinterScan::hostsOf(const QString &prefix)
{
    QStringList hosts;
    if (prefix.isEmpty())
        return hosts;
    for (int n = 1; n <= 254; ++n)
        hosts << prefix + QLatin1Char('.') + QString::number(n);
    return hosts;
}

void NetworkPrinterScan::start(const QStringList &hosts)
{
    for (const QString &h : hosts)
        if (isScanAllowed(QHostAddress(h)))
            m_queue << h;
    m_total += int(hosts.size());
    m_done += int(hosts.size()) - int(m_queue.size());
    m_running = true;
    Q_EMIT progress(m_done, m_total);
    next();
}

void NetworkPrinterScan::next()
{
    while (m_inFlight < m_parallel && !m_queue.isEmpty()) {
        const QString host = m_queue.takeFirst();
        ++m_inFlight;
        auto *socket = new QTcpSocket(this);
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        auto settle = [this, socket, host](bool ok) {
            if (!socket->property("settled").toBool()) {
                socket->setProperty("settled", true);
                socket->abort(); // nothing is sent to a printer found
                socket->deleteLater();
                --m_inFlight;
                ++m_done;
                if (ok)
                    Q_EMIT found(host);
                Q_EMIT progress(m_done, m_total);
                if (m_queue.isEmpty() && m_inFlight == 0) {
                    m_running = false;
                    Q_EMIT finished();
                } else {
                    next();
                }
            }
        };
        connect(socket, &QTcpSocket::connected, this, [settle] { settle(true); });
        connect(socket, &QTcpSocket::errorOccurred, this, [settle](QAbstractSocket::SocketError) { settle(false); });
        connect(timer, &QTimer::timeout, this, [settle] { settle(false); });
        timer->start(m_timeoutMs);
        socket->connectToHost(host, m_port);
    }
    if (m_queue.isEmpty() && m_inFlight == 0 && m_running) {
        m_running = false;
        Q_EMIT finished();
    }
}

} // namespace zelu::printing
