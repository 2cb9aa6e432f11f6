#include "replayrows.h"

#include "store/boxcore.h"
#include "store/entities/queryproperties.h"
#include "store/store.h"

#include <algorithm>

namespace zelu
{

namespace
{

// Property ids of the command row's record.
enum Field : int {
    GuidAutoFixed = 2,
    GuidRef = 4,
    GuidCodeRef = 5,
    LogDateTime = 6,
    CommandCode = 8,
    ExtraCode = 11,
    RemarkText = 12,
    DiscountText = 13,
    Code = 14,
    Price = 15,
    Name = 16,
    Qty = 17,
    QtyFixed = 18,
    UnitCode = 21,
    UnitName = 22,
    Barcode = 23,
    IsExceptVat = 25,
    PriceExcludeVatType = 26,
};

// The texts and values of a new line (add-item) or a new option (option row).
void readItem(const store::RecordView &view, ReplayRow &row)
{
    row.guidAutoFixed = view.getString(GuidAutoFixed);
    row.barcode = view.getString(Barcode);
    row.code = view.getString(Code);
    row.name = view.getString(Name);
    row.unitCode = view.getString(UnitCode);
    row.unitName = view.getString(UnitName);
    row.qty = view.getDouble(Qty);
    row.price = view.getDouble(Price);
    row.priceExcludeVatType = view.getBool(PriceExcludeVatType);
    row.isExceptVat = view.getBool(IsExceptVat);
}

ReplayRow readReplayRow(std::int64_t id, const store::RecordView &view)
{
    ReplayRow row;
    row.id = id;
    row.logMillis = view.getDateMillis(LogDateTime);
    row.commandCode = view.getLong(CommandCode);
    switch (row.commandCode) {
    case LogCommand::AddItem:
        readItem(view, row);
        {
            const QString extra = view.getString(ExtraCode);
            row.deviceLine = extra == kDeviceLineMark;
            row.joinedOrder = extra == kJoinedOrderMark;
        }
        break;
    case LogCommand::AddOption:
        readItem(view, row);
        row.guidRef = view.getString(GuidRef);
        row.guidCodeRef = view.getString(GuidCodeRef);
        row.qtyFixed = view.getDouble(QtyFixed);
        break;
    case LogCommand::QtyPlusOne:
    case LogCommand::QtyMinusOne:
    case LogCommand::VoidLine:
        row.guidRef = view.getString(GuidRef);
        break;
    case LogCommand::SetQty:
        row.guidRef = view.getString(GuidRef);
        row.qty = view.getDouble(Qty);
        break;
    case LogCommand::SetPrice:
        row.guidRef = view.getString(GuidRef);
        row.price = view.getDouble(Price);
        break;
    case LogCommand::LineDiscount:
        row.guidRef = view.getString(GuidRef);
        row.discountText = view.getString(DiscountText);
        break;
    case LogCommand::Remark:
        row.guidRef = view.getString(GuidRef);
        row.remark = view.getString(RemarkText);
        break;
    default:
        break; // a code the replay does not know: only its code counts
    }
    return row;
}

} // namespace

ReplayRow replayRowOf(const PosLogObjectBoxStruct &r)
{
    ReplayRow row;
    row.id = r.id;
    row.logMillis = r.log_date_time.millis();
    row.commandCode = r.command_code;
    row.guidAutoFixed = r.guid_auto_fixed;
    row.guidRef = r.guid_ref;
    row.guidCodeRef = r.guid_code_ref;
    row.barcode = r.barcode;
    row.code = r.code;
    row.name = r.name;
    row.unitCode = r.unit_code;
    row.unitName = r.unit_name;
    row.remark = r.remark;
    row.discountText = r.discount_text;
    row.qty = r.qty;
    row.qtyFixed = r.qty_fixed;
    row.price = r.price;
    row.priceExcludeVatType = r.price_exclude_vat_type;
    row.isExceptVat = r.is_except_vat;
    row.deviceLine = r.command_code == LogCommand::AddItem && r.extra_code == kDeviceLineMark;
    row.joinedOrder = r.command_code == LogCommand::AddItem && r.extra_code == kJoinedOrderMark;
    return row;
}

Result<std::vector<ReplayRow>> selectReplayRows(store::Store &store, const QString &holdCode, std::int64_t docMode)
{
    using P = PosLogObjectBoxStruct_;
    store::QuerySpec spec;
    spec.condition = P::hold_code.equals(holdCode) && P::is_void.equals(0) && P::doc_mode.equals(docMode) &&
                     P::success.equals(0);
    // No ordering is asked of the store: it would keep a sort key per row. The rows come in id
    // order, which is log order but for rows stored out of time (a remote terminal's); the sort
    // below puts those right, ties by id as the store would.
    std::vector<ReplayRow> rows;
    store::BoxCore log(&store, store::Binding<PosLogObjectBoxStruct>::entityId);
    const VoidResult read = log.find(
        spec, [&rows](std::int64_t id, const store::RecordView &view) { rows.push_back(readReplayRow(id, view)); });
    if (!read)
        return read.error();
    sortReplayRows(rows);
    return rows;
}

void sortReplayRows(std::vector<ReplayRow> &rows)
{
    const auto before = [](const ReplayRow &a, const ReplayRow &b) {
        if (a.logMillis != b.logMillis)
            return a.logMillis < b.logMillis;
        return a.id < b.id;
    };
    // The store hands them over in time order already; only ties may need their ids.
    if (std::is_sorted(rows.begin(), rows.end(), before))
        return;
    std::stable_sort(rows.begin(), rows.end(), before);
}

} // namespace zelu
