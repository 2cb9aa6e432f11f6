/*
 * Handles choosing and testing a printer. It turns a spooler name or a network address into a
 * device entry and turns the chosen device into a saved record. It edits stored records by code,
 * and it builds and sends a test page for each connection type. Test pages are drawn as one
 * picture of centred lines, then encoded as ESC/POS raster or column-image bands.
 * NetworkPrinterScan opens TCP connections to many hosts at once, counts progress, and emits
 * finished when its last outstanding probe settles.
 */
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

#include <memory>

namespace zelu::printing
{

PrinterDeviceModel spoolerDevice(const QString &printerName)
{
    PrinterDeviceModel d;
    d.name = QStringLiteral("Windows Printer : ") + printerName;
    // The spooler name fills product, device name and id; deviceName is what printTestPage hands
    // to the spooler.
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
    // Starting from the default record leaves every form code empty, so choosing a device drops
    // earlier form choices.
    PrinterLocalStrongDataModel r = defaultPrinterRecord(code, name);
    r.ipAddress = address;
    bool ok = false;
    // " 9100 " reads as 9100; "abc" or "" stores 0 instead of failing.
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
// Looks the code up in the loaded list, not in the store, so a slot absent from printerList()
// cannot be edited even if the store holds it.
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

namespace
{
// Lines of text at sizes 14, 16, ... 30, centred, each as `text(i)` says for i = 1 to 9.
QImage pageOfLines(qint64 paperType, const std::function<QString(int)> &text)
{
    PrinterLocalStrongDataModel paper;
    paper.paperType = paperType;
    PrintCommands cmds;
    for (int i = 1; i <= 9; ++i)
        cmds << textLine(text(i), 12 + 2 * i);
    return ticketCreateImage(cmds, paper);
}
} // namespace

QImage testPagePicture(qint64 paperType)
{
    return pageOfLines(paperType, [](int i) -> QString {
        // Each line ends with its size in money format, so the first line ends with 14 formatted
        // that way.
        return QStringLiteral("สวัสดี,Hello,ສະ\u200Bບາຍດີ,你好,こんにちは,안녕하세요 ") +
               moneyFormat().format(12 + 2 * i);
    });
}

QByteArray testPageBytes(qint64 paperType)
{
    QByteArray bytes;
    // The bands are appended in order and the feed, cut and drawer pulse come after them, so the
    // cut follows the last band.
    for (const QByteArray &band : escpos::rasterBands(testPagePicture(paperType), 1000))
        bytes += band;
    bytes += escpos::feedLines(3);
    bytes += escpos::feedAndCut;
    bytes += escpos::drawerPulse;
    return bytes;
}

QImage spoolerTestPagePicture(qint64 paperType)
{
    return pageOfLines(paperType,
                       [](int i) -> QString { return QStringLiteral("สวัสดีประเทศไทย ") + QString::number(i); });
}

QByteArray spoolerTestPageBytes(qint64 paperType)
{
    // Unlike testPageBytes, these bytes carry the initialise command themselves, because
    // printTestPage passes them to the spooler with nothing added.
    QByteArray bytes = escpos::initialize;
    for (const QByteArray &band :
         escpos::columnImageBands(spoolerTestPagePicture(paperType), escpos::bandRows))
        bytes += band;
    bytes += escpos::feedLines(1);
    bytes += escpos::feedAndCut;
    bytes += escpos::drawerPulse;
    return bytes;
}

VoidResult printTestPage(const PrinterDeviceModel &device, const QString &address, const QString &portText, qint64 paperType,
                         std::function<void(const VoidResult &)> done)
{
    switch (device.printerConnectType) {
    case PrinterConnectEnum::ip: {
        bool ok = false;
        const int port = portText.trimmed().toInt(&ok);
        // A port outside 1 to 65535, such as 0 or 70000, fails here before any sender is made.
        if (!ok || port <= 0 || port > 65535)
            return makeError(QStringLiteral("printing.port"), QStringLiteral("the port is not a number"));
        // The sender is parented to the application object so it outlives this call; the finished
        // handler deletes it.
        auto *sender = RasterSender::forCommands(address.trimmed(), quint16(port),
                                                 escpos::cancelKanji + testPageBytes(paperType),
                                                 senderTiming(), QCoreApplication::instance());
        QObject::connect(sender, &RasterSender::finished, sender, [sender, done](const VoidResult &result, bool connected) {
            sender->deleteLater();
            // Only a failure after a connection was made is reported; a printer that never
            // answered just passes its error to done.
            if (!result && connected)
                sendErrorToDevTeam(QStringLiteral("printersetup->printTestPage"), QStringLiteral("test print : ") + result.error().message);
            if (done)
                done(result);
        });
        sender->start();
        // Success here only means sending has started; the outcome reaches done later.
        return {};
    }
    case PrinterConnectEnum::windows:
        return printTransports().spooler(device.deviceName, spoolerTestPageBytes(paperType));
    case PrinterConnectEnum::sunmi1:
        return printTransports().builtin(escpos::initialize + testPageBytes(paperType) +
                                         escpos::feedLines(2));
    case PrinterConnectEnum::bluetooth:
    case PrinterConnectEnum::usb:
        // Bluetooth and USB have no transport, so the call succeeds without printing.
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
    QStringList allowed;
    for (const QString &h : hosts)
        if (isScanAllowed(QHostAddress(h)))
            allowed << h;
    // Skipped hosts count as done at once, so progress can still reach m_total; both totals add up
    // across starts.
    m_total += int(hosts.size());
    m_done += int(hosts.size() - allowed.size());
    Q_EMIT progress(m_done, m_total);
    for (const QString &host : std::as_const(allowed))
        probe(host);
    // With no allowed host and nothing in flight, no probe will settle, so finished must be
    // emitted here.
    if (m_inFlight == 0)
        Q_EMIT finished();
}

void NetworkPrinterScan::probe(const QString &host)
{
    ++m_inFlight;
    auto *socket = new QTcpSocket(this);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    // A shared flag so that only the first of connected, error or timeout settles the probe; later
    // signals return early, and the counters move once per host.
    auto settled = std::make_shared<bool>(false);
    auto settle = [this, socket, host, settled](bool ok, const QString &why) {
        if (*settled)
            return;
        *settled = true;
        // abort drops the connection at once, and deleteLater defers deletion because this may run
        // inside one of the socket's own signals; the timer, a child of the socket, goes with it.
        socket->abort(); // nothing is sent to a printer found
        socket->deleteLater();
        --m_inFlight;
        ++m_done;
        if (ok)
            Q_EMIT found(host);
        else
            qCDebug(lcPrint).noquote() << "Unable to connect to:" << host << "-" << why;
        Q_EMIT progress(m_done, m_total);
        if (m_inFlight == 0)
            Q_EMIT finished();
    };
    connect(socket, &QTcpSocket::connected, this, [settle] { settle(true, {}); });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [settle, socket](QAbstractSocket::SocketError) { settle(false, socket->errorString()); });
    connect(timer, &QTimer::timeout, this, [settle] { settle(false, QStringLiteral("no answer in time")); });
    timer->start(m_timeoutMs);
    // The timer starts before the connect call, so each host gets m_timeoutMs from this point.
    socket->connectToHost(host, m_port);
}

} // namespace zelu::printing
