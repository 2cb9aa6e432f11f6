#include "takentenders.h"

#include "holdresults.h"

#include "common/cashiernotices.h"
#include "common/json.h"
#include "common/log.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "store/box.h"
#include "store/entities/queryproperties.h"
#include "store/query.h"
#include "store/store.h"
#include "store/storeopen.h"

#include <algorithm>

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

// The tenders kept for the hold, oldest first. The store finds texts whatever their case; a hold
// code is matched exactly.
Result<std::vector<TenderObjectBoxStruct>> keptFor(store::Store &store, const QString &holdCode)
{
    auto kept = store.box<TenderObjectBoxStruct>()
                    .query(TenderObjectBoxStruct_::hold_code.equals(holdCode))
                    .build()
                    .find();
    if (!kept)
        return kept.error();
    std::erase_if(*kept, [&](const TenderObjectBoxStruct &t) { return t.hold_code != holdCode; });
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

std::vector<TenderObjectBoxStruct> tendersOf(const QString &holdCode, const PosPayModel &record)
{
    std::vector<TenderObjectBoxStruct> out;
    const Timestamp now = Timestamp::now();
    forEachList(record, [&](const QString &kind, const auto &list) {
        for (const auto &line : list)
            out.push_back(TenderObjectBoxStruct{
                .id = 0, .hold_code = holdCode, .kind = kind, .line_json = lineText(line),
                .amount = line.amount, .taken_date_time = now});
    });
    return out;
}

bool sameTenders(const PosPayModel &a, const PosPayModel &b)
{
    return a.credit_card == b.credit_card && a.transfer == b.transfer && a.cheque == b.cheque &&
           a.coupon == b.coupon && a.qr == b.qr;
}

VoidResult keepTenders(store::Store &store, const QString &holdCode, const PosPayModel &record)
{
    return store.runInWriteTransaction([&]() -> VoidResult {
        auto kept = keptFor(store, holdCode);
        if (!kept)
            return kept.error();
        std::vector<bool> paired;
        std::vector<TenderObjectBoxStruct> added = pairUp(*kept, tendersOf(holdCode, record), paired);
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

VoidResult takeOverTenders(store::Store &store, const QString &holdCode, const PosPayModel &billed)
{
    auto kept = keptFor(store, holdCode);
    if (!kept)
        return kept.error();
    if (kept->empty())
        return {};
    // Each payment of the bill takes over one kept tender that holds the same line.
    std::vector<bool> paired;
    (void)pairUp(*kept, tendersOf(holdCode, billed), paired);
    std::vector<std::int64_t> taken;
    for (std::size_t i = 0; i < kept->size(); ++i)
        if (paired[i])
            taken.push_back((*kept)[i].id);
    if (taken.empty())
        return {};
    auto removed = store.box<TenderObjectBoxStruct>().removeMany(taken);
    return removed ? VoidResult{} : VoidResult(removed.error());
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
    for (const TenderObjectBoxStruct &kept : *all) {
        PosHoldProcessModel &hold = holdFor(kept.hold_code);
        auto before = std::find_if(heldBefore.begin(), heldBefore.end(),
                                   [&](const auto &h) { return h.first == kept.hold_code; });
        if (before == heldBefore.end())
            before = heldBefore.insert(heldBefore.end(), {kept.hold_code, hold.payScreenData.paymentLinesOnly()});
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
            qCInfo(lcOrder).noquote() << "payment taken before the restart:" << kept.hold_code << kept.line_json;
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
            qCWarning(lcOrder).noquote() << "a payment kept for order" << kept.hold_code
                                         << "could not be read and stays in the store:" << kept.kind
                                         << kept.line_json;
    }
}

} // namespace zelu
