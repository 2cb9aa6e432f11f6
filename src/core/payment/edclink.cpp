/*
 * Keeps the process-wide card-terminal state: the link factory, the connected terminal's name, the
 * driver list held in the application state, and at most one listener left by an abandoned sale.
 * Connecting opens a link by name only to prove the port opens, closes it at once, and stores the
 * name in the settings. Restoring at start takes the same path with the stored name. Connecting
 * first stops any late listener, because the port is needed again.
 */
#include "edclink.h"

#include "common/appstate.h"

#include <QCoreApplication>
#include <QDebug>

namespace zelu::edc
{

std::function<std::unique_ptr<Link>()> &linkFactory()
{
    // Empty until installed, so makeLink() answers nullptr and every caller reports the terminal
    // as unavailable.
    static std::function<std::unique_ptr<Link>()> factory;
    return factory;
}

std::unique_ptr<Link> makeLink()
{
    auto &factory = linkFactory();
    return factory ? factory() : nullptr;
}

QStringList &driversAvailableList()
{
    return appState().driversAvailableList;
}

QString &edcDeviceName()
{
    static QString name;
    return name;
}

namespace
{

QString rememberedDevice()
{
    const auto &settings = appState().appStorage;
    // No settings store, or no stored value, gives "", which connectToDevice treats as nothing to
    // do.
    return settings ? settings->text(kEdcDeviceNameKey).value_or(QString()) : QString();
}

// The ports found, then the terminal connected now and the one connected last.
QStringList withKnownDevices(QStringList drivers)
{
    // Example: found ["ttyUSB0"], connected "ttyUSB0", remembered "/dev/pts/3" gives ["ttyUSB0",
    // "/dev/pts/3"]; empty names and duplicates are skipped.
    for (const QString &known : {edcDeviceName(), rememberedDevice()})
        if (!known.isEmpty() && !drivers.contains(known))
            drivers.append(known);
    return drivers;
}

} // namespace

namespace
{

std::unique_ptr<QObject> &lateListener()
{
    static std::unique_ptr<QObject> listener;
    return listener;
}

} // namespace

void keepLateListener(std::unique_ptr<QObject> listener)
{
    stopLateListener();
    lateListener() = std::move(listener);
    // The port is let go while the application still runs, not after it.
    static bool stopsAtQuit = false;
    // The flag makes the quit hook connect once per process; while no application object exists it
    // stays false, so a later call tries again.
    if (!stopsAtQuit && QCoreApplication::instance()) {
        stopsAtQuit = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         QCoreApplication::instance(), [] { stopLateListener(); });
    }
}

void stopLateListener()
{
    // Moving out empties the static, and `old` going out of scope destroys the listener; the log
    // line appears only when one was held.
    if (auto old = std::move(lateListener()))
        qInfo().noquote() << "Card terminal: stopped listening for a late answer to a sale left at the till";
}

bool hasLateListener()
{
    return lateListener() != nullptr;
}

QStringList refreshDriverList()
{
    auto link = makeLink();
    if (!link) {
        qWarning().noquote() << "Failed to get drivers: no card-terminal link in this build";
        return driversAvailableList();
    }
    auto drivers = link->listDrivers();
    if (!drivers) {
        qWarning().noquote() << "Failed to get drivers:" << drivers.error().message;
        return driversAvailableList();
    }
    driversAvailableList() = withKnownDevices(*drivers);
    return driversAvailableList();
}

VoidResult getListOfAvailableDrivers()
{
    auto link = makeLink();
    if (!link) {
        edcDeviceName().clear();
        return makeError(QStringLiteral("edc.unavailable"),
                         QStringLiteral("no card-terminal link in this build"));
    }
    auto drivers = link->listDrivers();
    // Cleared whether or not listing works, so a successful but empty listing leaves no terminal
    // connected.
    edcDeviceName().clear();
    if (!drivers) {
        qWarning().noquote() << "Failed to get drivers:" << drivers.error().message;
        return drivers.error();
    }
    driversAvailableList() = *drivers;
    qInfo().noquote() << "listAvailableDrivers of devices:" << drivers->join(QStringLiteral(", "));
    if (drivers->isEmpty())
        return {};
    // Only the first driver found is tried.
    return connectToDevice(drivers->first());
}

VoidResult connectToDevice(const QString &productName)
{
    // An empty name succeeds without touching the connected name or the late listener.
    if (productName.isEmpty())
        return {};
    stopLateListener(); // the port is wanted now
    auto link = makeLink();
    if (!link) {
        edcDeviceName().clear();
        return makeError(QStringLiteral("edc.unavailable"),
                         QStringLiteral("no card-terminal link in this build"));
    }
    const auto opened = link->open(productName);
    if (!opened) {
        edcDeviceName().clear();
        qWarning().noquote() << "Failed to connect to the device:" << opened.error().message;
        return opened;
    }
    // Closed at once so that a sale can open the port itself.
    link->close();
    edcDeviceName() = productName;
    if (const auto &settings = appState().appStorage)
        (void)settings->setText(kEdcDeviceNameKey, productName);
    qInfo().noquote() << "Connection result: connected" << productName;
    return {};
}

VoidResult restoreConnectedDevice()
{
    return connectToDevice(rememberedDevice());
}

} // namespace zelu::edc
