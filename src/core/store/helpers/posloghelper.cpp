/*
 * Reads and prunes the command log rows of open orders through EntityHelper's count, remove and
 * query calls. Hold counts and deletes share one condition builder, so the count and the delete of
 * the same hold and mode always select the same rows. The option removal builds its own condition
 * and removes at most one row.
 */
#include "posloghelper.h"

namespace zelu
{

namespace
{
// The line a command acts on; used only where the caller knows the line.
const store::StringProperty<PosLogObjectBoxStruct> kGuidRef(4, 9);
// Command code of an added option; the option removal matches only rows with this code.
constexpr int kCommandAddOption = 101;

// The rows of a hold: in both document modes, or in `docMode` only.
store::Condition holdRows(const QString &holdCode, std::optional<int> docMode = std::nullopt)
{
    store::Condition rows = PosLogObjectBoxStruct_::hold_code.equals(holdCode);
    // With a mode the hold condition is narrowed by AND; without one it spans both modes.
    if (docMode)
        rows = rows && PosLogObjectBoxStruct_::doc_mode.equals(*docMode);
    return rows;
}
} // namespace

Result<std::int64_t> PosLogHelper::insert(PosLogObjectBoxStruct &row) const
{
    return putOne(row);
}

Result<std::int64_t> PosLogHelper::holdCount(const QString &holdCode) const
{
    return countWhere(holdRows(holdCode));
}

Result<std::int64_t> PosLogHelper::deleteByHoldCode(const QString &holdCode) const
{
    return removeWhere(holdRows(holdCode));
}

Result<std::int64_t> PosLogHelper::holdCountByDocMode(const QString &holdCode, int docMode) const
{
    return countWhere(holdRows(holdCode, docMode));
}

Result<std::int64_t> PosLogHelper::deleteByHoldCodeDocMode(const QString &holdCode, int docMode) const
{
    return removeWhere(holdRows(holdCode, docMode));
}

ListResult<PosLogObjectBoxStruct> PosLogHelper::selectByGuidFixed(const QString &guidAutoFixed) const
{
    return query(PosLogObjectBoxStruct_::guid_auto_fixed.equals(guidAutoFixed)).andThen([](auto q) {
        // Rows come back in log time order.
        return q.order(PosLogObjectBoxStruct_::log_date_time).build().find();
    });
}

Result<bool> PosLogHelper::deleteByGuidCodeRefHoldCodeCommandCode(const QString &key, const QString &holdCode,
                                                                  const std::optional<QString> &guidRef) const
{
    // One box serves both the look-up and the removal.
    auto b = box();
    if (!b)
        return b.error();
    store::Condition c = PosLogObjectBoxStruct_::guid_code_ref.equals(key) &&
                         PosLogObjectBoxStruct_::hold_code.equals(holdCode) &&
                         PosLogObjectBoxStruct_::command_code.equals(kCommandAddOption);
    if (guidRef)
        c = c && kGuidRef.equals(*guidRef);
    auto found = b->query(c).build().findFirst();
    if (!found)
        return found.error();
    // No matching row is answered as false, not as an error.
    if (!found->has_value())
        return false;
    return b->remove((*found)->id);
}

} // namespace zelu
