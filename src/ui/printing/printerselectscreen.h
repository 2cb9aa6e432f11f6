#pragma once

#include "printing/printersetup.h"

#include <QDialog>
#include <QList>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace zelu::printing
{

// Connects one printer slot to a real printer: lists the spooler's printers and the receipt
// printers that answer on the local network, takes a network printer typed by its address and
// port, shows the chosen printer's connection fields (address and port editable) with the paper
// size, prints a test page and, when the page reached the printer and the user says it came out,
// saves the slot's record whole. A page that did not reach the printer is said to have failed,
// and the printer cannot be saved as working.
// Opened to edit a saved slot, it starts from that slot's printer and choices. Closing it any
// other way saves nothing.
class PrinterSelectScreen : public QDialog
{
    Q_OBJECT
public:
    PrinterSelectScreen(QString code, QString name, QWidget *parent = nullptr);

    // The hosts the network scan tries; by default those of the terminal's own network.
    void setScanHosts(QStringList hosts) { m_scanHosts = std::move(hosts); }
    void setScanPort(quint16 port) { m_scanPort = port; }

    void refresh();
    void choose(int index);
    // Starts from a saved record: its printer is listed and chosen, with its port, paper and
    // print-bill-auto choice.
    void editRecord(const PrinterLocalStrongDataModel &record);
    // Lists and chooses the network printer typed in the address row; false (with the reason
    // shown) when the address is not an IPv4 address or the port not a number.
    bool addByAddress();
    const QList<PrinterDeviceModel> &devices() const { return m_devices; }
    int chosen() const { return m_chosen; }

    QListWidget *deviceList() const { return m_list; }
    QLineEdit *addressField() const { return m_address; }
    QLineEdit *portField() const { return m_port; }
    QLineEdit *typedAddress() const { return m_typedAddress; }
    QLineEdit *typedPort() const { return m_typedPort; }
    QPushButton *addButton() const { return m_add; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *testAndSaveButton() const { return m_testAndSave; }
    QRadioButton *paper58() const { return m_paper58; }
    QLabel *errorLabel() const { return m_error; }
    // The dialog that asks whether the test page came out, while it is open; its "success" waits
    // for the page to reach the printer.
    QDialog *confirmDialog() const { return m_confirm; }

Q_SIGNALS:
    void scanFinished();
    void saved();

private:
    void addDevice(const PrinterDeviceModel &device);
    void showChosen();
    void testAndSave();
    void save();

    QString m_code;
    QString m_name;
    QList<PrinterDeviceModel> m_devices;
    int m_chosen = -1;
    QStringList m_scanHosts;
    bool m_scanHostsSet = false;
    quint16 m_scanPort = 9100;
    NetworkPrinterScan *m_scan = nullptr;

    QLineEdit *m_typedAddress;
    QLineEdit *m_typedPort;
    QPushButton *m_add;
    QListWidget *m_list;
    QLabel *m_status;
    QWidget *m_chosenBox;
    QLabel *m_selected;
    QLabel *m_addressLabel;
    QLineEdit *m_address;
    QLabel *m_portLabel;
    QLineEdit *m_port;
    QLabel *m_spoolerLabel;
    QLineEdit *m_spoolerName;
    QRadioButton *m_paper58;
    QRadioButton *m_paper80;
    QCheckBox *m_printBillAuto;
    QPushButton *m_testAndSave;
    QLabel *m_error;
    QDialog *m_confirm = nullptr;
};

} // namespace zelu::printing
