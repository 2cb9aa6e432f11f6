#include "connectstaffclientpage.h"

#include "common/qrimage.h"
#include "common/translation.h"
#include "lan/devicemodels.h"
#include "lan/lanpolicy.h"
#include "store/entities/staffclientobjectboxstruct.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace zelu::ui
{

namespace
{

QLabel *boldLabel(const QString &text, int points, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(points);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// The QR code of a text, 200 pixels square on white, with the quiet margin a camera needs.
QPixmap qrPixmap(const QString &text)
{
    QPixmap out(200, 200);
    out.fill(Qt::white);
    Result<QByteArray> png = toQrImageData(text);
    if (!png)
        return out;
    QImage image;
    image.loadFromData(*png, "PNG");
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(14, 14, 172, 172), image);
    return out;
}

// Which list an item of the page's list stands for, and its key there.
enum class DeviceKind { staff = 1, remote, display, waiting };
constexpr int kKindRole = Qt::UserRole;
constexpr int kKeyRole = Qt::UserRole + 1;

QString deviceLine(const lan::SyncDeviceModel &device, const QString &kind)
{
    const QString name =
        device.deviceName && !device.deviceName->isEmpty() ? *device.deviceName : device.deviceId;
    return name + QStringLiteral(" (") + device.ip + QStringLiteral(") · ") + kind;
}

QString kindText(lan::DeviceKind kind)
{
    switch (kind) {
    case lan::DeviceKind::staffDevice:
        return language(QStringLiteral("pairing_staff_device"));
    case lan::DeviceKind::remoteTerminal:
        return language(QStringLiteral("pairing_remote_terminal"));
    case lan::DeviceKind::customerDisplay:
        return language(QStringLiteral("pairing_customer_display"));
    }
    return QString();
}

// A device waiting for the cashier: its name (or id) and the address it asked from, then its kind.
QString waitingLine(const lan::PendingDevice &device)
{
    const QString name = device.name.isEmpty() ? device.id : device.name;
    return name + QStringLiteral(" (") + device.peer + QStringLiteral(")\n") + kindText(device.kind) +
           QStringLiteral(" · ") + language(QStringLiteral("pairing_waiting_approval")) +
           (device.withCode ? QStringLiteral(" · ") + language(QStringLiteral("pairing_sent_code")) : QString());
}

// The key of a waiting entry on the page: one per kind and address.
QString waitingKey(lan::DeviceKind kind, const QString &peer)
{
    return QString::number(int(kind)) + QLatin1Char('/') + peer;
}

} // namespace

ConnectStaffClientPage::ConnectStaffClientPage(QWidget *parent, int refreshMs) : QWidget(parent)
{
    m_code = lan::newStaffPairingCode();
    m_connection = lan::serverIp() + QLatin1Char('/') + m_code;

    auto *root = new QVBoxLayout(this);
    auto *titleBar = new QHBoxLayout();
    auto *back = new QPushButton(QStringLiteral("‹"), this);
    back->setObjectName(QStringLiteral("back"));
    back->setFixedWidth(48);
    titleBar->addWidget(back);
    titleBar->addWidget(boldLabel(QStringLiteral("เชื่อมต่อเครื่องลูก"), 18, this), 1);
    root->addLayout(titleBar);

    auto *body = new QHBoxLayout();
    m_devices = new QListWidget(this);
    m_devices->setObjectName(QStringLiteral("devices"));
    m_devices->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont listFont = m_devices->font();
    listFont.setBold(true);
    listFont.setPointSize(20);
    m_devices->setFont(listFont);
    // A line longer than the panel wraps: the address and the kind must stay readable.
    m_devices->setWordWrap(true);
    m_devices->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_devices->setResizeMode(QListView::Adjust);
    auto *left = new QVBoxLayout();
    left->addWidget(m_devices, 1);
    auto *removeButton = new QPushButton(language(QStringLiteral("pairing_remove_device")), this);
    removeButton->setObjectName(QStringLiteral("remove"));
    auto *answers = new QHBoxLayout();
    auto *approveButton = new QPushButton(language(QStringLiteral("pairing_approve_device")), this);
    approveButton->setObjectName(QStringLiteral("approve"));
    auto *refuseButton = new QPushButton(language(QStringLiteral("pairing_refuse_device")), this);
    refuseButton->setObjectName(QStringLiteral("refuse"));
    answers->addWidget(approveButton);
    answers->addWidget(refuseButton);
    left->addLayout(answers);
    left->addWidget(removeButton);
    body->addLayout(left, 1);

    auto *right = new QVBoxLayout();
    right->addWidget(boldLabel(QStringLiteral("เครื่องที่มีกล้องสามารถ Scan Qr Code ได้"), 18, this));
    m_qr = new QLabel(this);
    m_qr->setObjectName(QStringLiteral("qr"));
    m_qr->setPixmap(qrPixmap(m_connection));
    m_qr->setAlignment(Qt::AlignCenter);
    right->addWidget(m_qr);
    right->addWidget(boldLabel(QStringLiteral("เครื่องที่ไม่มีกล้อง สามารถเชื่อมต่อด้วย IP Address"), 14, this));
    right->addWidget(boldLabel(QStringLiteral("IP Address : ") + lan::serverIp(), 20, this));
    auto *codeLabel = boldLabel(QStringLiteral("รหัสสำหรับเชื่อมต่อ : ") + m_code, 20, this);
    codeLabel->setObjectName(QStringLiteral("code"));
    right->addWidget(codeLabel);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold;"));
    right->addWidget(m_status);
    right->addStretch(1);
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    connect(back, &QPushButton::clicked, this, [this] {
        m_timer.stop();
        lan::closeStaffPairing();
        Q_EMIT backRequested();
    });
    connect(removeButton, &QPushButton::clicked, this, &ConnectStaffClientPage::removeSelected);
    connect(approveButton, &QPushButton::clicked, this, [this] { answerSelected(true); });
    connect(refuseButton, &QPushButton::clicked, this, [this] { answerSelected(false); });
    connect(&m_timer, &QTimer::timeout, this, &ConnectStaffClientPage::refresh);
    m_timer.start(refreshMs);
    refresh();
}

ConnectStaffClientPage::~ConnectStaffClientPage()
{
    // Only this opening's code is closed: a newer page may have made its own since.
    if (lan::staffPairingCode() == m_code)
        lan::closeStaffPairing();
}

void ConnectStaffClientPage::refresh()
{
    const QListWidgetItem *selected = m_devices->currentItem();
    const QVariant selectedKind = selected ? selected->data(kKindRole) : QVariant();
    const QVariant selectedKey = selected ? selected->data(kKeyRole) : QVariant();
    m_devices->clear();
    const auto add = [this](const QString &text, DeviceKind kind, const QString &key) {
        auto *item = new QListWidgetItem(text, m_devices);
        item->setData(kKindRole, int(kind));
        item->setData(kKeyRole, key);
    };
    for (const StaffClientObjectBoxStruct &client : staffClientList())
        add(client.client_name + QStringLiteral(" (") + client.client_ip + QLatin1Char(')'),
            DeviceKind::staff, client.client_guid);
    for (const lan::SyncDeviceModel &remote : lan::posRemoteDeviceList())
        add(deviceLine(remote, language(QStringLiteral("pairing_remote_terminal"))), DeviceKind::remote,
            remote.deviceId);
    for (const lan::SyncDeviceModel &display : lan::customerDisplayDeviceList())
        add(deviceLine(display, language(QStringLiteral("pairing_customer_display"))), DeviceKind::display,
            display.deviceId);
    for (const lan::PendingDevice &waiting : lan::pendingDevices()) {
        add(waitingLine(waiting), DeviceKind::waiting, waitingKey(waiting.kind, waiting.peer));
        QListWidgetItem *item = m_devices->item(m_devices->count() - 1);
        item->setForeground(QColor(0xc6, 0x28, 0x28));
        QFont font = m_devices->font();
        font.setPointSize(16);
        item->setFont(font);
        // Two lines, with room for Thai marks above and below (drawn from a fallback font whose
        // lines are taller than the list font's).
        item->setSizeHint(QSize(0, QFontMetrics(font).lineSpacing() * 3));
    }
    for (int row = 0; selected && row < m_devices->count(); ++row) {
        QListWidgetItem *item = m_devices->item(row);
        if (item->data(kKindRole) == selectedKind && item->data(kKeyRole) == selectedKey)
            m_devices->setCurrentItem(item);
    }

    QString status;
    if (!lan::staffPairingOpen())
        status = language(QStringLiteral("pairing_code_expired"));
    else if (lan::pairingGuard().codeSpent())
        status = language(QStringLiteral("pairing_code_spent"));
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

void ConnectStaffClientPage::removeSelected()
{
    const QListWidgetItem *item = m_devices->currentItem();
    if (!item)
        return;
    const QString key = item->data(kKeyRole).toString();
    const auto byId = [&key](const lan::SyncDeviceModel &d) { return d.deviceId == key; };
    switch (DeviceKind(item->data(kKindRole).toInt())) {
    case DeviceKind::staff:
        std::erase_if(staffClientList(),
                      [&key](const StaffClientObjectBoxStruct &c) { return c.client_guid == key; });
        break;
    case DeviceKind::remote:
        std::erase_if(lan::posRemoteDeviceList(), byId);
        break;
    case DeviceKind::display:
        std::erase_if(lan::customerDisplayDeviceList(), byId);
        break;
    case DeviceKind::waiting:
        return answerSelected(false);
    }
    refresh();
}

void ConnectStaffClientPage::answerSelected(bool approve)
{
    const QListWidgetItem *item = m_devices->currentItem();
    if (!item || DeviceKind(item->data(kKindRole).toInt()) != DeviceKind::waiting)
        return;
    const QString key = item->data(kKeyRole).toString();
    const auto &waiting = lan::pendingDevices();
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (waitingKey(waiting[i].kind, waiting[i].peer) != key)
            continue;
        if (approve)
            lan::approvePendingDevice(i);
        else
            lan::refusePendingDevice(i);
        break;
    }
    refresh();
}

} // namespace zelu::ui
