#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace zelu::ui
{

// What one row of the pairing page shows. The name is what the device sent, cleaned to one line;
// the rest the terminal decided.
struct PairingRow {
    int kind = 0;     // which list the row stands for
    QString key;      // its key there
    QString name;     // the device's name (or id), one line
    QString address;  // the address its request came from
    QString kindText; // staff device, remote terminal or customer display
    bool waiting = false;
    bool withCode = false; // waiting, and it sent the page's code
    QString approval;      // waiting without the code: what approving it does
    bool operator==(const PairingRow &) const = default;
};

// The staff-device pairing page of the main menu. Opening it makes a fresh pairing code, in
// force only while the page is open (and for a limited time); it shows the code, the server's
// address and both as a QR code, and lists the paired staff devices, remote terminals and
// customer displays, redrawn every second so that a device that pairs or registers shows up at
// once. Devices that wait for the cashier's approval are listed too, to be approved or refused.
// Each row shows what a device sent about itself on one line, and apart from it, in fields no
// sent text can imitate, the address its request came from, its kind and state, and for a waiting
// device the mark of the page's code or what approving it does. The cashier may remove a listed
// device; the page says when the code has taken too many wrong guesses (it then pairs and marks
// nothing until the page is opened again), or when it has expired.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_code;
    QString m_connection;
    void updateAnswers();
    // Each row as high as its fields need at the list's width (a reason may take two lines).
    void fitRowHeights();

    QListWidget *m_devices;
    QPushButton *m_approve;
    QPushButton *m_refuse;
    QPushButton *m_remove;
    std::vector<PairingRow> m_rows; // what the list shows now
    QLabel *m_qr;
    QLabel *m_status;
    QTimer m_timer;
};

} // namespace zelu::ui
