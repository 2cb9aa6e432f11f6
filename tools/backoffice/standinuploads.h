#pragma once

#include "common/json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace zelu::standin
{

// What terminals uploaded to the stand-in, kept the way a careful back office keeps it: one sale
// invoice (and one return) per document number, one shift record per key. A repeated post of the
// same document (same number and key) replaces it and makes no second one; the same number under
// another key is refused. An invoice's key is its "guidfixed", or else the post's Idempotency-Key
// header. Refused posts leave nothing behind.
class UploadLedger
{
public:
    struct Document {
        QString guid; // the document's own key ("guidfixed"), empty when the post carried none
        Json body;
        int posts = 0; // accepted posts of this document
    };
    struct Outcome {
        int status = 200;
        QString message; // why it was refused
        Json data;
    };

    // `commit` false: the request is refused by a fault before it is stored.
    Outcome postInvoice(bool isReturn, const QByteArray &body, const QByteArray &idempotencyKey, bool commit);
    Outcome postShift(const QByteArray &body, bool commit);
    Outcome postTableState(const QString &branchCode, const QByteArray &body, bool commit);

    // Whether the document a post to that upload path carries is stored already.
    bool holds(const QString &path, const QByteArray &body) const;

    // The highest stored sale-invoice number of the terminal not above `bound` and as long as it.
    QString lastDocNo(const QString &posId, const QString &bound) const;

    const QMap<QString, Document> &saleInvoices() const { return m_sales; }
    const QMap<QString, Document> &returnInvoices() const { return m_returns; }
    const QMap<QString, Document> &shifts() const { return m_shifts; }
    const QList<Json> &tableStates() const { return m_tableStates; }
    const QString &lastBranchCode() const { return m_branchCode; }

    void clear();

private:
    Outcome store(QMap<QString, Document> &documents, const char *numberKey, const QByteArray &body,
                  const QString &headerKey, bool commit);

    QMap<QString, Document> m_sales;
    QMap<QString, Document> m_returns;
    QMap<QString, Document> m_shifts;
    QList<Json> m_tableStates;
    QString m_branchCode;
};

} // namespace zelu::standin
