#include "promotiontempmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of PromotionTempModel, in JSON key order.
constexpr auto promotionTempModelFields = std::tuple{
    json::field("promotion_code", &PromotionTempModel::promotion_code),
    json::field("date_begin", &PromotionTempModel::date_begin),
    json::field("date_end", &PromotionTempModel::date_end),
    json::field("name_1", &PromotionTempModel::name_1, Rule::Optional),
    json::field("name_2", &PromotionTempModel::name_2, Rule::Optional),
    json::field("name_3", &PromotionTempModel::name_3, Rule::Optional),
    json::field("name_4", &PromotionTempModel::name_4, Rule::Optional),
    json::field("name_5", &PromotionTempModel::name_5, Rule::Optional),
    json::field("promotion_name_1", &PromotionTempModel::promotion_name_1),
    json::field("promotion_name_2", &PromotionTempModel::promotion_name_2, Rule::Optional),
    json::field("promotion_name_3", &PromotionTempModel::promotion_name_3, Rule::Optional),
    json::field("promotion_name_4", &PromotionTempModel::promotion_name_4, Rule::Optional),
    json::field("promotion_name_5", &PromotionTempModel::promotion_name_5, Rule::Optional),
    json::field("customer_only", &PromotionTempModel::customer_only, Rule::Optional),
    json::field("barcode_promotion", &PromotionTempModel::barcode_promotion),
    json::field("limit_qty", &PromotionTempModel::limit_qty),
    json::field("discount_text", &PromotionTempModel::discount_text),
    json::field("include_extra", &PromotionTempModel::include_extra, Rule::Optional),
};

} // namespace

ZELU_JSON_FROM_FIELDS(PromotionTempModel, promotionTempModelFields)

} // namespace zelu
