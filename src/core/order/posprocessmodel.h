#pragma once

#include "common/json.h"
#include "common/result.h"
#include "model/promotiontempmodel.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zelu
{

// The computed order and its parts: what one replay of an open order's command log produces.
// These records travel as JSON inside the open-order record to customer displays, remote
// terminals and staff devices, so their key order and kinds are a wire format: every writer
// writes every field in declaration order, reals as JSON reals, integers as JSON integers.

// One option choice attached to a computed line. Every key is required on read.
struct PosProcessDetailExtraModel {
    QString guid_auto_fixed;  // the option row's own key
    QString guid_code_or_ref; // the product choice's guid
    QString guid_category;    // always empty from the replay
    std::int64_t index = 0;   // 1 + the options the line had when this one was attached
    QString barcode;
    QString item_code;
    QString item_name; // JSON text of the choice's names per language
    QString unit_code;
    QString unit_name;
    double qty = 0.0;       // follows the line's quantity after any later command on the line
    double qty_fixed = 0.0; // the choice's own quantity; carried only
    double price = 0.0;
    double total_amount = 0.0;
    bool is_void = false; // the line's void flag when the option was attached
    bool price_exclude_vat_type = false;
    bool is_except_vat = false; // decides whether the amount counts as VAT-able or exempt
    double price_exclude_vat = 0.0;
    std::int64_t vat_type = 0;

    Json toJson() const;
    static Result<PosProcessDetailExtraModel> fromJson(const Json &object);
    bool operator==(const PosProcessDetailExtraModel &) const = default;
};

// One computed line, made by an add-item row and changed by the rows that address its guid.
// Every key is required on read.
struct PosProcessDetailModel {
    QString guid;           // guid_auto_fixed of the add-item row
    std::int64_t index = 0; // creation sequence within the replay, from 0
    QString barcode;
    QString item_code;
    QString item_name; // JSON text of names per language
    QString unit_code;
    QString unit_name; // JSON text of names per language
    double qty = 0.0;
    double price = 0.0;
    double price_original = 0.0; // price of the add-item row; price changes and merges keep it
    QString discount_text;       // line discount formula
    double discount = 0.0;
    double total_amount = 0.0; // qty x price to two decimals
    double total_amount_with_extra =
        0.0; // total_amount + the options' amounts, as of the last recompute of the line
    bool is_void = false;
    QString remark;
    QString image_url;
    bool price_exclude_vat_type = false;
    bool is_except_vat = false;
    std::int64_t vat_type = 0;
    double price_exclude_vat = 0.0;
    std::int64_t food_type = 0; // 0 food, 1 and 2 drinks, anything else neither
    std::vector<PosProcessDetailExtraModel> extra;

    Json toJson() const;
    static Result<PosProcessDetailModel> fromJson(const Json &object);
    bool operator==(const PosProcessDetailModel &) const = default;
};

// One applied promotion. Every key is required on read.
struct PosProcessPromotionModel {
    QString promotion_name;
    QString discount_word; // the promotion's discount formula
    double discount = 0.0;

    Json toJson() const;
    static Result<PosProcessPromotionModel> fromJson(const Json &object);
    bool operator==(const PosProcessPromotionModel &) const = default;
};

// The computed order. Every key is optional on read (missing or null reads as the default
// below); a present key of the wrong kind makes the record unreadable.
struct PosProcessModel {
    double total_piece = 0.0;
    double total_piece_vat = 0.0;
    double total_piece_except_vat = 0.0;
    double total_vat_amount = 0.0;
    double detail_total_amount_before_discount = 0.0;
    double total_amount = 0.0; // after the bill discount and VAT; not rounded
    double total_discount_from_promotion = 0.0;
    QString qr_code; // set by the payment screen, never by the order engine
    bool is_vat_register = false;
    std::int64_t vat_type = 0; // 0 prices include VAT, anything else VAT is added
    double vat_rate = 0.0;
    double total_item_vat_amount = 0.0;
    double total_item_except_vat_amount = 0.0;
    std::vector<PosProcessDetailModel> details;
    // Promotions considered; the terminal keeps none, so its own orders carry this empty.
    std::vector<PromotionTempModel> select_promotion_temp_list;
    std::vector<PosProcessPromotionModel> promotion_list;
    QString detail_discount_formula;
    double detail_total_discount = 0.0;
    double total_discount_vat_amount = 0.0;
    double total_discount_except_vat_amount = 0.0;
    double amount_before_calc_vat = 0.0;
    double amount_after_calc_vat = 0.0;
    double amount_except_vat = 0.0;
    double cash_round_amount = 0.0;
    double total_amount_pay = 0.0;
    double total_drink_amount = 0.0;
    double total_food_amount = 0.0;
    // Filled by the payment screen; 0 from the order engine.
    double total_credit_card_amount = 0.0;
    double total_qr_code_amount = 0.0;
    double total_cheque_amount = 0.0;
    double total_transfer_amount = 0.0;
    double total_coupon_amount = 0.0;
    double total_credit_amount = 0.0;

    Json toJson() const;
    static Result<PosProcessModel> fromJson(const Json &object);
    // Equal when their JSON forms are (promotion records have no comparison of their own).
    bool operator==(const PosProcessModel &other) const;
};

// What a recompute hands back to its caller (no JSON form): the line that the last add-item
// row created or merged into, and the command code of the last row replayed.
struct PosProcessResultModel {
    QString lineGuid;
    std::int64_t commandCode = 0;
    // The log time of the last row replayed (0 for none): a row logged at that time or later
    // comes after every one of them.
    std::int64_t lastLogMillis = 0;
    // Whether the last line of the order is a staff device's line, which no add-item row joins.
    bool lastLineFromDevice = false;
    // The add-item rows that joined a line before them, by key: the line they joined. Rows saved
    // by an earlier version carry no mark of a staff device's line, so two of its lines of one
    // dish may still be one line here; a device command on the second is judged on that one.
    QHash<QString, QString> joinedInto;
    // The store ids of the rows replayed, ascending, and how many lines their add-item rows
    // started (lines dropped at 0 included): what a later change of a few lines is weighed on.
    std::vector<std::int64_t> rowIds;
    std::int64_t linesMade = 0;

    bool operator==(const PosProcessResultModel &) const = default;
};

// The per-barcode sums of the promotion pass (no JSON form).
struct PromotionProcessByModel {
    QString barcode;
    double amount = 0.0; // minus the lines' summed total_amount
    double sum_qty = 0.0;
    double extra_amount = 0.0; // minus the lines' summed option amounts

    bool operator==(const PromotionProcessByModel &) const = default;
};

} // namespace zelu
