#pragma once

#include "json.h"
#include "result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace zelu {

// One text of a key: in a table entry `code` is a language code; in the flat list of the
// current language it is the translation key.
struct LanguageSystemModel {
    QString code;
    QString text;
    Json toJson() const;
    static Result<LanguageSystemModel> fromJson(const Json &j);
};

// One key of the translation table with its texts per language.
struct LanguageSystemCodeModel {
    QString code;
    QList<LanguageSystemModel> langs;
    Json toJson() const;
    static Result<LanguageSystemCodeModel> fromJson(const Json &j);
};

// The languages the terminal knows, and their display names, position for position.
const QStringList &countryCodes();
const QStringList &countryNames();
// The codes of countryCodes() that the loaded table fills (a text for every key), in that
// order: only these are offered to the user.
QStringList offeredLanguages();
// The display name of a code of countryCodes(); the code itself for any other.
QString countryName(const QString &code);

// The loaded table (asset order) and the flat list of the current language (sorted by key).
QList<LanguageSystemCodeModel> &languageSystemCode();
const QList<LanguageSystemModel> &languageSystemData();

// Decodes a translation table; any element of the wrong shape fails the whole table.
Result<QList<LanguageSystemCodeModel>> parseLanguageTable(const QByteArray &text);
// Reads the asset file into languageSystemCode(); on failure the table stays as it was.
VoidResult loadLanguageTable(const QString &filePath);
// Rebuilds the flat list for appState().userLanguage; a key without a text in that language
// takes its English text.
void languageSelect();
// The key's text in the current language (or in English, see languageSelect); the trimmed,
// lower-cased key when the table has neither.
QString language(const QString &key);
// Whether the table has a text for the key in the current language or in English.
bool hasTranslation(const QString &key);
// Whether the text is one of the texts the current language shows (see languageSelect).
bool isTableText(const QString &text);

// The name for language `code` out of the JSON text of a list of {"code", "name"} objects, as
// stored entities keep multi-language names: the first entry with that code. "" when no entry
// has it, and when the text is not such a list (the list of records has its own lookup,
// getNameFromLanguage, beside LanguageDataModel).
QString getNameFromJsonLanguage(const QString &jsonText, const QString &code);

} // namespace zelu
