#include "promotiontempmodel.h"

namespace zelu {

Json PromotionTempModel::toJson() const
{
    Json j = Json::object();
    j["promotion_code"] = json::str(promotion_code);
    j["date_begin"] = json::str(date_begin.toIsoLocal());
    j["date_end"] = json::str(date_end.toIsoLocal());
    j["name_1"] = json::str(name_1);
    j["name_2"] = json::str(name_2);
    j["name_3"] = json::str(name_3);
    j["name_4"] = json::str(name_4);
    j["name_5"] = json::str(name_5);
    j["promotion_name_1"] = json::str(promotion_name_1);
    j["promotion_name_2"] = json::str(promotion_name_2);
    j["promotion_name_3"] = json::str(promotion_name_3);
    j["promotion_name_4"] = json::str(promotion_name_4);
    j["promotion_name_5"] = json::str(promotion_name_5);
    j["customer_only"] = customer_only;
    j["barcode_promotion"] = json::str(barcode_promotion);
    j["limit_qty"] = limit_qty;
    j["discount_text"] = json::str(discount_text);
    j["include_extra"] = include_extra;
    return j;
}

Result<PromotionTempModel> PromotionTempModel::fromJson(const Json &j)
{
    return json::guard("PromotionTempModel", [&] {
        json::requireObject(j, "PromotionTempModel");
        PromotionTempModel m;
        m.promotion_code = json::requireText(j, "promotion_code");
        m.date_begin = json::requireDate(j, "date_begin");
        m.date_end = json::requireDate(j, "date_end");
        m.name_1 = json::optText(j, "name_1");
        m.name_2 = json::optText(j, "name_2");
        m.name_3 = json::optText(j, "name_3");
        m.name_4 = json::optText(j, "name_4");
        m.name_5 = json::optText(j, "name_5");
        m.promotion_name_1 = json::requireText(j, "promotion_name_1");
        m.promotion_name_2 = json::optText(j, "promotion_name_2");
        m.promotion_name_3 = json::optText(j, "promotion_name_3");
        m.promotion_name_4 = json::optText(j, "promotion_name_4");
        m.promotion_name_5 = json::optText(j, "promotion_name_5");
        m.customer_only = json::optInt(j, "customer_only");
        m.barcode_promotion = json::requireText(j, "barcode_promotion");
        m.limit_qty = json::requireReal(j, "limit_qty");
        m.discount_text = json::requireText(j, "discount_text");
        m.include_extra = json::optInt(j, "include_extra");
        return m;
    });
}

} // namespace zelu
