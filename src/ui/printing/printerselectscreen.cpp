/*
 * Lets the user pick a real printer for one printer slot (named by code and name), test it and
 * save its record. refresh lists the spooler's printers and then reuses one network scan whose
 * finds are added unless their address is already listed; addByAddress and editRecord add a device
 * themselves when it is missing. Each of them leads to choose, which fills the shared fields from
 * m_devices[m_chosen]. testAndSave opens a confirm dialog whose "success" button calls save only
 * after the test page has reached the printer. save writes the record and accepts the dialog.
 */
#include "printerselectscreen.h"

#include "printing/printjob.h"
#include "printing/printlog.h"

#include "common/translation.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelu::printing
{

PrinterSelectScreen::PrinterSelectScreen(QString code, QString name, QWidget *parent)
    : QDialog(parent), m_code(std::move(code)), m_name(std::move(name))
{
    setWindowTitle(language(QStringLiteral("printer_config")) + QStringLiteral(" : ") + m_name);
    resize(720, 640);
    auto *layout = new QVBoxLayout(this);

    auto *bar = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("←"), this);
    back->setObjectName(QStringLiteral("back"));
    auto *title = new QLabel(windowTitle(), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    auto *refreshButton = new QPushButton(QStringLiteral("⟳"), this);
    refreshButton->setObjectName(QStringLiteral("refresh"));
    bar->addWidget(back);
    bar->addWidget(title, 1);
    bar->addWidget(refreshButton);
    layout->addLayout(bar);

    // A printer the scan cannot see (another network, a port other than the printer port) is
    // typed by its address and port.
    auto *typed = new QHBoxLayout;
    m_typedAddress = new QLineEdit(this);
    m_typedAddress->setObjectName(QStringLiteral("typedAddress"));
    m_typedAddress->setPlaceholderText(QStringLiteral("xxx.xxx.xxx.xxx"));
    m_typedPort = new QLineEdit(QStringLiteral("9100"), this);
    m_typedPort->setObjectName(QStringLiteral("typedPort"));
    m_typedPort->setPlaceholderText(QStringLiteral("xxxx"));
    m_typedPort->setMaximumWidth(90);
    m_add = new QPushButton(language(QStringLiteral("printer_add_by_address")), this);
    m_add->setObjectName(QStringLiteral("addByAddress"));
    typed->addWidget(new QLabel(language(QStringLiteral("printer_ip_address")), this));
    typed->addWidget(m_typedAddress, 1);
    typed->addWidget(new QLabel(language(QStringLiteral("printer_ip_port")), this));
    typed->addWidget(m_typedPort);
    typed->addWidget(m_add);
    layout->addLayout(typed);

    m_list = new QListWidget(this);
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { background: #1565c0; color: white; padding: 8px; margin: 2px; }"
                                         "QListWidget::item:selected { background: #ef6c00; }"));
    layout->addWidget(m_list, 1);
    m_status = new QLabel(this);
    layout->addWidget(m_status);

    m_chosenBox = new QWidget(this);
    m_chosenBox->setObjectName(QStringLiteral("chosenBox"));
    auto *box = new QVBoxLayout(m_chosenBox);
    m_selected = new QLabel(m_chosenBox);
    m_selected->setStyleSheet(QStringLiteral("font-weight: bold;"));
    box->addWidget(m_selected);
    auto *fields = new QFormLayout;
    m_addressLabel = new QLabel(language(QStringLiteral("printer_ip_address")), m_chosenBox);
    m_address = new QLineEdit(m_chosenBox);
    m_address->setPlaceholderText(QStringLiteral("xxx.xxx.xxx.xxx"));
    m_portLabel = new QLabel(language(QStringLiteral("printer_ip_port")), m_chosenBox);
    m_port = new QLineEdit(m_chosenBox);
    m_port->setPlaceholderText(QStringLiteral("xxxx"));
    m_spoolerLabel = new QLabel(language(QStringLiteral("printer_name")), m_chosenBox);
    m_spoolerName = new QLineEdit(m_chosenBox);
    m_spoolerName->setReadOnly(true);
    fields->addRow(m_addressLabel, m_address);
    fields->addRow(m_portLabel, m_port);
    fields->addRow(m_spoolerLabel, m_spoolerName);
    box->addLayout(fields);
    auto *paperRow = new QHBoxLayout;
    paperRow->addWidget(new QLabel(language(QStringLiteral("printer_paper_size")), m_chosenBox));
    m_paper58 = new QRadioButton(QStringLiteral("58mm"), m_chosenBox);
    m_paper80 = new QRadioButton(QStringLiteral("80mm"), m_chosenBox);
    m_paper80->setChecked(true);
    paperRow->addWidget(m_paper58);
    paperRow->addWidget(m_paper80);
    paperRow->addStretch(1);
    box->addLayout(paperRow);
    m_printBillAuto = new QCheckBox(language(QStringLiteral("printer_print_bill_auto")), m_chosenBox);
    m_printBillAuto->setChecked(true);
    box->addWidget(m_printBillAuto);
    m_error = new QLabel(m_chosenBox);
    m_error->setStyleSheet(QStringLiteral("color: #c62828;"));
    box->addWidget(m_error);
    m_testAndSave = new QPushButton(language(QStringLiteral("printer_connect_test_and_save")), m_chosenBox);
    m_testAndSave->setStyleSheet(QStringLiteral("background: #2e7d32; color: white; padding: 10px; font-weight: bold;"));
    box->addWidget(m_testAndSave);
    layout->addWidget(m_chosenBox);
    m_chosenBox->hide();

    // Back rejects the dialog, so nothing is saved.
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    // Clearing the list in refresh sends row -1, and that must not choose anything.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            choose(row);
    });
    connect(m_testAndSave, &QPushButton::clicked, this, [this] { testAndSave(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addByAddress(); });
    connect(m_typedAddress, &QLineEdit::returnPressed, this, [this] { addByAddress(); });
}

// The address must parse as IPv4 and the port as an integer from 1 to 65535. For example, "0" and
// "70000" are both rejected, with the reason shown in the status label.
bool PrinterSelectScreen::addByAddress()
{
    const QString address = m_typedAddress->text().trimmed();
    const QHostAddress host(address);
    if (host.isNull() || host.protocol() != QAbstractSocket::IPv4Protocol) {
        m_status->setText(language(QStringLiteral("printer_address_invalid")));
        return false;
    }
    bool ok = false;
    const int port = m_typedPort->text().trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        m_status->setText(language(QStringLiteral("printer_port_invalid")));
        return false;
    }
    // The parsed form of the address is compared with the listed devices, not the raw text. When
    // several devices match, the last one wins.
    const QString text = host.toString();
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_devices.size(); ++i)
        if (m_devices.at(i).ipAddress == text)
            index = i;
    if (index < 0) {
        addDevice(networkDevice(text));
        index = m_devices.size() - 1;
    }
    m_status->clear();
    // choose resets the port to 9100, so the typed port is written after it. Reversing these two
    // lines would lose the port.
    choose(int(index));
    m_port->setText(QString::number(port));
    return true;
}

// Only an IP record with an address or a spooler record with a device name can be shown. Any other
// record leaves the screen as it was.
void PrinterSelectScreen::editRecord(const PrinterLocalStrongDataModel &record)
{
    PrinterDeviceModel device;
    if (record.printerConnectType == PrinterConnectEnum::ip && !record.ipAddress.isEmpty())
        device = networkDevice(record.ipAddress);
    else if (record.printerConnectType == PrinterConnectEnum::windows && !record.deviceName.isEmpty())
        device = spoolerDevice(record.deviceName);
    else
        return;
    // A listed device counts as the same printer when both its deviceName and its connect type
    // match the device built from the record.
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_devices.size(); ++i)
        if (m_devices.at(i).deviceName == device.deviceName &&
            m_devices.at(i).printerConnectType == device.printerConnectType)
            index = i;
    if (index < 0) {
        addDevice(device);
        index = m_devices.size() - 1;
    }
    choose(int(index));
    // These are set after choose because choose puts 9100 into the port field.
    if (record.printerConnectType == PrinterConnectEnum::ip) {
        m_typedAddress->setText(record.ipAddress);
        m_typedPort->setText(QString::number(record.ipPort));
        m_port->setText(QString::number(record.ipPort));
    }
    (record.paperType == 1 ? m_paper58 : m_paper80)->setChecked(true);
    m_printBillAuto->setChecked(record.printBillAuto);
}

// Starts over from an empty list with nothing chosen. Spooler printers are listed first, then
// network printers as the scan finds them.
void PrinterSelectScreen::refresh()
{
    m_devices.clear();
    m_list->clear();
    m_chosen = -1;
    m_chosenBox->hide();
    // When spoolerPrinters returns no value, no spooler printers are listed.
    if (auto names = printTransports().spoolerPrinters())
        for (const QString &n : *names)
            addDevice(spoolerDevice(n));
    // A scan still under way from an earlier refresh goes on adding to the same list.
    if (!m_scan) {
        m_scan = new NetworkPrinterScan(this);
        connect(m_scan, &NetworkPrinterScan::found, this, [this](const QString &address) {
            // If the address is already listed, for example because it was typed or comes from an
            // edited record, it is not added again.
            const bool known = std::any_of(m_devices.cbegin(), m_devices.cend(),
                                           [&](const PrinterDeviceModel &d) { return d.ipAddress == address; });
            if (!known)
                addDevice(networkDevice(address));
        });
        connect(m_scan, &NetworkPrinterScan::progress, this, [this](int done, int total) {
            m_status->setText(QStringLiteral("%1 %2/%3").arg(language(QStringLiteral("printer_scanning"))).arg(done).arg(total));
        });
        connect(m_scan, &NetworkPrinterScan::finished, this, [this] {
            m_status->clear();
            Q_EMIT scanFinished();
        });
    }
    m_scan->setPort(m_scanPort);
    // Hosts set for tests take precedence over the hosts derived from the local network prefix.
    const QStringList hosts = m_scanHosts.isEmpty() ? NetworkPrinterScan::hostsOf(localScanPrefix()) : m_scanHosts;
    if (hosts.isEmpty()) {
        m_status->setText(language(QStringLiteral("printer_scan_none")));
        // The signal is queued, so it fires after refresh returns. A caller that connects after
        // calling refresh still receives it.
        QMetaObject::invokeMethod(this, [this] { Q_EMIT scanFinished(); }, Qt::QueuedConnection);
        return;
    }
    m_scan->start(hosts);
}

// m_devices and the list widget are kept in step, so a list row is also an index into m_devices.
void PrinterSelectScreen::addDevice(const PrinterDeviceModel &device)
{
    m_devices.append(device);
    m_list->addItem(device.name);
}

void PrinterSelectScreen::choose(int index)
{
    if (index < 0 || index >= m_devices.size())
        return;
    m_chosen = index;
    // setCurrentRow emits currentRowChanged, which calls choose again. This check keeps that to a
    // single nested call that changes nothing more.
    if (m_list->currentRow() != index)
        m_list->setCurrentRow(index);
    const PrinterDeviceModel &d = m_devices.at(index);
    if (d.printerConnectType == PrinterConnectEnum::ip) {
        m_address->setText(d.ipAddress);
        // Every time a network device is chosen, its port starts at 9100. Callers that know the
        // real port must set it afterwards.
        m_port->setText(QStringLiteral("9100"));
    }
    m_error->clear();
    showChosen();
}

// Expects m_chosen to be a valid index, which choose guarantees before calling it. For network
// devices it shows the address and port fields; otherwise it shows the read-only spooler name.
void PrinterSelectScreen::showChosen()
{
    const PrinterDeviceModel &d = m_devices.at(m_chosen);
    m_selected->setText(language(QStringLiteral("printer_selected")) + QStringLiteral(" : ") + d.name);
    const bool network = d.printerConnectType == PrinterConnectEnum::ip;
    m_addressLabel->setVisible(network);
    m_address->setVisible(network);
    m_portLabel->setVisible(network);
    m_port->setVisible(network);
    m_spoolerLabel->setVisible(!network);
    m_spoolerName->setVisible(!network);
    m_spoolerName->setText(d.deviceName);
    m_chosenBox->show();
}

void PrinterSelectScreen::testAndSave()
{
    if (m_chosen < 0 || m_chosen >= m_devices.size())
        return;
    const PrinterDeviceModel device = m_devices.at(m_chosen);
    // 1 stands for 58mm and 2 for 80mm, the same coding that editRecord reads and save writes.
    const qint64 paper = m_paper58->isChecked() ? 1 : 2;
    m_error->clear();
    // Only one confirm dialog exists at a time. The old one is deleted later, which nulls its
    // QPointer, so its late test result is ignored.
    if (m_confirm)
        m_confirm->deleteLater();
    m_confirm = new QDialog(this);
    m_confirm->setObjectName(QStringLiteral("confirmTest"));
    m_confirm->setWindowTitle(language(QStringLiteral("printer_connect_test")));
    m_confirm->setMinimumWidth(460);
    auto *layout = new QVBoxLayout(m_confirm);
    auto *said = new QLabel(language(QStringLiteral("printer_test_sending")), m_confirm);
    said->setObjectName(QStringLiteral("testOutcome"));
    said->setWordWrap(true);
    layout->addWidget(said);
    auto *row = new QHBoxLayout;
    auto *yes = new QPushButton(language(QStringLiteral("success")), m_confirm);
    yes->setObjectName(QStringLiteral("success"));
    // Only a page that reached the printer can be judged; until then there is nothing to save.
    yes->setEnabled(false);
    auto *no = new QPushButton(language(QStringLiteral("fail")), m_confirm);
    no->setObjectName(QStringLiteral("fail"));
    row->addWidget(yes);
    row->addWidget(no);
    layout->addLayout(row);
    connect(no, &QPushButton::clicked, m_confirm, &QDialog::reject);
    // Accepts the confirm dialog first, then saves. A failed save leaves this screen open with the
    // error shown.
    connect(yes, &QPushButton::clicked, this, [this] {
        m_confirm->accept();
        save();
    });

    // The outcome of this test belongs to this dialog only: a later press replaces it, and a
    // screen closed meanwhile takes nothing.
    const QPointer<QDialog> dialog = m_confirm;
    // Called once with the outcome of the test. Success enables "success"; failure is logged and
    // shown both in the dialog and on this screen, while "success" stays disabled.
    const auto settle = [this, dialog, said, yes](const VoidResult &result) {
        if (!dialog)
            return;
        if (result) {
            said->setText(language(QStringLiteral("printer_connect_test_success")));
            yes->setEnabled(true);
            return;
        }
        qCWarning(lcPrint).noquote() << "test page not printed:" << result.error().message;
        said->setText(language(QStringLiteral("printer_test_failed")));
        m_error->setText(language(QStringLiteral("printer_test_failed")));
        dialog->adjustSize();
    };
    auto started = printTestPage(device, m_address->text(), m_port->text(), paper, settle);
    // A port the test cannot use discards the dialog before it opens and shows the port error
    // instead.
    if (!started && started.error().code == QLatin1String("printing.port")) {
        m_confirm->deleteLater();
        m_confirm = nullptr;
        m_error->setText(language(QStringLiteral("printer_port_invalid")));
        return;
    }
    // A network page is sent on its own and answers later; the others are done by now.
    if (device.printerConnectType != PrinterConnectEnum::ip || !started)
        settle(started);
    m_confirm->open();
}

// The record is built from the chosen device and the current fields, so edits made after the test
// are the ones that get saved. A failed write shows its message and keeps the dialog open; a
// successful one emits saved and then accepts.
void PrinterSelectScreen::save()
{
    if (m_chosen < 0 || m_chosen >= m_devices.size())
        return;
    const PrinterDeviceModel &device = m_devices.at(m_chosen);
    const PrinterLocalStrongDataModel record = selectedPrinterRecord(
        m_code, m_name, device, m_address->text(), m_port->text(), m_paper58->isChecked() ? 1 : 2, m_printBillAuto->isChecked());
    if (auto written = savePrinterRecord(record); !written) {
        m_error->setText(written.error().message);
        return;
    }
    Q_EMIT saved();
    accept();
}

} // namespace zelu::printing
