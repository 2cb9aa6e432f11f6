#include "billhelper.h"

#include "store/storeopen.h"

namespace zelu
{

std::function<Timestamp()> &BillHelper::clock()
{
    static std::function<Timestamp()> now = [] { return Timestamp::now(); };
    return now;
}

FirstResult<BillObjectBoxStruct> BillHelper::selectByDocNumber(const QString &docNumber, int docMode) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b
        ->query(BillObjectBoxStruct_::doc_number.equals(docNumber) &&
                BillObjectBoxStruct_::doc_mode.equals(docMode))
        .build()
        .findFirst();
}

ListResult<BillObjectBoxStruct> BillHelper::selectOrderByDateTimeDesc(int docMode) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->query(BillObjectBoxStruct_::doc_mode.equals(docMode))
        .order(BillObjectBoxStruct_::date_time, true)
        .build()
        .limit(100)
        .find();
}

Result<std::int64_t> BillHelper::insert(BillObjectBoxStruct &bill) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->put(bill, store::PutMode::Insert);
}

ListResult<BillObjectBoxStruct> BillHelper::selectSyncIsFalse() const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->query(BillObjectBoxStruct_::is_sync.equals(false)).build().find();
}

Result<std::int64_t> BillHelper::countSyncIsFalse() const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->query(BillObjectBoxStruct_::is_sync.equals(false)).build().count();
}

VoidResult BillHelper::update(const QString &docNumber,
                              const std::function<void(BillObjectBoxStruct &)> &change) const
{
    auto b = box();
    if (!b)
        return b.error();
    auto found = b->query(BillObjectBoxStruct_::doc_number.equals(docNumber)).build().findFirst();
    if (!found)
        return found.error();
    if (!found->has_value())
        return {};
    BillObjectBoxStruct bill = std::move(**found);
    change(bill);
    auto put = b->put(bill, store::PutMode::Put);
    return put ? VoidResult{} : VoidResult(put.error());
}

VoidResult BillHelper::updatesSyncSuccess(const QString &docNumber) const
{
    VoidResult r = update(docNumber, [](BillObjectBoxStruct &bill) { bill.is_sync = true; });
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
        bill.print_copy_bill_date_time.append(clock()().toLocalString());
        bill.is_sync = false;
    });
}

Result<std::int64_t> ShiftHelper::insert(ShiftObjectBoxStruct &shift) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->put(shift);
}

ListResult<ShiftObjectBoxStruct> ShiftHelper::selectSyncIsFalse() const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->query(ShiftObjectBoxStruct_::isSync.equals(false)).build().find();
}

// The application-wide helpers: they hold no box and use whatever store is open at each call.
BillHelper &billHelper()
{
    static BillHelper helper;
    return helper;
}

ShiftHelper &shiftHelper()
{
    static ShiftHelper helper;
    return helper;
}

} // namespace zelu
