#include "productoptionmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of ProductChoiceModel, in JSON key order.
constexpr auto productChoiceModelFields = std::tuple{
    json::field("guid", &ProductChoiceModel::guid),
    json::field("names", &ProductChoiceModel::names),
    json::field("price", &ProductChoiceModel::price),
    json::field("guidcode", &ProductChoiceModel::guidcode, Rule::Optional),
    json::field("isdefault", &ProductChoiceModel::isdefault, Rule::Optional),
    json::field("isstock", &ProductChoiceModel::isstock, Rule::Optional),
    json::field("barcode", &ProductChoiceModel::barcode, Rule::Optional),
    json::field("refproductcode", &ProductChoiceModel::refproductcode, Rule::Optional),
    json::field("refunitcode", &ProductChoiceModel::refunitcode, Rule::Optional),
    json::field("qty", &ProductChoiceModel::qty),
    json::field("selected", &ProductChoiceModel::selected, Rule::Optional),
};

// The fields of ProductOptionModel, in JSON key order; a bad name or choice is reported under the
// list's key.
constexpr auto productOptionModelFields = std::tuple{
    json::field("guid", &ProductOptionModel::guid),
    json::field("choicetype", &ProductOptionModel::choicetype),
    json::field("maxselect", &ProductOptionModel::maxselect),
    json::field("names", &ProductOptionModel::names).errorsNameTheList(),
    json::field("choices", &ProductOptionModel::choices).errorsNameTheList(),
    json::field("select_index", &ProductOptionModel::select_index, Rule::Optional),
};

} // namespace

ZELU_JSON_FROM_FIELDS(ProductChoiceModel, productChoiceModelFields)
ZELU_JSON_FROM_FIELDS(ProductOptionModel, productOptionModelFields)

Result<QList<ProductOptionModel>> readProductOptions(const QString &optionsJson)
{
    const Result<Json> decoded = json::parse(optionsJson);
    if (!decoded)
        return makeError(QStringLiteral("json"), QStringLiteral("option groups: ") + decoded.error().message);
    return json::guard("option groups", [&] {
        if (!decoded->is_array())
            throw json::ReadError("options_json", "option groups are not a list");
        return json::readListAs<QList<ProductOptionModel>>(*decoded, "options_json",
                                                           json::ListErrors::KeyOnly);
    });
}

} // namespace zelu
