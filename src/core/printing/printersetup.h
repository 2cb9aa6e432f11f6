#pragma once

#include "printerlist.h"
#include "rastersender.h"

#include "common/result.h"

#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zelu::printing
{

// A printer offered by the printer selection screen.
struct PrinterDeviceModel {
    QString name; // what the list shows
    QString productName;
    QString deviceName; // what a saved record keeps: spooler name or address
    QString deviceId;
    QString manufacturer;
    QString vendorId;
    QString productId;
    QString ipAddress; // network printers only
    PrinterConnectEnum printerConnectType = PrinterConnectEnum::ip;
    PrinterTypeEnum printerType = PrinterTypeEnum::thermal;
    qint64 paperType = 0;

    bool operator==(const PrinterDeviceModel &) const = default;
};

PrinterDeviceModel spoolerDevice(const QString &printerName);
PrinterDeviceModel networkDevice(const QString &address);

// Where a receipt form is chosen for the cashier printer.
enum class FormRole { summary, tax, fullTax };

// The record a slot gets when the user confirms the test of the chosen device: written whole,
// so the form choices start empty again. The port is the port field read as an integer (0 when
// it does not read).
PrinterLocalStrongDataModel selectedPrinterRecord(const QString &code, const QString &name, const PrinterDeviceModel &device,
                                                  const QString &address, const QString &portText, qint64 paperType,
                                                  bool printBillAuto);

// Marks the slot's record not set up, keeping every other field, and reloads the list.
VoidResult disconnectPrinter(const QString &code);
// Stores a form code for a role in the slot's record and reloads the list.
VoidResult setPrinterForm(const QString &code, FormRole role, const QString &formCode);

// The test page of a receipt printer: nine lines in every script a shop may print (Thai, Latin,
// Lao, Chinese, Japanese, Korean) at sizes 14 to 30, each ending in its size, as wide as the
// chosen paper (the page is never wider than the print head).
QImage testPagePicture(qint64 paperType);
// The test ticket: the page as raster bands, then a feed of three lines, five line feeds, the
// cut and a cash-drawer pulse, so the drawer is tested too. A network printer gets it after the
// initialise command and FS .; the built-in printer after the initialise command, with two lines
// fed after it.
QByteArray testPageBytes(qint64 paperType);
// The spooler's test page: nine lines "สวัสดีประเทศไทย 1" to "... 9" at sizes 14 to 30, sent as
// column images (which every spooler printer's driver passes on) after the initialise command,
// then a one-line feed, five line feeds, the cut and the drawer pulse.
QImage spoolerTestPagePicture(qint64 paperType);
QByteArray spoolerTestPageBytes(qint64 paperType);

// Prints the test page on a device at once (not through the queue). For a network printer the
// port text must be an integer, else nothing happens and the call fails. `done` (may be empty)
// gets the outcome of a network send later; spooler and built-in prints finish within the call.
VoidResult printTestPage(const PrinterDeviceModel &device, const QString &address, const QString &portText, qint64 paperType,
                         std::function<void(const VoidResult &)> done = {});

// Whether an address may be scanned for printers: the private ranges of a local network
// (10/8, 172.16/12, 192.168/16) and the machine itself (127/8), never a public address.
bool isScanAllowed(const QHostAddress &address);

// The first three parts of the terminal's own private IPv4 address ("192.168.1" for
// 192.168.1.25), "" when it has none.
QString localScanPrefix();

// Looks for receipt printers: a TCP connection to the printer port of every host at once, each
// given 4 seconds to answer, so a whole network is scanned in about 4 seconds however many hosts
// are silent. Hosts that are not allowed are skipped. A host that accepts is closed again at
// once, without being sent anything.
class NetworkPrinterScan : public QObject
{
    Q_OBJECT
public:
    explicit NetworkPrinterScan(QObject *parent = nullptr);

    // The 254 host addresses of a prefix, ".1" to ".254".
    static QStringList hostsOf(const QString &prefix);

    static constexpr int defaultTimeoutMs = 4000;

    void setPort(quint16 port) { m_port = port; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Starts a probe of every host; probes of an earlier start still under way go on.
    void start(const QStringList &hosts);
    bool isRunning() const { return m_inFlight > 0; }
    int probesInFlight() const { return m_inFlight; }

Q_SIGNALS:
    void found(const QString &address);
    void progress(int done, int total);
    void finished();

private:
    void probe(const QString &host);

    quint16 m_port = 9100;
    int m_timeoutMs = defaultTimeoutMs;
    int m_inFlight = 0;
    int m_done = 0;
    int m_total = 0;
};

} // namespace zelu::printing
