#include "connectstaffclientpage.h"

#include "common/qrimage.h"
#include "lan/devicemodels.h"
#include "store/entities/staffclientobjectboxstruct.h"

#include <QFont>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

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
    m_devices->setSelectionMode(QAbstractItemView::NoSelection);
    QFont listFont = m_devices->font();
    listFont.setBold(true);
    listFont.setPointSize(20);
    m_devices->setFont(listFont);
    body->addWidget(m_devices, 1);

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
    right->addStretch(1);
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    connect(back, &QPushButton::clicked, this, [this] {
        m_timer.stop();
        Q_EMIT backRequested();
    });
    connect(&m_timer, &QTimer::timeout, this, &ConnectStaffClientPage::refresh);
    m_timer.start(refreshMs);
    refresh();
}

void ConnectStaffClientPage::refresh()
{
    m_devices->clear();
    for (const StaffClientObjectBoxStruct &client : staffClientList())
        m_devices->addItem(client.client_name + QStringLiteral(" (") + client.client_ip + QLatin1Char(')'));
}

} // namespace zelu::ui
