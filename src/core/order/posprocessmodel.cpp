#include "posprocessmodel.h"

namespace zelu
{

namespace
{

// Reads a list of nested records; one unreadable entry makes the enclosing record unreadable.
template <typename T> std::vector<T> readList(const Json &list, std::string_view key)
{
    std::vector<T> out;
    out.reserve(list.size());
    for (const Json &item : list) {
        Result<T> r = T::fromJson(item);
        if (!r)
            throw json::ReadError(std::string(key),
                                  std::string(key) + ": " + r.error().message.toStdString());
        out.push_back(std::move(r).value());
    }
    return out;
}

template <typename T> Json writeList(const std::vector<T> &list)
{
    Json a = Json::array();
    for (const T &item : list)
        a.push_back(item.toJson());
    return a;
}

// An optional list: missing or null is empty, anything but a list is unreadable.
const Json *optList(const Json &object, std::string_view key)
{
    if (!json::has(object, key))
        return nullptr;
    return &json::requireArray(object, key);
}

} // namespace

Json PosProcessDetailExtraModel::toJson() const
{
    Json j = Json::object();
    j["guid_auto_fixed"] = json::str(guid_auto_fixed);
    j["guid_code_or_ref"] = json::str(guid_code_or_ref);
    j["guid_category"] = json::str(guid_category);
    j["index"] = index;
    j["barcode"] = json::str(barcode);
    j["item_code"] = json::str(item_code);
    j["item_name"] = json::str(item_name);
    j["unit_code"] = json::str(unit_code);
    j["unit_name"] = json::str(unit_name);
    j["qty"] = qty;
    j["qty_fixed"] = qty_fixed;
    j["price"] = price;
    j["total_amount"] = total_amount;
    j["is_void"] = is_void;
    j["price_exclude_vat_type"] = price_exclude_vat_type;
    j["is_except_vat"] = is_except_vat;
    j["price_exclude_vat"] = price_exclude_vat;
    j["vat_type"] = vat_type;
    return j;
}

Result<PosProcessDetailExtraModel> PosProcessDetailExtraModel::fromJson(const Json &o)
{
    return json::guard("PosProcessDetailExtraModel", [&] {
        json::requireObject(o, "PosProcessDetailExtraModel");
        PosProcessDetailExtraModel m;
        m.guid_auto_fixed = json::requireText(o, "guid_auto_fixed");
        m.guid_code_or_ref = json::requireText(o, "guid_code_or_ref");
        m.guid_category = json::requireText(o, "guid_category");
        m.index = json::requireInt(o, "index");
        m.barcode = json::requireText(o, "barcode");
        m.item_code = json::requireText(o, "item_code");
        m.item_name = json::requireText(o, "item_name");
        m.unit_code = json::requireText(o, "unit_code");
        m.unit_name = json::requireText(o, "unit_name");
        m.qty = json::requireReal(o, "qty");
        m.qty_fixed = json::requireReal(o, "qty_fixed");
        m.price = json::requireReal(o, "price");
        m.total_amount = json::requireReal(o, "total_amount");
        m.is_void = json::requireFlag(o, "is_void");
        m.price_exclude_vat_type = json::requireFlag(o, "price_exclude_vat_type");
        m.is_except_vat = json::requireFlag(o, "is_except_vat");
        m.price_exclude_vat = json::requireReal(o, "price_exclude_vat");
        m.vat_type = json::requireInt(o, "vat_type");
        return m;
    });
}

Json PosProcessDetailModel::toJson() const
{
    Json j = Json::object();
    j["guid"] = json::str(guid);
    j["index"] = index;
    j["barcode"] = json::str(barcode);
    j["item_code"] = json::str(item_code);
    j["item_name"] = json::str(item_name);
    j["unit_code"] = json::str(unit_code);
    j["unit_name"] = json::str(unit_name);
    j["qty"] = qty;
    j["price"] = price;
    j["price_original"] = price_original;
    j["discount_text"] = json::str(discount_text);
    j["discount"] = discount;
    j["total_amount"] = total_amount;
    j["total_amount_with_extra"] = total_amount_with_extra;
    j["is_void"] = is_void;
    j["remark"] = json::str(remark);
    j["image_url"] = json::str(image_url);
    j["price_exclude_vat_type"] = price_exclude_vat_type;
    j["is_except_vat"] = is_except_vat;
    j["vat_type"] = vat_type;
    j["price_exclude_vat"] = price_exclude_vat;
    j["food_type"] = food_type;
    j["extra"] = writeList(extra);
    return j;
}

Result<PosProcessDetailModel> PosProcessDetailModel::fromJson(const Json &o)
{
    return json::guard("PosProcessDetailModel", [&] {
        json::requireObject(o, "PosProcessDetailModel");
        PosProcessDetailModel m;
        m.guid = json::requireText(o, "guid");
        m.index = json::requireInt(o, "index");
        m.barcode = json::requireText(o, "barcode");
        m.item_code = json::requireText(o, "item_code");
        m.item_name = json::requireText(o, "item_name");
        m.unit_code = json::requireText(o, "unit_code");
        m.unit_name = json::requireText(o, "unit_name");
        m.qty = json::requireReal(o, "qty");
        m.price = json::requireReal(o, "price");
        m.price_original = json::requireReal(o, "price_original");
        m.discount_text = json::requireText(o, "discount_text");
        m.discount = json::requireReal(o, "discount");
        m.total_amount = json::requireReal(o, "total_amount");
        m.total_amount_with_extra = json::requireReal(o, "total_amount_with_extra");
        m.is_void = json::requireFlag(o, "is_void");
        m.remark = json::requireText(o, "remark");
        m.image_url = json::requireText(o, "image_url");
        m.price_exclude_vat_type = json::requireFlag(o, "price_exclude_vat_type");
        m.is_except_vat = json::requireFlag(o, "is_except_vat");
        m.vat_type = json::requireInt(o, "vat_type");
        m.price_exclude_vat = json::requireReal(o, "price_exclude_vat");
        m.food_type = json::requireInt(o, "food_type");
        m.extra = readList<PosProcessDetailExtraModel>(json::requireArray(o, "extra"), "extra");
        return m;
    });
}

Json PosProcessPromotionModel::toJson() const
{
    Json j = Json::object();
    j["promotion_name"] = json::str(promotion_name);
    j["discount_word"] = json::str(discount_word);
    j["discount"] = discount;
    return j;
}

Result<PosProcessPromotionModel> PosProcessPromotionModel::fromJson(const Json &o)
{
    return json::guard("PosProcessPromotionModel", [&] {
        json::requireObject(o, "PosProcessPromotionModel");
        PosProcessPromotionModel m;
        m.promotion_name = json::requireText(o, "promotion_name");
        m.discount_word = json::requireText(o, "discount_word");
        m.discount = json::requireReal(o, "discount");
        return m;
    });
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
    j["details"] = writeList(details);
    j["select_promotion_temp_list"] = writeList(select_promotion_temp_list);
    j["promotion_list"] = writeList(promotion_list);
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
            m.details = readList<PosProcessDetailModel>(*list, "details");
        if (const Json *list = optList(o, "select_promotion_temp_list"))
            m.select_promotion_temp_list = readList<PromotionTempModel>(*list, "select_promotion_temp_list");
        if (const Json *list = optList(o, "promotion_list"))
            m.promotion_list = readList<PosProcessPromotionModel>(*list, "promotion_list");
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
