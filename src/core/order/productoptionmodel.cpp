#include "productoptionmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

} // namespace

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

} // namespace

ZELU_JSON_FROM_FIELDS(ProductChoiceModel, productChoiceModelFields)

Json ProductOptionModel::toJson() const
{
    Json j = Json::object();
    j["guid"] = json::str(guid);
    j["choicetype"] = choicetype;
    j["maxselect"] = maxselect;
    j["names"] = json::writeList(names);
    j["choices"] = json::writeList(choices);
    j["select_index"] = json::orNull(select_index);
    return j;
}

Result<ProductOptionModel> ProductOptionModel::fromJson(const Json &o)
{
    return json::guard("ProductOptionModel", [&] {
        json::requireObject(o, "ProductOptionModel");
        ProductOptionModel m;
        m.guid = json::requireText(o, "guid");
        m.choicetype = json::requireInt(o, "choicetype");
        m.maxselect = json::requireInt(o, "maxselect");
        m.names = json::readListAs<QList<LanguageDataModel>>(json::requireArray(o, "names"), "names",
                                                             json::ListErrors::KeyOnly);
        m.choices = json::readListAs<QList<ProductChoiceModel>>(json::requireArray(o, "choices"), "choices",
                                                                json::ListErrors::KeyOnly);
        if (const auto index = json::maybeInt(o, "select_index"))
            m.select_index = *index;
        return m;
    });
}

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
