#include "productoptionmodel.h"

namespace zelu
{

namespace
{

template <typename T> QList<T> readList(const Json &list, std::string_view key)
{
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const Json &item : list) {
        Result<T> r = T::fromJson(item);
        if (!r)
            throw json::ReadError(std::string(key),
                                  std::string(key) + ": " + r.error().message.toStdString());
        out.push_back(std::move(r).value());
    }
    return out;
}

template <typename T> Json writeList(const QList<T> &list)
{
    Json a = Json::array();
    for (const T &item : list)
        a.push_back(item.toJson());
    return a;
}

} // namespace

Json ProductChoiceModel::toJson() const
{
    Json j = Json::object();
    j["guid"] = json::str(guid);
    j["names"] = writeList(names);
    j["price"] = json::str(price);
    j["guidcode"] = json::orNull(guidcode);
    j["isdefault"] = json::orNull(isdefault);
    j["isstock"] = json::orNull(isstock);
    j["barcode"] = json::orNull(barcode);
    j["refproductcode"] = json::orNull(refproductcode);
    j["refunitcode"] = json::orNull(refunitcode);
    j["qty"] = qty;
    j["selected"] = json::orNull(selected);
    return j;
}

Result<ProductChoiceModel> ProductChoiceModel::fromJson(const Json &o)
{
    return json::guard("ProductChoiceModel", [&] {
        json::requireObject(o, "ProductChoiceModel");
        ProductChoiceModel m;
        m.guid = json::requireText(o, "guid");
        m.names = readList<LanguageDataModel>(json::requireArray(o, "names"), "names");
        m.price = json::requireText(o, "price");
        m.guidcode = json::maybeText(o, "guidcode");
        m.isdefault = json::maybeFlag(o, "isdefault");
        m.isstock = json::maybeFlag(o, "isstock");
        m.barcode = json::maybeText(o, "barcode");
        m.refproductcode = json::maybeText(o, "refproductcode");
        m.refunitcode = json::maybeText(o, "refunitcode");
        m.qty = json::requireReal(o, "qty");
        m.selected = json::maybeFlag(o, "selected");
        return m;
    });
}

Json ProductOptionModel::toJson() const
{
    Json j = Json::object();
    j["guid"] = json::str(guid);
    j["choicetype"] = choicetype;
    j["maxselect"] = maxselect;
    j["names"] = writeList(names);
    j["choices"] = writeList(choices);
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
        m.names = readList<LanguageDataModel>(json::requireArray(o, "names"), "names");
        m.choices = readList<ProductChoiceModel>(json::requireArray(o, "choices"), "choices");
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
        return readList<ProductOptionModel>(*decoded, "options_json");
    });
}

} // namespace zelu
