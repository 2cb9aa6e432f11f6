#include "uploadpass.h"

#include "apirepository.h"
#include "client.h"
#include "saleinvoicerecord.h"
#include "syncstate.h"

#include "common/appstate.h"
#include "common/cashiernotices.h"
#include "common/errorreport.h"
#include "common/log.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "store/helpers/billhelper.h"
#include "store/store.h"
#include "store/storeopen.h"

#include <QDateTime>
#include <QNetworkRequest>

#include <algorithm>
#include <limits>

namespace zelu::cloud
{

namespace
{

// The settings key of what the uploads keep across a restart.
const QString kStateKey = QStringLiteral("uploadState");

enum class PostOutcome {
    Accepted,
    Refused,     // a clear answer that the document was not taken
    Undelivered, // it never reached the back office, or not as a request it would act on
    Unclear,     // it went out, and the back office may have stored it: no usable answer came
};

// How the back office took one post. Any status it answers is its answer about the document: a
// 4xx (401, 403, 408 and 429 among them) is a refusal that the document waits out, not a post that
// never happened.
PostOutcome classify(const HttpReply &reply, QString *reason)
{
    if (!reply.arrived()) {
        *reason = failureKindName(reply.failure);
        // Refused, unreachable, host not found, closed before the whole request went out: the
        // back office cannot have stored it.
        const bool neverSent = !reply.requestSent && (reply.failure == FailureKind::ConnectionError ||
                                                      reply.failure == FailureKind::ConnectionTimeout ||
                                                      reply.failure == FailureKind::BadCertificate);
        if (!reply.clientMessage.isEmpty())
            *reason += QStringLiteral(": ") + reply.clientMessage;
        return neverSent ? PostOutcome::Undelivered : PostOutcome::Unclear;
    }
    if (reply.status >= 500 || reply.status < 200 || (reply.status >= 300 && reply.status < 400)) {
        *reason = QStringLiteral("status %1").arg(reply.status);
        return PostOutcome::Unclear;
    }
    auto checked = checkReply(reply);
    if (checked.ok())
        return PostOutcome::Accepted;
    *reason = checked.error().toString();
    // A 2xx answer we cannot read (a proxy's page, a cut body) says nothing about the document.
    return reply.isSuccessStatus() && checked.error().code == errors::kFormat ? PostOutcome::Unclear
                                                                              : PostOutcome::Refused;
}

constexpr qint64 kHourMs = 60 * 60 * 1000;

// The back office's own words for a refusal, as the cashier is shown them: its "message" (or
// "code") when it answered a JSON object, else the status; one line, bounded.
QString refusalReason(const HttpReply &reply)
{
    QString text;
    if (auto doc = json::parse(reply.body); doc.ok() && doc->is_object()) {
        for (const char *member : {"message", "code"}) {
            auto it = doc->find(member);
            if (it != doc->end() && it->is_string() && !it->get<std::string>().empty()) {
                text = json::qstr(it->get<std::string>());
                break;
            }
        }
    }
    if (text.isEmpty())
        text = QStringLiteral("HTTP %1").arg(reply.status);
    QString line;
    for (const QChar c : std::as_const(text))
        line += c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ? QChar(u' ') : c;
    line = line.simplified();
    constexpr qsizetype kMaxReason = 200;
    if (line.size() > kMaxReason)
        line = line.left(kMaxReason - 1) + QChar(0x2026);
    return line;
}

QString billLabel(const BillObjectBoxStruct &bill)
{
    return QStringLiteral("bill ") + bill.doc_number;
}

QString billKey(const BillObjectBoxStruct &bill)
{
    return QStringLiteral("bill ") + bill.doc_guid;
}

QString shiftLabel(const ShiftObjectBoxStruct &shift)
{
    return QStringLiteral("shift ") + shift.guidfixed;
}

// Whether the document of a kept key still waits in the store.
bool stillWaiting(store::Store &store, const QString &key)
{
    const QString id = key.section(QLatin1Char(' '), 1);
    if (key.startsWith(QLatin1String("bill "))) {
        auto waiting = BillHelper(&store).selectSyncIsFalse();
        if (!waiting.ok())
            return true;
        return std::any_of(waiting->begin(), waiting->end(),
                           [&id](const BillObjectBoxStruct &bill) { return bill.doc_guid == id; });
    }
    auto shift = ShiftHelper(&store).getByGuid(id);
    return !shift.ok() || (shift->has_value() && !(*shift)->isSync);
}

} // namespace

int UploadBackoff::waitAfter(int failedPasses) const
{
    qint64 ms = std::max(firstMs, 1);
    for (int i = 1; i < failedPasses && ms < longestMs; ++i)
        ms *= 2;
    return int(std::min<qint64>(ms, std::max(longestMs, firstMs)));
}

struct UploadPass::Pass {
    store::Store *store = nullptr;
    std::vector<BillObjectBoxStruct> bills;
    std::vector<ShiftObjectBoxStruct> shifts;
};

UploadPass &UploadPass::instance()
{
    static UploadPass *pass = new UploadPass();
    return *pass;
}

UploadPass::UploadPass(QObject *parent) : QObject(parent)
{
    m_wait.setSingleShot(true);
    m_wait.setTimerType(Qt::PreciseTimer);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        m_waitUntil = std::min(m_waitUntil, now());
        m_pending = false;
        if (m_running || appState().syncProcessRunning)
            m_pending = true; // the master-data run's end starts it
        else
            startPass();
    });
    m_wake.setSingleShot(true);
    connect(&m_wake, &QTimer::timeout, this, [this] { syncBillProcess(); });
}

qint64 UploadPass::now() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

store::Store *UploadPass::targetStore() const
{
    return store ? store : objectBoxStore();
}

bool UploadPass::anythingWaiting() const
{
    store::Store *s = targetStore();
    if (!s)
        return false;
    auto bills =
        s->box<BillObjectBoxStruct>().query(BillObjectBoxStruct_::is_sync.equals(false)).build().count();
    auto shifts =
        s->box<ShiftObjectBoxStruct>().query(ShiftObjectBoxStruct_::isSync.equals(false)).build().count();
    return (bills.ok() && *bills > 0) || (shifts.ok() && *shifts > 0);
}

// What an earlier run of the program left: how many passes had failed, the documents posted and
// not accepted (when, how often refused, why) and those whose post had no clear outcome (among
// them the one on its way when the program ended). Those are posted again only after a wait.
void UploadPass::loadState()
{
    if (m_loaded)
        return;
    store::Store *s = targetStore();
    const auto &settings = appState().appStorage;
    if (!s || !settings)
        return;
    m_loaded = true;
    const Json kept = settings->value(kStateKey).value_or(Json());
    if (!kept.is_object())
        return;
    const qint64 at = now();
    m_failedPasses = int(std::clamp<qint64>(json::optInt(kept, "failedPasses"), 0, 30));
    // A time ahead of the clock (the clock was set back) counts as now; a wait no longer than
    // the longest one the uploads give.
    const qint64 longestWait = kHourMs + std::max(backoff.longestMs, refusedBackoff.longestMs);
    if (auto docs = kept.find("documents"); docs != kept.end() && docs->is_object()) {
        for (auto it = docs->begin(); it != docs->end(); ++it) {
            const QString key = json::qstr(it.key());
            if (!it->is_object() || !stillWaiting(*s, key))
                continue;
            Document d;
            d.label = json::optText(*it, "label");
            if (d.label.isEmpty())
                d.label = key;
            if (auto posts = it->find("posts"); posts != it->end() && posts->is_array())
                for (const Json &t : *posts)
                    if (t.is_number_integer() && d.posts.size() < kMaxPostsPerHour)
                        d.posts << std::min<qint64>(t.get<qint64>(), at);
            d.refusals = int(std::clamp<qint64>(json::optInt(*it, "refusals"), 0, 30));
            d.reason = json::optText(*it, "reason");
            d.notBefore = std::min(json::optInt(*it, "notBefore"), at + longestWait);
            m_documents.insert(key, d);
            if (d.refusals > 0)
                m_setAside.insert(d.label, d.reason);
        }
    }
    QStringList unclearKeys;
    for (const QString &key : json::optTextList(kept, "unclear"))
        if (stillWaiting(*s, key))
            unclearKeys << key;
    if (!m_setAside.isEmpty())
        Q_EMIT setAsideChanged();
    if (unclearKeys.isEmpty()) {
        saveState();
        return;
    }
    ++m_failedPasses;
    const int wait = backoff.waitAfter(m_failedPasses);
    for (const QString &key : unclearKeys) {
        Document &d = m_documents[key];
        if (d.label.isEmpty())
            d.label = key;
        d.unclear = true;
        d.notBefore = std::max(d.notBefore, at + wait);
    }
    qCInfo(lcCloud).noquote() << "upload: the last run left" << unclearKeys.join(QStringLiteral(", "))
                              << "without a clear answer; posting again after" << wait << "ms";
    saveState();
    startWait(wait);
}

bool UploadPass::saveState()
{
    const auto &settings = appState().appStorage;
    if (!settings)
        return true;
    QStringList unclearKeys;
    Json documents = Json::object();
    for (auto it = m_documents.cbegin(); it != m_documents.cend(); ++it) {
        if (it->unclear || it.key() == m_posting)
            unclearKeys << it.key();
        Json posts = Json::array();
        for (qint64 t : it->posts)
            posts.push_back(t);
        documents[it.key().toStdString()] = Json{{"label", json::str(it->label)},
                                                 {"posts", posts},
                                                 {"refusals", it->refusals},
                                                 {"reason", json::str(it->reason)},
                                                 {"notBefore", it->notBefore}};
    }
    unclearKeys.sort();
    VoidResult saved;
    if (m_failedPasses == 0 && m_documents.isEmpty()) {
        if (settings->contains(kStateKey))
            saved = settings->remove(kStateKey);
    } else {
        saved = settings->setValue(kStateKey, Json{{"failedPasses", m_failedPasses},
                                                   {"unclear", json::strList(unclearKeys)},
                                                   {"documents", documents}});
    }
    if (!saved.ok())
        qCWarning(lcCloud).noquote() << "upload: state not saved:" << saved.error().toString();
    return saved.ok();
}

// Whether a document waits: its own wait has not ended, or it was posted as often in the last
// hour as an hour allows (it then waits until the first of those posts is an hour old).
bool UploadPass::held(const QString &key)
{
    auto it = m_documents.find(key);
    if (it == m_documents.end())
        return false;
    const qint64 at = now();
    it->posts.removeIf([at](qint64 t) { return t <= at - kHourMs; });
    if (it->posts.size() >= kMaxPostsPerHour)
        it->notBefore =
            std::max(it->notBefore, *std::min_element(it->posts.cbegin(), it->posts.cend()) + kHourMs);
    return it->notBefore > at;
}

// The post is counted, and written down, before it leaves. One that cannot be written down (the
// settings cannot be written: a full disk) does not leave: after a restart it would not count.
bool UploadPass::posting(const QString &key, const QString &label)
{
    Document &d = m_documents[key];
    d.label = label;
    d.posts << now();
    m_posting = key;
    if (saveState())
        return true;
    qCWarning(lcCloud).noquote() << "upload:" << label << "not posted: its post could not be written down";
    m_posting.clear();
    d.posts.removeLast();
    if (d.posts.isEmpty() && d.refusals == 0 && !d.unclear && d.notBefore <= now())
        m_documents.remove(key);
    return false;
}

void UploadPass::accepted(const QString &key, const QString &label)
{
    m_posting.clear();
    m_documents.remove(key);
    saveState();
    if (m_setAside.remove(label) > 0)
        Q_EMIT setAsideChanged();
}

void UploadPass::refused(const QString &key, const QString &label, const QString &reason)
{
    m_posting.clear();
    Document &d = m_documents[key];
    d.unclear = false;
    d.refusals = std::min(d.refusals + 1, 30);
    d.reason = reason;
    d.notBefore = std::max(d.notBefore, now() + refusedBackoff.waitAfter(d.refusals));
    saveState();
    qCInfo(lcCloud).noquote() << "upload:" << label << "refused" << d.refusals << "times; posted again after"
                              << refusedBackoff.waitAfter(d.refusals) << "ms";
    setAsideAs(label, reason);
}

// The back office has the bill, but the store could not record it: the post stays counted and
// the bill waits as a refused one does, so a store that cannot write does not have it posted
// again at every pass.
void UploadPass::unmarked(const QString &key, const QString &label)
{
    m_posting.clear();
    Document &d = m_documents[key];
    d.label = label;
    d.unclear = false;
    const int wait = refusedBackoff.waitAfter(int(std::max<qsizetype>(d.posts.size(), 1)));
    d.notBefore = std::max(d.notBefore, now() + wait);
    saveState();
    qCInfo(lcCloud).noquote() << "upload:" << label << "posted again after" << wait << "ms at the earliest";
    setMarksFailing(true);
}

void UploadPass::setMarksFailing(bool failing)
{
    if (m_marksFailing == failing)
        return;
    m_marksFailing = failing;
    Q_EMIT marksFailingChanged();
}

// The post never reached the back office as a request it would act on: it does not count.
void UploadPass::undelivered(const QString &key)
{
    m_posting.clear();
    auto it = m_documents.find(key);
    if (it != m_documents.end()) {
        if (!it->posts.isEmpty())
            it->posts.removeLast();
        if (it->posts.isEmpty() && it->refusals == 0 && !it->unclear && it->notBefore <= now())
            m_documents.erase(it);
    }
    saveState();
}

// It may have been stored: it waits at least until the failed pass's wait ends (endPass sets it).
void UploadPass::unclear(const QString &key)
{
    m_posting.clear();
    Document &d = m_documents[key];
    d.unclear = true;
    d.notBefore = std::numeric_limits<qint64>::max();
    saveState();
}

void UploadPass::setAsideAs(const QString &label, const QString &reason)
{
    auto it = m_setAside.constFind(label);
    if (it != m_setAside.cend() && *it == reason)
        return;
    m_setAside.insert(label, reason);
    Q_EMIT setAsideChanged();
}

void UploadPass::startWait(int ms)
{
    m_waitUntil = now() + ms;
    m_wait.start(ms);
    Q_EMIT waitStarted(ms);
}

void UploadPass::wakeAt(qint64 at)
{
    constexpr qint64 kLongestTimer = 24 * kHourMs;
    m_wake.start(int(std::clamp<qint64>(at - now(), 0, kLongestTimer)));
}

void UploadPass::syncBillProcess()
{
    loadState();
    if (m_running || appState().syncProcessRunning || isWaiting()) {
        m_pending = true; // one more pass once this one, the master-data run or the wait is over
        if (isWaiting() && !m_running && !m_wait.isActive())
            m_wait.start(int(std::clamp<qint64>(m_waitUntil - now(), 0, backoff.longestMs)));
        return;
    }
    m_wait.stop();
    startPass();
}

void UploadPass::resumeNow()
{
    if (!isWaiting())
        return;
    m_wait.stop();
    m_waitUntil = 0;
    qCInfo(lcCloud) << "upload: the back office is reachable again; the wait ends";
    syncBillProcess();
}

void UploadPass::startPass()
{
    loadState();
    auto pass = std::make_shared<Pass>();
    pass->store = targetStore();
    m_pending = false; // this pass takes whatever the earlier triggers asked for
    m_running = true;
    appState().syncProcessRunning = true;
    if (!pass->store) {
        qCWarning(lcCloud) << "upload: the local store is not open";
        return endPass(pass, End::Failed);
    }
    probeNetwork(this, [this, pass](Result<bool> online) {
        if (!online.ok()) {
            sendErrorToDevTeam(QStringLiteral("syncBillProcess"), online.error().toString());
            return endPass(pass, End::Failed);
        }
        appState().networkAvailable = *online;
        // No network: nothing can reach the back office, as when it refuses the connection.
        if (!*online)
            return endPass(pass, End::Unreached);
        SyncState &flags = syncState();
        if (flags.cloudTokenReady)
            return uploadBills(pass);
        if (flags.cloudLoginRunning)
            return endPass(pass, End::Skipped);
        signInThenUpload(pass);
    });
}

void UploadPass::signInThenUpload(std::shared_ptr<Pass> pass)
{
    syncState().cloudLoginRunning = true;
    UserRepository().authenUser(this, [this, pass](Result<ApiResponse> reply) {
        auto goOn = [this, pass] {
            syncState().cloudLoginRunning = false;
            uploadBills(pass);
        };
        if (!reply.ok() || !reply->success)
            return goOn();
        const Json &data = reply->data;
        if (data.is_object() && data.contains("token") && data["token"].is_string()) {
            const QString token = json::qstr(data["token"].get<std::string>());
            if (auto saved = appState().appStorage->setText(QStringLiteral("token"), token); saved.ok())
                syncState().cloudTokenReady = true;
        }
        UserRepository().selectShop(syncState().selectedShopGuid, this,
                                    [goOn](Result<ApiResponse>) { goOn(); });
    });
}

void UploadPass::uploadBills(std::shared_ptr<Pass> pass)
{
    auto bills = BillHelper(pass->store).selectSyncIsFalse();
    if (!bills.ok()) {
        sendErrorToDevTeam(QStringLiteral("syncBillProcess"), bills.error().toString());
        return endPass(pass, End::Failed);
    }
    pass->bills = std::move(bills).value();
    postBill(pass, 0);
}

void UploadPass::postBill(std::shared_ptr<Pass> pass, std::size_t index)
{
    if (index >= pass->bills.size()) {
        auto shifts = ShiftHelper(pass->store).selectSyncIsFalse();
        if (!shifts.ok()) {
            sendErrorToDevTeam(QStringLiteral("syncBillProcess"), shifts.error().toString());
            return endPass(pass, End::Failed);
        }
        pass->shifts = std::move(shifts).value();
        return postShift(pass, 0);
    }
    const BillObjectBoxStruct &bill = pass->bills[index];
    if (held(billKey(bill))) {
        return postBill(pass, index + 1);
    }
    auto record = buildSaleInvoice(*pass->store, bill, posConfig());
    if (!record.ok()) {
        // A bill whose record cannot be built waits, set aside for the cashier; the others go
        // on. The detail is reported once, not at every pass.
        const QString reason = record.error().toString();
        if (!m_setAside.contains(billLabel(bill))) {
            qCWarning(lcCloud).noquote() << "upload:" << billLabel(bill) << "cannot be sent:" << reason;
            sendErrorToDevTeam(QStringLiteral("syncBillProcess"),
                               billLabel(bill) + QStringLiteral(": ") + reason);
        }
        // A bill that is not whole is held, named with its number: sent as found, the back
        // office would book half a bill.
        setAsideAs(billLabel(bill), language(record.error().code == kBillIncomplete
                                                 ? QStringLiteral("upload_bill_incomplete")
                                                 : QStringLiteral("upload_bill_unreadable")));
        return postBill(pass, index + 1);
    }
    const ApiPath path(bill.doc_mode == 1 ? "/transaction/sale-invoice" : "/transaction/sale-invoice-return");
    const Client client = Client::init();
    QNetworkRequest request = client.request(path);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    ApiInterceptors::onRequest(request);
    // The bill's own key on every post of it, so a repeated post is known as the same invoice.
    request.setRawHeader("Idempotency-Key", bill.doc_guid.toUtf8());
    if (!posting(billKey(bill), billLabel(bill)))
        return endPass(pass, End::Failed);
    HttpCall::send(
        HttpCall::Verb::PostOnce, request, json::dump(*record), this,
        [this, pass, index](const HttpReply &reply) {
            const BillObjectBoxStruct &sent = pass->bills[index];
            const QString key = billKey(sent);
            QString reason;
            switch (classify(reply, &reason)) {
            case PostOutcome::Unclear:
                qCWarning(lcCloud).noquote() << "upload stopped at" << billLabel(sent)
                                             << "- no clear answer, it may be stored:" << reason;
                unclear(key);
                return endPass(pass, End::Failed);
            case PostOutcome::Undelivered:
                qCInfo(lcCloud).noquote() << "upload stopped at" << billLabel(sent) << "-" << reason;
                undelivered(key);
                return endPass(pass, End::Unreached);
            case PostOutcome::Refused:
                qCWarning(lcCloud).noquote() << "upload:" << billLabel(sent) << "refused:" << reason;
                refused(key, billLabel(sent), refusalReason(reply));
                return postBill(pass, index + 1);
            case PostOutcome::Accepted:
                break;
            }
            bool changed = false;
            const VoidResult marked = pass->store->runInWriteTransaction([&]() -> VoidResult {
                auto box = pass->store->box<BillObjectBoxStruct>();
                auto current = box.get(sent.id);
                if (!current)
                    return current.error();
                if (!current->has_value() || **current != sent) {
                    changed =
                        true; // changed (or gone) while it travelled: the next pass sends it as it is now
                    return {};
                }
                BillObjectBoxStruct uploaded = **current;
                uploaded.is_sync = true;
                auto put = box.put(uploaded);
                return put ? VoidResult{} : VoidResult(put.error());
            });
            if (!marked.ok()) {
                qCWarning(lcCloud).noquote()
                    << "upload:" << billLabel(sent) << "not marked:" << marked.error().toString();
                unmarked(key, billLabel(sent));
                return postBill(pass, index + 1);
            }
            if (!changed)
                setMarksFailing(false);
            accepted(key, billLabel(sent));
            if (changed)
                m_pending = true;
            postBill(pass, index + 1);
        });
}

void UploadPass::postShift(std::shared_ptr<Pass> pass, std::size_t index)
{
    if (index >= pass->shifts.size())
        return endPass(pass, End::Complete);
    const ShiftObjectBoxStruct &shift = pass->shifts[index];
    const QString key = shiftLabel(shift);
    if (held(key)) {
        return postShift(pass, index + 1);
    }
    if (!posting(key, key))
        return endPass(pass, End::Failed);
    Client::init().send(
        HttpCall::Verb::PostOnce, ApiPath("/pos/shift"), json::dump(shiftRecord(shift)), this,
        [this, pass, index, key](const HttpReply &reply) {
            const ShiftObjectBoxStruct &sent = pass->shifts[index];
            QString reason;
            const PostOutcome outcome = classify(reply, &reason);
            switch (outcome) {
            case PostOutcome::Unclear:
                unclear(key);
                sendErrorToDevTeam(QStringLiteral("syncBillProcess"), key + QStringLiteral(": ") + reason);
                return endPass(pass, End::Failed);
            case PostOutcome::Undelivered:
                qCInfo(lcCloud).noquote() << "upload stopped at" << key << "-" << reason;
                undelivered(key);
                return endPass(pass, End::Unreached);
            case PostOutcome::Refused:
                sendErrorToDevTeam(QStringLiteral("syncBillProcess"), key + QStringLiteral(": ") + reason);
                refused(key, key, refusalReason(reply));
                return postShift(pass, index + 1);
            case PostOutcome::Accepted:
                break;
            }
            const VoidResult marked = pass->store->runInWriteTransaction([&]() -> VoidResult {
                auto found = ShiftHelper(pass->store).getByGuid(sent.guidfixed);
                if (!found)
                    return found.error();
                if (!found->has_value())
                    return {};
                ShiftObjectBoxStruct uploaded = **found;
                uploaded.isSync = true;
                auto put = pass->store->box<ShiftObjectBoxStruct>().put(uploaded);
                return put ? VoidResult{} : VoidResult(put.error());
            });
            if (!marked.ok()) {
                qCWarning(lcCloud).noquote()
                    << "upload:" << key << "not marked:" << marked.error().toString();
                unmarked(key, key);
                return postShift(pass, index + 1);
            }
            accepted(key, key);
            postShift(pass, index + 1);
        });
}

// The back office has not been reached for a while: the cashier is told once for each such
// outage, while documents wait.
void UploadPass::noteUnreached()
{
    const qint64 at = now();
    if (m_unreachedSince == 0 || m_unreachedSince > at) {
        m_unreachedSince = at;
        m_outageTold = false;
    }
    if (m_outageTold || at - m_unreachedSince < longOutageMs)
        return;
    m_outageTold = true;
    qCWarning(lcCloud).noquote() << "upload: the back office has not been reached for"
                                 << (at - m_unreachedSince) / 1000 << "s";
    cashierNotices().post(language(QStringLiteral("back_office_unreachable")));
}

void UploadPass::endPass(std::shared_ptr<Pass>, End end)
{
    m_running = false;
    appState().syncProcessRunning = false;
    if (end == End::Unreached)
        noteUnreached();
    else
        m_unreachedSince = 0;
    if (end == End::Failed || end == End::Unreached) {
        ++m_failedPasses;
        // Passes that do not reach the back office cost it nothing: they keep trying often
        // enough that what waits arrives within a minute of its return.
        const int wait = end == End::Unreached ? std::min(backoff.waitAfter(m_failedPasses), unreachedWaitMs)
                                               : backoff.waitAfter(m_failedPasses);
        const qint64 until = now() + wait;
        for (Document &d : m_documents)
            if (d.notBefore == std::numeric_limits<qint64>::max())
                d.notBefore = until;
        saveState();
        qCInfo(lcCloud).noquote() << "upload: pass" << m_failedPasses << "in a row failed; next one in"
                                  << wait << "ms";
        startWait(wait);
    } else if (end == End::Complete && m_failedPasses > 0) {
        m_failedPasses = 0;
        saveState();
    }
    Q_EMIT passEnded(end == End::Complete);
    if (m_wait.isActive() || m_running || appState().syncProcessRunning)
        return;
    if (end == End::Complete) {
        // Documents that wait on their own (refused, or posted without a clear answer): a pass
        // when the first one may go. New bills do not wait for it.
        qint64 next = std::numeric_limits<qint64>::max();
        for (const Document &d : std::as_const(m_documents))
            if (d.notBefore > now())
                next = std::min(next, d.notBefore);
        if (next != std::numeric_limits<qint64>::max())
            wakeAt(next);
    }
    if (m_pending) {
        m_pending = false;
        QTimer::singleShot(0, this, [this] { syncBillProcess(); });
    }
}

} // namespace zelu::cloud
