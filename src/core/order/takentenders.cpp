#include "takentenders.h"

#include "holdresults.h"

#include "common/cashiernotices.h"
#include "common/entrybounds.h"
#include "common/json.h"
#include "common/jsonrecord.h"
#include "common/log.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "store/box.h"
#include "store/entities/queryproperties.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/entities/userlogin.h"
#include "store/query.h"
#include "store/store.h"
#include "store/storeopen.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace zelu
{

namespace
{

// Calls `f(kind, list)` for each list of payment lines of the record, in the order a bill lists
// its payments. The kind is the list's key in the record's JSON.
template <typename Record, typename F> void forEachList(Record &record, F &&f)
{
    f(QStringLiteral("credit_card"), record.credit_card);
    f(QStringLiteral("transfer"), record.transfer);
    f(QStringLiteral("cheque"), record.cheque);
    f(QStringLiteral("coupon"), record.coupon);
    f(QStringLiteral("qr"), record.qr);
}

template <typename Line> QString lineText(const Line &line)
{
    return json::dumpText(line.toJson());
}

// The key a tender is kept under: the order's hold code for a sale (as kept before the modes
// were told apart), "R:" and the hold code for a return. No hold code starts so: a slot is a
// number, a table order starts with "T-".
const QLatin1String kReturnKey("R:");

QString keyOf(const QString &holdCode, int docMode)
{
    return docMode == 2 ? kReturnKey + holdCode : holdCode;
}

int modeOf(const TenderObjectBoxStruct &t)
{
    return t.hold_code.startsWith(kReturnKey) ? 2 : 1;
}

QString holdCodeOf(const TenderObjectBoxStruct &t)
{
    return modeOf(t) == 2 ? t.hold_code.mid(kReturnKey.size()) : t.hold_code;
}

// The amount the cashier put on the member's account for an order is kept beside its tenders,
// under the order's key, as a row of this kind that names the member. It is no money taken: no
// tender that holds a table open, is billed once or is given back; but it is the guests' own and
// stays with their order until its bill takes it or the order is cleared or ends.
const QLatin1String kOnAccount("on_account");

bool isOnAccount(const TenderObjectBoxStruct &t)
{
    return t.kind == kOnAccount;
}

// What a kept on-account row holds: the amount and the member it was put on.
struct OnAccount {
    double amount = 0.0;
    QString customerCode;
    QString customerName;
    QString customerPhone;

    bool namesMember() const
    {
        return !customerCode.isEmpty() || !customerName.isEmpty() || !customerPhone.isEmpty();
    }
};

constexpr auto onAccountFields = ZELU_JSON_FIELDS(OnAccount, (amount), (customerCode, Optional),
                                                  (customerName, Optional), (customerPhone, Optional));

OnAccount onAccountOf(const PosHoldProcessModel &hold, const PosPayModel &record)
{
    return OnAccount{fromSatang(toSatang(record.credit_amount)), hold.customerCode, hold.customerName,
                     hold.customerPhone};
}

TenderObjectBoxStruct onAccountRow(const QString &key, const OnAccount &line)
{
    return TenderObjectBoxStruct{.id = 0,
                                 .hold_code = key,
                                 .kind = kOnAccount,
                                 .line_json = json::dumpText(json::writeFields(line, onAccountFields)),
                                 .amount = line.amount,
                                 .taken_date_time = Timestamp::now()};
}

// The amount on account the rows keep, in the order given: their amounts added (a merge may have
// joined two orders' amounts), the member the first row that names one. A row that does not read
// is left out (and logged).
OnAccount onAccountIn(const std::vector<TenderObjectBoxStruct> &rows)
{
    OnAccount sum;
    for (const TenderObjectBoxStruct &t : rows) {
        if (!isOnAccount(t))
            continue;
        const Result<Json> parsed = json::parse(t.line_json);
        const Result<OnAccount> line =
            parsed ? json::readFields(*parsed, "OnAccount", onAccountFields, OnAccount())
                   : Result<OnAccount>(parsed.error());
        if (!line || !checkAmount(line->amount)) {
            qCWarning(lcOrder).noquote() << "an amount on account kept for order" << t.hold_code
                                         << "could not be read:" << t.line_json;
            continue;
        }
        sum.amount = fromSatang(toSatang(sum.amount) + toSatang(line->amount));
        if (!sum.namesMember() && line->namesMember()) {
            sum.customerCode = line->customerCode;
            sum.customerName = line->customerName;
            sum.customerPhone = line->customerPhone;
        }
    }
    return sum;
}

std::vector<std::int64_t> onAccountIds(const std::vector<TenderObjectBoxStruct> &rows)
{
    std::vector<std::int64_t> ids;
    for (const TenderObjectBoxStruct &t : rows)
        if (isOnAccount(t))
            ids.push_back(t.id);
    return ids;
}

// The tenders kept for the order, oldest first. The store finds texts whatever their case; a
// key is matched exactly.
Result<std::vector<TenderObjectBoxStruct>> keptFor(store::Store &store, const QString &holdCode, int docMode)
{
    const QString key = keyOf(holdCode, docMode);
    auto kept = store.box<TenderObjectBoxStruct>()
                    .query(TenderObjectBoxStruct_::hold_code.equals(key))
                    .build()
                    .find();
    if (!kept)
        return kept.error();
    std::erase_if(*kept, [&](const TenderObjectBoxStruct &t) { return t.hold_code != key; });
    std::sort(kept->begin(), kept->end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    return kept;
}

// Pairs each of `wanted` with an unpaired tender of `kept` that holds the same line; `paired`
// tells, per kept tender, whether it found its line, and the lines that found none are returned.
std::vector<TenderObjectBoxStruct> pairUp(const std::vector<TenderObjectBoxStruct> &kept,
                                          const std::vector<TenderObjectBoxStruct> &wanted,
                                          std::vector<bool> &paired)
{
    paired.assign(kept.size(), false);
    std::vector<TenderObjectBoxStruct> unpaired;
    for (const TenderObjectBoxStruct &line : wanted) {
        bool found = false;
        for (std::size_t i = 0; i < kept.size() && !found; ++i) {
            if (!paired[i] && kept[i].kind == line.kind && kept[i].line_json == line.line_json) {
                paired[i] = true;
                found = true;
            }
        }
        if (!found)
            unpaired.push_back(line);
    }
    return unpaired;
}

// What the cashier knows a payment by: the kind and, where there is one, the bank, card type or
// number.
QString named(const QString &kindKey, const QString &detail)
{
    const QString kind = language(kindKey);
    return detail.trimmed().isEmpty() ? kind : kind + u' ' + detail.trimmed();
}

QString nameOf(const PayCreditCardModel &line)
{
    return named(QStringLiteral("credit_card"), line.bank_code);
}
QString nameOf(const PayTransferModel &line)
{
    return named(QStringLiteral("money_transfer"), line.bank_name);
}
QString nameOf(const PayChequeModel &line)
{
    return named(QStringLiteral("cheque"), line.cheque_number);
}
QString nameOf(const PayCouponModel &line)
{
    return named(QStringLiteral("coupon"), line.number);
}
QString nameOf(const PayQrModel &line)
{
    if (!line.provider_name.trimmed().isEmpty())
        return line.provider_name.trimmed();
    if (!line.provider_code.trimmed().isEmpty())
        return line.provider_code.trimmed();
    return language(QStringLiteral("qr_code"));
}

// Reads a kept line back into the list of its kind; false when the text is not such a line.
template <typename Line> bool readInto(const TenderObjectBoxStruct &kept, std::vector<Line> &list)
{
    const Result<Json> parsed = json::parse(kept.line_json);
    if (!parsed)
        return false;
    Result<Line> line = Line::fromJson(*parsed);
    if (!line)
        return false;
    list.push_back(std::move(line).value());
    return true;
}

// The line for the cashier about a tender found in the store at start.
template <typename Line> QString restoredNotice(const Line &line, const PosHoldProcessModel &hold)
{
    const QString amount = moneyFormatAndDot().format(line.amount);
    if (hold.code == QLatin1String("0"))
        return language(QStringLiteral("tender_taken_before_restart")).arg(amount, nameOf(line));
    const QString order = hold.tableNumber.isEmpty() ? hold.code : hold.tableNumber;
    return language(QStringLiteral("tender_taken_before_restart_on")).arg(amount, nameOf(line), order);
}

// The line for the cashier about an amount on account found in the store at start.
QString restoredOnAccountNotice(const OnAccount &line, const PosHoldProcessModel &hold)
{
    const QString amount = moneyFormatAndDot().format(line.amount);
    const QString member = !line.customerCode.isEmpty()    ? line.customerCode
                           : !line.customerName.isEmpty()  ? line.customerName
                           : !line.customerPhone.isEmpty() ? line.customerPhone
                                                           : QStringLiteral("-");
    if (hold.code == QLatin1String("0"))
        return language(QStringLiteral("on_account_before_restart")).arg(amount, member);
    const QString order = hold.tableNumber.isEmpty() ? hold.code : hold.tableNumber;
    return language(QStringLiteral("on_account_before_restart_on")).arg(amount, member, order);
}

PosHoldProcessModel &holdFor(const QString &code)
{
    const int index = findPosHoldProcessResultIndex(code);
    if (index >= 0)
        return posHoldProcessResult()[std::size_t(index)];
    if (code.startsWith(QLatin1String("T-")))
        return posHoldProcessResult().emplace_back(code,
                                                   PosHoldOptions{.holdType = 2, .tableNumber = code.mid(2)});
    return posHoldProcessResult().emplace_back(code);
}

} // namespace

std::vector<TenderObjectBoxStruct> tendersOf(const QString &holdCode, int docMode, const PosPayModel &record)
{
    std::vector<TenderObjectBoxStruct> out;
    const Timestamp now = Timestamp::now();
    forEachList(record, [&](const QString &kind, const auto &list) {
        for (const auto &line : list)
            out.push_back(TenderObjectBoxStruct{.id = 0,
                                                .hold_code = keyOf(holdCode, docMode),
                                                .kind = kind,
                                                .line_json = lineText(line),
                                                .amount = line.amount,
                                                .taken_date_time = now});
    });
    return out;
}

bool sameTenders(const PosPayModel &a, const PosPayModel &b)
{
    return a.credit_card == b.credit_card && a.transfer == b.transfer && a.cheque == b.cheque &&
           a.coupon == b.coupon && a.qr == b.qr && toSatang(a.credit_amount) == toSatang(b.credit_amount);
}

VoidResult keepTenders(store::Store &store, const PosHoldProcessModel &hold, int docMode,
                       const PosPayModel &record)
{
    const QString &holdCode = hold.code;
    std::vector<TenderObjectBoxStruct> wanted = tendersOf(holdCode, docMode, record);
    if (toSatang(record.credit_amount) > 0)
        wanted.push_back(onAccountRow(keyOf(holdCode, docMode), onAccountOf(hold, record)));
    return store.runInWriteTransaction([&]() -> VoidResult {
        auto kept = keptFor(store, holdCode, docMode);
        if (!kept)
            return kept.error();
        std::vector<bool> paired;
        std::vector<TenderObjectBoxStruct> added = pairUp(*kept, wanted, paired);
        std::vector<std::int64_t> gone;
        for (std::size_t i = 0; i < kept->size(); ++i)
            if (!paired[i])
                gone.push_back((*kept)[i].id);
        auto box = store.box<TenderObjectBoxStruct>();
        if (!gone.empty()) {
            if (auto removed = box.removeMany(gone); !removed)
                return removed.error();
        }
        if (!added.empty())
            return box.putMany(added, store::PutMode::Insert);
        return {};
    });
}

VoidResult takeOverTenders(store::Store &store, const QString &holdCode, int docMode,
                           const PosPayModel &billed)
{
    auto kept = keptFor(store, holdCode, docMode);
    if (!kept)
        return kept.error();
    if (kept->empty())
        return {};
    // Each payment of the bill takes over one kept tender that holds the same line.
    std::vector<bool> paired;
    (void)pairUp(*kept, tendersOf(holdCode, docMode, billed), paired);
    std::vector<std::int64_t> taken;
    for (std::size_t i = 0; i < kept->size(); ++i)
        if (paired[i])
            taken.push_back((*kept)[i].id);
    // The amount on account the bill holds comes off the one kept, as it comes off the order's
    // record (orderTookBill): what the cashier put on account while the bill was being saved
    // stays with the order.
    std::optional<TenderObjectBoxStruct> rest;
    if (const std::vector<std::int64_t> onAccount = onAccountIds(*kept); !onAccount.empty()) {
        OnAccount left = onAccountIn(*kept);
        const qint64 satang = toSatang(left.amount) - toSatang(billed.credit_amount);
        if (satang != toSatang(left.amount)) {
            taken.insert(taken.end(), onAccount.begin(), onAccount.end());
            left.amount = fromSatang(satang);
            if (satang > 0)
                rest = onAccountRow(keyOf(holdCode, docMode), left);
        }
    }
    if (taken.empty())
        return {};
    auto box = store.box<TenderObjectBoxStruct>();
    if (auto removed = box.removeMany(taken); !removed)
        return removed.error();
    if (rest)
        if (auto put = box.put(*rest, store::PutMode::Insert); !put)
            return put.error();
    return {};
}

Result<PosPayModel> keptPayments(store::Store &store, const QString &holdCode, int docMode)
{
    auto kept = keptFor(store, holdCode, docMode);
    if (!kept)
        return kept.error();
    PosPayModel record;
    record.credit_amount = onAccountIn(*kept).amount;
    for (const TenderObjectBoxStruct &t : *kept) {
        if (isOnAccount(t))
            continue;
        bool read = false;
        forEachList(record, [&](const QString &kind, auto &list) {
            if (kind == t.kind)
                read = readInto(t, list);
        });
        if (!read)
            qCWarning(lcOrder).noquote()
                << "a payment kept for order" << holdCode
                << "could not be read and stays in the store:" << t.kind << t.line_json;
    }
    return record;
}

Result<bool> holdsTenders(store::Store &store, const QString &holdCode)
{
    for (const int mode : {1, 2}) {
        auto kept = keptFor(store, holdCode, mode);
        if (!kept)
            return kept.error();
        if (std::any_of(kept->begin(), kept->end(), [](const auto &t) { return !isOnAccount(t); }))
            return true;
    }
    return false;
}

void bindPaymentsToMode(PosHoldProcessModel &hold, int docMode)
{
    const std::int64_t mode = docMode == 2 ? 2 : 1;
    if (hold.payDocMode == mode)
        return;
    PosPayModel record;
    if (store::Store *store = objectBoxStore()) {
        Result<PosPayModel> kept = keptPayments(*store, hold.code, int(mode));
        if (kept)
            record = std::move(kept).value();
        else
            qCWarning(lcOrder).noquote() << "payments kept for order" << hold.code << "mode" << mode
                                         << "could not be read:" << kept.error().toString();
    }
    // Assigned in place: a working record linked to the order stays linked.
    hold.payScreenData = std::move(record);
    hold.payDocMode = mode;
}

VoidResult moveTenders(store::Store &store, const QString &fromHold, const QString &toHold)
{
    if (fromHold == toHold)
        return {};
    return store.runInWriteTransaction([&]() -> VoidResult {
        auto kept = keptFor(store, fromHold, 1);
        if (!kept)
            return kept.error();
        if (kept->empty())
            return {};
        auto box = store.box<TenderObjectBoxStruct>();
        // The amounts on account of the two orders become one, as the target's record adds them
        // up (moveHeldPayments); the target's member first.
        auto there = keptFor(store, toHold, 1);
        if (!there)
            return there.error();
        std::vector<std::int64_t> joined = onAccountIds(*there);
        if (!joined.empty() && !onAccountIds(*kept).empty()) {
            std::vector<TenderObjectBoxStruct> both = *there;
            both.insert(both.end(), kept->begin(), kept->end());
            const OnAccount sum = onAccountIn(both);
            const std::vector<std::int64_t> moved = onAccountIds(*kept);
            joined.insert(joined.end(), moved.begin(), moved.end());
            if (auto removed = box.removeMany(joined); !removed)
                return removed.error();
            std::erase_if(*kept, isOnAccount);
            TenderObjectBoxStruct one = onAccountRow(keyOf(toHold, 1), sum);
            if (auto put = box.put(one, store::PutMode::Insert); !put)
                return put.error();
            if (kept->empty())
                return {};
        }
        for (TenderObjectBoxStruct &t : *kept)
            t.hold_code = keyOf(toHold, 1);
        return box.putMany(*kept, store::PutMode::Update);
    });
}

VoidResult keepOnAccount(store::Store &store, const PosHoldProcessModel &hold, int docMode)
{
    return store.runInWriteTransaction([&]() -> VoidResult {
        auto kept = keptFor(store, hold.code, docMode);
        if (!kept)
            return kept.error();
        std::vector<TenderObjectBoxStruct> wanted;
        if (hold.payDocMode == docMode && toSatang(hold.payScreenData.credit_amount) > 0)
            wanted.push_back(onAccountRow(keyOf(hold.code, docMode), onAccountOf(hold, hold.payScreenData)));
        std::vector<TenderObjectBoxStruct> rows;
        for (const TenderObjectBoxStruct &t : *kept)
            if (isOnAccount(t))
                rows.push_back(t);
        std::vector<bool> paired;
        std::vector<TenderObjectBoxStruct> added = pairUp(rows, wanted, paired);
        std::vector<std::int64_t> gone;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!paired[i])
                gone.push_back(rows[i].id);
        auto box = store.box<TenderObjectBoxStruct>();
        if (!gone.empty())
            if (auto removed = box.removeMany(gone); !removed)
                return removed.error();
        if (!added.empty())
            return box.putMany(added, store::PutMode::Insert);
        return {};
    });
}

VoidResult forgetOnAccount(store::Store &store, const QString &holdCode, int docMode)
{
    return store.runInWriteTransaction([&]() -> VoidResult {
        auto kept = keptFor(store, holdCode, docMode);
        if (!kept)
            return kept.error();
        const std::vector<std::int64_t> ids = onAccountIds(*kept);
        if (ids.empty())
            return {};
        auto removed = store.box<TenderObjectBoxStruct>().removeMany(ids);
        return removed ? VoidResult{} : VoidResult(removed.error());
    });
}

void moveHeldPayments(const QString &fromHold, const QString &toHold)
{
    if (fromHold == toHold)
        return;
    const int from = findPosHoldProcessResultIndex(fromHold);
    if (from < 0)
        return;
    PosHoldProcessModel *source = &posHoldProcessResult()[std::size_t(from)];
    PosHoldProcessModel &target = holdFor(toHold); // a deque: `source` stays where it is
    // The member the order is billed to goes with it; the target's own member stays, when the
    // guests sitting there had one.
    if (target.customerCode.isEmpty() && target.customerName.isEmpty() && target.customerPhone.isEmpty()) {
        target.customerCode = source->customerCode;
        target.customerName = source->customerName;
        target.customerPhone = source->customerPhone;
    }
    source->customerCode.clear();
    source->customerName.clear();
    source->customerPhone.clear();
    // The bill discount the guests asked for at the table they left is not for that table's next
    // guests (the table's row keeps none of it either).
    source->detailDiscountFormula.clear();
    if (source->payDocMode != 1)
        return;
    // So does the amount put on account: no money taken, but the guests' own.
    if (target.payDocMode == 1)
        target.payScreenData.credit_amount = fromSatang(toSatang(target.payScreenData.credit_amount) +
                                                        toSatang(source->payScreenData.credit_amount));
    source->payScreenData.credit_amount = 0.0;
    const PosPayModel lines = source->payScreenData.paymentLinesOnly();
    dropBilledLines(source->payScreenData, lines);
    if (target.payDocMode != 1)
        return; // read from the store when the target's sale is next shown
    forEachList(target.payScreenData, [&](const QString &kind, auto &list) {
        forEachList(lines, [&](const QString &k, const auto &add) {
            if constexpr (std::is_same_v<std::decay_t<decltype(list)>, std::decay_t<decltype(add)>>)
                if (k == kind)
                    list.insert(list.end(), add.begin(), add.end());
        });
    });
}

QStringList tenderTexts(const PosPayModel &record)
{
    QStringList out;
    forEachList(record, [&](const QString &, const auto &list) {
        for (const auto &line : list)
            out << language(QStringLiteral("tender_amount_by"))
                       .arg(moneyFormatAndDot().format(line.amount), nameOf(line));
    });
    return out;
}

Result<QStringList> giveBackTenders(store::Store &store, PosHoldProcessModel &hold, int docMode)
{
    const std::optional<EmployeeObjectBoxStruct> &cashier = userLogin();
    const QString order = hold.tableNumber.isEmpty() ? hold.code : hold.tableNumber;
    QStringList told;
    VoidResult written = store.runInWriteTransaction([&]() -> VoidResult {
        told.clear();
        auto kept = keptFor(store, hold.code, docMode);
        if (!kept)
            return kept.error();
        PosPayModel lines;
        std::vector<std::int64_t> ids;
        for (const TenderObjectBoxStruct &t : *kept) {
            ids.push_back(t.id);
            forEachList(lines, [&](const QString &kind, auto &list) {
                if (kind == t.kind)
                    (void)readInto(t, list);
            });
        }
        // Lines of the record the store did not keep yet (a write that failed) are given back too.
        PosPayModel unkept =
            hold.payDocMode == docMode ? hold.payScreenData.paymentLinesOnly() : PosPayModel();
        dropBilledLines(unkept, lines);
        std::vector<ShiftObjectBoxStruct> records;
        const Timestamp now = Timestamp::now();
        const auto record = [&](const PosPayModel &from) {
            forEachList(from, [&](const QString &kind, const auto &list) {
                for (const auto &line : list) {
                    // A return's refund not made is voided; a sale's payment is given back.
                    // The cashier knows a table by its number; a plain sale's slot number means
                    // nothing to them, so it is not named.
                    const QString money = moneyFormatAndDot().format(line.amount);
                    const QString text =
                        docMode == 2 ? language(QStringLiteral("tender_refund_voided")).arg(money, nameOf(line))
                        : hold.tableNumber.isEmpty()
                            ? language(QStringLiteral("tender_given_back")).arg(money, nameOf(line))
                            : language(QStringLiteral("tender_given_back_table"))
                                  .arg(money, nameOf(line), hold.tableNumber);
                    ShiftObjectBoxStruct s;
                    s.guidfixed = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    s.doctype = 4; // money out of the drawer's account: given back, not sold
                    s.docdate = now;
                    s.usercode = cashier ? cashier->code : QString();
                    s.username = cashier ? cashier->name : QString();
                    s.remark = text;
                    double &amount = kind == QLatin1String("credit_card") ? s.creditcard
                                     : kind == QLatin1String("qr")        ? s.promptpay
                                     : kind == QLatin1String("transfer")  ? s.transfer
                                     : kind == QLatin1String("cheque")    ? s.cheque
                                                                          : s.coupon;
                    amount = line.amount;
                    records.push_back(s);
                    told << text;
                }
            });
        };
        record(lines);
        record(unkept);
        if (!records.empty())
            if (VoidResult put = store.box<ShiftObjectBoxStruct>().putMany(records, store::PutMode::Insert);
                !put)
                return put;
        if (!ids.empty()) {
            auto removed = store.box<TenderObjectBoxStruct>().removeMany(ids);
            if (!removed)
                return removed.error();
        }
        return {};
    });
    if (!written)
        return written.error();
    if (hold.payDocMode == docMode)
        hold.payScreenData = PosPayModel();
    for (const QString &line : told)
        qCInfo(lcOrder).noquote() << "given back for order" << order << ":" << line;
    return told;
}

void dropBilledLines(PosPayModel &record, const PosPayModel &billed)
{
    const auto drop = [](auto &list, const auto &lines) {
        for (const auto &line : lines) {
            const auto found = std::find(list.begin(), list.end(), line);
            if (found != list.end())
                list.erase(found);
        }
    };
    drop(record.credit_card, billed.credit_card);
    drop(record.transfer, billed.transfer);
    drop(record.cheque, billed.cheque);
    drop(record.coupon, billed.coupon);
    drop(record.qr, billed.qr);
}

void orderTookBill(PosHoldProcessModel &hold, const PosPayModel &billed)
{
    dropBilledLines(hold.payScreenData, billed);
    const qint64 onAccount = toSatang(hold.payScreenData.credit_amount) - toSatang(billed.credit_amount);
    hold.payScreenData.credit_amount = onAccount > 0 ? fromSatang(onAccount) : 0.0;
    hold.detailDiscountFormula.clear(); // the bill took the discount its guests asked for
    hold.customerCode.clear();
    hold.customerName.clear();
    hold.customerPhone.clear();
    hold.saleCode.clear();
    hold.saleName.clear();
}

void restoreTenders()
{
    store::Store *store = objectBoxStore();
    if (!store)
        return;
    auto all = store->box<TenderObjectBoxStruct>().getAll();
    if (!all) {
        qCWarning(lcOrder).noquote() << "payments taken before the restart could not be read:"
                                     << all.error().toString();
        return;
    }
    std::sort(all->begin(), all->end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    // The lines each open order held before (the store may be opened again in one run): a kept
    // tender that one of them holds is not added twice.
    std::vector<std::pair<QString, PosPayModel>> heldBefore;
    // A return's tenders wait in the store until the return is shown again; the cashier hears of
    // them once a run.
    static QSet<std::int64_t> toldOtherMode;
    // The amounts on account, by the key they are kept under, each with its rows.
    std::vector<std::pair<QString, std::vector<TenderObjectBoxStruct>>> onAccount;
    for (const TenderObjectBoxStruct &kept : *all) {
        if (isOnAccount(kept)) {
            auto key = std::find_if(onAccount.begin(), onAccount.end(),
                                    [&](const auto &k) { return k.first == kept.hold_code; });
            if (key == onAccount.end())
                key = onAccount.insert(onAccount.end(), {kept.hold_code, {}});
            key->second.push_back(kept);
            continue;
        }
        PosHoldProcessModel &hold = holdFor(holdCodeOf(kept));
        if (modeOf(kept) != hold.payDocMode) {
            PosPayModel one;
            bool read = false;
            forEachList(one, [&](const QString &kind, auto &list) {
                if (kind == kept.kind)
                    read = readInto(kept, list);
            });
            if (read && !toldOtherMode.contains(kept.id)) {
                toldOtherMode.insert(kept.id);
                forEachList(one, [&](const QString &, const auto &list) {
                    for (const auto &line : list)
                        cashierNotices().post(restoredNotice(line, hold));
                });
            }
            continue;
        }
        auto before = std::find_if(heldBefore.begin(), heldBefore.end(),
                                   [&](const auto &h) { return h.first == kept.hold_code; });
        if (before == heldBefore.end())
            before =
                heldBefore.insert(heldBefore.end(), {kept.hold_code, hold.payScreenData.paymentLinesOnly()});
        bool read = false;
        const auto restore = [&](const QString &kind, auto &list, auto &held) {
            if (kind != kept.kind)
                return;
            using Line = typename std::decay_t<decltype(list)>::value_type;
            std::vector<Line> one;
            read = readInto(kept, one);
            if (!read)
                return;
            if (const auto found = std::find(held.begin(), held.end(), one.front()); found != held.end()) {
                held.erase(found);
                return;
            }
            list.push_back(one.front());
            qCInfo(lcOrder).noquote()
                << "payment taken before the restart:" << kept.hold_code << kept.line_json;
            cashierNotices().post(restoredNotice(one.front(), hold));
        };
        PosPayModel &record = hold.payScreenData;
        PosPayModel &held = before->second;
        restore(QStringLiteral("credit_card"), record.credit_card, held.credit_card);
        restore(QStringLiteral("transfer"), record.transfer, held.transfer);
        restore(QStringLiteral("cheque"), record.cheque, held.cheque);
        restore(QStringLiteral("coupon"), record.coupon, held.coupon);
        restore(QStringLiteral("qr"), record.qr, held.qr);
        if (!read)
            qCWarning(lcOrder).noquote()
                << "a payment kept for order" << kept.hold_code
                << "could not be read and stays in the store:" << kept.kind << kept.line_json;
    }
    // An amount on account goes back onto its order with the member it was put on; the cashier
    // hears of it as of a payment taken. An order whose record holds it already (the store opened
    // again in one run) is left as it is.
    for (const auto &[key, rows] : onAccount) {
        const OnAccount line = onAccountIn(rows);
        if (toSatang(line.amount) <= 0)
            continue;
        PosHoldProcessModel &hold = holdFor(holdCodeOf(rows.front()));
        if (modeOf(rows.front()) == hold.payDocMode) {
            if (toSatang(hold.payScreenData.credit_amount) == toSatang(line.amount))
                continue;
            hold.payScreenData.credit_amount = line.amount;
        } else if (std::all_of(rows.begin(), rows.end(),
                               [](const TenderObjectBoxStruct &t) { return toldOtherMode.contains(t.id); })) {
            continue; // read from the store when that mode is shown again
        }
        for (const TenderObjectBoxStruct &t : rows)
            toldOtherMode.insert(t.id);
        if (line.namesMember()) {
            hold.customerCode = line.customerCode;
            hold.customerName = line.customerName;
            hold.customerPhone = line.customerPhone;
        }
        qCInfo(lcOrder).noquote() << "amount on account put before the restart:" << key
                                  << rows.front().line_json;
        cashierNotices().post(restoredOnAccountNotice(line, hold));
    }
}

} // namespace zelu
