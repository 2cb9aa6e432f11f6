#include "connectstaffclientpage.h"

#include "common/qrimage.h"
#include "common/translation.h"
#include "lan/devicemodels.h"
#include "lan/lanpolicy.h"
#include "store/entities/staffclientobjectboxstruct.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <utility>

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

// The key of a waiting entry on the page: one per kind and address.
QString waitingKey(lan::DeviceKind kind, const QString &peer)
{
    return QString::number(int(kind)) + QLatin1Char('/') + peer;
}

// What approving a waiting device without the page's code does, for its row; empty with the code.
QString approvalText(const lan::PendingDevice &device)
{
    switch (lan::approvalOf(device)) {
    case lan::Approval::pairs:
        return QString();
    case lan::Approval::addsWithoutCode:
        return language(QStringLiteral("pairing_no_code_new_device"));
    case lan::Approval::listedElsewhere: {
        if (device.kind == lan::DeviceKind::staffDevice) {
            const auto &staff = staffClientList();
            const auto at =
                std::find_if(staff.cbegin(), staff.cend(), [&](const StaffClientObjectBoxStruct &c) {
                    return c.client_guid == device.id && c.client_ip != device.peer;
                });
            return language(QStringLiteral("pairing_no_code_listed"))
                .arg(at != staff.cend() ? at->client_ip : QString());
        }
        const auto &list = device.kind == lan::DeviceKind::remoteTerminal ? lan::posRemoteDeviceList()
                                                                          : lan::customerDisplayDeviceList();
        const int at = lan::findDevice(list, device.id);
        return language(QStringLiteral("pairing_no_code_listed"))
            .arg(at >= 0 ? list[std::size_t(at)].ip : QString());
    }
    }
    return QString();
}

// A label of one line that draws its text cut with "…" when the room is short; its whole text
// stays its text and its tool tip. It asks for no width of its own, so a long text never widens
// the list.
class OneLineLabel : public QLabel
{
public:
    OneLineLabel(const QString &text, QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
        // A tool tip that looks like markup is drawn as rich text: this one is always plain.
        setToolTip(QStringLiteral("<p style=\"white-space: pre\">") + text.toHtmlEscaped() +
                   QStringLiteral("</p>"));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        return QSize(fontMetrics().averageCharWidth() * 8, fontMetrics().height()) +
               QSize(contentsMargins().left() + contentsMargins().right(),
                     contentsMargins().top() + contentsMargins().bottom());
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect room = contentsRect();
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

// A fact the terminal itself decided, drawn as a chip that no sent text can look like.
QLabel *chip(const QString &text, const QString &objectName, const QString &colours, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(objectName);
    label->setStyleSheet(
        QStringLiteral("QLabel { %1 border-radius: 4px; padding: 1px 6px; font-weight: bold; }")
            .arg(colours));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

QWidget *rowWidget(const PairingRow &row, QWidget *parent)
{
    auto *widget = new QFrame(parent);
    widget->setObjectName(QStringLiteral("deviceRow"));
    auto *lines = new QVBoxLayout(widget);
    lines->setContentsMargins(8, 4, 8, 6);
    lines->setSpacing(3);

    auto *name = new OneLineLabel(row.name, widget);
    name->setObjectName(QStringLiteral("name"));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSize(18);
    name->setFont(nameFont);
    // Room for Thai marks above and below, drawn from a fallback font of taller lines.
    name->setFixedHeight(QFontMetrics(nameFont).lineSpacing() * 3 / 2);
    lines->addWidget(name);

    QFont factFont = widget->font();
    factFont.setPointSize(12);
    auto *facts = new QHBoxLayout();
    facts->setSpacing(8);
    auto *address =
        chip(row.address, QStringLiteral("address"),
             QStringLiteral("background: #37474f; color: white; font-family: monospace;"), widget);
    address->setFont(factFont);
    facts->addWidget(address);
    for (const auto &[objectName, text] :
         {std::pair{QStringLiteral("kind"), row.kindText},
          std::pair{QStringLiteral("state"),
                    language(row.waiting ? QStringLiteral("pairing_waiting_approval")
                                         : QStringLiteral("pairing_listed_device"))}}) {
        auto *label = new QLabel(widget);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setObjectName(objectName);
        label->setFont(factFont);
        if (objectName == QLatin1String("state") && row.waiting)
            label->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold;"));
        facts->addWidget(label);
    }
    facts->addStretch(1);
    lines->addLayout(facts);

    if (!row.waiting)
        return widget;
    auto *marks = new QHBoxLayout();
    auto *codeMark =
        chip(QStringLiteral("✓ ") + language(QStringLiteral("pairing_sent_code")), QStringLiteral("codeMark"),
             QStringLiteral("background: #2e7d32; color: white;"), widget);
    codeMark->setFont(factFont);
    codeMark->setVisible(row.withCode);
    marks->addWidget(codeMark, 0, Qt::AlignLeft);
    // The terminal's own words on what approving does: read whole, on two lines where one is short.
    auto *why = new QLabel(widget);
    why->setTextFormat(Qt::PlainText);
    why->setText(row.approval);
    why->setWordWrap(true);
    why->setObjectName(QStringLiteral("why"));
    why->setFont(factFont);
    why->setStyleSheet(QStringLiteral("color: #6d4c41;"));
    why->setVisible(!row.approval.isEmpty());
    marks->addWidget(why, 1);
    marks->addStretch(0);
    lines->addLayout(marks);
    return widget;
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
    // Each row is a widget of fields (see rowWidget) as wide as the list: nothing scrolls sideways.
    m_devices->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_devices->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_devices->setResizeMode(QListView::Adjust);
    auto *left = new QVBoxLayout();
    left->addWidget(m_devices, 1);
    m_remove = new QPushButton(language(QStringLiteral("pairing_remove_device")), this);
    m_remove->setObjectName(QStringLiteral("remove"));
    auto *answers = new QHBoxLayout();
    m_approve = new QPushButton(language(QStringLiteral("pairing_approve_device")), this);
    m_approve->setObjectName(QStringLiteral("approve"));
    m_refuse = new QPushButton(language(QStringLiteral("pairing_refuse_device")), this);
    m_refuse->setObjectName(QStringLiteral("refuse"));
    for (QPushButton *button : {m_approve, m_refuse, m_remove})
        button->setMinimumHeight(44); // tapped on a touch screen
    answers->addWidget(m_approve);
    answers->addWidget(m_refuse);
    left->addLayout(answers);
    left->addWidget(m_remove);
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
    connect(m_remove, &QPushButton::clicked, this, &ConnectStaffClientPage::removeSelected);
    connect(m_approve, &QPushButton::clicked, this, [this] { answerSelected(true); });
    connect(m_refuse, &QPushButton::clicked, this, [this] { answerSelected(false); });
    connect(m_devices, &QListWidget::currentItemChanged, this, [this] { updateAnswers(); });
    m_devices->viewport()->installEventFilter(this);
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
    std::vector<PairingRow> rows;
    const auto listed = [](DeviceKind kind, const QString &key, const QString &name, const QString &address,
                           const QString &kindText) {
        PairingRow row;
        row.kind = int(kind);
        row.key = key;
        row.name = lan::shownDeviceText(name);
        row.address = address;
        row.kindText = kindText;
        return row;
    };
    for (const StaffClientObjectBoxStruct &client : staffClientList())
        rows.push_back(listed(DeviceKind::staff, client.client_guid,
                              client.client_name.isEmpty() ? client.client_guid : client.client_name,
                              client.client_ip, kindText(lan::DeviceKind::staffDevice)));
    const auto deviceName = [](const lan::SyncDeviceModel &device) {
        return device.deviceName && !device.deviceName->isEmpty() ? *device.deviceName : device.deviceId;
    };
    for (const lan::SyncDeviceModel &remote : lan::posRemoteDeviceList())
        rows.push_back(listed(DeviceKind::remote, remote.deviceId, deviceName(remote), remote.ip,
                              kindText(lan::DeviceKind::remoteTerminal)));
    for (const lan::SyncDeviceModel &display : lan::customerDisplayDeviceList())
        rows.push_back(listed(DeviceKind::display, display.deviceId, deviceName(display), display.ip,
                              kindText(lan::DeviceKind::customerDisplay)));
    for (const lan::PendingDevice &waiting : lan::pendingDevices())
        rows.push_back(PairingRow{int(DeviceKind::waiting), waitingKey(waiting.kind, waiting.peer),
                                  lan::shownDeviceText(waiting.name.isEmpty() ? waiting.id : waiting.name),
                                  waiting.peer, kindText(waiting.kind), true, waiting.withCode,
                                  approvalText(waiting)});

    // The list is built again only when what it shows changed, so a tap is never lost to a redraw.
    if (rows != m_rows) {
        const QListWidgetItem *selected = m_devices->currentItem();
        const QVariant selectedKind = selected ? selected->data(kKindRole) : QVariant();
        const QVariant selectedKey = selected ? selected->data(kKeyRole) : QVariant();
        m_devices->clear();
        for (const PairingRow &row : rows) {
            auto *item = new QListWidgetItem(m_devices);
            item->setData(kKindRole, row.kind);
            item->setData(kKeyRole, row.key);
            QWidget *widget = rowWidget(row, m_devices->viewport());
            m_devices->setItemWidget(item, widget);
            if (selected && item->data(kKindRole) == selectedKind && item->data(kKeyRole) == selectedKey)
                m_devices->setCurrentItem(item);
        }
        m_rows = std::move(rows);
        fitRowHeights();
    }
    updateAnswers();

    QString status;
    if (!lan::staffPairingOpen())
        status = language(QStringLiteral("pairing_code_expired"));
    else if (lan::pairingGuard().codeSpent())
        status = language(QStringLiteral("pairing_code_spent")).arg(lan::pairingGuard().wrongCodes());
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

bool ConnectStaffClientPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_devices->viewport() && event->type() == QEvent::Resize)
        fitRowHeights();
    return QWidget::eventFilter(watched, event);
}

void ConnectStaffClientPage::fitRowHeights()
{
    const int width = m_devices->viewport()->width();
    for (int i = 0; i < m_devices->count(); ++i) {
        QListWidgetItem *item = m_devices->item(i);
        const QWidget *widget = m_devices->itemWidget(item);
        if (!widget)
            continue;
        const int height = widget->hasHeightForWidth() && width > 0 ? widget->heightForWidth(width)
                                                                    : widget->sizeHint().height();
        if (item->sizeHint().height() != height)
            item->setSizeHint(QSize(0, height));
    }
}

// The answers the selected row allows: approve only a waiting device whose approval does
// something, refuse only a waiting one, remove any.
void ConnectStaffClientPage::updateAnswers()
{
    const QListWidgetItem *item = m_devices->currentItem();
    const bool waiting = item && DeviceKind(item->data(kKindRole).toInt()) == DeviceKind::waiting;
    bool approvable = false;
    if (waiting) {
        const QString key = item->data(kKeyRole).toString();
        for (const lan::PendingDevice &device : lan::pendingDevices())
            if (waitingKey(device.kind, device.peer) == key) {
                const lan::Approval approval = lan::approvalOf(device);
                approvable = approval == lan::Approval::pairs || approval == lan::Approval::addsWithoutCode;
            }
    }
    m_approve->setEnabled(approvable);
    m_refuse->setEnabled(waiting);
    m_remove->setEnabled(item != nullptr);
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
