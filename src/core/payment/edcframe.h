#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace zelu::edc
{

// The byte frames spoken with the card terminal at the cashier desk.
//
// A request is STX, the BCD length of the message data, the message data, ETX and the check byte
// (XOR of everything after STX up to and including ETX). The message data is a 10-character
// transport header, a 7-character presentation header holding the transaction code, FS, then the
// fields, each a 2-character type, a 2-byte BCD length, the value and FS. A reply has the same
// shape; its response code sits at bytes 17 and 18 and its first field at byte 21. Besides whole
// frames the terminal sends the single bytes ACK (request taken) and NAK (request refused).

inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char ACK = 0x06;
inline constexpr char NAK = 0x15;
inline constexpr char FS = 0x1C;

enum class SaleKind { card, qr };

// The two bytes of a count below 10 000 in BCD: 35 gives 00 35, 120 gives 01 20.
QByteArray bcdLength(int count);
// The count of a 2-byte BCD length; -1 when it is not exactly two bytes of decimal digits.
int bcdSize(const QByteArray &twoBytes);
// The amount in satang as 12 digits: 15000 gives "000000015000".
QByteArray amountDigits(qint64 satang);
// XOR of every byte but the first; 0 for an empty array.
char lrcXor(const QByteArray &bytes);

// The whole sale request for an amount (whole satang, above 0) and the two references; an empty
// reference leaves its field out. A card sale has transaction code "20"; a QR sale "70" and the
// field "A1" with "04" after the amount.
QByteArray saleRequest(SaleKind kind, qint64 satang, const QString &ref1, const QString &ref2);

// A reply frame that passed its length, end byte and check byte.
struct Reply {
    QString transactionCode;
    QString responseCode; // "00" approved, "ND" declined or cancelled on the terminal
    // Stored values, empty when the frame does not carry the field.
    QString approvalCode;   // field "01", kept whole
    QString cardLastFour;   // field "30", only its last four characters are ever kept
    QString invoiceNumber;  // field "65"
    QString cardType;       // field "D2", trimmed
    QString cardHolderName; // field "D5", trimmed
    // What the reply says it answers; absent when the frame does not carry the field.
    std::optional<QString> amount; // field "40": 12 digits in satang, as in the request
    std::optional<QString> ref1;   // field "R1"
    std::optional<QString> ref2;   // field "R2"

    bool isApproved() const { return responseCode == QLatin1String("00"); }
    bool isDeclined() const { return responseCode == QLatin1String("ND"); }
};

// The last four characters of a card number with its blanks removed (the whole of a shorter
// one): the only part of a card number that the terminal stores, prints, logs or pushes.
QString cardLastFour(const QString &cardNumber);

// Reads one whole frame (STX .. LRC). Fails on a wrong length, end byte or check byte, on a field
// whose length runs past the field area or is not BCD, and on a value that is not UTF-8.
Result<Reply> parseReply(const QByteArray &frame);

// The transaction code of a sale request: "20" for a card sale, "70" for a QR sale.
QString transactionCode(SaleKind kind);

// Why a reply does not answer the request for this sale: another transaction code, or an amount or
// a reference that the reply carries and that differs from what was sent. A terminal need not echo
// the amount and references, so a reply without them is judged by its transaction code alone.
// Mismatch::none when it answers it.
enum class Mismatch { none, transaction, amount, reference };
Mismatch replyMismatch(const Reply &reply, SaleKind kind, qint64 satang, const QString &ref1,
                       const QString &ref2);

// What the terminal said, one item per complete unit of bytes.
struct Event {
    enum class Kind { ack, nak, reply, broken };
    Kind kind = Kind::broken;
    Reply reply;   // for Kind::reply
    QString error; // for Kind::broken
};

// Joins the bytes that arrive in pieces into whole units. A frame is believed only once it is
// whole and its length, end byte and check byte hold; reading resynchronises on such a frame
// wherever it starts. An ACK or a NAK is believed only where a unit may start (after our request,
// after a whole frame or a lone byte, or where the line went quiet) and only as a byte alone: the
// line goes quiet right after it, or a frame starts right behind it. So a frame whose STX is lost
// or damaged, or whose rest comes after a pause, never yields an ACK or NAK from its inside (a
// field of 15 characters has the length byte 0x15, a NAK), and a frame the line paused in is
// still read when its rest arrives. After such a pause, a byte that may be the rest of the frame
// held (its check byte, or any byte of one that lost a byte) is an ACK or NAK only alone on the
// line short of that frame's end. A damaged approval thus never turns into a refusal, and the
// terminal's repeated approval is still read.
class ReplyAssembler
{
public:
    std::vector<Event> feed(const QByteArray &bytes);
    // The terminal has sent nothing for a while (the quiet time): an ACK or NAK held alone is
    // one now, and the next byte may start a unit.
    std::vector<Event> lineQuiet();
    // Bytes held: a frame still incomplete, an ACK or NAK not yet known to be alone, or the
    // inside of a damaged frame being skipped. The caller calls lineQuiet() once the line has
    // been quiet while this holds.
    bool hasPartialFrame() const { return !m_buffer.isEmpty() || m_boundary < 0; }
    void clear()
    {
        m_buffer.clear();
        m_boundary = 0;
        m_checked = 0;
    }

private:
    bool isAckOrNak(qsizetype at) const;
    // Whether the byte at `at` may be the rest of a frame held before it (one whose STX came before
    // it and whose declared length reaches it), and whether it is that frame's last byte.
    enum class InHeldFrame { no, inside, last };
    InHeldFrame inHeldFrame(qsizetype at) const;
    void drop(qsizetype count);
    void keepPendingFrame();

    QByteArray m_buffer;
    // Where in the buffer a unit may start; -1 inside a damaged frame, whose end is not known.
    qsizetype m_boundary = 0;
    qsizetype m_checked = 0; // the bytes held that hold no whole frame that reads
};

} // namespace zelu::edc
