#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QList>
#include <QString>

namespace zelu
{

// One name in one language. Cloud records carry multi-language names as lists of it; stored
// entities keep the JSON text of such a list. Both keys are required.
struct LanguageDataModel {
    QString code; // language code, as the translation table uses it ("th", "en" ...)
    QString name;

    Json toJson() const;
    static Result<LanguageDataModel> fromJson(const Json &j);
    bool operator==(const LanguageDataModel &) const = default;
};

// The same form for the names of option groups and choices that ordering devices send.
struct OrderProductLanguageNameModel {
    QString code;
    QString name;

    Json toJson() const;
    static Result<OrderProductLanguageNameModel> fromJson(const Json &j);
    bool operator==(const OrderProductLanguageNameModel &) const = default;
};

// The name of the first entry in language `code`; "*" when the list has none, so a screen shows
// that a translation is missing. (For the JSON text of such a list see getNameFromJsonLanguage
// in common/translation.h, which gives "" instead.)
QString getNameFromLanguage(const QList<LanguageDataModel> &names, const QString &code);

} // namespace zelu
