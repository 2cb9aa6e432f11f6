#include "posloghelper.h"

namespace zelu
{

namespace
{
// The line a command acts on; used only where the caller knows the line.
const store::StringProperty<PosLogObjectBoxStruct> kGuidRef(4, 9);
constexpr int kCommandAddOption = 101;
} // namespace

Result<std::int64_t> PosLogHelper::insert(PosLogObjectBoxStruct &row) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->put(row);
}

Result<std::int64_t> PosLogHelper::holdCount(const QString &holdCode) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->query(PosLogObjectBoxStruct_::hold_code.equals(holdCode)).build().count();
}

Result<std::int64_t> PosLogHelper::deleteByHoldCode(const QString &holdCode) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->query(PosLogObjectBoxStruct_::hold_code.equals(holdCode)).build().remove();
}

Result<std::int64_t> PosLogHelper::holdCountByDocMode(const QString &holdCode, int docMode) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b
        ->query(PosLogObjectBoxStruct_::hold_code.equals(holdCode) &&
                PosLogObjectBoxStruct_::doc_mode.equals(docMode))
        .build()
        .count();
}

Result<std::int64_t> PosLogHelper::deleteByHoldCodeDocMode(const QString &holdCode, int docMode) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b
        ->query(PosLogObjectBoxStruct_::hold_code.equals(holdCode) &&
                PosLogObjectBoxStruct_::doc_mode.equals(docMode))
        .build()
        .remove();
}

ListResult<PosLogObjectBoxStruct> PosLogHelper::selectByGuidFixed(const QString &guidAutoFixed) const
{
    auto b = box();
    if (!b)
        return b.error();
    return b->query(PosLogObjectBoxStruct_::guid_auto_fixed.equals(guidAutoFixed))
        .order(PosLogObjectBoxStruct_::log_date_time)
        .build()
        .find();
}

Result<bool> PosLogHelper::deleteByGuidCodeRefHoldCodeCommandCode(const QString &key, const QString &holdCode,
                                                                  const std::optional<QString> &guidRef) const
{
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
    if (!found->has_value())
        return false;
    return b->remove((*found)->id);
}

PosLogHelper &posLogHelper()
{
    static PosLogHelper helper;
    return helper;
}

} // namespace zelu
