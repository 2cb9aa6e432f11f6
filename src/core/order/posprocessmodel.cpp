#include "posprocessmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

// An optional list: missing or null is empty, anything but a list is unreadable.
const Json *optList(const Json &object, std::string_view key)
{
    if (!json::has(object, key))
        return nullptr;
    return &json::requireArray(object, key);
}

} // namespace

namespace
{

using json::Rule;

// The fields of PosProcessDetailExtraModel, in JSON key order.
const auto &posProcessDetailExtraModelFields()
{
    static const auto table = std::tuple{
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
    return table;
}

// The fields of PosProcessDetailModel, in JSON key order.
const auto &posProcessDetailModelFields()
{
    static const auto table = std::tuple{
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
    return table;
}

// The fields of PosProcessPromotionModel, in JSON key order.
const auto &posProcessPromotionModelFields()
{
    static const auto table = std::tuple{
        json::field("promotion_name", &PosProcessPromotionModel::promotion_name),
        json::field("discount_word", &PosProcessPromotionModel::discount_word),
        json::field("discount", &PosProcessPromotionModel::discount),
    };
    return table;
}

} // namespace

Json PosProcessDetailExtraModel::toJson() const
{
    return json::writeFields(*this, posProcessDetailExtraModelFields());
}

Result<PosProcessDetailExtraModel> PosProcessDetailExtraModel::fromJson(const Json &value)
{
    return json::readFields<PosProcessDetailExtraModel>(value, "PosProcessDetailExtraModel", posProcessDetailExtraModelFields());
}

Json PosProcessDetailModel::toJson() const
{
    return json::writeFields(*this, posProcessDetailModelFields());
}

Result<PosProcessDetailModel> PosProcessDetailModel::fromJson(const Json &value)
{
    return json::readFields<PosProcessDetailModel>(value, "PosProcessDetailModel", posProcessDetailModelFields());
}

Json PosProcessPromotionModel::toJson() const
{
    return json::writeFields(*this, posProcessPromotionModelFields());
}

Result<PosProcessPromotionModel> PosProcessPromotionModel::fromJson(const Json &value)
{
    return json::readFields<PosProcessPromotionModel>(value, "PosProcessPromotionModel", posProcessPromotionModelFields());
}

Json PosProcessModel::toJson() const
{
    Json j = Json::object();
    j["total_piece"] = total_piece;
    j["total_piece_vat"] = total_piece_vat;
    j["total_piece_except_vat"] = total_piece_except_vat;
    j["total_vat_amount"] = total_vat_amount;
    j["detail_total_amount_before_discount"] = detail_total_amount_before_discount;
    j["total_amount"] = total_amount;
    j["total_discount_from_promotion"] = total_discount_from_promotion;
    j["qr_code"] = json::str(qr_code);
    j["is_vat_register"] = is_vat_register;
    j["vat_type"] = vat_type;
    j["vat_rate"] = vat_rate;
    j["total_item_vat_amount"] = total_item_vat_amount;
    j["total_item_except_vat_amount"] = total_item_except_vat_amount;
    j["details"] = json::writeList(details);
    j["select_promotion_temp_list"] = json::writeList(select_promotion_temp_list);
    j["promotion_list"] = json::writeList(promotion_list);
    j["detail_discount_formula"] = json::str(detail_discount_formula);
    j["detail_total_discount"] = detail_total_discount;
    j["total_discount_vat_amount"] = total_discount_vat_amount;
    j["total_discount_except_vat_amount"] = total_discount_except_vat_amount;
    j["amount_before_calc_vat"] = amount_before_calc_vat;
    j["amount_after_calc_vat"] = amount_after_calc_vat;
    j["amount_except_vat"] = amount_except_vat;
    j["cash_round_amount"] = cash_round_amount;
    j["total_amount_pay"] = total_amount_pay;
    j["total_drink_amount"] = total_drink_amount;
    j["total_food_amount"] = total_food_amount;
    j["total_credit_card_amount"] = total_credit_card_amount;
    j["total_qr_code_amount"] = total_qr_code_amount;
    j["total_cheque_amount"] = total_cheque_amount;
    j["total_transfer_amount"] = total_transfer_amount;
    j["total_coupon_amount"] = total_coupon_amount;
    j["total_credit_amount"] = total_credit_amount;
    return j;
}

Result<PosProcessModel> PosProcessModel::fromJson(const Json &o)
{
    return json::guard("PosProcessModel", [&] {
        json::requireObject(o, "PosProcessModel");
        PosProcessModel m;
        m.total_piece = json::optReal(o, "total_piece");
        m.total_piece_vat = json::optReal(o, "total_piece_vat");
        m.total_piece_except_vat = json::optReal(o, "total_piece_except_vat");
        m.total_vat_amount = json::optReal(o, "total_vat_amount");
        m.detail_total_amount_before_discount = json::optReal(o, "detail_total_amount_before_discount");
        m.total_amount = json::optReal(o, "total_amount");
        m.total_discount_from_promotion = json::optReal(o, "total_discount_from_promotion");
        m.qr_code = json::optText(o, "qr_code");
        m.is_vat_register = json::optFlag(o, "is_vat_register");
        m.vat_type = json::optInt(o, "vat_type");
        m.vat_rate = json::optReal(o, "vat_rate");
        m.total_item_vat_amount = json::optReal(o, "total_item_vat_amount");
        m.total_item_except_vat_amount = json::optReal(o, "total_item_except_vat_amount");
        if (const Json *list = optList(o, "details"))
            m.details = json::readListAs<std::vector<PosProcessDetailModel>>(*list, "details", json::ListErrors::KeyOnly);
        if (const Json *list = optList(o, "select_promotion_temp_list"))
            m.select_promotion_temp_list = json::readListAs<std::vector<PromotionTempModel>>(*list, "select_promotion_temp_list", json::ListErrors::KeyOnly);
        if (const Json *list = optList(o, "promotion_list"))
            m.promotion_list = json::readListAs<std::vector<PosProcessPromotionModel>>(*list, "promotion_list", json::ListErrors::KeyOnly);
        m.detail_discount_formula = json::optText(o, "detail_discount_formula");
        m.detail_total_discount = json::optReal(o, "detail_total_discount");
        m.total_discount_vat_amount = json::optReal(o, "total_discount_vat_amount");
        m.total_discount_except_vat_amount = json::optReal(o, "total_discount_except_vat_amount");
        m.amount_before_calc_vat = json::optReal(o, "amount_before_calc_vat");
        m.amount_after_calc_vat = json::optReal(o, "amount_after_calc_vat");
        m.amount_except_vat = json::optReal(o, "amount_except_vat");
        m.cash_round_amount = json::optReal(o, "cash_round_amount");
        m.total_amount_pay = json::optReal(o, "total_amount_pay");
        m.total_drink_amount = json::optReal(o, "total_drink_amount");
        m.total_food_amount = json::optReal(o, "total_food_amount");
        m.total_credit_card_amount = json::optReal(o, "total_credit_card_amount");
        m.total_qr_code_amount = json::optReal(o, "total_qr_code_amount");
        m.total_cheque_amount = json::optReal(o, "total_cheque_amount");
        m.total_transfer_amount = json::optReal(o, "total_transfer_amount");
        m.total_coupon_amount = json::optReal(o, "total_coupon_amount");
        m.total_credit_amount = json::optReal(o, "total_credit_amount");
        return m;
    });
}

bool PosProcessModel::operator==(const PosProcessModel &other) const
{
    return toJson() == other.toJson();
}

} // namespace zelu
