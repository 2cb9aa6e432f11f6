/*
 * Gives the four computed-order records their JSON reading and writing through one registration
 * each. The listed order is the key order of the JSON form, which the records treat as a wire
 * format. PosProcessModel lists every key as Optional, while the line, option and promotion
 * records list theirs without it.
 */
#include "posprocessmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

ZELU_JSON_RECORD(PosProcessDetailExtraModel, (guid_auto_fixed), (guid_code_or_ref), (guid_category), (index),
                 (barcode), (item_code), (item_name), (unit_code), (unit_name), (qty), (qty_fixed), (price),
                 (total_amount), (is_void), (price_exclude_vat_type), (is_except_vat), (price_exclude_vat),
                 (vat_type))

ZELU_JSON_RECORD(PosProcessDetailModel, (guid), (index), (barcode), (item_code), (item_name), (unit_code),
                 (unit_name), (qty), (price), (price_original), (discount_text), (discount), (total_amount),
                 (total_amount_with_extra), (is_void), (remark), (image_url), (price_exclude_vat_type),
                 (is_except_vat), (vat_type), (price_exclude_vat), (food_type), (extra))

ZELU_JSON_RECORD(PosProcessPromotionModel, (promotion_name), (discount_word), (discount))

ZELU_JSON_RECORD(PosProcessModel, (total_piece, Optional), (total_piece_vat, Optional),
                 (total_piece_except_vat, Optional), (total_vat_amount, Optional),
                 (detail_total_amount_before_discount, Optional), (total_amount, Optional),
                 (total_discount_from_promotion, Optional), (qr_code, Optional), (is_vat_register, Optional),
                 (vat_type, Optional), (vat_rate, Optional), (total_item_vat_amount, Optional),
                 (total_item_except_vat_amount, Optional), (details, Optional, errorsNameTheList),
                 (select_promotion_temp_list, Optional, errorsNameTheList),
                 (promotion_list, Optional, errorsNameTheList), (detail_discount_formula, Optional),
                 (detail_total_discount, Optional), (total_discount_vat_amount, Optional),
                 (total_discount_except_vat_amount, Optional), (amount_before_calc_vat, Optional),
                 (amount_after_calc_vat, Optional), (amount_except_vat, Optional),
                 (cash_round_amount, Optional), (total_amount_pay, Optional), (total_drink_amount, Optional),
                 (total_food_amount, Optional), (total_credit_card_amount, Optional),
                 (total_qr_code_amount, Optional), (total_cheque_amount, Optional),
                 (total_transfer_amount, Optional), (total_coupon_amount, Optional),
                 (total_credit_amount, Optional))

bool PosProcessModel::operator==(const PosProcessModel &other) const
{
    // Two orders compare equal exactly when their JSON forms do, so the comparison covers only the
    // fields listed above. Each comparison serializes both orders in full, lines and options
    // included.
    return toJson() == other.toJson();
}

} // namespace zelu
