/*
 * Converts a printed form column to and from JSON. Two fields get their own converters: text_align
 * as one of three names, and header_names as a list of LanguageDataModel records read through that
 * type's reader. The other keys go through the record macro as optional fields.
 */
#include "formdesigncolumnmodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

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
    // Reached by Left and by any value outside the three cases, so every alignment writes a name.
    return "left";
}

PrintColumnAlign readAlign(const Json &j, std::string_view key)
{
    const std::optional<QString> name = json::maybeText(j, key);
    // Missing or null text reads as Left; any other text, such as "middle", throws with the key
    // and fails the whole column.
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
    // An absent key reads as an empty list; a present key that is not an array fails in
    // requireArray.
    if (!json::has(j, key))
        return names;
    for (const Json &e : json::requireArray(j, key)) {
        // Each entry goes through its own reader, and the entry's message is kept after the key,
        // as key "header_names": followed by that message.
        Result<LanguageDataModel> name = LanguageDataModel::fromJson(e);
        if (!name)
            throw json::ReadError(std::string(key),
                                  "key \"" + std::string(key) + "\": " + name.error().message.toStdString());
        names.append(std::move(name).value());
    }
    return names;
}

} // namespace

// Every key of a column may be missing or null.
ZELU_JSON_RECORD(FormDesignColumnModel,
                 json::custom("header_names", &FormDesignColumnModel::header_names, writeHeaderNames,
                              readHeaderNames),
                 (text, Optional), (command_text, Optional), (width, Optional), (font_size, Optional),
                 (font_family, Optional), (font_weight_bold, Optional), (font_style_italic, Optional),
                 (decoration_underline, Optional),
                 json::custom("text_align", &FormDesignColumnModel::text_align, writeAlign, readAlign),
                 (background_color, Optional), (font_color, Optional),
                 (condition_join_is_vat_register, Optional))

} // namespace zelu
