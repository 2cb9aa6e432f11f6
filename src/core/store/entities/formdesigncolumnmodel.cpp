#include "formdesigncolumnmodel.h"

namespace zelu
{

namespace
{

const char *alignName(PrintColumnAlign align)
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

PrintColumnAlign readAlign(const Json &j)
{
    const std::optional<QString> name = json::maybeText(j, "text_align");
    if (!name || *name == QLatin1String("left"))
        return PrintColumnAlign::Left;
    if (*name == QLatin1String("right"))
        return PrintColumnAlign::Right;
    if (*name == QLatin1String("center"))
        return PrintColumnAlign::Center;
    throw json::ReadError("text_align", "key \"text_align\" is not left, right or center");
}

QList<LanguageDataModel> readHeaderNames(const Json &j)
{
    QList<LanguageDataModel> names;
    if (!json::has(j, "header_names"))
        return names;
    for (const Json &e : json::requireArray(j, "header_names")) {
        Result<LanguageDataModel> name = LanguageDataModel::fromJson(e);
        if (!name)
            throw json::ReadError("header_names",
                                  "key \"header_names\": " + name.error().message.toStdString());
        names.append(std::move(name).value());
    }
    return names;
}

} // namespace

Json FormDesignColumnModel::toJson() const
{
    Json names = Json::array();
    for (const LanguageDataModel &n : header_names)
        names.push_back(n.toJson());
    Json o = Json::object();
    o["header_names"] = std::move(names);
    o["text"] = json::str(text);
    o["command_text"] = json::str(command_text);
    o["width"] = width;
    o["font_size"] = font_size;
    o["font_family"] = json::str(font_family);
    o["font_weight_bold"] = font_weight_bold;
    o["font_style_italic"] = font_style_italic;
    o["decoration_underline"] = decoration_underline;
    o["text_align"] = alignName(text_align);
    o["background_color"] = json::str(background_color);
    o["font_color"] = json::str(font_color);
    o["condition_join_is_vat_register"] = condition_join_is_vat_register;
    return o;
}

Result<FormDesignColumnModel> FormDesignColumnModel::fromJson(const Json &value)
{
    return json::guard("FormDesignColumnModel", [&] {
        json::requireObject(value, "FormDesignColumnModel");
        FormDesignColumnModel c;
        c.header_names = readHeaderNames(value);
        c.text = json::optText(value, "text");
        c.command_text = json::optText(value, "command_text");
        c.width = json::optReal(value, "width", 1.0);
        c.font_size = json::optReal(value, "font_size", 24.0);
        c.font_family = json::optText(value, "font_family", QStringLiteral("Arial"));
        c.font_weight_bold = json::optFlag(value, "font_weight_bold");
        c.font_style_italic = json::optFlag(value, "font_style_italic");
        c.decoration_underline = json::optFlag(value, "decoration_underline");
        c.text_align = readAlign(value);
        c.background_color = json::optText(value, "background_color");
        c.font_color = json::optText(value, "font_color");
        c.condition_join_is_vat_register = json::optInt(value, "condition_join_is_vat_register");
        return c;
    });
}

} // namespace zelu
