/*
 * Keeps uploaded documents in three maps keyed by document number (sales, returns and shifts) and
 * keeps table states in a list. postInvoice and postShift both go through store, which parses the
 * body, checks its number and key, and writes only when commit is true. holds and lastDocNo read
 * the maps back, and clear empties them all.
 */
#include "standinuploads.h"

namespace zelu::standin
{

namespace
{

// Reads a string member of a JSON object. A missing member, or one of another type, gives an empty
// string, which the callers treat as absent.
QString text(const Json &object, const char *key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? json::qstr(it->get<std::string>()) : QString();
}

} // namespace

UploadLedger::Outcome UploadLedger::store(QMap<QString, Document> &documents, const char *numberKey,
                                          const QByteArray &body, const QString &headerKey, bool commit)
{
    auto doc = json::parse(body);
    if (!doc.ok() || !doc->is_object())
        return {400, QStringLiteral("the body is not a JSON object"), {}};
    const QString number = text(*doc, numberKey);
    if (number.isEmpty())
        return {400, QStringLiteral("the document has no \"%1\"").arg(QString::fromLatin1(numberKey)), {}};
    QString guid = text(*doc, "guidfixed");
    if (guid.isEmpty())
        guid = headerKey;
    // Suppose "INV001" is stored under key "g1". A post of "INV001" with "g2" gets 409. A post
    // with "g1", or one where either side has no key, passes and replaces the body.
    auto it = documents.find(number);
    if (it != documents.end() && !it->guid.isEmpty() && !guid.isEmpty() && it->guid != guid)
        return {409, QStringLiteral("document %1 is held by another document").arg(number), {}};
    // With commit false the checks above still run and still report a refusal. A post that passes
    // them stores nothing and returns 200 without data.
    if (!commit)
        return {200, {}, {}};
    Document &stored = documents[number];
    // A post without a key keeps the key stored earlier, so a later post under a different key is
    // still refused.
    stored.guid = guid.isEmpty() ? stored.guid : guid;
    stored.body = *doc;
    ++stored.posts;
    return {200, {}, Json{{numberKey, number.toStdString()}}};
}

UploadLedger::Outcome UploadLedger::postInvoice(bool isReturn, const QByteArray &body,
                                                const QByteArray &idempotencyKey, bool commit)
{
    return store(isReturn ? m_returns : m_sales, "docno", body, QString::fromUtf8(idempotencyKey), commit);
}

UploadLedger::Outcome UploadLedger::postShift(const QByteArray &body, bool commit)
{
    return store(m_shifts, "guidfixed", body, {}, commit);
}

UploadLedger::Outcome UploadLedger::postTableState(const QString &branchCode, const QByteArray &body,
                                                   bool commit)
{
    auto doc = json::parse(body);
    if (!doc.ok() || !doc->is_object())
        return {400, QStringLiteral("the body is not a JSON object"), {}};
    if (commit) {
        m_tableStates.append(*doc);
        m_branchCode = branchCode;
    }
    return {200, {}, {}};
}

bool UploadLedger::holds(const QString &path, const QByteArray &body) const
{
    auto doc = json::parse(body);
    if (!doc.ok() || !doc->is_object())
        return false;
    // Only the three document paths are checked; any other path, the table-state upload among
    // them, answers false.
    if (path == QLatin1String("/transaction/sale-invoice"))
        return m_sales.contains(text(*doc, "docno"));
    if (path == QLatin1String("/transaction/sale-invoice-return"))
        return m_returns.contains(text(*doc, "docno"));
    if (path == QLatin1String("/pos/shift"))
        return m_shifts.contains(text(*doc, "guidfixed"));
    return false;
}

QString UploadLedger::lastDocNo(const QString &posId, const QString &bound) const
{
    QString best;
    for (auto it = m_sales.cbegin(); it != m_sales.cend(); ++it) {
        const QString docNo = it.key();
        const QString pos = text(it->body, "posid");
        // Numbers are compared as text, which orders them like numbers only when they have equal
        // length. With bound "P1-0010", "P1-0009" is chosen: "P1-0011" is above the bound and
        // "P1-009" is shorter. A stored invoice without "posid" counts for every terminal, and an
        // empty result means none fits.
        if ((pos.isEmpty() || pos == posId) && docNo.size() == bound.size() && docNo <= bound && docNo > best)
            best = docNo;
    }
    return best;
}

void UploadLedger::clear()
{
    m_sales.clear();
    m_returns.clear();
    m_shifts.clear();
    m_tableStates.clear();
    m_branchCode.clear();
}

} // namespace zelu::standin
