#pragma once

#include "edcframe.h"
#include "edclink.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace zelu::edc
{

enum class SaleStatus { Noting, Waiting, Success, Error, Cancel, DuplicateSend };
QString statusText(SaleStatus status); // "EDCStatus.Waiting" and the like

// The request of a sale the cashier left while the terminal held it: the terminal may still
// answer it, on whichever sale has its port by then.
struct LeftRequest {
    QString device; // the terminal it was sent to
    SaleKind kind = SaleKind::card;
    qint64 satang = 0;
    QString ref1;
    QString ref2;
};

// One sale on the card terminal, behind the card-sale and QR-sale pages: opens the connected
// terminal, sends one request for the amount and two fresh references, follows what the terminal
// answers and ends with one outcome. A reply counts only for our request: it comes after the
// request was sent, is a whole frame with a correct check byte and carries our transaction code,
// and an amount or reference it carries is the one we sent. Bytes that come before the request
// are dropped unread.
//
// Once the request is sent the terminal holds it, and only the terminal ends it: an approval
// ("00") is Success, a decline ("ND") Cancel, a NAK DuplicateSend. A NAK is the terminal's answer
// to the request itself, so it counts only as the first thing the terminal sends after it; a byte
// of that value after the ACK (or after noise, which may have hidden the ACK) is line noise. A NAK ends the
// page but not the listening: the port stays open while the terminal may still answer, so an approval it
// sends after all is still signalled (and logged); a decline lets the port go. Anything else it sends (line
// noise, a broken frame, a reply to another request, a reply of another code) is logged and changes nothing,
// so an approval that follows is still taken. A port that cannot be opened is an Error. A port that breaks
// while the terminal holds the request (a pulled cable) is an Error too, whose message tells the cashier the
// terminal may have approved; the sale then opens the port again as soon as it is back and goes
// on listening, so an answer sent after that is still heard. When the terminal has said nothing
// for its own time-out the cashier may leave (silenceElapsed()); a sale left while the terminal
// holds it goes on listening (see abandon()). Whatever arrives after the outcome is ignored, so a
// repeated reply never counts twice.
class Sale : public QObject
{
    Q_OBJECT
public:
    struct Timing {
        int sendDelayMs = 1000; // from opening the port to sending the request
        // The terminal's own time-out: request sent (or taken, ACK) and nothing final heard.
        int silenceMs = 120000;
        int successHoldMs = 5000; // the success screen stays this long
        int closeDelayMs = 2000;  // a declined or refused sale closes this much later
        // The line has been quiet this long: a lone ACK or NAK is one, the next byte may start a
        // unit again, and a frame it paused in may still be finished by what comes next.
        int quietMs = 500;
        // While the port is broken and the terminal holds the request: how often it is opened
        // again.
        int reopenMs = 1000;
    };

    Sale(SaleKind kind, qint64 satang, QObject *parent = nullptr);
    Sale(SaleKind kind, qint64 satang, const Timing &timing, QObject *parent = nullptr);
    ~Sale() override;

    void start();
    // The cashier leaves. Before the request is sent, or once the sale has ended, the port is
    // closed (a sale not yet ended ends as Error). While the terminal holds the request the sale
    // keeps its port and goes on listening: a late outcome is still signalled (and logged), so
    // that an approval is never dropped unseen. finished() is signalled now in either case.
    void abandon();

    SaleKind kind() const { return m_kind; }
    qint64 satang() const { return m_satang; }
    SaleStatus status() const { return m_status; }
    const QString &message() const { return m_message; } // why it failed, for the error screen
    const QString &ref1() const { return m_ref1; }
    const QString &ref2() const { return m_ref2; }
    const Reply &reply() const { return m_reply; }
    bool linkOpen() const { return m_link && m_link->isOpen(); }
    // The request was sent and the terminal has not ended the sale, or has only refused it (a
    // NAK), or the port broke before it answered: it may still approve, and the port is open or
    // opened again as soon as it is back.
    bool terminalHoldsRequest() const { return awaitingAnswer() && (linkOpen() || m_reopenTimer.isActive()); }
    // The port broke while the terminal held the request: it may have approved unheard.
    bool linkBroken() const { return m_linkBroken; }
    // The terminal holds the request and has been silent past its time-out.
    bool silent() const { return m_silent && terminalHoldsRequest(); }
    // What the terminal sent last that changed nothing, for the cashier ("" when nothing did).
    const QString &notice() const { return m_notice; }
    bool left() const { return m_left; }

    // This sale's request, as it is kept once the sale is left.
    LeftRequest request() const;
    // The requests of sales left earlier on this sale's terminal that it may still answer.
    QList<LeftRequest> earlierRequests() const;
    // An approval that fits this request and one left earlier waits for the cashier.
    bool hasUnclaimedApproval() const { return m_unclaimed.has_value(); }
    const Reply &unclaimedApproval() const { return *m_unclaimed; }
    // The earlier requests it may answer instead of this one.
    const QList<LeftRequest> &unclaimedEarlier() const { return m_unclaimedEarlier; }
    // The cashier says the approval waiting is this sale's: it pays.
    void claimUnclaimed();
    // The cashier says it answers the earlier request at `index` of unclaimedEarlier(): it is told
    // as that sale's, and this sale goes on waiting for its own answer.
    void assignUnclaimed(int index);

    // A fresh first reference: local date and time to the millisecond, 17 digits.
    static QString makeRef1();
    // A fresh second reference: 12 lower-case hexadecimal digits from two random UUIDs.
    static QString makeRef2();

Q_SIGNALS:
    void statusChanged(zelu::edc::SaleStatus status);
    void approved(const zelu::edc::Reply &reply); // at most once per sale
    // The page closes now. Success is the only outcome that paid anything.
    void finished(zelu::edc::SaleStatus status);
    // The terminal has been silent past its time-out while holding the request.
    void silenceElapsed();
    void noticeChanged(const QString &notice);
    // An approval that fits this request and one left earlier: the cashier is asked whose it is.
    void approvalUnclaimed(const zelu::edc::Reply &reply);
    // The question is answered, or the terminal's next answer settled it.
    void unclaimedSettled();
    // The terminal approved the request of a sale left earlier: it pays nothing here.
    void earlierApproved(const zelu::edc::LeftRequest &request, const zelu::edc::Reply &reply);
    // An approval that fits several requests with no cashier at a page to say which (the sale
    // was left): it pays nothing, and every candidate is told.
    void approvalOfUnknownSale(const zelu::edc::Reply &reply,
                               const QList<zelu::edc::LeftRequest> &candidates);

private:
    void sendRequest();
    void onBytes(const QByteArray &bytes);
    void onLinkFailed(const QString &message);
    void reopenLink();
    bool awaitingAnswer() const
    {
        return m_requestSent && (!ended() || m_status == SaleStatus::DuplicateSend ||
                                 (m_linkBroken && m_status == SaleStatus::Error));
    }
    // What the terminal said, as the bytes so far and the line's pauses make it out.
    void handle(const std::vector<Event> &events);
    void onReply(const Reply &reply);
    void acceptApproval(const Reply &reply);
    // The approval waiting for the cashier answers an earlier request after all.
    void settleUnclaimedAsEarlier();
    // This terminal has answered this sale's own request: no request left before it is open.
    void forgetRequestsOnTerminal();
    // Ends the sale as Error; `message` is what the cashier reads, `detail` goes to the log only.
    void fail(const QString &message, const QString &detail = {});
    // Something the terminal sent that changes nothing: logged, and shown while waiting.
    void ignore(const QString &notice, const QString &detail);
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
    QTimer m_silenceTimer;
    QTimer m_closeTimer;
    QTimer m_quietTimer;
    QTimer m_reopenTimer;
    QString m_deviceName; // the terminal's port, opened again after it broke
    bool m_finished = false;
    bool m_requestSent = false;
    // Something came from the terminal after the request (its ACK, or noise that may have hidden
    // it): a NAK, which it sends at once instead of an ACK, can no longer be its answer.
    bool m_heard = false;
    bool m_linkBroken = false;
    bool m_reopenFailureLogged = false;
    bool m_silent = false;
    bool m_left = false;
    QString m_notice;
    std::optional<Reply> m_unclaimed;
    QList<LeftRequest> m_unclaimedEarlier;
};

} // namespace zelu::edc
