#include "edcsale.h"

#include "common/appstate.h"
#include "common/json.h"
#include "common/numberformat.h"
#include "common/translation.h"

#include <QDateTime>
#include <QDebug>
#include <QUuid>

#include <algorithm>

namespace zelu::edc
{

namespace
{

// Approvals this terminal sent for requests left earlier and already told to the cashier (as that
// sale's, as one of several, or as a late approval of a sale left), until the terminal answers a
// later request of its own: a terminal whose host did not acknowledge an answer sends it again,
// and the repeat is the same approval.
struct ToldApproval {
    QString device;
    QString approvalCode;
    QString cardLastFour;
};

// What the card terminal may still answer, kept in the terminal's settings so that a restart of
// the till between two sales forgets none of it: the requests of sales left while the terminal
// held them, in the order they were sent, until the terminal answers them or a later request of
// its own; and the plain approvals already told.
struct Memory {
    QList<LeftRequest> left;
    QList<ToldApproval> told;
    std::weak_ptr<KeyValueStore> source; // the settings it was read from
    const KeyValueStore *sourceAddress = nullptr;
};

constexpr int kMaxKept = 32;                // of each list; the oldest go first
constexpr qint64 kMaxSatang = 999999999999; // twelve digits, as the request carries it
const QString kMemoryKey = QStringLiteral("edc_left_requests");

std::optional<QString> keptText(const Json &entry, const char *key, qsizetype maxLength, QString *why)
{
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) {
        *why = QStringLiteral("no text \"%1\"").arg(QLatin1String(key));
        return std::nullopt;
    }
    const QString text = json::qstr(it->get<std::string>());
    if (text.size() > maxLength) {
        *why = QStringLiteral("\"%1\" longer than %2").arg(QLatin1String(key)).arg(maxLength);
        return std::nullopt;
    }
    return text;
}

// One kept request, or why it is refused.
std::optional<LeftRequest> readLeftRequest(const Json &entry, QString *why)
{
    if (!entry.is_object()) {
        *why = QStringLiteral("not an object");
        return std::nullopt;
    }
    LeftRequest r;
    const auto device = keptText(entry, "device", 512, why);
    const auto kind = keptText(entry, "kind", 8, why);
    const auto ref1 = keptText(entry, "ref1", 64, why);
    const auto ref2 = keptText(entry, "ref2", 64, why);
    if (!device || !kind || !ref1 || !ref2)
        return std::nullopt;
    if (device->isEmpty()) {
        *why = QStringLiteral("no terminal");
        return std::nullopt;
    }
    if (*kind == u"card")
        r.kind = SaleKind::card;
    else if (*kind == u"qr")
        r.kind = SaleKind::qr;
    else {
        *why = QStringLiteral("unknown kind \"%1\"").arg(*kind);
        return std::nullopt;
    }
    const auto satang = entry.find("satang");
    if (satang == entry.end() || !satang->is_number_integer() || satang->get<qint64>() <= 0 ||
        satang->get<qint64>() > kMaxSatang) {
        *why = QStringLiteral("no amount in satang from 1 to %1").arg(kMaxSatang);
        return std::nullopt;
    }
    r.device = *device;
    r.satang = satang->get<qint64>();
    r.ref1 = *ref1;
    r.ref2 = *ref2;
    return r;
}

std::optional<ToldApproval> readToldApproval(const Json &entry, QString *why)
{
    if (!entry.is_object()) {
        *why = QStringLiteral("not an object");
        return std::nullopt;
    }
    const auto device = keptText(entry, "device", 512, why);
    const auto code = keptText(entry, "approvalCode", 64, why);
    const auto card = keptText(entry, "cardLastFour", 64, why);
    if (!device || !code || !card)
        return std::nullopt;
    if (device->isEmpty() || code->isEmpty()) {
        *why = QStringLiteral("no terminal or approval code");
        return std::nullopt;
    }
    return ToldApproval{*device, *code, *card};
}

// What the settings keep; a damaged entry is left out with its reason in the log, the others
// are kept.
Memory readMemory(const KeyValueStore &settings)
{
    Memory m;
    const std::optional<Json> kept = settings.value(kMemoryKey);
    if (!kept || kept->is_null())
        return m;
    if (!kept->is_object()) {
        qWarning().noquote()
            << "Card terminal: ignored the kept requests of sales left earlier: not an object";
        return m;
    }
    auto readList = [&kept](const char *key, auto reader, auto &into) {
        const auto list = kept->find(key);
        if (list == kept->end() || list->is_null())
            return;
        if (!list->is_array()) {
            qWarning().noquote() << "Card terminal: ignored the kept" << key
                                 << "of sales left earlier: not a list";
            return;
        }
        int index = 0;
        for (const Json &entry : *list) {
            QString why;
            if (auto read = reader(entry, &why))
                into.append(*read);
            else
                qWarning().noquote() << "Card terminal: ignored kept" << key << "entry" << index
                                     << "of sales left "
                                     << "earlier:" << why;
            ++index;
        }
        while (into.size() > kMaxKept)
            into.removeFirst();
    };
    readList("left", readLeftRequest, m.left);
    readList("told", readToldApproval, m.told);
    return m;
}

// The memory as the terminal's settings now hold it: read again when the settings are another
// (a start of the till).
Memory &memory()
{
    static Memory m;
    const std::shared_ptr<KeyValueStore> &settings = appState().appStorage;
    if (settings.get() != m.sourceAddress || (settings && m.source.expired())) {
        m = settings ? readMemory(*settings) : Memory{};
        m.source = settings;
        m.sourceAddress = settings.get();
    }
    return m;
}

// Writes the memory to the settings after every change of it.
void keepMemory()
{
    Memory &m = memory();
    while (m.left.size() > kMaxKept)
        m.left.removeFirst();
    while (m.told.size() > kMaxKept)
        m.told.removeFirst();
    const std::shared_ptr<KeyValueStore> settings = m.source.lock();
    if (!settings)
        return;
    VoidResult written;
    if (m.left.isEmpty() && m.told.isEmpty()) {
        if (!settings->contains(kMemoryKey))
            return;
        written = settings->remove(kMemoryKey);
    } else {
        Json left = Json::array();
        for (const LeftRequest &r : m.left) {
            Json entry = Json::object();
            entry["device"] = json::str(r.device);
            entry["kind"] = r.kind == SaleKind::qr ? "qr" : "card";
            entry["satang"] = r.satang;
            entry["ref1"] = json::str(r.ref1);
            entry["ref2"] = json::str(r.ref2);
            left.push_back(std::move(entry));
        }
        Json told = Json::array();
        for (const ToldApproval &t : m.told) {
            Json entry = Json::object();
            entry["device"] = json::str(t.device);
            entry["approvalCode"] = json::str(t.approvalCode);
            entry["cardLastFour"] = json::str(t.cardLastFour);
            told.push_back(std::move(entry));
        }
        Json value = Json::object();
        value["left"] = std::move(left);
        value["told"] = std::move(told);
        written = settings->setValue(kMemoryKey, value);
    }
    if (!written)
        qWarning().noquote() << "Card terminal: could not keep the requests of sales left earlier:"
                             << written.error().message;
}

QList<LeftRequest> &leftRequests()
{
    return memory().left;
}

QList<ToldApproval> &toldApprovals()
{
    return memory().told;
}

void rememberTold(const QString &device, const Reply &reply)
{
    // A repeat that echoes its request is told apart by it; only a plain one may pass for another.
    if (reply.approvalCode.isEmpty() || reply.amount || reply.ref1 || reply.ref2)
        return;
    toldApprovals().append({device, reply.approvalCode, reply.cardLastFour});
    keepMemory();
}

bool alreadyTold(const QString &device, const Reply &reply)
{
    return !reply.approvalCode.isEmpty() &&
           std::any_of(toldApprovals().cbegin(), toldApprovals().cend(), [&](const ToldApproval &t) {
               return t.device == device && t.approvalCode == reply.approvalCode &&
                      t.cardLastFour == reply.cardLastFour;
           });
}

bool sameRequest(const LeftRequest &a, const LeftRequest &b)
{
    return a.device == b.device && a.kind == b.kind && a.satang == b.satang && a.ref1 == b.ref1 &&
           a.ref2 == b.ref2;
}

void forgetRequest(const LeftRequest &request)
{
    if (leftRequests().removeIf([&request](const LeftRequest &r) { return sameRequest(r, request); }))
        keepMemory();
}

bool fits(const Reply &reply, const LeftRequest &request)
{
    return replyMismatch(reply, request.kind, request.satang, request.ref1, request.ref2) == Mismatch::none;
}

QString describe(const LeftRequest &request)
{
    return QStringLiteral("%1 satang (references %2 %3)").arg(request.satang).arg(request.ref1, request.ref2);
}

} // namespace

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
    m_silenceTimer.setSingleShot(true);
    m_closeTimer.setSingleShot(true);
    m_quietTimer.setSingleShot(true);
    connect(&m_reopenTimer, &QTimer::timeout, this, &Sale::reopenLink);
    connect(&m_quietTimer, &QTimer::timeout, this, [this] { handle(m_assembler.lineQuiet()); });
    connect(&m_sendTimer, &QTimer::timeout, this, &Sale::sendRequest);
    connect(&m_silenceTimer, &QTimer::timeout, this, [this] {
        if (!terminalHoldsRequest())
            return;
        m_silent = true;
        qWarning().noquote() << "Card terminal: no answer to the request within" << m_timing.silenceMs
                             << "ms";
        Q_EMIT silenceElapsed();
    });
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
    // A sale left earlier without an answer lets the port go: this one needs it.
    stopLateListener();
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
    connect(m_link.get(), &Link::failed, this, &Sale::onLinkFailed);
    m_deviceName = name;
    m_ref1 = makeRef1();
    m_ref2 = makeRef2();
    m_requestSent = false;
    m_heard = false;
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
    m_heard = false;
    const auto sent = m_link->send(saleRequest(m_kind, m_satang, m_ref1, m_ref2));
    if (!sent) {
        fail(QStringLiteral("Failed to send to the device: ") + sent.error().message);
        return;
    }
    m_silenceTimer.start(m_timing.silenceMs);
}

void Sale::onBytes(const QByteArray &bytes)
{
    if (!m_requestSent) {
        if (!earlierRequests().isEmpty()) {
            // The terminal may answer a sale left earlier while this one has not sent its request
            // yet: such an answer can only be that sale's, and is told as it is.
            for (const Event &event : m_assembler.feed(bytes))
                if (event.kind == Event::Kind::reply)
                    onReply(event.reply);
            return;
        }
        // A reply before our request answers something else: a stale or replayed frame.
        qWarning().noquote() << "Card terminal: dropped" << bytes.size()
                             << "bytes that came before the request";
        return;
    }
    handle(m_assembler.feed(bytes));
    // Held bytes wait for the line's next pause, which may make them a unit.
    if (m_assembler.hasPartialFrame() && terminalHoldsRequest())
        m_quietTimer.start(m_timing.quietMs);
    else
        m_quietTimer.stop();
}

void Sale::handle(const std::vector<Event> &events)
{
    for (const Event &event : events) {
        if (ended() && !terminalHoldsRequest())
            return;
        switch (event.kind) {
        case Event::Kind::ack:
            // Refused, or heard again after the port broke: only an answer ends the sale now.
            if (ended())
                break;
            m_heard = true;
            setStatus(SaleStatus::Waiting);
            // The terminal has taken the request; its time-out runs from here.
            m_silent = false;
            m_silenceTimer.start(m_timing.silenceMs);
            break;
        case Event::Kind::nak:
            if (ended())
                break;
            if (m_heard) {
                // The terminal refuses a request instead of taking it, at once, never after: once
                // it has sent its ACK (the customer is at the PIN pad), or anything else came
                // first (an ACK lost in noise), a lone byte of this value is noise.
                qWarning().noquote()
                    << "Card terminal: ignored a lone NAK byte after the terminal had answered "
                       "the request (line noise); still waiting for its answer";
                break;
            }
            qWarning().noquote()
                << "Card terminal: the request was refused (NAK); listening on for a late answer";
            end(SaleStatus::DuplicateSend, m_timing.closeDelayMs);
            break;
        case Event::Kind::broken:
            // Line noise or a damaged frame: the terminal's real answer may still follow.
            m_heard = true;
            qWarning().noquote() << "Card terminal: ignored" << event.error;
            break;
        case Event::Kind::reply:
            m_heard = true;
            onReply(event.reply);
            break;
        }
    }
}

LeftRequest Sale::request() const
{
    return {m_deviceName, m_kind, m_satang, m_ref1, m_ref2};
}

QList<LeftRequest> Sale::earlierRequests() const
{
    QList<LeftRequest> earlier;
    const LeftRequest own = request();
    for (const LeftRequest &r : leftRequests())
        if (r.device == m_deviceName && !sameRequest(r, own))
            earlier.append(r);
    return earlier;
}

void Sale::forgetRequestsOnTerminal()
{
    const QString device = m_deviceName;
    const auto requests =
        leftRequests().removeIf([&device](const LeftRequest &r) { return r.device == device; });
    const auto told =
        toldApprovals().removeIf([&device](const ToldApproval &t) { return t.device == device; });
    if (requests || told)
        keepMemory();
}

void Sale::onReply(const Reply &reply)
{
    if (reply.isApproved() && alreadyTold(m_deviceName, reply)) {
        ignore(language(QStringLiteral("edc_approval_repeated")).arg(reply.approvalCode),
               QStringLiteral("approval code ") + reply.approvalCode +
                   QStringLiteral(" again, already told as a sale left earlier"));
        return;
    }
    // Before our request is sent, nothing the terminal says answers it.
    const bool ours = m_requestSent && fits(reply, request());
    QList<LeftRequest> earlier;
    for (const LeftRequest &r : earlierRequests())
        if (fits(reply, r))
            earlier.append(r);
    if (!ours && earlier.isEmpty()) {
        // Not an answer to this request: it neither pays nor ends this sale.
        ignore(language(reply.isApproved() ? QStringLiteral("edc_reply_does_not_match")
                                           : QStringLiteral("edc_reply_other_transaction")),
               QStringLiteral("reply %1 of transaction %2 with amount \"%3\" and references \"%4\", \"%5\" "
                              "to a request of %6 for %7 satang")
                   .arg(reply.responseCode, reply.transactionCode, reply.amount.value_or(QString()),
                        reply.ref1.value_or(QString()), reply.ref2.value_or(QString()),
                        transactionCode(m_kind))
                   .arg(m_satang));
        return;
    }
    if (reply.isDeclined()) {
        if (!earlier.isEmpty()) {
            // The terminal answers in the order it took the requests: the earliest is declined.
            forgetRequest(earlier.first());
            qWarning().noquote() << "Card terminal: the sale left earlier was declined on the terminal:"
                                 << describe(earlier.first());
            ignore(language(QStringLiteral("edc_earlier_declined"))
                       .arg(moneyFormatAndDot().format(double(earlier.first().satang) / 100.0)),
                   QStringLiteral("a decline of the request of ") + describe(earlier.first()));
            return;
        }
        m_reply = reply;
        if (m_left)
            qWarning().noquote() << "Card terminal: the sale left at the till was declined on the terminal";
        forgetRequestsOnTerminal();
        end(SaleStatus::Cancel, m_timing.closeDelayMs);
        return;
    }
    if (!reply.isApproved()) {
        ignore(language(QStringLiteral("edc_reply_not_approved")) + QStringLiteral(" (") +
                   reply.responseCode + QLatin1Char(')'),
               QStringLiteral("response code ") + reply.responseCode);
        return;
    }
    if (!ours) {
        if (earlier.size() == 1) {
            forgetRequest(earlier.first());
            qWarning().noquote() << "Card terminal: APPROVED the sale left earlier:"
                                 << describe(earlier.first()) << "approval code" << reply.approvalCode
                                 << "card" << reply.cardLastFour << "- not paid by the sale of" << m_satang
                                 << "satang";
            rememberTold(m_deviceName, reply);
            Q_EMIT earlierApproved(earlier.first(), reply);
        } else {
            qWarning().noquote() << "Card terminal: APPROVED one of" << earlier.size()
                                 << "sales left earlier, without saying which: approval code"
                                 << reply.approvalCode;
            rememberTold(m_deviceName, reply);
            Q_EMIT approvalOfUnknownSale(reply, earlier);
        }
        return;
    }
    if (earlier.isEmpty()) {
        acceptApproval(reply);
        return;
    }
    // It fits this request and an earlier one: only the cashier, with the terminal's slip, can
    // tell whose it is.
    if (m_unclaimed) {
        if (m_unclaimed->approvalCode == reply.approvalCode &&
            m_unclaimed->cardLastFour == reply.cardLastFour)
            return; // the same approval repeated
        if (m_unclaimedEarlier.size() == 1 && earlier.size() == 1 &&
            sameRequest(m_unclaimedEarlier.first(), earlier.first())) {
            // A second approval: the terminal approved both requests, the earlier one first.
            assignUnclaimed(0);
            acceptApproval(reply);
            return;
        }
    }
    if (m_left || ended() || m_unclaimed) {
        QList<LeftRequest> candidates = earlier;
        candidates.prepend(request());
        qWarning().noquote() << "Card terminal: APPROVED the sale of" << m_satang
                             << "satang or one left before it,"
                             << "without saying which: approval code" << reply.approvalCode << "card"
                             << reply.cardLastFour;
        rememberTold(m_deviceName, reply);
        Q_EMIT approvalOfUnknownSale(reply, candidates);
        return;
    }
    qWarning().noquote() << "Card terminal: an approval (code" << reply.approvalCode << ") fits the sale of"
                         << m_satang << "satang and" << earlier.size()
                         << "left before it; asking the cashier";
    m_unclaimed = reply;
    m_unclaimedEarlier = earlier;
    m_silenceTimer.stop();
    Q_EMIT approvalUnclaimed(reply);
}

void Sale::acceptApproval(const Reply &reply)
{
    if (m_unclaimed)
        settleUnclaimedAsEarlier();
    m_reply = reply;
    if (m_linkBroken && !m_left)
        qWarning().noquote() << "Card terminal: approved after the link came back:" << m_satang << "satang";
    if (m_left)
        qWarning().noquote() << "Card terminal: APPROVED after the sale was left at the till:" << m_satang
                             << "satang, approval code" << reply.approvalCode << "card" << reply.cardLastFour
                             << "references" << m_ref1 << m_ref2;
    forgetRequestsOnTerminal();
    // Told to the cashier as a late approval: the terminal may send it again to the sale that
    // has the port next.
    if (m_left)
        rememberTold(m_deviceName, reply);
    end(SaleStatus::Success, m_timing.successHoldMs);
    Q_EMIT approved(m_reply);
}

void Sale::settleUnclaimedAsEarlier()
{
    const Reply reply = *m_unclaimed;
    const QList<LeftRequest> earlier = m_unclaimedEarlier;
    m_unclaimed.reset();
    m_unclaimedEarlier.clear();
    Q_EMIT unclaimedSettled();
    if (earlier.size() == 1) {
        forgetRequest(earlier.first());
        rememberTold(m_deviceName, reply);
        Q_EMIT earlierApproved(earlier.first(), reply);
    } else {
        rememberTold(m_deviceName, reply);
        Q_EMIT approvalOfUnknownSale(reply, earlier);
    }
}

void Sale::claimUnclaimed()
{
    if (!m_unclaimed)
        return;
    const Reply reply = *m_unclaimed;
    m_unclaimed.reset();
    m_unclaimedEarlier.clear();
    qWarning().noquote() << "Card terminal: the cashier took approval" << reply.approvalCode
                         << "for the sale of" << m_satang << "satang";
    Q_EMIT unclaimedSettled();
    acceptApproval(reply);
}

void Sale::assignUnclaimed(int index)
{
    if (!m_unclaimed || index < 0 || index >= m_unclaimedEarlier.size())
        return;
    const Reply reply = *m_unclaimed;
    const LeftRequest earlier = m_unclaimedEarlier.at(index);
    m_unclaimed.reset();
    m_unclaimedEarlier.clear();
    forgetRequest(earlier);
    qWarning().noquote() << "Card terminal: approval" << reply.approvalCode
                         << "is the sale left earlier:" << describe(earlier)
                         << "- still waiting for the sale of" << m_satang << "satang";
    Q_EMIT unclaimedSettled();
    rememberTold(m_deviceName, reply);
    Q_EMIT earlierApproved(earlier, reply);
    // This request is still the terminal's to answer; its time-out runs again.
    if (terminalHoldsRequest() && !ended()) {
        m_silent = false;
        m_silenceTimer.start(m_timing.silenceMs);
    }
}

void Sale::onLinkFailed(const QString &message)
{
    if (!awaitingAnswer()) {
        fail(QStringLiteral("The card terminal link failed: ") + message);
        return;
    }
    // The terminal holds the request and may approve it whatever became of the cable: the cashier
    // is told so, and the port is opened again as soon as it is back, so that an answer the
    // terminal sends then is still heard.
    qWarning().noquote() << "Card terminal: the link broke while the terminal held the sale of" << m_satang
                         << "satang (references" << m_ref1 << m_ref2 << "):" << message
                         << "- the terminal may have approved it; opening the port again when it is back";
    m_linkBroken = true;
    m_silent = false;
    m_reopenFailureLogged = false;
    m_silenceTimer.stop();
    m_quietTimer.stop();
    m_assembler.clear();
    if (m_link && m_link->isOpen())
        m_link->close();
    m_reopenTimer.start(m_timing.reopenMs);
    if (!ended()) {
        m_message = language(QStringLiteral("edc_link_lost"));
        setStatus(SaleStatus::Error);
    }
}

void Sale::reopenLink()
{
    if (!m_link || !awaitingAnswer()) {
        m_reopenTimer.stop();
        return;
    }
    // What the terminal sent since the cable came back is kept: it may be the answer.
    const auto opened = m_link->reopen(m_deviceName);
    if (!opened) {
        if (!m_reopenFailureLogged)
            qWarning().noquote() << "Card terminal: the port" << m_deviceName
                                 << "is not back yet:" << opened.error().message;
        m_reopenFailureLogged = true;
        return;
    }
    m_reopenTimer.stop();
    m_assembler.clear();
    qInfo().noquote() << "Card terminal: the port" << m_deviceName
                      << "is back; listening for the answer to the sale of" << m_satang << "satang";
}

void Sale::ignore(const QString &notice, const QString &detail)
{
    qWarning().noquote() << "Card terminal: ignored:" << detail;
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged(m_notice);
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
    // A refusal leaves the port open: the terminal may still answer.
    if (status != SaleStatus::DuplicateSend)
        closeLink();
    setStatus(status);
    m_closeTimer.disconnect(this);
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
    if (terminalHoldsRequest()) {
        // The terminal may still answer: keep listening, so a late approval is reported.
        m_left = true;
        const LeftRequest own = request();
        if (std::none_of(leftRequests().cbegin(), leftRequests().cend(),
                         [&own](const LeftRequest &r) { return sameRequest(r, own); })) {
            leftRequests().append(own);
            keepMemory();
        }
        if (m_unclaimed) {
            // Nobody is left to say whose the approval is: every sale it may answer is told.
            const Reply reply = *m_unclaimed;
            QList<LeftRequest> candidates = m_unclaimedEarlier;
            candidates.prepend(own);
            m_unclaimed.reset();
            m_unclaimedEarlier.clear();
            Q_EMIT unclaimedSettled();
            rememberTold(m_deviceName, reply);
            Q_EMIT approvalOfUnknownSale(reply, candidates);
        }
        qWarning().noquote() << "Card terminal: the sale of" << m_satang
                             << "satang was left at the till while the terminal held it; references" << m_ref1
                             << m_ref2;
    } else {
        if (!ended())
            fail(QStringLiteral("Cancelled at the till"));
        closeLink();
        m_closeTimer.stop();
    }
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
    m_silenceTimer.stop();
    m_quietTimer.stop();
    m_reopenTimer.stop();
    m_assembler.clear();
    if (m_link) {
        m_link->disconnect(this);
        if (m_link->isOpen())
            m_link->close();
    }
}

} // namespace zelu::edc
