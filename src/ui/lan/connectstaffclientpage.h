#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QListWidget;

namespace zelu::ui
{

// The staff-device pairing page of the main menu. Opening it makes a fresh pairing code, in
// force only while the page is open (and for a limited time); it shows the code, the server's
// address and both as a QR code, and lists the paired staff devices, remote terminals and
// customer displays, redrawn every second so that a device that pairs or registers shows up at
// once. Devices that wait for the cashier's approval are listed too, with their address and kind,
// to be approved or refused. The cashier may remove a listed device; the page says when the code
// has taken too many wrong guesses (devices then wait for approval), or when it has expired.
class ConnectStaffClientPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectStaffClientPage(QWidget *parent = nullptr, int refreshMs = 1000);
    ~ConnectStaffClientPage() override;

    QString connectionText() const { return m_connection; }
    QString code() const { return m_code; }
    // Redraws the list of devices and the pairing status (the timer's tick).
    void refresh();
    // Removes the selected device from its list; it must pair or register again.
    void removeSelected();
    // The cashier's answer to the selected device waiting for approval (nothing for another row).
    void answerSelected(bool approve);

Q_SIGNALS:
    // The back control: the page's timer has stopped; whoever pushed the page closes it.
    void backRequested();

private:
    QString m_code;
    QString m_connection;
    QListWidget *m_devices;
    QLabel *m_qr;
    QLabel *m_status;
    QTimer m_timer;
};

} // namespace zelu::ui
