#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;
class QTemporaryDir;

namespace zelu::standin
{

// A card terminal on a pseudo-terminal pair: the terminal under test opens slavePath() as its
// serial port; the stand-in holds the master side, reads the sale requests and answers each as
// its script says.
class CardTerminalStandIn : public QObject
{
    Q_OBJECT
public:
    enum class Script {
        approve,          // ACK, then an approved reply ("00")
        approveTwice,     // ACK, the approved reply, and the same reply once more
        decline,          // ACK, then a reply with "ND"
        nak,              // a single NAK
        silent,           // nothing at all
        ackOnly,          // ACK and then nothing
        split,            // ACK, then the approved reply in three pieces
        wrongLength,      // ACK, then a reply whose length is two short
        wrongCheck,       // ACK, then a reply whose check byte is wrong
        otherCode,        // ACK, then a reply with "51"
        wrongAmount,      // ACK, then an approval of 1.00 whatever was asked
        noAmount,         // ACK, then an approval without the amount field
        otherTransaction, // ACK, then an approval of a void ("26") with the request's fields
        plainApprove,     // ACK, then an approval carrying only the approval code and card number
        otherRef1,        // ACK, then an approval echoing another first reference
        otherRef2,        // ACK, then an approval echoing another second reference
        strayEot,         // ACK, a stray EOT byte (0x04), then the approval strayDelayMs later
        strayFF,          // ACK, a stray 0xFF byte, then the approval strayDelayMs later
        stxLost,          // ACK, the approval without its STX, then the whole approval strayDelayMs later
        paused,           // ACK, the approval up to the card number's length, the rest pauseMs later
        strayNak,         // ACK, a lone NAK byte noiseDelayMs later, the approval strayDelayMs after it
    };

    explicit CardTerminalStandIn(QObject *parent = nullptr);
    ~CardTerminalStandIn() override;

    // Opens the pseudo-terminal pair; false when the system has none to give.
    bool open();
    QString slavePath() const { return m_slavePath; }
    // A name that stays with the terminal when it is unplugged and plugged in again, as a udev
    // link does (the pseudo-terminal itself gets another path each time): a symbolic link to
    // slavePath(), gone while the terminal is unplugged. Made by the first call; "" when it
    // cannot be made.
    QString stablePath();
    // The cable is pulled: the terminal's side of the line goes away, so a port open on it
    // breaks. What the terminal was asked and its script stay.
    void unplug();
    // The cable is back: a new line under stablePath(). False when no pseudo-terminal is left.
    bool plugIn();
    bool pluggedIn() const { return m_master >= 0; }

    void setScript(Script script) { m_script = script; }
    // The approved reply carries these.
    QString approvalCode = QStringLiteral("A1B2C3");
    QString cardNumber = QStringLiteral("4111111111111111");
    QString cardType = QStringLiteral("VISA  ");
    QString holderName = QStringLiteral(" SOMCHAI JAIDEE ");
    QString invoiceNumber = QStringLiteral("000123");
    int chunkDelayMs = 20;  // between the pieces of a split reply
    int strayDelayMs = 300; // from a stray byte to the approval
    int pauseMs = 700;      // the pause inside a paused approval
    int noiseDelayMs = 600; // from the ACK to a noise byte

    // Every whole request frame received, in order, and every byte received.
    const QList<QByteArray> &requests() const { return m_requests; }
    const QByteArray &rawReceived() const { return m_raw; }
    // Sends bytes as they are, outside any script.
    void sendRaw(const QByteArray &bytes) { write(bytes); }
    // The reply the stand-in sends to a request for a response code, as a whole frame: it echoes
    // the request's transaction code, amount and references, as a terminal does.
    QByteArray replyFrame(const QByteArray &request, const QByteArray &responseCode) const;
    // The same with the transaction code and the echoed fields given (an empty value leaves its
    // field out).
    QByteArray replyFrame(const QByteArray &transactionCode, const QByteArray &responseCode,
                          const QByteArray &amount, const QByteArray &ref1, const QByteArray &ref2) const;
    // The plainest approval a terminal gives: the transaction code, "00", and only the fields
    // "01" (approval code) and "30" (masked card number).
    QByteArray plainApproval(const QByteArray &transactionCode) const;
    // The value of a field of a request frame, empty when it has none.
    static QByteArray requestField(const QByteArray &request, const QByteArray &type);

Q_SIGNALS:
    void requestReceived(const QByteArray &frame);

private:
    void onReadable();
    void answer(const QByteArray &request);
    void write(const QByteArray &bytes);
    void pointStablePath();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_stablePath;
    std::unique_ptr<QTemporaryDir> m_stableDir;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_buffer;
    QByteArray m_raw;
    QList<QByteArray> m_requests;
    Script m_script = Script::approve;
};

} // namespace zelu::standin
