#pragma once

#include "common/result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zelu
{

// The open orders whose bill is being made: from the moment their total is fixed for the bill
// (a staff device's close, the till's payment page) until the bill is saved or given up. While an
// order is marked, nothing may change it, its table or its tenders: the bill written is exactly
// the order its total was computed from. Every command that changes an order asks
// refuseWhileBilled first; the marks live in this process only (a restart ends every billing).

// Who is making the bill: a staff device's close (run by the local server) or the cashier's
// payment page.
enum class BillingBy { tableClose, till };

// Marks the open order `holdCode` ("T-5", "3") as being billed; marks are counted, and each
// beginBilling is ended by one endBilling. Table numbers are matched as the store matches them
// (letter case aside).
void beginBilling(const QString &holdCode, BillingBy by);
void endBilling(const QString &holdCode);
// One beginBilling and its endBilling: begun when made, ended by end() or at the latest when it
// goes (a wait given up on the way ends its billing too).
class BillingMark
{
public:
    BillingMark(const QString &holdCode, BillingBy by);
    ~BillingMark();
    BillingMark(const BillingMark &) = delete;
    BillingMark &operator=(const BillingMark &) = delete;
    void end();

private:
    QString m_holdCode;
    bool m_ended = false;
};

// Who bills the open order now, none when nobody does.
std::optional<BillingBy> billingOf(const QString &holdCode);
// The same for a table, by its number.
std::optional<BillingBy> billingOfTable(const QString &tableNumber);

// Refuses a change of any of these open orders while one of them is being billed: code
// kBeingBilled, the message translated for a waiter or a cashier, naming the order (its table
// for a table order).
inline const QString kBeingBilled = QStringLiteral("order.being_billed");
VoidResult refuseWhileBilled(const QStringList &holdCodes);
// The same for tables, by their numbers.
VoidResult refuseTablesWhileBilled(const QStringList &tableNumbers);

// The open order of a table.
inline QString tableHoldCode(const QString &tableNumber)
{
    return QStringLiteral("T-") + tableNumber;
}

} // namespace zelu
