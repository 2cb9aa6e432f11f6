#include "orderproductoptionmodel.h"

#include "modeljson.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of OrderProductOptionChoiceModel, in JSON key order.
constexpr auto orderProductOptionChoiceModelFields = std::tuple{
    json::field("guid", &OrderProductOptionChoiceModel::guid),
    json::field("names", &OrderProductOptionChoiceModel::names),
    json::field("price", &OrderProductOptionChoiceModel::price),
    json::field("qty", &OrderProductOptionChoiceModel::qty),
    json::field("selected", &OrderProductOptionChoiceModel::selected),
    json::field("priceValue", &OrderProductOptionChoiceModel::priceValue),
};

// The fields of OrderProductOptionModel, in JSON key order.
constexpr auto orderProductOptionModelFields = std::tuple{
    json::field("guid", &OrderProductOptionModel::guid),
    json::field("choicetype", &OrderProductOptionModel::choicetype),
    json::field("maxselect", &OrderProductOptionModel::maxselect),
    json::field("minselect", &OrderProductOptionModel::minselect),
    json::field("names", &OrderProductOptionModel::names),
    json::field("choices", &OrderProductOptionModel::choices),
};

} // namespace

ZELU_JSON_FROM_FIELDS(OrderProductOptionChoiceModel, orderProductOptionChoiceModelFields)

ZELU_JSON_FROM_FIELDS(OrderProductOptionModel, orderProductOptionModelFields)

} // namespace zelu
