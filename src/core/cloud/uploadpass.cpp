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

#include <QTimer>

namespace zelu::cloud
{

namespace
{

enum class PostOutcome { Accepted, Refused, Transport };

// How the back office took one post. An authorisation failure is not the document's fault: like
// a dead network it ends the pass instead of setting every document aside.
PostOutcome classify(const HttpReply &reply, QString *reason)
{
    if (!reply.arrived()) {
        *reason = failureKindName(reply.failure);
        return PostOutcome::Transport;
    }
    if (reply.status >= 500 || reply.status == 401 || reply.status == 403) {
        *reason = QStringLiteral("status %1").arg(reply.status);
        return PostOutcome::Transport;
    }
    auto checked = checkReply(reply);
    if (checked.ok())
        return PostOutcome::Accepted;
    *reason = checked.error().toString();
    return PostOutcome::Refused;
}

QString billLabel(const BillObjectBoxStruct &bill)
{
    return QStringLiteral("bill ") + bill.doc_number;
}

QString shiftLabel(const ShiftObjectBoxStruct &shift)
{
    return QStringLiteral("shift ") + shift.guidfixed;
}

} // namespace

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

UploadPass::UploadPass(QObject *parent) : QObject(parent) {}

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

void UploadPass::syncBillProcess()
{
    if (m_running || appState().syncProcessRunning) {
        m_pending = true; // one more pass once this one (or the master-data run) is over
        return;
    }
    startPass();
}

void UploadPass::startPass()
{
    auto pass = std::make_shared<Pass>();
    pass->store = targetStore();
    m_pending = false; // this pass takes whatever the earlier triggers asked for
    m_running = true;
    appState().syncProcessRunning = true;
    if (!pass->store) {
        qCWarning(lcCloud) << "upload: the local store is not open";
        return endPass(pass, false);
    }
    probeNetwork(this, [this, pass](Result<bool> online) {
        if (!online.ok()) {
            sendErrorToDevTeam(QStringLiteral("syncBillProcess"), online.error().toString());
            return endPass(pass, false);
        }
        appState().networkAvailable = *online;
        if (!*online)
            return endPass(pass, false);
        SyncState &flags = syncState();
        if (flags.cloudTokenReady)
            return uploadBills(pass);
        if (flags.cloudLoginRunning)
            return endPass(pass, false);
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
        return endPass(pass, false);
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
            return endPass(pass, false);
        }
        pass->shifts = std::move(shifts).value();
        return postShift(pass, 0);
    }
    const BillObjectBoxStruct &bill = pass->bills[index];
    auto record = buildSaleInvoice(*pass->store, bill, posConfig());
    if (!record.ok()) {
        // A bill whose record cannot be built waits with its reason; the others go on. It is
        // reported once, not at every pass.
        const QString reason = record.error().toString();
        if (m_setAside.value(billLabel(bill)) != reason)
            sendErrorToDevTeam(QStringLiteral("syncBillProcess"), billLabel(bill) + QStringLiteral(": ") + reason);
        m_setAside.insert(billLabel(bill), reason);
        return postBill(pass, index + 1);
    }
    const ApiPath path(bill.doc_mode == 1 ? "/transaction/sale-invoice" : "/transaction/sale-invoice-return");
    Client::init().send(
        HttpCall::Verb::Post, path, json::dump(*record), this, [this, pass, index](const HttpReply &reply) {
            const BillObjectBoxStruct &sent = pass->bills[index];
            QString reason;
            switch (classify(reply, &reason)) {
            case PostOutcome::Transport:
                qCInfo(lcCloud).noquote() << "upload stopped at" << billLabel(sent) << "-" << reason;
                return endPass(pass, false);
            case PostOutcome::Refused:
                qCWarning(lcCloud).noquote() << "upload:" << billLabel(sent) << "refused:" << reason;
                m_setAside.insert(billLabel(sent), reason);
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
            if (changed)
                m_pending = true;
            postBill(pass, index + 1);
        });
}

void UploadPass::postShift(std::shared_ptr<Pass> pass, std::size_t index)
{
    if (index >= pass->shifts.size())
        return endPass(pass, true);
    const ShiftObjectBoxStruct &shift = pass->shifts[index];
    Client::init().send(HttpCall::Verb::Post, ApiPath("/pos/shift"), json::dump(shiftRecord(shift)), this,
                        [this, pass, index](const HttpReply &reply) {
                            const ShiftObjectBoxStruct &sent = pass->shifts[index];
                            QString reason;
                            switch (classify(reply, &reason)) {
                            case PostOutcome::Transport:
                                sendErrorToDevTeam(QStringLiteral("syncBillProcess"),
                                                   shiftLabel(sent) + QStringLiteral(": ") + reason);
                                return endPass(pass, false);
                            case PostOutcome::Refused:
                                sendErrorToDevTeam(QStringLiteral("syncBillProcess"),
                                                   shiftLabel(sent) + QStringLiteral(": ") + reason);
                                m_setAside.insert(shiftLabel(sent), reason);
                                return postShift(pass, index + 1);
                            case PostOutcome::Accepted:
                                break;
                            }
                            m_setAside.remove(shiftLabel(sent));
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
                                qCWarning(lcCloud).noquote() << "upload:" << shiftLabel(sent)
                                                             << "not marked:" << marked.error().toString();
                            postShift(pass, index + 1);
                        });
}

void UploadPass::endPass(std::shared_ptr<Pass> pass, bool complete)
{
    Q_UNUSED(pass);
    m_running = false;
    appState().syncProcessRunning = false;
    Q_EMIT passEnded(complete);
    if (m_pending && !m_running && !appState().syncProcessRunning) {
        m_pending = false;
        QTimer::singleShot(0, this, [this] { syncBillProcess(); });
    }
}

} // namespace zelu::cloud
