#pragma once

#include "store/entities/billobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/helpers/entityhelper.h"

namespace zelu
{

// Saved bills, and the four changes a stored bill header undergoes after saving. The updates
// find the first bill with the number (either document mode) and do nothing when there is none.
class BillHelper : public EntityHelper<BillObjectBoxStruct>
{
public:
    using EntityHelper::EntityHelper;
    FirstResult<BillObjectBoxStruct> selectByDocNumber(const QString &docNumber, int docMode) const;
    // The 100 newest bills of the mode, newest first, read as one page from the newest end.
    static constexpr int kHistoryPage = 100;
    ListResult<BillObjectBoxStruct> selectOrderByDateTimeDesc(int docMode) const;
    // The bill must be new: its id is assigned, written into it and returned.
    Result<std::int64_t> insert(BillObjectBoxStruct &bill) const;
    ListResult<BillObjectBoxStruct> selectSyncIsFalse() const;
    Result<std::int64_t> countSyncIsFalse() const;

    VoidResult updatesSyncSuccess(const QString &docNumber) const;
    VoidResult updatesFullVat(const QString &docNumber, const QString &taxId, const QString &branchNumber,
                              const QString &customerCode, const QString &name, const QString &address) const;
    VoidResult updatesIsCancel(const QString &reason, const QString &docNumber) const;
    VoidResult updateRePrintBill(const QString &docNumber) const;

    // The clock of the cancellation and reprint texts; tests set it.
    static std::function<Timestamp()> &clock();

private:
    VoidResult update(const QString &docNumber,
                      const std::function<void(BillObjectBoxStruct &)> &change) const;
};

// Shift openings, closings and cash movements.
class ShiftHelper : public EntityHelper<ShiftObjectBoxStruct>
{
public:
    using EntityHelper::EntityHelper;
    Result<std::int64_t> insert(ShiftObjectBoxStruct &shift) const;
    ListResult<ShiftObjectBoxStruct> selectSyncIsFalse() const;
    // None when no record has the key (the caller decides what that means).
    FirstResult<ShiftObjectBoxStruct> getByGuid(const QString &guidfixed) const
    {
        return first(ShiftObjectBoxStruct_::guidfixed, guidfixed);
    }
};

inline BillHelper &billHelper()
{
    return appWideHelper<BillHelper>();
}
inline ShiftHelper &shiftHelper()
{
    return appWideHelper<ShiftHelper>();
}

} // namespace zelu
