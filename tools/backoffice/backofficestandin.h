#pragma once

#include "standindata.h"
#include "standinmaster.h"
#include "standinuploads.h"

#include "common/json.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace zelu::standin
{

// One request as it reached the stand-in.
struct RecordedRequest {
    QByteArray method;    // "GET", "POST"
    QByteArray rawPath;   // the path exactly as sent, percent-encoding kept
    QStringList segments; // the path's segments, each decoded
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    qint64 receivedMs = 0; // when it arrived, milliseconds since the epoch

    QString path() const { return QLatin1Char('/') + segments.join(QLatin1Char('/')); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    Json toJson() const;
};

// A way a route misbehaves on demand.
struct Fault {
    enum class Body { Unchanged, Malformed, SuccessFalse, ErrorMember, Raw, Html };
    int status = 0;  // 0 keeps the route's own status
    int delayMs = 0; // the answer waits this long
    Body body = Body::Unchanged;
    QByteArray raw; // the whole body, for Body::Raw
    // The route handles (stores) the request first and only then the fault spoils the answer, as
    // a back office does whose proxy or answer fails after the work is done.
    bool storeFirst = false;
    // Only posts of documents the ledger does not hold yet meet the fault: the first post of each
    // invoice or shift record misbehaves, a repeated one goes through.
    bool newDocumentsOnly = false;
    // Only posts of this document (an invoice's "docno", a shift record's "guidfixed") meet the
    // fault; empty: every request.
    QString document = {};
    int times = -1; // how many requests it applies to; -1 every one
    // What happens to the connection: an answer; none, the connection closed once the request
    // was handled (stored); none ever, the request left waiting and not handled.
    enum class Connection { Answer, Drop, Hang };
    Connection connection = Connection::Answer;

    // A fault that refuses the request: the upload routes store nothing under it.
    bool refuses() const
    {
        return !storeFirst && (status >= 300 || body != Body::Unchanged || connection == Connection::Hang);
    }

    static Result<Fault> fromJson(const Json &j);
};

// The stand-in back office: every route the terminal calls, answered from the sample data, on
// 127.0.0.1. It records every request (tests read them, GETs included, for their headers) and
// lets a test make any route answer with a chosen status, a delay or a broken body, in process
// through setFault() or from outside through the control routes:
//   POST /__control/fault    {"method": "GET", "path": "/profileshop" (a trailing * matches a
//                             prefix), "status": 500, "delayMs": 0, "body": "malformed" |
//                             "success_false" | "error" | "raw" | "html", "raw": "...", "times": -1,
//                             "connection": "drop" | "hang", "store": true (stored before the
//                             answer is spoilt), "newDocuments": true (first posts only),
//                             "document": "B0005" (only posts of that document)}
//   POST /__control/clear-faults every fault cleared, the records kept
//   POST /__control/reset    faults and records cleared, sample data read again
//   GET  /__control/requests every recorded request; /__control/posts only the POSTs
//   POST /__control/master   {"module": "productbarcode", "rows": [...], "remove": ["guid", ...]}:
//                            a change of master data that the next pull brings
//   POST /__control/catalogue {"products": 100000}: a generated catalogue in place of the sample's
//   GET  /__control/uploads  the stored sale invoices, returns, shifts and table-state count
//                            (posts per document), and under "bodies" each stored document
// The master-data and upload routes take only the bearer token that "/login" issued.
class BackofficeStandIn : public QObject
{
    Q_OBJECT
public:
    explicit BackofficeStandIn(QString dataDir = StandInData::defaultDir(), QObject *parent = nullptr);
    ~BackofficeStandIn() override;

    // Reads the sample data and listens; port 0 picks a free port.
    VoidResult listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    void setFault(const QByteArray &method, const QString &pathPattern, const Fault &fault);
    void clearFaults();
    VoidResult reset();

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> posts() const;
    QList<RecordedRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

    // The sample data in force; a test may change it before the terminal asks.
    StandInData &data() { return m_data; }
    // The master data with its change times, and what terminals uploaded.
    MasterChanges &master() { return m_master; }
    const UploadLedger &ledger() const { return m_ledger; }

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };
    struct FaultRule {
        QByteArray method;
        QString pattern;
        Fault fault;
    };

    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    Answer control(const RecordedRequest &request);
    Answer route(const RecordedRequest &request);
    Answer applyFault(const Fault &fault, Answer answer) const;
    std::optional<Fault> takeFault(const RecordedRequest &request);

    Answer json(const Json &value, int status = 200) const;
    Answer envelope(const Json &data) const;
    Answer refusal(int status, const QString &message) const;

    Answer shopById(const QString &id) const;
    Answer posSetting(const QString &deviceId) const;
    Answer changePassword(const RecordedRequest &request);
    Answer selectShop(const RecordedRequest &request);
    Answer members(const RecordedRequest &request) const;
    Answer image(const QString &name) const;
    Answer masterList(const RecordedRequest &request) const;
    Answer ledgerAnswer(const UploadLedger::Outcome &outcome) const;
    bool issuedToken(const RecordedRequest &request) const;
    void loadMaster();

    QString m_dataDir;
    StandInData m_data;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QList<RecordedRequest> m_requests;
    QList<FaultRule> m_faults;
    MasterChanges m_master;
    UploadLedger m_ledger;
    bool m_commit = true; // false while a refusing fault answers the request
    QList<std::shared_ptr<QHttpServerResponder>> m_hanging;
};

} // namespace zelu::standin
