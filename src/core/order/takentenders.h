#pragma once

#include "posholdprocessmodel.h"

#include "common/result.h"
#include "payment/pospaymodel.h"
#include "store/entities/tenderobjectboxstruct.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zelu
{

namespace store
{
class Store;
}

// Payments taken for an open order before its bill is saved (cards approved, QR payments
// confirmed, transfers, cheques and coupons recorded) are kept in the store with the order they
// pay, so that a crash or a restart between taking the money and saving the bill loses none of
// them. The open order's payment record is what the cashier works on; the kept tenders follow
// it line for line. Cash is not kept (it is counted when the bill is paid). The amount put on the
// member's account is kept beside them with the member it was put on: no money taken (it is no
// tender to bill once or give back, and holds no table open), but the guests' own, so a restart
// before the bill loses it no more than a QR payment.

// An open order is known to its tenders by its hold code and its document mode: a sale and a
// return open on the same slot are two orders. The hold code goes with the order's lines: a
// table moved or merged onto another takes its tenders along (moveTenders).

// The record's payment lines as kept tenders of the order, list by list in the order of the
// bill's payments (cards, transfers, cheques, coupons, QR), each list in its own order.
std::vector<TenderObjectBoxStruct> tendersOf(const QString &holdCode, int docMode, const PosPayModel &record);

// Whether two records hold the same payment lines and amount on account (cash, discount and
// totals aside).
bool sameTenders(const PosPayModel &a, const PosPayModel &b);

// Makes the tenders kept for the order `hold` the payment lines of `record`, and its amount on
// account the record's, put on the order's member, in one write transaction: a line already kept
// stays as it is, a new line is added, a kept line the record no longer holds (the cashier deleted
// it) is removed. A failure leaves the kept tenders as they were.
VoidResult keepTenders(store::Store &store, const PosHoldProcessModel &hold, int docMode,
                       const PosPayModel &record);

// Makes the amount on account kept for the order of `docMode` the one its record holds, with the
// order's member (none when the record is of the other mode or holds none); its tenders stay as
// they are kept. For a record changed from outside the payment page (a remote terminal's copy).
VoidResult keepOnAccount(store::Store &store, const PosHoldProcessModel &hold, int docMode);

// The amount on account kept for the order of `docMode` is no longer kept: the order it was put
// for is cleared or ended without a bill. The caller clears the record's amount.
VoidResult forgetOnAccount(store::Store &store, const QString &holdCode, int docMode);

// Part of a bill's write transaction: the tenders kept for the order that the bill's payments
// `billed` hold are removed, the bill now holds them. A kept tender the bill does not hold stays
// with the open order, and so does what the kept amount on account holds beyond the bill's.
VoidResult takeOverTenders(store::Store &store, const QString &holdCode, int docMode,
                           const PosPayModel &billed);

// The payment lines and the amount on account kept for the order, as a record that holds only
// them. A kept line that does not read is left out (and logged).
Result<PosPayModel> keptPayments(store::Store &store, const QString &holdCode, int docMode);

// Whether any tender is kept for the hold, in either mode: an order that holds money taken is
// not deleted from outside the till (a remote terminal, a staff device); the cashier decides. An
// amount on account is no money taken.
Result<bool> holdsTenders(store::Store &store, const QString &holdCode);

// Makes the open order's payment record the one of `docMode`: when the record last held the
// lines of the other mode, its lines become those kept for this mode. The sale screen and the
// payment page of one mode call it before they show or change the record.
void bindPaymentsToMode(PosHoldProcessModel &hold, int docMode);

// The tenders of a sale kept for `fromHold` go to `toHold` (a table's guests moved or merged
// onto another table take their money with their lines), in the caller's write transaction when
// one runs; so does the amount on account, added to the target's (whose member comes first).
// Nothing is kept for `fromHold` afterwards.
VoidResult moveTenders(store::Store &store, const QString &fromHold, const QString &toHold);
// Once that write is done: the sale payment lines of `fromHold`'s record join `toHold`'s, and so
// do the amount put on the customer's account and the member the order is billed to (the
// target's own member stays when it has one). `fromHold` keeps none of them.
void moveHeldPayments(const QString &fromHold, const QString &toHold);

// What the cashier chose for the money of an order cleared: each tender is given back to the
// customer (a card or QR payment voided or refunded, a transfer refunded, a cheque or coupon
// handed back). In one write transaction every tender kept for the order leaves the store and a
// shift record per tender says what was given back, by whom and for which order, so the shift
// close and the back office account for it. The amount on account kept for the order goes with
// it (nothing to give back). The open order's record loses its payment lines.
// Answers one line per tender for the cashier ("200.00 by PromptPay given back"), in order.
Result<QStringList> giveBackTenders(store::Store &store, PosHoldProcessModel &hold, int docMode);

// One text per payment line of the record, as the cashier knows it ("200.00 by PromptPay").
QStringList tenderTexts(const PosPayModel &record);

// Removes from `record` the payment lines that `billed` holds, one for one: after a bill is
// saved, its open order no longer holds the payments the bill took over.
void dropBilledLines(PosPayModel &record, const PosPayModel &billed);

// After a bill of the open order is saved, whoever saved it (the payment page, a staff device's
// close): the order no longer holds what the bill took over: the payment lines `billed` holds,
// the amount put on account it carried, and the member and salesperson the bill was made out
// to. Payments taken while the bill was being saved stay with the order.
void orderTookBill(PosHoldProcessModel &hold, const PosPayModel &billed);

// At start, once the store is open: puts every kept tender back into the payment record of the
// open order it pays (an order missing from the hold results is added) and tells the cashier of
// each one that the record did not hold yet ("200.00 by PromptPay was taken before the restart").
// A kept amount on account goes back onto its order's record the same way, and the member it was
// put on becomes the order's member again.
void restoreTenders();

} // namespace zelu
