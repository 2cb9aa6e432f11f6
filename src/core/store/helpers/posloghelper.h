#pragma once

#include "store/entities/poslogobjectboxstruct.h"
#include "store/helpers/entityhelper.h"

#include <optional>

namespace zelu
{

// The command log of open orders.
class PosLogHelper : public EntityHelper<PosLogObjectBoxStruct>
{
public:
    using EntityHelper::EntityHelper;
    Result<std::int64_t> insert(PosLogObjectBoxStruct &row) const;
    // Rows of the hold in both document modes, open and billed alike.
    Result<std::int64_t> holdCount(const QString &holdCode) const;
    Result<std::int64_t> deleteByHoldCode(const QString &holdCode) const;
    // Rows of the hold in one document mode only: paying a return must never touch an open
    // sale on the same hold, nor clearing a sale a return.
    Result<std::int64_t> holdCountByDocMode(const QString &holdCode, int docMode) const;
    Result<std::int64_t> deleteByHoldCodeDocMode(const QString &holdCode, int docMode) const;
    ListResult<PosLogObjectBoxStruct> selectByGuidFixed(const QString &guidAutoFixed) const;
    // Removes the first command-101 row of the hold for the option key. With `guidRef` the row
    // must also belong to that line, so unticking a choice on one line never removes the same
    // choice from another line of the hold.
    Result<bool>
    deleteByGuidCodeRefHoldCodeCommandCode(const QString &key, const QString &holdCode,
                                           const std::optional<QString> &guidRef = std::nullopt) const;
};

inline PosLogHelper &posLogHelper()
{
    return appWideHelper<PosLogHelper>();
}

} // namespace zelu
