#pragma once

#include "payment/edclink.h"

#include <QSerialPort>

namespace zelu::platform
{

// The card-terminal link over a serial port: USB card terminals appear as serial devices
// (ttyACM, ttyUSB). The drivers are the serial ports found; a name that is a path (a
// pseudo-terminal, a udev link) opens that device directly. 9600 baud, 8 data bits, no parity,
// one stop bit, no flow control.
class EdcSerialLink : public edc::Link
{
    Q_OBJECT
public:
    explicit EdcSerialLink(QObject *parent = nullptr);
    ~EdcSerialLink() override;

    Result<QStringList> listDrivers() override;
    VoidResult open(const QString &name) override;
    VoidResult reopen(const QString &name) override;
    VoidResult send(const QByteArray &bytes) override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }

private:
    VoidResult openPort(const QString &name, bool dropWaiting);

    QSerialPort m_port;
};

// Installs the serial link as the card-terminal link of the terminal.
void installEdcSerialLink();

} // namespace zelu::platform
