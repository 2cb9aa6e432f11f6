#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace zelu::standin
{

// Both QR payment gateways on one 127.0.0.1 port: the Thai QR gateway (QR picture request and
// status inquiry) and the wallet gateway (AliPay, TrueMoney and LINE Pay QR requests and the
// payment check). A script decides how the status checks answer.
class QrGatewaysStandIn : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        paidAfter,     // not paid for `paidAfterChecks` - 1 checks, then paid
        neverPaid,     // every check answers "not paid yet"
        error,         // every check answers status 500
        otherAmount,   // paid, for another amount
        otherReference // paid, for another reference
    };

    struct Request {
        QString path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit QrGatewaysStandIn(QObject *parent = nullptr);
    ~QrGatewaysStandIn() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    QString baseUrl() const;

    Outcome outcome = Outcome::paidAfter;
    int paidAfterChecks = 2;
    bool qrRefused = false;        // QR requests answer 500 (Thai QR) or res_code "99" (wallets)
    int delayMs = 0;               // every answer waits this long
    QString expectedAuthorization; // when set, the Thai QR inquiry must carry exactly this

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsTo(const QString &path) const;
    int checks() const { return m_checks; }

private:
    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };
    Answer route(const Request &request);
    Answer thaiQr(const Request &request);
    Answer thaiQrInquiry(const Request &request);
    Answer walletQr(const Request &request);
    Answer walletCheck(const Request &request);

    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QList<Request> m_requests;
    int m_checks = 0;
    int m_transactions = 0;
    QMap<QString, QString> m_amountOf; // reference or transaction id -> amount as sent
};

} // namespace zelu::standin
