#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QListWidget;

namespace zelu::ui
{

// The staff-device pairing page of the main menu. Opening it makes a fresh pairing code; it
// shows the code, the server's address and both as a QR code, and lists the paired staff
// devices, redrawn every second so that a device that pairs shows up at once.
class ConnectStaffClientPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectStaffClientPage(QWidget *parent = nullptr, int refreshMs = 1000);

    QString connectionText() const { return m_connection; }
    QString code() const { return m_code; }
    // Redraws the list of paired devices (the timer's tick).
    void refresh();

Q_SIGNALS:
    // The back control: the page's timer has stopped; whoever pushed the page closes it.
    void backRequested();

private:
    QString m_code;
    QString m_connection;
    QListWidget *m_devices;
    QLabel *m_qr;
    QTimer m_timer;
};

} // namespace zelu::ui
