#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/timestamp.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// The values a caller may leave out when it makes a command log row; each member holds the
// default a new row gets. Callers name what they give: `{.guid_ref = line, .qty = 2.0}`.
struct PosLogOptions {
    std::int64_t id = 0;
    QString guid_ref{};
    QString guid_code_ref{};
    std::int64_t is_void = 0;
    std::int64_t success = 0;
    QString extra_code{};
    QString remark{};
    QString discount_text{};
    QString code{};
    double price = 0.0;
    QString name{};
    double qty = 0.0;
    double qty_fixed = 0.0;
    QString default_code{};
    bool selected = false;
    QString unit_code{};
    QString unit_name{};
    QString barcode{};
    bool price_exclude_vat_type = false;
    bool is_except_vat = false;
    double price_exclude_vat = 0.0;
};

// One command given to an open order (hold code + document mode). The rows of a hold, replayed
// in log time order, are the only persistent form of an open order; the order engine rebuilds
// the computed order from them. Command codes: 1 add item, 2 quantity +1, 3 quantity -1,
// 4 set quantity, 5 set price, 6 line discount formula, 8 remark, 9 void line, 101 option choice.
struct PosLogObjectBoxStruct {
    // A new row with a fresh random key in guid_auto_fixed. The key cannot be passed: a caller
    // that must keep a given key (a row posted by another terminal) assigns it afterwards.
    PosLogObjectBoxStruct(std::int64_t commandCode, std::int64_t docMode, const QString &holdCode,
                          const Timestamp &logDateTime, const PosLogOptions &options = {});

    std::int64_t id = 0;
    QString guid_auto_fixed{}; // the row's own key; for command 1 also the id of the line it adds
    std::int64_t doc_mode = 1; // 1 sale, 2 return
    QString guid_ref{};        // the guid_auto_fixed of the command-1 row whose line is acted on
    QString guid_code_ref{};   // command 101 from the sale screen: the chosen option's id
    Timestamp log_date_time{}; // replay order
    QString hold_code{};
    std::int64_t command_code = 0;
    std::int64_t is_void = 0; // 0 live; only live rows are replayed
    std::int64_t success = 0; // 0 open, 1 billed
    QString extra_code{};
    QString remark{};
    QString discount_text{};
    QString code{}; // command 101 from the order pipeline: the chosen option's id
    double price = 0.0;
    QString name{}; // JSON text of the item's or option's names
    double qty = 0.0;
    double qty_fixed = 0.0;
    QString default_code{};
    bool selected = false;
    QString unit_code{};
    QString unit_name{}; // JSON text of the unit's names
    QString barcode{};
    bool price_exclude_vat_type = false;
    bool is_except_vat = false;
    double price_exclude_vat = 0.0;

    Json toJson() const;
    // Reads a row posted as JSON; the row keeps the sender's guid_auto_fixed.
    static Result<PosLogObjectBoxStruct> fromJson(const Json &object);

    bool operator==(const PosLogObjectBoxStruct &) const = default;

private:
    struct KeepKey {
    };
    PosLogObjectBoxStruct(KeepKey, std::int64_t commandCode, std::int64_t docMode, const QString &holdCode,
                          const Timestamp &logDateTime, const PosLogOptions &options);
    friend PosLogObjectBoxStruct readPosLogRecord(const store::RecordView &view);
};

std::int64_t writePosLogRecord(const PosLogObjectBoxStruct &row, store::RecordBuilder &builder);
PosLogObjectBoxStruct readPosLogRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::PosLogObjectBoxStruct, 9, zelu::writePosLogRecord, zelu::readPosLogRecord)
