#include "billnumber.h"

#include "cloud/apirepository.h"
#include "common/errorreport.h"
#include "model/posconfigmodel.h"
#include "store/box.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/indexlookup.h"
#include "store/query.h"
#include "store/store.h"
#include "store/storeopen.h"
#include "store/textfold.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <string>

Q_LOGGING_CATEGORY(lcBillNumber, "zelu.order.billnumber")

namespace zelu
{

namespace
{

// More digits than this could overflow the running number; no terminal gets there.
constexpr int kMaxRunningDigits = 18;

bool allDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The running part of a number of the prefix: what follows the prefix when the number begins
// with it (letter case ignored, as by the store) and that rest is all digits.
std::optional<std::string> runningPart(const QString &number, const std::string &foldedPrefix)
{
    const std::string folded = store::foldText(number);
    if (folded.size() <= foldedPrefix.size() || folded.compare(0, foldedPrefix.size(), foldedPrefix) != 0)
        return std::nullopt;
    std::string rest = folded.substr(foldedPrefix.size());
    if (!allDigits(rest))
        return std::nullopt;
    return rest;
}

Result<qint64> digitsValue(std::string_view digits)
{
    if (digits.size() > std::size_t(kMaxRunningDigits))
        return makeError(QStringLiteral("billnumber.range"),
                         QStringLiteral("running number %1 has more than %2 digits")
                             .arg(QString::fromLatin1(digits.data(), qsizetype(digits.size())))
                             .arg(kMaxRunningDigits));
    qint64 v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Numbering never stops a sale: a failure is reported and the bill is numbered with a UUID.
QString reportedFallback(const Error &error)
{
    qCWarning(lcBillNumber).noquote() << "bill numbered with a UUID:" << error.toString();
    sendErrorToDevTeam(QStringLiteral("global->billRunning"),
                       QStringLiteral("billRunning : ") + error.toString());
    return newUuid();
}

// Calls `done` on the event loop, unless `context` is gone by then.
void later(QObject *context, std::function<void()> call)
{
    QTimer::singleShot(0, context, std::move(call));
}

} // namespace

QString BillNumberPlan::bound() const
{
    return prefix + QString(width, QLatin1Char('9'));
}

BillNumberPlan billNumberPlan(const QString &docCode, const QString &docFormat, const QDate &date)
{
    const QString ymd = date.toString(QStringLiteral("yyyyMMdd"));
    BillNumberPlan plan;
    plan.width = int(docFormat.count(QLatin1Char('#')));
    QString prefix = docCode + QString(docFormat).remove(QLatin1Char('#'));
    prefix.replace(QStringLiteral("YYYY"), ymd.mid(0, 4));
    prefix.replace(QStringLiteral("YY"), ymd.mid(2, 2));
    prefix.replace(QStringLiteral("MM"), ymd.mid(4, 2));
    prefix.replace(QStringLiteral("DD"), ymd.mid(6, 2));
    plan.prefix = prefix;
    return plan;
}

QString composeBillNumber(const BillNumberPlan &plan, qint64 last)
{
    return plan.prefix + QStringLiteral("%1").arg(last + 1, plan.width, 10, QLatin1Char('0'));
}

namespace
{

QString keptRunningKey(const std::string &foldedPrefix)
{
    return QStringLiteral("billnumber/") + QString::fromStdString(foldedPrefix);
}

} // namespace

VoidResult keepRunningNumber(store::Store &store, const BillNumberPlan &plan, const QString &docNumber)
{
    const std::string foldedPrefix = store::foldText(plan.prefix);
    const auto rest = runningPart(docNumber, foldedPrefix);
    if (!rest || rest->empty())
        return {};
    const auto value = digitsValue(*rest);
    if (!value)
        return {};
    return store.setKeptValue(keptRunningKey(foldedPrefix), QByteArray::number(*value));
}

Result<std::optional<qint64>> lastStoredRunningNumber(store::Store &store, const BillNumberPlan &plan)
{
    auto box = store.box<BillObjectBoxStruct>();
    const auto &docNumber = BillObjectBoxStruct_::doc_number;
    const std::string foldedPrefix = store::foldText(plan.prefix);

    // The kept number, as long as the number after it is still free (one probe of the index).
    const auto kept = store.keptValue(keptRunningKey(foldedPrefix));
    if (!kept)
        return kept.error();
    if (*kept) {
        bool ok = false;
        const qint64 last = (*kept)->toLongLong(&ok);
        if (ok && last >= 0) {
            const QString next = composeBillNumber(plan, last);
            auto taken = store::idsWithText(store, docNumber, {next});
            if (!taken && taken.error().code == store::errors::kQuery) // a store without the index
                taken = box.query(docNumber.equals(next)).build().findIds();
            if (!taken)
                return taken.error();
            if (taken->empty())
                return std::optional<qint64>(last);
        }
    }

    // The usual case, read through the index order: the greatest number at or below the bound
    // is a number of the prefix at the format's width, short of its last value.
    auto first = box.query(docNumber.lessOrEqual(plan.bound())).order(docNumber, true).build().findFirst();
    if (!first)
        return first.error();
    if (*first) {
        const auto rest = runningPart((*first)->doc_number, foldedPrefix);
        if (plan.width > 0 && rest && int(rest->size()) == plan.width &&
            rest->find_first_not_of('9') != std::string::npos) {
            auto v = digitsValue(*rest);
            if (!v)
                return v.error();
            return std::optional<qint64>(*v);
        }
    }

    // Otherwise compare every number of the prefix by value: numbers past the width sort
    // between the shorter ones as texts, and other texts may stand at the bound.
    auto candidates = box.query(docNumber.contains(plan.prefix)).build().find();
    if (!candidates)
        return candidates.error();
    std::optional<qint64> greatest;
    for (const BillObjectBoxStruct &bill : *candidates) {
        const auto rest = runningPart(bill.doc_number, foldedPrefix);
        if (!rest)
            continue;
        auto v = digitsValue(*rest);
        if (!v)
            return v.error();
        greatest = std::max(greatest.value_or(0), *v);
    }
    if (greatest)
        return greatest;
    if (*first)
        return std::optional<qint64>(0);
    return std::optional<qint64>();
}

Result<qint64> backOfficeRunningNumber(const QString &number, const BillNumberPlan &plan)
{
    if (number.isEmpty())
        return qint64(0);
    if (const auto rest = runningPart(number, store::foldText(plan.prefix)))
        return digitsValue(*rest);
    const QString tail = number.right(plan.width);
    if (plan.width == 0 || number.size() < plan.width || !allDigits(tail.toStdString()))
        return makeError(QStringLiteral("billnumber.format"),
                         QStringLiteral("the back office's last bill number \"%1\" does not end in %2 digits")
                             .arg(number)
                             .arg(plan.width));
    return digitsValue(tail.toStdString());
}

LastDocNumberSource &lastDocNumberSource()
{
    static LastDocNumberSource source = [](const QString &bound, QObject *context,
                                           std::function<void(Result<QString>)> done) {
        cloud::ApiRepository().serverGetLastDocNumber(
            bound, context, [done = std::move(done)](Result<cloud::ApiResponse> reply) {
                if (!reply)
                    return done(reply.error());
                const Json &data = reply->data;
                done(data.is_string() ? json::qstr(data.get<std::string>()) : QString());
            });
    };
    return source;
}

std::function<Timestamp()> &billClock()
{
    static std::function<Timestamp()> clock = [] { return Timestamp::now(); };
    return clock;
}

void prepareBillNumber(QObject *context, std::function<void(BillNumberSeed)> done)
{
    BillNumberSeed seed;
    seed.plan = billNumberPlan(posConfig().doccode, posConfig().docformatinv, billClock()().toLocal().date());

    store::Store *store = objectBoxStore();
    if (!store) {
        seed.fallback = reportedFallback(storeNotOpen());
        return later(context, [done, seed] { done(seed); });
    }
    const auto stored = lastStoredRunningNumber(*store, seed.plan);
    if (!stored || stored->has_value()) {
        if (!stored)
            seed.fallback = reportedFallback(stored.error());
        return later(context, [done, seed] { done(seed); });
    }

    // Nothing to go by in the store: the back office knows the last number of this terminal.
    lastDocNumberSource()(seed.plan.bound(), context, [done, seed](Result<QString> reply) mutable {
        Result<qint64> last =
            reply ? backOfficeRunningNumber(*reply, seed.plan) : Result<qint64>(reply.error());
        if (last)
            seed.backOfficeLast = *last;
        else if (!billState().lastDocNumber.isEmpty())
            // The number noted beside the store (kept when a store was put aside) is enough to go
            // on from: takeBillNumber never goes below it.
            qCWarning(lcBillNumber).noquote()
                << "the back office could not tell the last bill number; going on from the noted"
                << billState().lastDocNumber << "-" << last.error().toString();
        else
            seed.fallback = reportedFallback(last.error());
        done(seed);
    });
}

Result<QString> takeBillNumber(store::Store &store, const BillNumberSeed &seed)
{
    if (!seed.fallback.isEmpty())
        return seed.fallback;
    const auto stored = lastStoredRunningNumber(store, seed.plan);
    if (!stored)
        return stored.error();
    // The note beside the store keeps the last number also when the store holding it was put
    // aside: the numbering never goes back behind it.
    qint64 noted = 0;
    if (const auto rest = runningPart(billState().lastDocNumber, store::foldText(seed.plan.prefix)))
        noted = digitsValue(*rest).valueOr(0);
    const qint64 last = std::max({stored->value_or(0), seed.backOfficeLast.value_or(0), noted});
    if (QString::number(last + 1).size() > kMaxRunningDigits)
        return makeError(QStringLiteral("billnumber.range"),
                         QStringLiteral("the running number of %1 is exhausted").arg(seed.plan.prefix));
    return composeBillNumber(seed.plan, last);
}

void billRunning(QObject *context, std::function<void(QString)> done)
{
    prepareBillNumber(context, [done = std::move(done)](const BillNumberSeed &seed) {
        store::Store *store = objectBoxStore();
        Result<QString> number = store ? takeBillNumber(*store, seed) : Result<QString>(storeNotOpen());
        done(number ? *number : reportedFallback(number.error()));
    });
}

} // namespace zelu
