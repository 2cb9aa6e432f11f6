#include "posprocessmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of PosProcessDetailExtraModel, in JSON key order.
constexpr auto posProcessDetailExtraModelFields = std::tuple{
    json::field("guid_auto_fixed", &PosProcessDetailExtraModel::guid_auto_fixed),
    json::field("guid_code_or_ref", &PosProcessDetailExtraModel::guid_code_or_ref),
    json::field("guid_category", &PosProcessDetailExtraModel::guid_category),
    json::field("index", &PosProcessDetailExtraModel::index),
    json::field("barcode", &PosProcessDetailExtraModel::barcode),
    json::field("item_code", &PosProcessDetailExtraModel::item_code),
    json::field("item_name", &PosProcessDetailExtraModel::item_name),
    json::field("unit_code", &PosProcessDetailExtraModel::unit_code),
    json::field("unit_name", &PosProcessDetailExtraModel::unit_name),
    json::field("qty", &PosProcessDetailExtraModel::qty),
    json::field("qty_fixed", &PosProcessDetailExtraModel::qty_fixed),
    json::field("price", &PosProcessDetailExtraModel::price),
    json::field("total_amount", &PosProcessDetailExtraModel::total_amount),
    json::field("is_void", &PosProcessDetailExtraModel::is_void),
    json::field("price_exclude_vat_type", &PosProcessDetailExtraModel::price_exclude_vat_type),
    json::field("is_except_vat", &PosProcessDetailExtraModel::is_except_vat),
    json::field("price_exclude_vat", &PosProcessDetailExtraModel::price_exclude_vat),
    json::field("vat_type", &PosProcessDetailExtraModel::vat_type),
};

// The fields of PosProcessDetailModel, in JSON key order.
constexpr auto posProcessDetailModelFields = std::tuple{
    json::field("guid", &PosProcessDetailModel::guid),
    json::field("index", &PosProcessDetailModel::index),
    json::field("barcode", &PosProcessDetailModel::barcode),
    json::field("item_code", &PosProcessDetailModel::item_code),
    json::field("item_name", &PosProcessDetailModel::item_name),
    json::field("unit_code", &PosProcessDetailModel::unit_code),
    json::field("unit_name", &PosProcessDetailModel::unit_name),
    json::field("qty", &PosProcessDetailModel::qty),
    json::field("price", &PosProcessDetailModel::price),
    json::field("price_original", &PosProcessDetailModel::price_original),
    json::field("discount_text", &PosProcessDetailModel::discount_text),
    json::field("discount", &PosProcessDetailModel::discount),
    json::field("total_amount", &PosProcessDetailModel::total_amount),
    json::field("total_amount_with_extra", &PosProcessDetailModel::total_amount_with_extra),
    json::field("is_void", &PosProcessDetailModel::is_void),
    json::field("remark", &PosProcessDetailModel::remark),
    json::field("image_url", &PosProcessDetailModel::image_url),
    json::field("price_exclude_vat_type", &PosProcessDetailModel::price_exclude_vat_type),
    json::field("is_except_vat", &PosProcessDetailModel::is_except_vat),
    json::field("vat_type", &PosProcessDetailModel::vat_type),
    json::field("price_exclude_vat", &PosProcessDetailModel::price_exclude_vat),
    json::field("food_type", &PosProcessDetailModel::food_type),
    json::field("extra", &PosProcessDetailModel::extra),
};

// The fields of PosProcessPromotionModel, in JSON key order.
constexpr auto posProcessPromotionModelFields = std::tuple{
    json::field("promotion_name", &PosProcessPromotionModel::promotion_name),
    json::field("discount_word", &PosProcessPromotionModel::discount_word),
    json::field("discount", &PosProcessPromotionModel::discount),
};

// The fields of PosProcessModel, in JSON key order.
constexpr auto posProcessModelFields = std::tuple{
    json::field("total_piece", &PosProcessModel::total_piece, Rule::Optional),
    json::field("total_piece_vat", &PosProcessModel::total_piece_vat, Rule::Optional),
    json::field("total_piece_except_vat", &PosProcessModel::total_piece_except_vat, Rule::Optional),
    json::field("total_vat_amount", &PosProcessModel::total_vat_amount, Rule::Optional),
    json::field("detail_total_amount_before_discount", &PosProcessModel::detail_total_amount_before_discount,
                Rule::Optional),
    json::field("total_amount", &PosProcessModel::total_amount, Rule::Optional),
    json::field("total_discount_from_promotion", &PosProcessModel::total_discount_from_promotion,
                Rule::Optional),
    json::field("qr_code", &PosProcessModel::qr_code, Rule::Optional),
    json::field("is_vat_register", &PosProcessModel::is_vat_register, Rule::Optional),
    json::field("vat_type", &PosProcessModel::vat_type, Rule::Optional),
    json::field("vat_rate", &PosProcessModel::vat_rate, Rule::Optional),
    json::field("total_item_vat_amount", &PosProcessModel::total_item_vat_amount, Rule::Optional),
    json::field("total_item_except_vat_amount", &PosProcessModel::total_item_except_vat_amount,
                Rule::Optional),
    json::field("details", &PosProcessModel::details, Rule::Optional).errorsNameTheList(),
    json::field("select_promotion_temp_list", &PosProcessModel::select_promotion_temp_list, Rule::Optional)
        .errorsNameTheList(),
    json::field("promotion_list", &PosProcessModel::promotion_list, Rule::Optional).errorsNameTheList(),
    json::field("detail_discount_formula", &PosProcessModel::detail_discount_formula, Rule::Optional),
    json::field("detail_total_discount", &PosProcessModel::detail_total_discount, Rule::Optional),
    json::field("total_discount_vat_amount", &PosProcessModel::total_discount_vat_amount, Rule::Optional),
    json::field("total_discount_except_vat_amount", &PosProcessModel::total_discount_except_vat_amount,
                Rule::Optional),
    json::field("amount_before_calc_vat", &PosProcessModel::amount_before_calc_vat, Rule::Optional),
    json::field("amount_after_calc_vat", &PosProcessModel::amount_after_calc_vat, Rule::Optional),
    json::field("amount_except_vat", &PosProcessModel::amount_except_vat, Rule::Optional),
    json::field("cash_round_amount", &PosProcessModel::cash_round_amount, Rule::Optional),
    json::field("total_amount_pay", &PosProcessModel::total_amount_pay, Rule::Optional),
    json::field("total_drink_amount", &PosProcessModel::total_drink_amount, Rule::Optional),
    json::field("total_food_amount", &PosProcessModel::total_food_amount, Rule::Optional),
    json::field("total_credit_card_amount", &PosProcessModel::total_credit_card_amount, Rule::Optional),
    json::field("total_qr_code_amount", &PosProcessModel::total_qr_code_amount, Rule::Optional),
    json::field("total_cheque_amount", &PosProcessModel::total_cheque_amount, Rule::Optional),
    json::field("total_transfer_amount", &PosProcessModel::total_transfer_amount, Rule::Optional),
    json::field("total_coupon_amount", &PosProcessModel::total_coupon_amount, Rule::Optional),
    json::field("total_credit_amount", &PosProcessModel::total_credit_amount, Rule::Optional),
};

} // namespace

ZELU_JSON_FROM_FIELDS(PosProcessDetailExtraModel, posProcessDetailExtraModelFields)

ZELU_JSON_FROM_FIELDS(PosProcessDetailModel, posProcessDetailModelFields)

ZELU_JSON_FROM_FIELDS(PosProcessPromotionModel, posProcessPromotionModelFields)

ZELU_JSON_FROM_FIELDS(PosProcessModel, posProcessModelFields)

bool PosProcessModel::operator==(const PosProcessModel &other) const
{
    return toJson() == other.toJson();
}

} // namespace zelu
