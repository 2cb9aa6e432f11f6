#include "uploadpass.h"

#include "apirepository.h"
#include "client.h"
#include "saleinvoicerecord.h"
#include "syncstate.h"

#include "common/appstate.h"
#include "common/errorreport.h"
#include "common/log.h"
#include "model/posconfigmodel.h"
#include "store/helpers/billhelper.h"
#include "store/store.h"
#include "store/storeopen.h"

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

// How the back office took one post. An authorisation failure is not the document's fault: like
// a dead network it ends the pass instead of setting every document aside.
PostOutcome classify(const HttpReply &reply, QString *reason)
{
    if (!reply.arrived()) {
        *reason = failureKindName(reply.failure);
        const bool neverSent =
            reply.failure == FailureKind::ConnectionTimeout || reply.failure == FailureKind::BadCertificate;
        return neverSent ? PostOutcome::Undelivered : PostOutcome::Unclear;
    }
    if (reply.status == 401 || reply.status == 403 || reply.status == 408 || reply.status == 429) {
        *reason = QStringLiteral("status %1").arg(reply.status);
        return PostOutcome::Undelivered;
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
    bool heldBack = false; // a document was left for after its wait
};

UploadPass &UploadPass::instance()
{
    static UploadPass *pass = new UploadPass();
    return *pass;
}

UploadPass::UploadPass(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_wait.setSingleShot(true);
    m_wait.setTimerType(Qt::PreciseTimer);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        m_pending = false;
        if (m_running || appState().syncProcessRunning)
            m_pending = true; // the master-data run's end starts it
        else
            startPass();
    });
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

// What an earlier run of the program left: how many passes had failed, and the documents whose
// post had no clear outcome (among them the one on its way when the program ended). Those are
// posted again only after a wait.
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
    m_failedPasses = int(std::clamp<qint64>(json::optInt(kept, "failedPasses"), 0, 30));
    QStringList unclear;
    for (const QString &key : json::optTextList(kept, "unclear"))
        if (stillWaiting(*s, key))
            unclear << key;
    if (unclear.isEmpty()) {
        saveState();
        return;
    }
    ++m_failedPasses;
    const int wait = backoff.waitAfter(m_failedPasses);
    for (const QString &key : unclear)
        m_unclear.insert(key, m_clock.elapsed() + wait);
    qCInfo(lcCloud).noquote() << "upload: the last run left" << unclear.join(QStringLiteral(", "))
                              << "without a clear answer; posting again after" << wait << "ms";
    saveState();
    startWait(wait);
}

void UploadPass::saveState()
{
    const auto &settings = appState().appStorage;
    if (!settings)
        return;
    QStringList unclear = m_unclear.keys();
    if (!m_posting.isEmpty() && !unclear.contains(m_posting))
        unclear << m_posting;
    unclear.sort();
    VoidResult saved;
    if (m_failedPasses == 0 && unclear.isEmpty()) {
        if (settings->contains(kStateKey))
            saved = settings->remove(kStateKey);
    } else {
        saved = settings->setValue(
            kStateKey, Json{{"failedPasses", m_failedPasses}, {"unclear", json::strList(unclear)}});
    }
    if (!saved.ok())
        qCWarning(lcCloud).noquote() << "upload: state not saved:" << saved.error().toString();
}

bool UploadPass::held(const QString &key) const
{
    auto it = m_unclear.constFind(key);
    return it != m_unclear.cend() && *it > m_clock.elapsed();
}

void UploadPass::posting(const QString &key)
{
    m_posting = key;
    saveState();
}

void UploadPass::posted(const QString &key, bool clear)
{
    m_posting.clear();
    if (clear)
        m_unclear.remove(key);
    saveState();
}

void UploadPass::startWait(int ms)
{
    m_wait.start(ms);
    Q_EMIT waitStarted(ms);
}

void UploadPass::syncBillProcess()
{
    loadState();
    if (m_running || appState().syncProcessRunning || m_wait.isActive()) {
        m_pending = true; // one more pass once this one, the master-data run or the wait is over
        return;
    }
    startPass();
}

void UploadPass::resumeNow()
{
    if (!m_wait.isActive())
        return;
    m_wait.stop();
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
        if (!*online)
            return endPass(pass, End::Failed);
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
        pass->heldBack = true;
        return postBill(pass, index + 1);
    }
    auto record = buildSaleInvoice(*pass->store, bill, posConfig());
    if (!record.ok()) {
        // A bill whose record cannot be built waits with its reason; the others go on. It is
        // reported once, not at every pass.
        const QString reason = record.error().toString();
        if (m_setAside.value(billLabel(bill)) != reason)
            sendErrorToDevTeam(QStringLiteral("syncBillProcess"),
                               billLabel(bill) + QStringLiteral(": ") + reason);
        m_setAside.insert(billLabel(bill), reason);
        return postBill(pass, index + 1);
    }
    const ApiPath path(bill.doc_mode == 1 ? "/transaction/sale-invoice" : "/transaction/sale-invoice-return");
    const Client client = Client::init();
    QNetworkRequest request = client.request(path);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    ApiInterceptors::onRequest(request);
    // The bill's own key on every post of it, so a repeated post is known as the same invoice.
    request.setRawHeader("Idempotency-Key", bill.doc_guid.toUtf8());
    posting(billKey(bill));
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
                m_unclear.insert(key, std::numeric_limits<qint64>::max()); // until the wait is known
                posted(key, false);
                return endPass(pass, End::Failed);
            case PostOutcome::Undelivered:
                qCInfo(lcCloud).noquote() << "upload stopped at" << billLabel(sent) << "-" << reason;
                posted(key, false);
                return endPass(pass, End::Failed);
            case PostOutcome::Refused:
                qCWarning(lcCloud).noquote() << "upload:" << billLabel(sent) << "refused:" << reason;
                m_setAside.insert(billLabel(sent), reason);
                posted(key, true);
                return postBill(pass, index + 1);
            case PostOutcome::Accepted:
                break;
            }
            m_setAside.remove(billLabel(sent));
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
            if (!marked.ok())
                qCWarning(lcCloud).noquote()
                    << "upload:" << billLabel(sent) << "not marked:" << marked.error().toString();
            posted(key, true);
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
        pass->heldBack = true;
        return postShift(pass, index + 1);
    }
    posting(key);
    Client::init().send(
        HttpCall::Verb::PostOnce, ApiPath("/pos/shift"), json::dump(shiftRecord(shift)), this,
        [this, pass, index, key](const HttpReply &reply) {
            const ShiftObjectBoxStruct &sent = pass->shifts[index];
            QString reason;
            const PostOutcome outcome = classify(reply, &reason);
            switch (outcome) {
            case PostOutcome::Unclear:
            case PostOutcome::Undelivered: {
                if (outcome == PostOutcome::Unclear)
                    m_unclear.insert(key, std::numeric_limits<qint64>::max());
                posted(key, false);
                sendErrorToDevTeam(QStringLiteral("syncBillProcess"), key + QStringLiteral(": ") + reason);
                return endPass(pass, End::Failed);
            }
            case PostOutcome::Refused:
                sendErrorToDevTeam(QStringLiteral("syncBillProcess"), key + QStringLiteral(": ") + reason);
                m_setAside.insert(key, reason);
                posted(key, true);
                return postShift(pass, index + 1);
            case PostOutcome::Accepted:
                break;
            }
            m_setAside.remove(key);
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
            if (!marked.ok())
                qCWarning(lcCloud).noquote()
                    << "upload:" << key << "not marked:" << marked.error().toString();
            posted(key, true);
            postShift(pass, index + 1);
        });
}

void UploadPass::endPass(std::shared_ptr<Pass> pass, End end)
{
    m_running = false;
    appState().syncProcessRunning = false;
    if (end == End::Failed) {
        ++m_failedPasses;
        const int wait = backoff.waitAfter(m_failedPasses);
        const qint64 until = m_clock.elapsed() + wait;
        for (auto it = m_unclear.begin(); it != m_unclear.end(); ++it)
            if (*it == std::numeric_limits<qint64>::max())
                *it = until;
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
    if (end == End::Complete && pass->heldBack && !m_unclear.isEmpty()) {
        // Only documents that wait out an unclear post are left: a pass when the first one may go.
        qint64 next = std::numeric_limits<qint64>::max();
        for (qint64 at : std::as_const(m_unclear))
            next = std::min(next, at);
        m_wait.start(int(std::clamp<qint64>(next - m_clock.elapsed(), 0, backoff.longestMs)));
        return;
    }
    if (m_pending) {
        m_pending = false;
        QTimer::singleShot(0, this, [this] { syncBillProcess(); });
    }
}

} // namespace zelu::cloud
