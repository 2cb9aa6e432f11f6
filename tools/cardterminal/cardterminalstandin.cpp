/*
 * Plays a serial card terminal on a pseudo-terminal pair. open creates the pair with a
 * non-blocking master and a read notifier. onReadable gathers the bytes the link under test
 * writes, cuts them into whole request frames and hands each to answer. answer writes the reply
 * the current script calls for, some bytes at once and some by timers. unplug and plugIn close and
 * reopen the pair, and pointStablePath keeps a symbolic link from stablePath() to the current
 * slave device.
 */
#include "cardterminalstandin.h"

#include "payment/edcframe.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace zelu::standin
{

namespace
{

// Builds one reply field: two type bytes, the value's length in two BCD bytes, the value, then the
// field separator. For example, "01" with "A1B2C3" gives "01", 0x00 0x06, "A1B2C3", FS.
QByteArray field(const QByteArray &type, const QByteArray &value)
{
    return type + edc::bcdLength(int(value.size())) + value + edc::FS;
}

} // namespace

CardTerminalStandIn::CardTerminalStandIn(QObject *parent) : QObject(parent) {}

CardTerminalStandIn::~CardTerminalStandIn()
{
    unplug();
}

// Closes both ends and drops any half-read bytes. m_stablePath stays set, so plugIn can point the
// same link at the next slave device; the request log, the raw bytes and the script also survive.
void CardTerminalStandIn::unplug()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = -1;
    m_slave = -1;
    m_buffer.clear();
    if (!m_stablePath.isEmpty())
        QFile::remove(m_stablePath);
}

bool CardTerminalStandIn::plugIn()
{
    // Closing any earlier pair first means a repeated plugIn never leaves an old master open.
    unplug();
    if (!open())
        return false;
    // What the terminal sends before the port is opened again waits on the port as it was sent,
    // as the bytes of a USB device do: the line is raw from the start.
    termios raw{};
    if (::tcgetattr(m_slave, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(m_slave, TCSANOW, &raw);
    }
    pointStablePath();
    return true;
}

QString CardTerminalStandIn::stablePath()
{
    if (m_stablePath.isEmpty()) {
        m_stableDir = std::make_unique<QTemporaryDir>();
        if (!m_stableDir->isValid())
            return {};
        m_stablePath = m_stableDir->filePath(QStringLiteral("cardterminal"));
        pointStablePath();
    }
    return m_stablePath;
}

void CardTerminalStandIn::pointStablePath()
{
    if (m_stablePath.isEmpty() || m_master < 0)
        return;
    // The old link is removed first because QFile::link does not replace an existing file.
    QFile::remove(m_stablePath);
    QFile::link(m_slavePath, m_stablePath);
}

bool CardTerminalStandIn::open()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = -1;
        m_slave = -1;
        return false;
    }
    // The device side keeps the system's defaults (echo, line editing, XON/XOFF), as a serial
    // device does before a program sets it up: the link under test must make it raw itself.
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CardTerminalStandIn::onReadable);
    return true;
}

void CardTerminalStandIn::onReadable()
{
    char chunk[512];
    // Reads until the master is empty. Every byte also goes to m_raw, including bytes later
    // dropped as noise.
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        m_buffer.append(chunk, n);
        m_raw.append(chunk, n);
    }
    // Whole request frames: STX, BCD length, data, ETX, check byte.
    while (!m_buffer.isEmpty()) {
        // Anything before an STX is thrown away, one byte at a time.
        if (m_buffer.at(0) != edc::STX) {
            m_buffer.remove(0, 1);
            continue;
        }
        if (m_buffer.size() < 3)
            return;
        const int length = edc::bcdSize(m_buffer.mid(1, 2));
        // A length that is not valid BCD makes the rest unreadable, so the whole buffer is
        // dropped.
        if (length < 0) {
            m_buffer.clear();
            return;
        }
        // A frame is its data length plus five bytes: STX, two length bytes, ETX and the check
        // byte. A 30-byte data part therefore needs 35 bytes, and a shorter buffer waits for the
        // next read. The check byte is not verified here.
        if (m_buffer.size() < length + 5)
            return;
        const QByteArray frame = m_buffer.left(length + 5);
        m_buffer.remove(0, length + 5);
        m_requests.append(frame);
        // The signal goes out before the reply is written.
        Q_EMIT requestReceived(frame);
        answer(frame);
    }
}

QByteArray CardTerminalStandIn::requestField(const QByteArray &request, const QByteArray &type)
{
    // Fields run from byte 21 up to ETX: type, BCD length, value, FS.
    qsizetype p = 21;
    // The loop stops before the trailing ETX and check byte, and it needs four header bytes for
    // each field.
    while (p + 4 <= request.size() - 2) {
        const int size = edc::bcdSize(request.mid(p + 2, 2));
        if (size < 0)
            return {};
        if (request.mid(p, 2) == type)
            return request.mid(p + 4, size);
        // Each field takes two type bytes, two length bytes, the value and FS, so a 12-digit
        // amount in "40" moves p on by 17.
        p += 4 + size + 1;
    }
    return {};
}

QByteArray CardTerminalStandIn::replyFrame(const QByteArray &request, const QByteArray &responseCode) const
{
    // Bytes 15 and 16 of a request hold its transaction code. The reply echoes that code along
    // with the request's amount and both references.
    return replyFrame(request.mid(15, 2), responseCode, requestField(request, "40"),
                      requestField(request, "R1"), requestField(request, "R2"));
}

QByteArray CardTerminalStandIn::replyFrame(const QByteArray &transactionCode, const QByteArray &responseCode,
                                           const QByteArray &amount, const QByteArray &ref1,
                                           const QByteArray &ref2) const
{
    // The fixed header of the data part comes first, then the separator. Only a "00" reply carries
    // the approval code, card number, invoice number, card type and holder name.
    QByteArray data = QByteArray("60") + "0000" + "0000" + "1" + "0" + transactionCode + responseCode + "0";
    data += edc::FS;
    if (responseCode == "00") {
        data += field("01", approvalCode.toUtf8());
        data += field("30", cardNumber.toUtf8());
        data += field("65", invoiceNumber.toUtf8());
        data += field("D2", cardType.toUtf8());
        data += field("D5", holderName.toUtf8());
    }
    if (!amount.isEmpty())
        data += field("40", amount);
    if (!ref1.isEmpty())
        data += field("R1", ref1);
    if (!ref2.isEmpty())
        data += field("R2", ref2);
    QByteArray frame;
    frame += edc::STX;
    frame += edc::bcdLength(int(data.size()));
    frame += data;
    frame += edc::ETX;
    // The check byte is computed by edc::lrcXor over everything built before it, STX included, and
    // it closes the frame.
    frame += edc::lrcXor(frame);
    return frame;
}

QByteArray CardTerminalStandIn::plainApproval(const QByteArray &transactionCode) const
{
    QByteArray data = QByteArray("60") + "0000" + "0000" + "1" + "0" + transactionCode + "00" + "0";
    data += edc::FS;
    data += field("01", approvalCode.toUtf8());
    // The card number is masked to twelve X characters followed by its last four digits.
    data += field("30", QByteArray("XXXXXXXXXXXX") + cardNumber.right(4).toUtf8());
    QByteArray frame;
    frame += edc::STX;
    frame += edc::bcdLength(int(data.size()));
    frame += data;
    frame += edc::ETX;
    frame += edc::lrcXor(frame);
    return frame;
}

void CardTerminalStandIn::answer(const QByteArray &request)
{
    // The approved reply and the echoed fields are built once for every script, including the
    // scripts that never send them.
    const QByteArray approved = replyFrame(request, "00");
    const QByteArray amount = requestField(request, "40");
    const QByteArray ref1 = requestField(request, "R1");
    const QByteArray ref2 = requestField(request, "R2");
    const QByteArray ack(1, edc::ACK);
    switch (m_script) {
    case Script::approve:
        write(ack + approved);
        break;
    case Script::approveTwice:
        write(ack + approved + approved);
        break;
    case Script::decline:
        write(ack + replyFrame(request, "ND"));
        break;
    case Script::nak:
        write(QByteArray(1, edc::NAK));
        break;
    case Script::silent:
        break;
    case Script::ackOnly:
        write(ack);
        break;
    case Script::split: {
        // The reply goes out in three pieces. The first is the ACK with STX and the first length
        // byte. The next 30 bytes follow after chunkDelayMs, and the rest after twice that.
        write(ack + approved.left(2));
        const QByteArray middle = approved.mid(2, 30);
        const QByteArray rest = approved.mid(32);
        QTimer::singleShot(chunkDelayMs, this, [this, middle] { write(middle); });
        QTimer::singleShot(2 * chunkDelayMs, this, [this, rest] { write(rest); });
        break;
    }
    case Script::wrongLength: {
        QByteArray bad = approved;
        // The length field is set two below the data's real length and the check byte is
        // recomputed, so only the length is wrong.
        const QByteArray shorter = edc::bcdLength(edc::bcdSize(bad.mid(1, 2)) - 2);
        bad[1] = shorter[0];
        bad[2] = shorter[1];
        bad.back() = edc::lrcXor(bad.left(bad.size() - 1));
        write(ack + bad);
        break;
    }
    case Script::wrongCheck: {
        QByteArray bad = approved;
        // XOR with a nonzero byte always changes the check byte.
        bad.back() = char(bad.back() ^ 0x5A);
        write(ack + bad);
        break;
    }
    case Script::otherCode:
        write(ack + replyFrame(request, "51"));
        break;
    case Script::wrongAmount:
        write(ack + replyFrame(request.mid(15, 2), "00", "000000000100", ref1, ref2));
        break;
    case Script::noAmount:
        write(ack + replyFrame(request.mid(15, 2), "00", {}, ref1, ref2));
        break;
    case Script::otherTransaction:
        write(ack + replyFrame("26", "00", amount, ref1, ref2));
        break;
    case Script::plainApprove:
        write(ack + plainApproval(request.mid(15, 2)));
        break;
    case Script::otherRef1:
        write(ack + replyFrame(request.mid(15, 2), "00", amount, "20200101000000000", ref2));
        break;
    case Script::otherRef2:
        write(ack + replyFrame(request.mid(15, 2), "00", amount, ref1, "0123456789ab"));
        break;
    case Script::strayEot:
    case Script::strayFF:
        write(ack + QByteArray(1, m_script == Script::strayEot ? '\x04' : '\xFF'));
        QTimer::singleShot(strayDelayMs, this, [this, approved] { write(approved); });
        break;
    case Script::stxLost:
        // The first copy lacks its STX, so a reader waiting for STX sees only noise until the
        // whole frame follows.
        write(ack + approved.mid(1));
        QTimer::singleShot(strayDelayMs, this, [this, approved] { write(approved); });
        break;
    case Script::paused: {
        // Up to the first byte of the card number's length: a 15-digit number's second byte is
        // 0x15, the first byte after the pause.
        const qsizetype at =
            approved.indexOf(QByteArray(QByteArray("30") + edc::bcdLength(int(cardNumber.toUtf8().size())))) +
            3;
        // With the default 16-digit card number the field starts "30", 0x00, 0x16. The first write
        // therefore ends after 0x00, and the pause falls inside the length.
        write(ack + approved.left(at));
        const QByteArray rest = approved.mid(at);
        QTimer::singleShot(pauseMs, this, [this, rest] { write(rest); });
        break;
    }
    case Script::strayNak:
        write(ack);
        // The NAK arrives noiseDelayMs after the ACK and the approval comes strayDelayMs after
        // that; with the defaults the approval follows 900 ms after the ACK.
        QTimer::singleShot(noiseDelayMs, this, [this] { write(QByteArray(1, edc::NAK)); });
        QTimer::singleShot(noiseDelayMs + strayDelayMs, this, [this, approved] { write(approved); });
        break;
    }
}

void CardTerminalStandIn::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            // EINTR and EAGAIN retry at once. Any other error drops the unwritten rest, and this
            // also happens to bytes a timer sends after unplug, when m_master is -1.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        done += n;
    }
}

} // namespace zelu::standin
