#include "edcsale.h"

#include "common/translation.h"

#include <QDateTime>
#include <QDebug>
#include <QUuid>

namespace zelu::edc
{

QString statusText(SaleStatus status)
{
    switch (status) {
    case SaleStatus::Noting:
        return QStringLiteral("EDCStatus.Noting");
    case SaleStatus::Waiting:
        return QStringLiteral("EDCStatus.Waiting");
    case SaleStatus::Success:
        return QStringLiteral("EDCStatus.Success");
    case SaleStatus::Error:
        return QStringLiteral("EDCStatus.Error");
    case SaleStatus::Cancel:
        return QStringLiteral("EDCStatus.Cancel");
    case SaleStatus::DuplicateSend:
        return QStringLiteral("EDCStatus.DuplicateSend");
    }
    return {};
}

Sale::Sale(SaleKind kind, qint64 satang, QObject *parent) : Sale(kind, satang, Timing{}, parent) {}

Sale::Sale(SaleKind kind, qint64 satang, const Timing &timing, QObject *parent)
    : QObject(parent), m_kind(kind), m_satang(satang), m_timing(timing)
{
    m_sendTimer.setSingleShot(true);
    m_answerTimer.setSingleShot(true);
    m_closeTimer.setSingleShot(true);
    connect(&m_sendTimer, &QTimer::timeout, this, &Sale::sendRequest);
    connect(&m_answerTimer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("The card terminal did not answer in time")); });
}

Sale::~Sale()
{
    closeLink();
}

QString Sale::makeRef1()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

QString Sale::makeRef2()
{
    const QString a = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString b = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return (a.section(QLatin1Char('-'), 0, 0) + b.section(QLatin1Char('-'), 1, 1)).toLower();
}

void Sale::start()
{
    if (m_satang <= 0) {
        fail(QStringLiteral("The amount must be above zero"));
        return;
    }
    m_link = makeLink();
    if (!m_link) {
        fail(QStringLiteral("The card terminal link is not available"));
        return;
    }
    if (edcDeviceName().isEmpty())
        (void)getListOfAvailableDrivers();
    const QString name = edcDeviceName();
    if (name.isEmpty()) {
        fail(QStringLiteral("Please select device"));
        return;
    }
    const auto opened = m_link->open(name);
    if (!opened) {
        fail(QStringLiteral("Failed to connect to the device: ") + opened.error().message);
        return;
    }
    connect(m_link.get(), &Link::received, this, &Sale::onBytes);
    connect(m_link.get(), &Link::failed, this, [this](const QString &message) {
        fail(QStringLiteral("The card terminal link failed: ") + message);
    });
    m_ref1 = makeRef1();
    m_ref2 = makeRef2();
    m_requestSent = false;
    m_assembler.clear();
    m_sendTimer.start(m_timing.sendDelayMs);
}

void Sale::sendRequest()
{
    if (ended() || !m_link)
        return;
    // Only what the terminal says after this request can answer it.
    m_assembler.clear();
    m_requestSent = true;
    const auto sent = m_link->send(saleRequest(m_kind, m_satang, m_ref1, m_ref2));
    if (!sent) {
        fail(QStringLiteral("Failed to send to the device: ") + sent.error().message);
        return;
    }
    m_answerTimer.start(m_timing.ackTimeoutMs);
}

void Sale::onBytes(const QByteArray &bytes)
{
    if (!m_requestSent) {
        // A reply before our request answers something else: a stale or replayed frame.
        qWarning().noquote() << "Card terminal: dropped" << bytes.size()
                             << "bytes that came before the request";
        return;
    }
    for (const Event &event : m_assembler.feed(bytes)) {
        if (ended())
            return;
        switch (event.kind) {
        case Event::Kind::ack:
            setStatus(SaleStatus::Waiting);
            m_answerTimer.start(m_timing.replyTimeoutMs);
            break;
        case Event::Kind::nak:
            end(SaleStatus::DuplicateSend, m_timing.closeDelayMs);
            break;
        case Event::Kind::broken:
            fail(QStringLiteral("A broken reply from the card terminal: ") + event.error);
            break;
        case Event::Kind::reply:
            onReply(event.reply);
            break;
        }
    }
}

void Sale::onReply(const Reply &reply)
{
    const Mismatch mismatch = replyMismatch(reply, m_kind, m_satang, m_ref1, m_ref2);
    if (mismatch == Mismatch::transaction) {
        fail(language(QStringLiteral("edc_reply_other_transaction")),
             QStringLiteral("reply of transaction %1 to a request of %2")
                 .arg(reply.transactionCode, transactionCode(m_kind)));
        return;
    }
    if (reply.isDeclined()) {
        m_reply = reply;
        end(SaleStatus::Cancel, m_timing.closeDelayMs);
        return;
    }
    if (!reply.isApproved()) {
        fail(language(QStringLiteral("edc_reply_not_approved")) + QStringLiteral(" (") + reply.responseCode +
                 QLatin1Char(')'),
             QStringLiteral("response code ") + reply.responseCode);
        return;
    }
    switch (mismatch) {
    case Mismatch::none:
        break;
    case Mismatch::transaction:
    case Mismatch::noAmount:
    case Mismatch::amount:
    case Mismatch::reference:
        // The terminal took a payment that does not answer this sale: it is not recorded here and
        // the cashier is told to settle it on the terminal.
        fail(language(QStringLiteral("edc_reply_does_not_match")),
             QStringLiteral("approval with amount \"%1\" and references \"%2\", \"%3\" for %4 satang")
                 .arg(reply.amount, reply.ref1, reply.ref2)
                 .arg(m_satang));
        return;
    }
    m_reply = reply;
    end(SaleStatus::Success, m_timing.successHoldMs);
    Q_EMIT approved(m_reply);
}

bool Sale::ended() const
{
    return m_status == SaleStatus::Success || m_status == SaleStatus::Cancel ||
           m_status == SaleStatus::DuplicateSend || m_status == SaleStatus::Error;
}

void Sale::fail(const QString &message, const QString &detail)
{
    if (ended())
        return;
    m_message = message;
    qWarning().noquote() << "Card terminal:" << message << detail;
    closeLink();
    setStatus(SaleStatus::Error);
}

void Sale::end(SaleStatus status, int closeAfterMs)
{
    closeLink();
    setStatus(status);
    connect(&m_closeTimer, &QTimer::timeout, this, [this, status] {
        if (m_finished)
            return;
        m_finished = true;
        Q_EMIT finished(status);
    });
    m_closeTimer.start(closeAfterMs);
}

void Sale::abandon()
{
    if (!ended())
        fail(QStringLiteral("Cancelled at the till"));
    closeLink();
    m_closeTimer.stop();
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished(m_status);
    }
}

void Sale::setStatus(SaleStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

void Sale::closeLink()
{
    m_sendTimer.stop();
    m_answerTimer.stop();
    m_assembler.clear();
    if (m_link) {
        m_link->disconnect(this);
        if (m_link->isOpen())
            m_link->close();
    }
}

} // namespace zelu::edc
