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

bool ReplyAssembler::isAckOrNak(qsizetype at) const
{
    return at >= 0 && at < m_buffer.size() && (m_buffer.at(at) == ACK || m_buffer.at(at) == NAK);
}

ReplyAssembler::InHeldFrame ReplyAssembler::inHeldFrame(qsizetype at) const
{
    InHeldFrame found = InHeldFrame::no;
    for (qsizetype k = m_buffer.indexOf(STX); k >= 0 && k < at; k = m_buffer.indexOf(STX, k + 1)) {
        const qsizetype size = frameSizeAt(m_buffer, k);
        if (size == at - k + 1)
            return InHeldFrame::last;
        if (size > at - k)
            found = InHeldFrame::inside;
    }
    return found;
}

void ReplyAssembler::drop(qsizetype count)
{
    m_buffer.remove(0, count);
    m_checked = std::max<qsizetype>(0, m_checked - count);
    if (m_boundary >= 0)
        m_boundary = m_boundary >= count ? m_boundary - count : -1;
}

// Keeps only what may still become a whole frame (an STX whose frame has not all arrived), never
// more than one frame's worth.
void ReplyAssembler::keepPendingFrame()
{
    qsizetype keep = pendingFrameAfter(m_buffer, 0);
    while (keep >= 0 && m_buffer.size() - keep > kLongestFrame)
        keep = pendingFrameAfter(m_buffer, keep + 1);
    const qsizetype cut = keep < 0 ? m_buffer.size() : keep;
    const bool boundaryAtEnd = m_boundary == m_buffer.size();
    drop(cut);
    if (boundaryAtEnd)
        m_boundary = m_buffer.size();
}

std::vector<Event> ReplyAssembler::feed(const QByteArray &bytes)
{
    m_buffer += bytes;
    std::vector<Event> events;
    auto broken = [&events](const QString &why) { events.push_back({Event::Kind::broken, {}, why}); };
    auto takeFrame = [this, &events](qsizetype at, qsizetype size) {
        drop(at);
        auto reply = parseReply(m_buffer.left(size));
        Q_ASSERT(reply.ok());
        events.push_back({Event::Kind::reply, std::move(reply).value(), {}});
        drop(size);
        m_boundary = 0;
        m_checked = 0;
    };
    while (!m_buffer.isEmpty()) {
        // A whole frame that reads, wherever it starts: it is believed, and what came before it
        // was a damaged unit. One that starts before the unit boundary is a frame the line paused
        // in, now finished.
        const qsizetype frame = wholeFrameAfter(m_buffer, 0, m_checked);
        if (frame >= 0 && (m_boundary < 0 || frame <= m_boundary)) {
            takeFrame(frame, frameSizeAt(m_buffer, frame));
            continue;
        }
        if (m_boundary >= 0 && m_boundary < m_buffer.size()) {
            const qsizetype at = m_boundary;
            const char first = m_buffer.at(at);
            if (first == ACK || first == NAK) {
                // An ACK or a NAK is a byte alone: the line goes quiet after it (lineQuiet()) or a
                // frame starts right behind it. Followed by anything else it is the inside of
                // something, such as a frame whose STX was lost or the rest of a paused one, where
                // a BCD length of 15 reads as a NAK.
                // After a pause inside a frame that then does not read, the byte may be its rest:
                // its check byte, or any byte of a frame that lost one. Only alone on the line, a
                // byte short of the frame's end, is it taken for the terminal's ACK or NAK.
                const InHeldFrame held = inHeldFrame(at);
                if (held == InHeldFrame::last || (held == InHeldFrame::inside && at + 1 < m_buffer.size())) {
                    m_boundary = -1;
                    broken(QStringLiteral("the rest of a damaged frame after a pause"));
                    continue;
                }
                if (at + 1 == m_buffer.size())
                    break;
                if (m_buffer.at(at + 1) == STX) {
                    const qsizetype size = frameSizeAt(m_buffer, at + 1);
                    if (size == 0)
                        break; // its length is on its way
                    if (size > 0) {
                        events.push_back({first == ACK ? Event::Kind::ack : Event::Kind::nak, {}, {}});
                        drop(at + 1);
                        m_boundary = 0;
                        m_checked = 0;
                        continue;
                    }
                }
                m_boundary = -1;
                broken(QStringLiteral("an ACK or NAK byte inside other bytes from the card terminal"));
                continue;
            }
            if (first != STX) {
                m_boundary = -1;
                broken(QStringLiteral("unexpected bytes from the card terminal"));
                continue;
            }
            const qsizetype size = frameSizeAt(m_buffer, at);
            if (size == 0 || (size > 0 && at + size > m_buffer.size())) {
                // The rest is on its way, unless this STX was noise and a whole frame follows it.
                if (frame > at) {
                    broken(QStringLiteral("an incomplete frame before a whole one"));
                    takeFrame(frame, frameSizeAt(m_buffer, frame));
                    continue;
                }
                m_checked = m_buffer.size();
                break;
            }
            // A damaged frame: its length may be wrong, so where it ends is not known, and nothing
            // up to the next whole frame or the line's next pause is taken for an ACK or a NAK.
            broken(size < 0 ? QStringLiteral("the reply's length is not BCD")
                            : parseReply(m_buffer.mid(at, size)).error().message);
            m_boundary = -1;
            continue;
        }
        if (frame >= 0) {
            takeFrame(frame, frameSizeAt(m_buffer, frame));
            continue;
        }
        keepPendingFrame();
        m_checked = m_buffer.size();
        break;
    }
    return events;
}

std::vector<Event> ReplyAssembler::lineQuiet()
{
    std::vector<Event> events;
    if (m_boundary >= 0 && m_boundary == m_buffer.size() - 1 && isAckOrNak(m_boundary)) {
        // A byte alone on the line: the terminal's ACK or NAK.
        events.push_back({m_buffer.at(m_boundary) == ACK ? Event::Kind::ack : Event::Kind::nak, {}, {}});
        m_buffer.clear();
        m_boundary = 0;
        m_checked = 0;
        return events;
    }
    // What is held can only still become a frame that the pause cut in two; whatever arrives next
    // starts a unit of its own, or finishes that frame.
    m_boundary = m_buffer.size();
    keepPendingFrame();
    m_checked = m_buffer.size();
    return events;
}

} // namespace zelu::edc
