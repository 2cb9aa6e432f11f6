// Commands through which devices make themselves known and remote terminals share open orders.
#include "devicemodels.h"
#include "lanhooks.h"
#include "lanpolicy.h"
#include "postcommands.h"
#include "pushes.h"

#include "common/appstate.h"
#include "common/entrybounds.h"
#include "common/kitchennote.h"
#include "common/translation.h"
#include "model/profilesettingmodel.h"
#include "order/billbounds.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/replayrows.h"
#include "order/takentenders.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "store/helpers/posloghelper.h"
#include "store/storeopen.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcLan)

namespace zelu::lan
{

namespace
{

void recountAndRefresh(const QString &holdCode)
{
    const int index = findPosHoldProcessResultIndex(holdCode);
    if (index >= 0 && orderHooks().recountProductBadges)
        orderHooks().recountProductBadges(posHoldProcessResult()[std::size_t(index)].posProcess);
    if (lanHooks().posScreenRefresh)
        lanHooks().posScreenRefresh();
}

QString shopName()
{
    if (!profileSetting())
        return QString();
    return getNameFromLanguage(profileSetting()->company.names, appState().userLanguage);
}

Reply waitingForApproval()
{
    return Reply::refused(202,
                          QStringLiteral("Waiting for the cashier to approve this device on the terminal"));
}

Reply registrationClosed()
{
    return Reply::refused(403,
                          QStringLiteral("Open the pairing page on the terminal to register this device"));
}

// The page's code has taken its share of wrong guesses: it pairs nothing more, and every request
// waits for the cashier alike, so that no answer tells a right code from a wrong one.
Reply codeSpent()
{
    return Reply::refused(202, language(QStringLiteral("pairing_code_spent_device")));
}

Reply tooManyWaiting()
{
    return Reply::refused(503, QStringLiteral("Too many devices are waiting for approval on the terminal"));
}

// A code sent with a pairing or registration, against the code in force. A wrong one counts
// towards the page's guesses, from whatever address it came. Once the code is spent no code is
// right: none pairs and none marks a waiting device until the page shows a new one.
enum class CodeCheck { none, right, wrong };
CodeCheck checkCode(const std::optional<QString> &sent)
{
    if (!sent || sent->isEmpty() || pairingGuard().codeSpent())
        return CodeCheck::none;
    if (*sent == staffPairingCodeInForce())
        return CodeCheck::right;
    pairingGuard().wrongCode();
    return CodeCheck::wrong;
}

// Pairing. The device is known by the request's address. The code is in force only while the
// pairing page is open; a wrong code changes nothing (a paired device stays paired). Once the
// page's code has taken its share of wrong guesses it is spent: a device asking to pair, whatever
// code it sends, is listed on the page with its name and address, unmarked, and pairs when the
// cashier approves it (or with the new code of the page opened again). So guessing past the share
// learns nothing and pairs nothing, and a stranger that spends every code keeps no device out.
void registerStaffDevice(const PostRequest &request, const Respond &respond)
{
    Result<SyncStaffDeviceModel> model = readRecord<SyncStaffDeviceModel>(request.post.data);
    if (!model)
        return failCommand(respond, QStringLiteral("register_staff_device"), model.error());
    model->clientName = shownDeviceText(model->clientName);
    if (!staffPairingOpen())
        return respond(Reply::text(QString()));
    auto &list = staffClientList();
    if (pairingGuard().codeSpent()) {
        for (const StaffClientObjectBoxStruct &c : list)
            if (c.client_guid == model->clientGuid && c.client_ip == request.peer)
                return respond(Reply::text(shopName())); // paired already, from this address
        // The log names the first and then one in a thousand.
        static std::int64_t waiting = 0;
        if (waiting++ % 1000 == 0)
            qCInfo(lcLan).noquote()
                << waiting << "staff devices wait for approval as the pairing code is spent; the last at"
                << request.peer;
        if (!addPendingDevice(PendingDevice{
                DeviceKind::staffDevice, model->clientGuid, model->clientName, request.peer, {}, false}))
            return respond(tooManyWaiting());
        return respond(codeSpent());
    }
    if (checkCode(std::optional<QString>(model->securityCode)) != CodeCheck::right) {
        qCInfo(lcLan).noquote() << "wrong pairing code from" << request.peer;
        return respond(Reply::text(QString()));
    }
    std::erase_if(list, [&](const StaffClientObjectBoxStruct &c) { return c.client_ip == request.peer; });
    for (const StaffClientObjectBoxStruct &c : list)
        if (c.client_guid == model->clientGuid)
            return respond(Reply::text(QString())); // paired already under another address
    list.emplace_back(model->clientGuid, model->clientName, request.peer);
    respond(Reply::text(shopName()));
}

// Remote terminals and customer displays. A known device from its own address is answered as
// before (a remote terminal may change its active hold at any time). Anything else is taken only
// while the pairing page is open: a new device that sends the page's code ("securityCode" beside
// the record) at once, and every other request, a device moving to another address included,
// once the cashier approves it on the page.
void registerDevice(DeviceKind kind, const PostRequest &request, const Respond &respond)
{
    const QString place = kind == DeviceKind::remoteTerminal
                              ? QStringLiteral("register_remote_device")
                              : QStringLiteral("register_customer_display_device");
    Result<Json> object = objectOf(request.post.data);
    if (!object)
        return failCommand(respond, place, object.error());
    Result<SyncDeviceModel> model = SyncDeviceModel::fromJson(*object);
    if (!model)
        return failCommand(respond, place, model.error());
    Result<std::optional<QString>> code =
        json::guard("securityCode", [&] { return json::maybeText(*object, "securityCode"); });
    if (!code)
        return failCommand(respond, place, code.error());
    model->ip = request.peer; // pushes go where the request came from
    if (model->deviceName)
        model->deviceName = shownDeviceText(*model->deviceName);
    auto &list = kind == DeviceKind::remoteTerminal ? posRemoteDeviceList() : customerDisplayDeviceList();
    const int index = findDevice(list, model->deviceId);
    if (index >= 0 && list[std::size_t(index)].ip == request.peer) {
        if (kind == DeviceKind::remoteTerminal)
            list[std::size_t(index)].holdCodeActive = model->holdCodeActive;
        return respond(Reply::text(QString()));
    }
    if (!staffPairingOpen())
        return respond(registrationClosed());
    const CodeCheck checked = checkCode(*code);
    if (checked == CodeCheck::right && index < 0) {
        qCInfo(lcLan).noquote() << place << shownDeviceText(model->deviceId) << "at" << request.peer
                                << "with the page's code";
        // What waited for the cashier about this device is answered: it is in.
        const auto &waiting = pendingDevices();
        for (std::size_t i = waiting.size(); i-- > 0;)
            if (waiting[i].kind == kind && (waiting[i].peer == request.peer || waiting[i].id == model->deviceId))
                refusePendingDevice(i);
        list.push_back(std::move(model).value());
        return respond(Reply::text(QString()));
    }
    qCInfo(lcLan).noquote() << place << shownDeviceText(model->deviceId) << "at" << request.peer
                            << "waits for approval";
    const QString name = model->deviceName.value_or(QString());
    if (!addPendingDevice(
            PendingDevice{kind, model->deviceId, name, request.peer, *model, checked == CodeCheck::right}))
        return respond(tooManyWaiting());
    respond(waitingForApproval());
}

void registerRemoteDevice(const PostRequest &request, const Respond &respond)
{
    registerDevice(DeviceKind::remoteTerminal, request, respond);
}

void registerCustomerDisplay(const PostRequest &request, const Respond &respond)
{
    registerDevice(DeviceKind::customerDisplay, request, respond);
}

// A command row a remote terminal sends carries what a cashier types on it: its quantity, price
// and discount are checked as the sale screen checks them (0 stands for no quantity given).
Result<PosLogObjectBoxStruct> checkedLogRow(PosLogObjectBoxStruct row)
{
    for (double *qty : {&row.qty, &row.qty_fixed}) {
        if (*qty == 0.0)
            continue;
        Result<double> checked = checkQuantity(*qty);
        if (!checked)
            return checked.error();
        *qty = *checked;
    }
    // An option's price may be below 0 ("no egg -5"), as on the sale screen, and a product's may be
    // finer than a satang (0.125 a gram), as the catalogue's: its line is rounded to the satang and
    // bounded when the row is judged against the order.
    Result<double> price =
        row.command_code == LogCommand::AddOption ? checkOptionPrice(row.price) : checkPrice(row.price);
    if (!price)
        return price.error();
    row.price = *price;
    if (Result<QString> discount = checkDiscountFormula(row.discount_text); !discount)
        return discount.error();
    row.remark = boundedNote(row.remark, QStringLiteral("remote terminal row ") + row.guid_auto_fixed.left(40));
    return row;
}

void posLogInsert(const PostRequest &request, const Respond &respond)
{
    Result<Json> parsed = json::parse(request.post.data);
    if (!parsed || !parsed->is_object())
        return failCommand(
            respond, QStringLiteral("PosLogHelper.insert"),
            parsed ? makeError(QStringLiteral("json"), QStringLiteral("the row is not a JSON object"))
                   : parsed.error());
    Result<PosLogObjectBoxStruct> read = PosLogObjectBoxStruct::fromJson(*parsed);
    if (!read)
        return failCommand(respond, QStringLiteral("PosLogHelper.insert"), read.error());
    Result<PosLogObjectBoxStruct> row = checkedLogRow(std::move(read).value());
    if (!row)
        return respond(Reply::refused(400, row.error().message));
    const ProcessArgs args{.cashRoundAmount = false,
                           .detailDiscountFormula = QString(),
                           .discountFoodOnly = false,
                           .docMode = row->doc_mode,
                           .holdCode = row->hold_code};
    // Judged on the line and the bill it leads to, as the sale screen judges its own rows.
    if (VoidResult kept = checkRowKeepsBounds(args, *row); !kept) {
        if (kept.error().code == QStringLiteral("bounds.order"))
            return respond(Reply::refused(400, kept.error().message));
        return failCommand(respond, QStringLiteral("PosLogHelper.insert"), kept.error());
    }
    Result<std::int64_t> id = posLogHelper().insert(*row);
    if (!id)
        return failCommand(respond, QStringLiteral("PosLogHelper.insert"), id.error());
    respond(Reply::text(QString::number(*id)));

    for (SyncDeviceModel &remote : posRemoteDeviceList())
        if (remote.holdCodeActive == row->hold_code)
            remote.processSuccess = false;
    if (Result<PosProcessResultModel> done = posCompileProcess(args); done)
        recountAndRefresh(appState().activeHoldCode);
}

void posLogDeleteByHoldCode(const PostRequest &request, const Respond &respond)
{
    const QString holdCode = request.post.data;
    // Money taken here for the order is never left to the next order on the slot: the cashier
    // clears it at this till, where what becomes of the money is asked.
    store::Store *store = objectBoxStore();
    if (!store)
        return failCommand(respond, QStringLiteral("PosLogHelper.deleteByHoldCode"), storeNotOpen());
    Result<bool> taken = holdsTenders(*store, holdCode);
    if (!taken)
        return failCommand(respond, QStringLiteral("PosLogHelper.deleteByHoldCode"), taken.error());
    if (*taken)
        return respond(
            Reply::refused(409, language(QStringLiteral("order_holds_tenders_here")).arg(holdCode)));
    Result<std::int64_t> removed = posLogHelper().deleteByHoldCode(holdCode);
    if (!removed)
        return failCommand(respond, QStringLiteral("PosLogHelper.deleteByHoldCode"), removed.error());
    respond(Reply::text(QString()));
    const ProcessArgs args{.cashRoundAmount = false,
                           .detailDiscountFormula = QString(),
                           .discountFoodOnly = false,
                           .docMode = 0,
                           .holdCode = holdCode};
    if (Result<PosProcessResultModel> done = posCompileProcess(args); done)
        recountAndRefresh(holdCode);
}

// The payments of a remote terminal's copy of an open order, read as the payment page takes a
// typed one: every line of a known kind (the record's reader), above 0 and within the amount
// bound; cash, the amount on account and the discount not below 0 and within the bound; the
// payments other than cash not past what the order owes. The tenders this terminal took for the
// order (`kept`) stay whatever the copy holds: the copy's lines are added to them, one for one.
// The reason of a refusal is translated.
Result<PosPayModel> remotePayments(const PosPayModel &sent, const PosPayModel &kept, double orderTotal)
{
    const auto refused = [](const QString &reason) { return makeError(QStringLiteral("json"), reason); };
    const auto bounded = [&](double amount, bool aboveZero) -> VoidResult {
        if (!std::isfinite(amount) || amount < 0 || (aboveZero && toSatang(amount) <= 0))
            return refused(language(QStringLiteral("payment_not_above_zero")));
        if (Result<double> fits = checkAmount(amount); !fits)
            return refused(fits.error().message);
        return {};
    };
    for (double scalar : {sent.cash_amount, sent.credit_amount, sent.discount_amount})
        if (VoidResult r = bounded(scalar, false); !r)
            return r.error();
    if (VoidResult r = bounded(orderTotal, false); !r)
        return r.error();
    PosPayModel merged = sent;
    qint64 nonCash = toSatang(sent.credit_amount);
    VoidResult lines;
    const auto take = [&](auto list) {
        for (const auto &line : sent.*list)
            if (lines)
                if (VoidResult r = bounded(line.amount, true); !r)
                    lines = r;
        // What this terminal took and the copy lacks joins it.
        auto missing = (kept.*list);
        for (const auto &line : sent.*list)
            if (auto found = std::find(missing.begin(), missing.end(), line); found != missing.end())
                missing.erase(found);
        (merged.*list).insert((merged.*list).end(), missing.begin(), missing.end());
        for (const auto &line : merged.*list)
            nonCash += toSatang(line.amount);
    };
    take(&PosPayModel::credit_card);
    take(&PosPayModel::transfer);
    take(&PosPayModel::cheque);
    take(&PosPayModel::coupon);
    take(&PosPayModel::qr);
    if (!lines)
        return lines.error();
    const qint64 total = toSatang(orderTotal);
    const qint64 discount = std::min(toSatang(sent.discount_amount), total);
    if (nonCash > total - discount)
        return refused(language(QStringLiteral("payment_past_due")));
    return merged;
}

void processResult(const PostRequest &request, const Respond &respond)
{
    Result<Json> parsed = json::parse(request.post.data);
    if (!parsed || !parsed->is_object())
        return failCommand(
            respond, QStringLiteral("process_result"),
            makeError(QStringLiteral("json"), QStringLiteral("the open order is not a JSON object")));
    Result<PosHoldProcessModel> hold = PosHoldProcessModel::fromJson(*parsed);
    if (!hold)
        return failCommand(respond, QStringLiteral("process_result"), hold.error());
    // An order past the bounds is never put where the payment page would bill it.
    if (VoidResult bounded = checkOrderBounds(hold->posProcess, cashRoundingAhead(hold->code)); !bounded)
        return respond(Reply::refused(400, bounded.error().message));
    const int index = findPosHoldProcessResultIndex(hold->code);
    if (index < 0)
        return failCommand(
            respond, QStringLiteral("process_result"),
            makeError(QStringLiteral("lan.hold"), QStringLiteral("no open order ") + hold->code));
    PosHoldProcessModel &current = posHoldProcessResult()[std::size_t(index)];
    // A copy made before a row stored here would put an older order where the payment bills it.
    if (VoidResult fresh = checkCopyHoldsStoredOrder(*hold, int(current.payDocMode)); !fresh) {
        if (fresh.error().code != QStringLiteral("order.stale"))
            return failCommand(respond, QStringLiteral("process_result"), fresh.error());
        return respond(Reply::refused(409, fresh.error().message));
    }
    store::Store *store = objectBoxStore();
    if (!store)
        return failCommand(respond, QStringLiteral("process_result"), storeNotOpen());
    const Result<PosPayModel> kept = keptPayments(*store, current.code, int(current.payDocMode));
    if (!kept)
        return failCommand(respond, QStringLiteral("process_result"), kept.error());
    Result<PosPayModel> payments = remotePayments(hold->payScreenData, *kept, hold->posProcess.total_amount);
    if (!payments) {
        qCWarning(lcLan).noquote() << "process_result of" << hold->code
                                   << "refused:" << payments.error().message;
        return respond(Reply::refused(
            400,
            language(QStringLiteral("remote_payment_refused")).arg(hold->code, payments.error().message)));
    }
    PosHoldProcessModel received = std::move(hold).value();
    received.payScreenData = std::move(payments).value();
    received.payDocMode = current.payDocMode;
    // The amount on account becomes the copy's: kept so, a restart brings back that one.
    if (VoidResult onAccount = keepOnAccount(*store, received, int(received.payDocMode)); !onAccount)
        return failCommand(respond, QStringLiteral("process_result"), onAccount.error());
    // Replaced field by field into the same entry: a working record linked to it stays linked.
    current = std::move(received);
    recountAndRefresh(current.code);
    respond(Reply::text(QString()));
}

void changeCustomerByPhone(const PostRequest &request, const Respond &respond)
{
    Result<SyncCustomerDisplayModel> model = readRecord<SyncCustomerDisplayModel>(request.post.data);
    if (!model)
        return failCommand(respond, QStringLiteral("change_customer_by_phone"), model.error());
    const QString phone = model->phone;
    respond(Reply::text(json::dumpText(SyncCustomerDisplayModel{phone, phone, QString()}.toJson())));
    const int index = findPosHoldProcessResultIndex(appState().activeHoldCode);
    if (index < 0)
        return;
    PosHoldProcessModel &hold = posHoldProcessResult()[std::size_t(index)];
    hold.customerCode.clear();
    hold.customerName.clear();
    hold.customerPhone = phone;
    if (orderHooks().recountProductBadges)
        orderHooks().recountProductBadges(hold.posProcess);
    if (lanHooks().posScreenRefresh) {
        lanHooks().posScreenRefresh();
        sendProcessToCustomerDisplay();
    }
}

void getDeviceName(const PostRequest &, const Respond &respond)
{
    Json j = Json::object();
    j["device"] = json::str(deviceName());
    respond(Reply::text(json::dumpText(j)));
}

} // namespace

void addDeviceCommands(QHash<QString, PostCommand> &t)
{
    t.insert(QStringLiteral("register_staff_device"), {Sender::localNetwork, registerStaffDevice});
    t.insert(QStringLiteral("register_remote_device"), {Sender::localNetwork, registerRemoteDevice});
    t.insert(QStringLiteral("register_customer_display_device"),
             {Sender::localNetwork, registerCustomerDisplay});
    t.insert(QStringLiteral("PosLogHelper.insert"), {Sender::remoteTerminal, posLogInsert});
    t.insert(QStringLiteral("PosLogHelper.deleteByHoldCode"),
             {Sender::remoteTerminal, posLogDeleteByHoldCode});
    t.insert(QStringLiteral("process_result"), {Sender::remoteTerminal, processResult});
    t.insert(QStringLiteral("change_customer_by_phone"), {Sender::customerDisplay, changeCustomerByPhone});
    t.insert(QStringLiteral("get_device_name"), {Sender::knownDevice, getDeviceName});
}

} // namespace zelu::lan
