#pragma once

#include "common/result.h"
#include "store/entities/poslogobjectboxstruct.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zelu
{

namespace store
{
class Store;
}

// The command codes of the log that the replay knows.
struct LogCommand {
    static constexpr std::int64_t AddItem = 1;
    static constexpr std::int64_t QtyPlusOne = 2;
    static constexpr std::int64_t QtyMinusOne = 3;
    static constexpr std::int64_t SetQty = 4;
    static constexpr std::int64_t SetPrice = 5;
    static constexpr std::int64_t LineDiscount = 6;
    static constexpr std::int64_t Remark = 8;
    static constexpr std::int64_t VoidLine = 9;
    static constexpr std::int64_t AddOption = 101;
};

// The extra_code of an add-item row that starts a staff device's line (the table order pipeline
// and a split write it). Such a line is an order line of its own: the replay joins no other row's
// item to it, nor it to the line before it, so every correction the till makes on it names that
// device line alone. The sale screen leaves extra_code empty, and its own scans join as before.
inline constexpr QLatin1String kDeviceLineMark{"device-line"};

// The extra_code of the first of the till's add-item rows of an order merged onto another
// table's order. Its item starts a line of its own instead of joining the last line of the order
// it came to, as it joined none in its own order, so the till's corrections that name it still
// find it; the rows after it join it as they did before the merge.
inline constexpr QLatin1String kJoinedOrderMark{"joined-order"};

// A command row as the replay reads it: the store record's fields that its command uses, and
// no others. An add-item or option row carries its line's texts; a quantity, price, remark,
// void or discount row only the line it acts on and its own value; a row of any other code only
// its code. So a replay decodes no text it would not use.
struct ReplayRow {
    std::int64_t id = 0;
    std::int64_t logMillis = 0;
    std::int64_t commandCode = 0;
    QString guidAutoFixed;
    QString guidRef;
    QString guidCodeRef;
    QString barcode;
    QString code;
    QString name;
    QString unitCode;
    QString unitName;
    QString remark;
    QString discountText;
    double qty = 0.0;
    double qtyFixed = 0.0;
    double price = 0.0;
    bool priceExcludeVatType = false;
    bool isExceptVat = false;
    bool deviceLine = false;  // an add-item row marked kDeviceLineMark
    bool joinedOrder = false; // an add-item row marked kJoinedOrderMark
};

// The same reduction of a row already read whole.
ReplayRow replayRowOf(const PosLogObjectBoxStruct &row);

// The open rows of the hold (any letter case) and document mode: not void, not billed; in
// replay order. Errors: those of the store's read.
Result<std::vector<ReplayRow>> selectReplayRows(store::Store &store, const QString &holdCode, std::int64_t docMode);

// Puts rows in replay order: log time (in the stored milliseconds), ties by store id, then in
// the order given.
void sortReplayRows(std::vector<ReplayRow> &rows);

} // namespace zelu
