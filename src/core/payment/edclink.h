#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zelu::edc
{

// The byte link to the card terminal. The platform layer provides it over a serial port; tests
// may give their own. Everything runs on the UI thread: received bytes arrive as signals in the
// order the terminal sent them, in whatever pieces the port delivers.
class Link : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The names of the terminals that can be connected (the serial ports found).
    virtual Result<QStringList> listDrivers() = 0;
    // Opening drops whatever bytes were waiting on the port: nothing heard before a sale's
    // request can answer it.
    // Opens the terminal of that name (a port name or a device path) for a sale.
    virtual VoidResult open(const QString &name) = 0;
    // Opens the port again after it broke while the terminal held a request, keeping whatever
    // the terminal sent since the port came back: it came after the request and may answer it.
    virtual VoidResult reopen(const QString &name) { return open(name); }
    virtual VoidResult send(const QByteArray &bytes) = 0;
    // Closes the port and frees it; nothing is delivered after it.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

Q_SIGNALS:
    void received(const QByteArray &bytes);
    void failed(const QString &message); // the port broke while open
};

// Makes a new link; empty until the platform layer installs its own, in which case the terminal
// is reported as not available.
std::function<std::unique_ptr<Link>()> &linkFactory();
std::unique_ptr<Link> makeLink();

// The terminal drivers last listed (the application state's list) and the terminal the cashier
// connected ("" for none). A non-empty name is what the card and QR tabs take as a connected
// terminal.
QStringList &driversAvailableList();
QString &edcDeviceName();

// Lists the drivers into driversAvailableList() and connects the first one. A failed listing
// keeps the previous list and clears the connected name.
VoidResult getListOfAvailableDrivers();
// Lists the drivers into driversAvailableList() and connects nothing: the serial ports the link
// finds, then the terminal connected now and the one connected last (a device the port listing
// does not show, such as a pseudo-terminal or a udev link, is still offered). The terminal
// picker calls it each time it opens. A failed listing keeps the previous list (and is logged).
// Answers the list.
QStringList refreshDriverList();
// Checks that the terminal of that name can be opened and makes it the connected terminal; ""
// does nothing. A failure clears the connected name. The name connected last is remembered in
// the settings, so the terminal is found again at the next start.
VoidResult connectToDevice(const QString &productName);

// A sale the cashier left while the terminal still held its request listens on here, so that a
// late answer is still heard, until the port is wanted again: the next sale and connecting a
// terminal let it go first. A new one replaces the one held. Its request stays known after that:
// the next sale on that terminal tells an answer to it from its own (see Sale).
void keepLateListener(std::unique_ptr<QObject> listener);
void stopLateListener();
bool hasLateListener();

// Settings key of the terminal connected last.
inline const QString kEdcDeviceNameKey = QStringLiteral("edc_device_name");
// Connects the terminal connected last, if there was one.
VoidResult restoreConnectedDevice();

} // namespace zelu::edc
