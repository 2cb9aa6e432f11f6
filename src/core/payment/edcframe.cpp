#include "edcframe.h"

#include <QStringDecoder>

namespace zelu::edc
{

namespace
{

constexpr int kResponseCodeAt = 17;
constexpr int kTransactionCodeAt = 15;
constexpr int kFirstFieldAt = 21;
// The header ahead of the fields: STX, two length bytes, 10 + 7 characters of headers and FS.
constexpr int kHeaderBytes = kFirstFieldAt;

QByteArray field(const QByteArray &type, const QByteArray &value)
{
    return type + bcdLength(int(value.size())) + value + FS;
}

Error broken(const QString &why)
{
    return makeError(QStringLiteral("edc.frame"), why);
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QByteArray bcdLength(int count)
{
    Q_ASSERT(count >= 0 && count < 10000);
    const int high = count / 100;
    const int low = count % 100;
    QByteArray out;
    out.append(char(((high / 10) << 4) | (high % 10)));
    out.append(char(((low / 10) << 4) | (low % 10)));
    return out;
}

int bcdSize(const QByteArray &twoBytes)
{
    if (twoBytes.size() != 2)
        return -1;
    int value = 0;
    for (const char c : twoBytes) {
        const int b = quint8(c);
        const int hi = b >> 4;
        const int lo = b & 0x0F;
        if (hi > 9 || lo > 9)
            return -1;
        value = value * 100 + hi * 10 + lo;
    }
    return value;
}

QByteArray amountDigits(qint64 satang)
{
    Q_ASSERT(satang >= 0);
    return QByteArray::number(satang).rightJustified(12, '0');
}

char lrcXor(const QByteArray &bytes)
{
    char x = 0;
    for (qsizetype i = 1; i < bytes.size(); ++i)
        x ^= bytes.at(i);
    return x;
}

QString transactionCode(SaleKind kind)
{
    return kind == SaleKind::card ? QStringLiteral("20") : QStringLiteral("70");
}

Mismatch replyMismatch(const Reply &reply, SaleKind kind, qint64 satang, const QString &ref1,
                       const QString &ref2)
{
    if (reply.transactionCode != transactionCode(kind))
        return Mismatch::transaction;
    if (reply.amount && *reply.amount != QString::fromLatin1(amountDigits(satang)))
        return Mismatch::amount;
    if ((reply.ref1 && *reply.ref1 != ref1) || (reply.ref2 && *reply.ref2 != ref2))
        return Mismatch::reference;
    return Mismatch::none;
}

QByteArray saleRequest(SaleKind kind, qint64 satang, const QString &ref1, const QString &ref2)
{
    const QByteArray code = transactionCode(kind).toLatin1();
    QByteArray data = QByteArray("60") + "0000" + "0000";
    data += QByteArray("1") + "0" + code + "00" + "0";
    data += FS;
    data += field("40", amountDigits(satang));
    if (kind == SaleKind::qr)
        data += field("A1", "04");
    if (!ref1.isEmpty())
        data += field("R1", ref1.toLatin1());
    if (!ref2.isEmpty())
        data += field("R2", ref2.toLatin1());

    QByteArray frame;
    frame += STX;
    frame += bcdLength(int(data.size()));
    frame += data;
    frame += ETX;
    frame += lrcXor(frame);
    return frame;
}

QString cardLastFour(const QString &cardNumber)
{
    QString compact = cardNumber;
    compact.remove(QLatin1Char(' '));
    compact = compact.trimmed();
    return compact.right(4);
}

Result<Reply> parseReply(const QByteArray &frame)
{
    if (frame.isEmpty() || frame.at(0) != STX)
        return broken(QStringLiteral("a reply must start with STX"));
    if (frame.size() < 3)
        return broken(QStringLiteral("the reply ends inside its length"));
    const int length = bcdSize(frame.mid(1, 2));
    if (length < 0)
        return broken(QStringLiteral("the reply's length is not BCD"));
    // STX, length, data, ETX, LRC.
    if (frame.size() != length + 5)
        return broken(QStringLiteral("the reply's length does not match its bytes"));
    if (frame.at(frame.size() - 2) != ETX)
        return broken(QStringLiteral("the reply does not end with ETX"));
    if (lrcXor(frame.left(frame.size() - 1)) != frame.back())
        return broken(QStringLiteral("the reply's check byte is wrong"));
    if (frame.size() < kHeaderBytes + 2)
        return broken(QStringLiteral("the reply is too short for its headers"));

    Reply reply;
    reply.transactionCode = QString::fromLatin1(frame.mid(kTransactionCodeAt, 2));
    reply.responseCode = QString::fromLatin1(frame.mid(kResponseCodeAt, 2));

    // The fields run up to ETX.
    const QByteArray area = frame.mid(kFirstFieldAt, frame.size() - 2 - kFirstFieldAt);
    qsizetype p = 0;
    while (p < area.size()) {
        if (area.size() - p < 4)
            return broken(QStringLiteral("a field ends inside its header"));
        const QByteArray type = area.mid(p, 2);
        const int size = bcdSize(area.mid(p + 2, 2));
        if (size < 0)
            return broken(QStringLiteral("the length of field %1 is not BCD").arg(QString::fromLatin1(type)));
        if (p + 4 + size > area.size())
            return broken(
                QStringLiteral("field %1 runs past the end of the reply").arg(QString::fromLatin1(type)));
        const auto value = strictUtf8(area.mid(p + 4, size));
        if (!value)
            return broken(QStringLiteral("field %1 is not UTF-8").arg(QString::fromLatin1(type)));
        if (type == "01")
            reply.approvalCode = *value;
        else if (type == "30")
            reply.cardLastFour = cardLastFour(*value);
        else if (type == "65")
            reply.invoiceNumber = *value;
        else if (type == "D2")
            reply.cardType = value->trimmed();
        else if (type == "D5")
            reply.cardHolderName = value->trimmed();
        else if (type == "40")
            reply.amount = *value;
        else if (type == "R1")
            reply.ref1 = *value;
        else if (type == "R2")
            reply.ref2 = *value;
        p += 4 + size + 1; // and the separator
    }
    return reply;
}

namespace
{

// The size of the frame that starts at `at` (STX, length, data, ETX, LRC): -1 when its length is
// not BCD, 0 while its length bytes have not all arrived.
qsizetype frameSizeAt(const QByteArray &buffer, qsizetype at)
{
    if (buffer.size() - at < 3)
        return 0;
    const int length = bcdSize(buffer.mid(at + 1, 2));
    return length < 0 ? -1 : qsizetype(length) + 5;
}

// The first STX at or after `from` that starts a whole frame that reads; -1 when there is none.
// Frames that were whole within the first `checked` bytes already failed to read and are skipped.
qsizetype wholeFrameAfter(const QByteArray &buffer, qsizetype from, qsizetype checked = 0)
{
    for (qsizetype k = buffer.indexOf(STX, from); k >= 0; k = buffer.indexOf(STX, k + 1)) {
        const qsizetype size = frameSizeAt(buffer, k);
        if (size > 0 && k + size > checked && k + size <= buffer.size() && parseReply(buffer.mid(k, size)))
            return k;
    }
    return -1;
}

// The first STX at or after `from` whose frame has not all arrived yet: it may still turn out
// whole. -1 when there is none.
qsizetype pendingFrameAfter(const QByteArray &buffer, qsizetype from)
{
    for (qsizetype k = buffer.indexOf(STX, from); k >= 0; k = buffer.indexOf(STX, k + 1)) {
        const qsizetype size = frameSizeAt(buffer, k);
        if (size == 0 || (size > 0 && k + size > buffer.size()))
            return k;
    }
    return -1;
}

// The longest frame a 4-digit BCD length can declare.
constexpr qsizetype kLongestFrame = 9999 + 5;

} // namespace

std::vector<Event> ReplyAssembler::feed(const QByteArray &bytes)
{
    m_buffer += bytes;
    std::vector<Event> events;
    auto broken = [&events](const QString &why) { events.push_back({Event::Kind::broken, {}, why}); };
    while (!m_buffer.isEmpty()) {
        if (m_resync) {
            // Inside a damaged frame its end is unknown: none of its bytes is an ACK, a NAK or
            // the start of a frame unless that frame is whole and its length and check byte hold.
            const qsizetype next = wholeFrameAfter(m_buffer, 0, m_checked);
            if (next >= 0) {
                m_buffer.remove(0, next);
                m_resync = false;
                continue;
            }
            // Keep only what may still become a whole frame, and never more than one frame.
            qsizetype keep = pendingFrameAfter(m_buffer, 0);
            while (keep >= 0 && m_buffer.size() - keep > kLongestFrame)
                keep = pendingFrameAfter(m_buffer, keep + 1);
            m_buffer.remove(0, keep < 0 ? m_buffer.size() : keep);
            m_checked = m_buffer.size();
            break;
        }
        const char first = m_buffer.at(0);
        if (first == ACK || first == NAK) {
            events.push_back({first == ACK ? Event::Kind::ack : Event::Kind::nak, {}, {}});
            m_buffer.remove(0, 1);
            continue;
        }
        if (first != STX) {
            // Noise between frames: drop everything up to the next byte that can start a unit.
            qsizetype next = 1;
            while (next < m_buffer.size() && m_buffer.at(next) != STX && m_buffer.at(next) != ACK &&
                   m_buffer.at(next) != NAK)
                ++next;
            m_buffer.remove(0, next);
            broken(QStringLiteral("unexpected bytes from the card terminal"));
            continue;
        }
        const qsizetype whole = frameSizeAt(m_buffer, 0);
        if (whole < 0) {
            m_buffer.remove(0, 1);
            m_resync = true;
            m_checked = 0;
            broken(QStringLiteral("the reply's length is not BCD"));
            continue;
        }
        if (whole == 0 || m_buffer.size() < whole) {
            // The rest is on its way, unless this STX was noise and a whole frame follows it.
            const qsizetype next = wholeFrameAfter(m_buffer, 1);
            if (next < 0)
                break;
            m_buffer.remove(0, next);
            broken(QStringLiteral("an incomplete frame before a whole one"));
            continue;
        }
        auto reply = parseReply(m_buffer.left(whole));
        if (reply) {
            m_buffer.remove(0, whole);
            events.push_back({Event::Kind::reply, std::move(reply).value(), {}});
            continue;
        }
        // A damaged frame: its length may be wrong, so where it ends is unknown. Reading goes on
        // at the next whole frame, or once the line has been quiet.
        m_buffer.remove(0, 1);
        m_resync = true;
        m_checked = 0;
        broken(reply.error().message);
    }
    return events;
}

void ReplyAssembler::lineQuiet()
{
    // Whatever was held is a dead unit: had it been a frame, its rest would have come.
    m_buffer.clear();
    m_resync = false;
}

} // namespace zelu::edc
