#include "formdesigncolumnmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

using json::Rule;

Json writeAlign(const PrintColumnAlign &align)
{
    switch (align) {
    case PrintColumnAlign::Right:
        return "right";
    case PrintColumnAlign::Center:
        return "center";
    case PrintColumnAlign::Left:
        break;
    }
    return "left";
}

PrintColumnAlign readAlign(const Json &j, std::string_view key)
{
    const std::optional<QString> name = json::maybeText(j, key);
    if (!name || *name == QLatin1String("left"))
        return PrintColumnAlign::Left;
    if (*name == QLatin1String("right"))
        return PrintColumnAlign::Right;
    if (*name == QLatin1String("center"))
        return PrintColumnAlign::Center;
    throw json::ReadError(std::string(key), "key \"" + std::string(key) + "\" is not left, right or center");
}

Json writeHeaderNames(const QList<LanguageDataModel> &names)
{
    return json::writeList(names);
}

// A bad entry fails the read with the list's key and the entry's own message.
QList<LanguageDataModel> readHeaderNames(const Json &j, std::string_view key)
{
    QList<LanguageDataModel> names;
    if (!json::has(j, key))
        return names;
    for (const Json &e : json::requireArray(j, key)) {
        Result<LanguageDataModel> name = LanguageDataModel::fromJson(e);
        if (!name)
            throw json::ReadError(std::string(key),
                                  "key \"" + std::string(key) + "\": " + name.error().message.toStdString());
        names.append(std::move(name).value());
    }
    return names;
}

// The fields of the column, in JSON key order; every key may be missing or null.
constexpr auto fieldTable = std::tuple{
    json::custom("header_names", &FormDesignColumnModel::header_names, writeHeaderNames, readHeaderNames),
    json::field("text", &FormDesignColumnModel::text, Rule::Optional),
    json::field("command_text", &FormDesignColumnModel::command_text, Rule::Optional),
    json::field("width", &FormDesignColumnModel::width, Rule::Optional),
    json::field("font_size", &FormDesignColumnModel::font_size, Rule::Optional),
    json::field("font_family", &FormDesignColumnModel::font_family, Rule::Optional),
    json::field("font_weight_bold", &FormDesignColumnModel::font_weight_bold, Rule::Optional),
    json::field("font_style_italic", &FormDesignColumnModel::font_style_italic, Rule::Optional),
    json::field("decoration_underline", &FormDesignColumnModel::decoration_underline, Rule::Optional),
    json::custom("text_align", &FormDesignColumnModel::text_align, writeAlign, readAlign),
    json::field("background_color", &FormDesignColumnModel::background_color, Rule::Optional),
    json::field("font_color", &FormDesignColumnModel::font_color, Rule::Optional),
    json::field("condition_join_is_vat_register", &FormDesignColumnModel::condition_join_is_vat_register,
                Rule::Optional),
};

} // namespace

ZELU_JSON_FROM_FIELDS(FormDesignColumnModel, fieldTable)

} // namespace zelu
