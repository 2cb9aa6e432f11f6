#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace zelu::standin
{

inline constexpr char kRawRow[] = "__raw";

// The credentials the stand-in hands to a terminal whose PIN it approves: those of the sample
// shop of the stand-in back office.
struct PinApproval {
    QString token = QStringLiteral("standin-terminal-token");
    QString deviceid = QStringLiteral("ZPOS-BAANSUAN-01");
    QString accessToken = QStringLiteral("standin-access-token");
    QString shipid = QStringLiteral("2YbSnKuaBaanSuan0001");
    int isdev = 0;
    QString apikey = QStringLiteral("standin-api-key");
};

// The stand-in online-ordering service on 127.0.0.1: "/orderonlineapi/select" and
// "/orderonlineapi/execute" over its three tables, held in memory. It understands only the fixed
// statement shapes the terminal sends, with every value a properly escaped literal; any other
// text is answered with status 400 and counted, so a value that breaks out of its quotes shows.
// A row of ordertemp that holds the member kRawRow (a string of any bytes) is listed by a select
// as those bytes in place of its columns: a row the service sends broken (text that is no UTF-8,
// nesting past what a reader takes), while its other members still name, order and close it.
// Control routes for a stand-in in another process:
//   POST /__control/approve {"pincode": "..."}   approve a waiting PIN now
//   GET  /__control/tables                        the three tables and the rejected statements
//   POST /__control/ordertemp {"shopid", "orderid", "orderguid", "barcode", "qty", ...}
//                                                 a customer's open order line (isclose 1)
class OnlineOrderStandIn : public QObject
{
    Q_OBJECT
public:
    explicit OnlineOrderStandIn(QObject *parent = nullptr);
    ~OnlineOrderStandIn() override;

    VoidResult listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    // Waiting PINs are approved this long after their row was inserted; negative: never by itself.
    void setApproveAfter(int ms);
    void setApproval(const PinApproval &approval) { m_approval = approval; }
    // Approves the waiting row of the PIN; false when there is none.
    bool approve(const QString &pin);
    // The next `times` requests to the path ("select" or "execute") are answered with `status`
    // and `body` (by default an error object).
    void failNext(const QString &which, int status, int times = 1, const QByteArray &body = "{\"error\":\"on demand\"}");
    // From now on, until set again with an empty `keep`, requests to the path ("select" or
    // "execute") that succeed are answered with no length, their body ended by the connection's
    // close after its first keep(body) bytes: a reply cut short on its way that a client still
    // takes as whole.
    void setCloseAfter(const QString &which, std::function<qsizetype(const QByteArray &body)> keep);

    QList<Json> &pinlist() { return m_pinlist; }
    QList<Json> &tableinfo() { return m_tableinfo; }
    QList<Json> &ordertemp() { return m_ordertemp; }
    // Every statement that reached it, and those it refused.
    const QStringList &statements() const { return m_statements; }
    const QStringList &rejected() const { return m_rejected; }
    void clearRecords();

    // Runs one statement on the tables: the rows of a query ({"data": [...]}), {} for a
    // statement, or an error for text outside the known shapes.
    Result<Json> run(const QString &sql, bool select);

Q_SIGNALS:
    void pinRegistered(const QString &pin);
    void pinApproved(const QString &pin);

private:
    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void approveDue();

    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    PinApproval m_approval;
    int m_approveAfterMs = -1;
    QTimer m_approveTimer;
    QElapsedTimer m_clock;
    QList<Json> m_pinlist;
    QList<Json> m_tableinfo;
    QList<Json> m_ordertemp;
    QList<qint64> m_pinInsertedAt; // parallel to m_pinlist
    QStringList m_statements;
    QStringList m_rejected;
    QString m_failWhich;
    int m_failStatus = 0;
    int m_failTimes = 0;
    QByteArray m_failBody;
    QString m_closeWhich;
    std::function<qsizetype(const QByteArray &)> m_closeKeep;
};

} // namespace zelu::standin
