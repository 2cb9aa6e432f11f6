#pragma once

#include "common/json.h"
#include "common/result.h"
#include "model/languagedatamodel.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace zelu
{

// Alignment of a printed column in its share of the line; in JSON "left", "right", "center".
enum class PrintColumnAlign { Left, Right, Center };

// One column of a printed row or line of a form design. `command_text` is a template in which
// printing replaces the names written between two ampersands with values of the bill or order.
// Made with a width and whatever else differs from the defaults: `{.text = ..., .width = 5}`.
struct FormDesignColumnModel {
    QList<LanguageDataModel> header_names{};
    QString text{};
    QString command_text{};
    double width = 1.0; // share of the line width
    double font_size = 24.0;
    QString font_family = QStringLiteral("Arial");
    bool font_weight_bold = false;
    bool font_style_italic = false;
    bool decoration_underline = false;
    PrintColumnAlign text_align = PrintColumnAlign::Left;
    QString background_color{};
    QString font_color{};
    std::int64_t condition_join_is_vat_register = 0; // carried along; nothing reads it

    // Every key may be missing or null and then takes the default above; a value of another
    // kind, or a "text_align" other than the three names, fails the read.
    Json toJson() const;
    static Result<FormDesignColumnModel> fromJson(const Json &value);

    bool operator==(const FormDesignColumnModel &) const = default;
};

} // namespace zelu
