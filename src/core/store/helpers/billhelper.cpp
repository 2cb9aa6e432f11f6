/*
 * Gives the bill and shift boxes their queries and in-place updates. Every bill update goes
 * through update, which finds the bill by doc number, applies a change and puts it back. Each
 * change except marking the bill sent also clears is_sync, so the edited bill is uploaded again.
 * Times written by cancel and reprint come from the replaceable clock.
 */
#include "billhelper.h"

#include "store/storeopen.h"

#include <algorithm>

namespace zelu
{

// A static std::function returned by reference, so a caller can swap the time source; it starts as
// Timestamp::now.
std::function<Timestamp()> &BillHelper::clock()
{
    static std::function<Timestamp()> now = [] { return Timestamp::now(); };
    return now;
}

FirstResult<BillObjectBoxStruct> BillHelper::selectByDocNumber(const QString &docNumber, int docMode) const
{
    return firstWhere(BillObjectBoxStruct_::doc_number.equals(docNumber) &&
                      BillObjectBoxStruct_::doc_mode.equals(docMode));
}

ListResult<BillObjectBoxStruct> BillHelper::selectOrderByDateTimeDesc(int docMode) const
{
    // A bill's id is given when it is saved and its time is the time of saving, so the newest
    // bills are the last of the box: one page is read from its end, not the whole box sorted.
    // Within the page they are put in time order, should the clock have been set back.
    auto page = query(BillObjectBoxStruct_::doc_mode.equals(docMode)).andThen([](auto q) {
        // true orders by id descending, so the limit keeps the kHistoryPage newest ids.
        return q.order(BillObjectBoxStruct_::id, true).build().limit(kHistoryPage).find();
    });
    if (page)
        std::stable_sort(page->begin(), page->end(),
                         [](const BillObjectBoxStruct &a, const BillObjectBoxStruct &b) {
                             // Puts the newest first; the stable sort keeps id order among bills
                             // with equal times.
                             return b.date_time < a.date_time;
                         });
    return page;
}

Result<std::int64_t> BillHelper::insert(BillObjectBoxStruct &bill) const
{
    return putOne(bill, store::PutMode::Insert);
}

ListResult<BillObjectBoxStruct> BillHelper::selectSyncIsFalse() const
{
    return findWhere(BillObjectBoxStruct_::is_sync.equals(false));
}

Result<std::int64_t> BillHelper::countSyncIsFalse() const
{
    return countWhere(BillObjectBoxStruct_::is_sync.equals(false));
}

VoidResult BillHelper::update(const QString &docNumber,
                              const std::function<void(BillObjectBoxStruct &)> &change) const
{
    auto b = box();
    if (!b)
        return b.error();
    // Matches doc_number alone, whatever the doc mode; only the first match is changed.
    auto found = b->query(BillObjectBoxStruct_::doc_number.equals(docNumber)).build().findFirst();
    if (!found)
        return found.error();
    // A missing bill is not an error: nothing is written and success is returned.
    if (!found->has_value())
        return {};
    BillObjectBoxStruct bill = std::move(**found);
    change(bill);
    // Put mode is used here, where insert uses PutMode::Insert, because the bill read back already
    // has its id.
    auto put = b->put(bill, store::PutMode::Put);
    return put ? VoidResult{} : VoidResult(put.error());
}

VoidResult BillHelper::updatesSyncSuccess(const QString &docNumber) const
{
    VoidResult r = update(docNumber, [](BillObjectBoxStruct &bill) { bill.is_sync = true; });
    // After a bill is marked sent, the unsent count is taken again and reported. A failed count
    // only skips the report; the result stays success.
    if (r)
        if (const Result<std::int64_t> unsent = countSyncIsFalse(); unsent)
            noteBillState(QString(), *unsent);
    return r;
}

VoidResult BillHelper::updatesFullVat(const QString &docNumber, const QString &taxId,
                                      const QString &branchNumber, const QString &customerCode,
                                      const QString &name, const QString &address) const
{
    return update(docNumber, [&](BillObjectBoxStruct &bill) {
        bill.full_vat_tax_id = taxId;
        bill.full_vat_branch_number = branchNumber;
        bill.customer_code = customerCode;
        bill.full_vat_name = name;
        bill.full_vat_address = address;
        bill.is_sync = false;
    });
}

VoidResult BillHelper::updatesIsCancel(const QString &reason, const QString &docNumber) const
{
    return update(docNumber, [&](BillObjectBoxStruct &bill) {
        bill.is_cancel = true;
        bill.cancel_date_time = clock()().toLocalString();
        bill.cancel_description = reason;
        bill.is_sync = false;
    });
}

VoidResult BillHelper::updateRePrintBill(const QString &docNumber) const
{
    return update(docNumber, [](BillObjectBoxStruct &bill) {
        // Each reprint appends its time, so the list keeps every reprint.
        bill.print_copy_bill_date_time.append(clock()().toLocalString());
        bill.is_sync = false;
    });
}

Result<std::int64_t> ShiftHelper::insert(ShiftObjectBoxStruct &shift) const
{
    // Uses putOne's default mode, whereas bills are saved with PutMode::Insert.
    return putOne(shift);
}

ListResult<ShiftObjectBoxStruct> ShiftHelper::selectSyncIsFalse() const
{
    return findWhere(ShiftObjectBoxStruct_::isSync.equals(false));
}

} // namespace zelu
