#pragma once

#include "edcframe.h"
#include "edclink.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace zelu::edc
{

enum class SaleStatus { Noting, Waiting, Success, Error, Cancel, DuplicateSend };
QString statusText(SaleStatus status); // "EDCStatus.Waiting" and the like

// One sale on the card terminal, behind the card-sale and QR-sale pages: opens the connected
// terminal, sends one request for the amount and two fresh references, follows what the terminal
// answers and ends with one outcome. Only an approval that answers our request is a sale: it
// comes after the request was sent, is a whole frame with a correct check byte, and carries our
// transaction code, the amount asked for and our references. Bytes that come before the request
// are dropped unread. A decline ("ND"), a NAK, a broken reply, an approval that answers another
// request, a reply of any other code, a terminal that does not answer in time and a port that
// fails are each their own outcome, and the port is closed as soon as the outcome is known.
// Whatever arrives after that is ignored, so a repeated reply never counts twice.
class Sale : public QObject
{
    Q_OBJECT
public:
    struct Timing {
        int sendDelayMs = 1000;      // from opening the port to sending the request
        int ackTimeoutMs = 15000;    // request sent, nothing heard
        int replyTimeoutMs = 120000; // request taken (ACK), no final reply
        int successHoldMs = 5000;    // the success screen stays this long
        int closeDelayMs = 2000;     // a declined or refused sale closes this much later
    };

    Sale(SaleKind kind, qint64 satang, QObject *parent = nullptr);
    Sale(SaleKind kind, qint64 satang, const Timing &timing, QObject *parent = nullptr);
    ~Sale() override;

    void start();
    // The cashier leaves (the error screen's cancel, or the page closing): the port is closed
    // and, unless the sale already ended, it ends as Error.
    void abandon();

    SaleKind kind() const { return m_kind; }
    qint64 satang() const { return m_satang; }
    SaleStatus status() const { return m_status; }
    const QString &message() const { return m_message; } // why it failed, for the error screen
    const QString &ref1() const { return m_ref1; }
    const QString &ref2() const { return m_ref2; }
    const Reply &reply() const { return m_reply; }
    bool linkOpen() const { return m_link && m_link->isOpen(); }

    // A fresh first reference: local date and time to the millisecond, 17 digits.
    static QString makeRef1();
    // A fresh second reference: 12 lower-case hexadecimal digits from two random UUIDs.
    static QString makeRef2();

Q_SIGNALS:
    void statusChanged(zelu::edc::SaleStatus status);
    void approved(const zelu::edc::Reply &reply); // at most once per sale
    // The page closes now. Success is the only outcome that paid anything.
    void finished(zelu::edc::SaleStatus status);

private:
    void sendRequest();
    void onBytes(const QByteArray &bytes);
    void onReply(const Reply &reply);
    // Ends the sale as Error; `message` is what the cashier reads, `detail` goes to the log only.
    void fail(const QString &message, const QString &detail = {});
    void end(SaleStatus status, int closeAfterMs);
    void setStatus(SaleStatus status);
    void closeLink();
    bool ended() const;

    SaleKind m_kind;
    qint64 m_satang;
    Timing m_timing;
    std::unique_ptr<Link> m_link;
    ReplyAssembler m_assembler;
    SaleStatus m_status = SaleStatus::Noting;
    QString m_message;
    QString m_ref1;
    QString m_ref2;
    Reply m_reply;
    QTimer m_sendTimer;
    QTimer m_answerTimer;
    QTimer m_closeTimer;
    bool m_finished = false;
    bool m_requestSent = false;
};

} // namespace zelu::edc
