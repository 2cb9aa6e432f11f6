/*
 * Card-terminal link over QSerialPort. Incoming bytes are re-emitted as received, and a read,
 * write or resource error closes the port and emits failed. open and reopen share openPort, which
 * differ only in whether bytes waiting in the port are discarded. installEdcSerialLink makes this
 * class the one the payment code's link factory builds.
 */
#include "edcseriallink.h"

#include <QSerialPortInfo>

namespace zelu::platform
{

EdcSerialLink::EdcSerialLink(QObject *parent) : edc::Link(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        const QByteArray bytes = m_port.readAll();
        if (!bytes.isEmpty())
            Q_EMIT received(bytes);
    });
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // Errors reported for a port that is already closed are ignored, so a failure is signalled
        // once.
        if (error == QSerialPort::NoError || !m_port.isOpen())
            return;
        // Only these errors close the port; any other error leaves it open and unreported.
        if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
            error == QSerialPort::WriteError) {
            const QString message = m_port.errorString();
            m_port.close();
            Q_EMIT failed(message);
        }
    });
}

EdcSerialLink::~EdcSerialLink()
{
    close();
}

Result<QStringList> EdcSerialLink::listDrivers()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    return names;
}

VoidResult EdcSerialLink::open(const QString &name)
{
    return openPort(name, true);
}

VoidResult EdcSerialLink::reopen(const QString &name)
{
    return openPort(name, false);
}

VoidResult EdcSerialLink::openPort(const QString &name, bool dropWaiting)
{
    if (m_port.isOpen())
        m_port.close();
    m_port.setPortName(name);
    if (!m_port.open(QIODevice::ReadWrite))
        return makeError(QStringLiteral("edc.open"), m_port.errorString());
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // open discards bytes already waiting in the port's buffers; reopen keeps them.
    if (dropWaiting)
        m_port.clear();
    return {};
}

VoidResult EdcSerialLink::send(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return makeError(QStringLiteral("edc.closed"), QStringLiteral("the card terminal is not open"));
    // A short write counts as a failure just as an error return does.
    if (m_port.write(bytes) != bytes.size())
        return makeError(QStringLiteral("edc.write"), m_port.errorString());
    return {};
}

void EdcSerialLink::close()
{
    if (m_port.isOpen())
        m_port.close();
}

void installEdcSerialLink()
{
    // Every link the factory makes afterwards is a fresh serial link owned by the caller.
    edc::linkFactory() = [] { return std::make_unique<EdcSerialLink>(); };
}

} // namespace zelu::platform
