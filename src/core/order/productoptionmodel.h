#pragma once

#include "common/json.h"
#include "common/result.h"
#include "model/languagedatamodel.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace zelu
{

// One choice of a product's option group. The price is a decimal text (the options panel reads
// it as a number, 0 when it is not one). Keys marked optional read as null when absent and are
// written back as null.
struct ProductChoiceModel {
    QString guid;
    QList<LanguageDataModel> names;
    QString price;
    std::optional<QString> guidcode;
    std::optional<bool> isdefault;
    std::optional<bool> isstock;
    std::optional<QString> barcode;
    std::optional<QString> refproductcode;
    std::optional<QString> refunitcode;
    double qty = 0.0;
    std::optional<bool> selected; // the options panel keeps the choice's selected state here

    Json toJson() const;
    static Result<ProductChoiceModel> fromJson(const Json &object);
    bool operator==(const ProductChoiceModel &) const = default;
};

// One option group of a product; a product's options_json text is a JSON array of these.
struct ProductOptionModel {
    QString guid;
    std::int64_t choicetype = 0;
    std::int64_t maxselect = 0; // the most choices of the group selected at once
    QList<LanguageDataModel> names;
    QList<ProductChoiceModel> choices;
    std::optional<std::int64_t> select_index;

    Json toJson() const;
    static Result<ProductOptionModel> fromJson(const Json &object);
    bool operator==(const ProductOptionModel &) const = default;
};

// The option groups of a product's options_json text. A text that is not a JSON array of
// option groups (also "null" and "") is an error; callers treat such a product as one without
// option groups.
Result<QList<ProductOptionModel>> readProductOptions(const QString &optionsJson);

} // namespace zelu
