/*
 * Keeps a count of open billings per order in one static hash for the process, keyed by the hold
 * code in the store's letter-case fold, so "T-a" and "T-A" share one mark. beginBilling and
 * endBilling raise and lower that count, and BillingMark ties one pair of them to an object's
 * life. billingOf and the refuse functions only read the hash.
 */
#include "tablebilling.h"

#include "common/log.h"
#include "common/translation.h"
#include "store/textfold.h"

#include <QHash>

namespace zelu
{

namespace
{

struct Billing {
    BillingBy by = BillingBy::till;
    int count = 0;
};

QHash<QString, Billing> &billings()
{
    static QHash<QString, Billing> marks;
    return marks;
}

QString keyOf(const QString &holdCode)
{
    return QString::fromStdString(store::foldText(holdCode));
}

} // namespace

// A later begin replaces `by` but keeps the count: begin(till), begin(tableClose), then one end
// leaves count 1 and billingOf says tableClose.
void beginBilling(const QString &holdCode, BillingBy by)
{
    Billing &mark = billings()[keyOf(holdCode)];
    mark.by = by;
    ++mark.count;
}

void endBilling(const QString &holdCode)
{
    const QString key = keyOf(holdCode);
    auto it = billings().find(key);
    // An end with no mark (or an extra end) changes nothing.
    if (it == billings().end())
        return;
    if (--it->count <= 0)
        billings().erase(it);
}

BillingMark::BillingMark(const QString &holdCode, BillingBy by) : m_holdCode(holdCode)
{
    beginBilling(holdCode, by);
}

BillingMark::~BillingMark()
{
    end();
}

void BillingMark::end()
{
    // Makes end() and the destructor end the billing only once, so an early end() is not undone
    // twice.
    if (m_ended)
        return;
    m_ended = true;
    endBilling(m_holdCode);
}

std::optional<BillingBy> billingOf(const QString &holdCode)
{
    const auto it = billings().constFind(keyOf(holdCode));
    if (it == billings().cend())
        return std::nullopt;
    return it->by;
}

std::optional<BillingBy> billingOfTable(const QString &tableNumber)
{
    return billingOf(tableHoldCode(tableNumber));
}

// Returns the error for the first billed code in list order; later codes are not looked at.
VoidResult refuseWhileBilled(const QStringList &holdCodes)
{
    for (const QString &holdCode : holdCodes) {
        if (!billingOf(holdCode))
            continue;
        qCInfo(lcOrder).noquote() << "change of" << holdCode << "refused: its bill is being made";
        // A table order's message names the table number (the code without "T-"), cut to 40
        // characters.
        const bool table = holdCode.startsWith(QStringLiteral("T-"));
        return makeError(kBeingBilled, language(table ? QStringLiteral("table_being_billed")
                                                      : QStringLiteral("order_being_billed"))
                                           .arg((table ? holdCode.mid(2) : holdCode).left(40)));
    }
    return {};
}

VoidResult refuseTablesWhileBilled(const QStringList &tableNumbers)
{
    QStringList holdCodes;
    for (const QString &number : tableNumbers)
        holdCodes.append(tableHoldCode(number));
    return refuseWhileBilled(holdCodes);
}

} // namespace zelu
