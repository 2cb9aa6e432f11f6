#pragma once

#include "common/result.h"
#include "payment/pospaymodel.h"
#include "store/entities/tenderobjectboxstruct.h"

#include <QString>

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
// it line for line. Cash is not kept (it is counted when the bill is paid), nor the amount put
// on the customer's account, which is no money taken.

// The record's payment lines as kept tenders of `holdCode`, list by list in the order of the
// bill's payments (cards, transfers, cheques, coupons, QR), each list in its own order.
std::vector<TenderObjectBoxStruct> tendersOf(const QString &holdCode, const PosPayModel &record);

// Whether two records hold the same payment lines (cash, discount and totals aside).
bool sameTenders(const PosPayModel &a, const PosPayModel &b);

// Makes the tenders kept for `holdCode` the payment lines of `record`, in one write transaction:
// a line already kept stays as it is, a new line is added, a kept line the record no longer
// holds (the cashier deleted it) is removed. A failure leaves the kept tenders as they were.
VoidResult keepTenders(store::Store &store, const QString &holdCode, const PosPayModel &record);

// Part of a bill's write transaction: the tenders kept for `holdCode` that the bill's payments
// `billed` hold are removed, the bill now holds them. A kept tender the bill does not hold stays
// with the open order.
VoidResult takeOverTenders(store::Store &store, const QString &holdCode, const PosPayModel &billed);

// Removes from `record` the payment lines that `billed` holds, one for one: after a bill is
// saved, its open order no longer holds the payments the bill took over.
void dropBilledLines(PosPayModel &record, const PosPayModel &billed);

// At start, once the store is open: puts every kept tender back into the payment record of the
// open order it pays (an order missing from the hold results is added) and tells the cashier of
// each one that the record did not hold yet ("200.00 by PromptPay was taken before the restart").
void restoreTenders();

} // namespace zelu
