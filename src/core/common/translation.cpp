/*
 * Holds the translation table read from a JSON asset and the flat list of one language's texts
 * drawn from it. loadLanguageTable decodes the file through parseLanguageTable and replaces the
 * table only on success. languageSelect then turns the table into sorted rows for
 * appState().userLanguage, falling back to English, and builds the key index that language() and
 * hasTranslation() read. The table, the flat list and the index are function-local statics shared
 * by every caller, so a newly loaded table is not shown until languageSelect runs again.
 */
#include "translation.h"

#include "appstate.h"
#include "jsonrecord.h"

#include <QFile>

#include <algorithm>

namespace zelu
{

namespace
{
// The current language's rows, sorted by key; only languageSelect writes them.
QList<LanguageSystemModel> &flatList()
{
    static QList<LanguageSystemModel> list;
    return list;
}
// key -> text of the first row with that key, for the lookup of every drawn text.
QHash<QString, QString> &flatIndex()
{
    static QHash<QString, QString> index;
    return index;
}
} // namespace

ZELU_JSON_RECORD(LanguageSystemModel, (code), (text))
ZELU_JSON_RECORD(LanguageSystemCodeModel, (code), (langs, Required, entryErrorsAsTheyAre))

const QStringList &countryCodes()
{
    static const QStringList codes = {QStringLiteral("en"), QStringLiteral("th"), QStringLiteral("lo"),
                                      QStringLiteral("ch"), QStringLiteral("jp"), QStringLiteral("kr")};
    return codes;
}

const QStringList &countryNames()
{
    static const QStringList names = {QStringLiteral("English"), QStringLiteral("Thai"),
                                      QStringLiteral("Laos"),    QStringLiteral("Chinese"),
                                      QStringLiteral("Japan"),   QStringLiteral("Korea")};
    return names;
}

QStringList offeredLanguages()
{
    QStringList offered;
    const auto &table = languageSystemCode();
    for (const QString &code : countryCodes()) {
        // A language counts only when every entry has a non-blank text for it, and an empty table
        // offers none. E.g. with six keys where one Korean text is blank, "kr" is left out.
        const bool filled =
            !table.isEmpty() &&
            std::all_of(table.begin(), table.end(), [&code](const LanguageSystemCodeModel &entry) {
                return std::any_of(entry.langs.begin(), entry.langs.end(),
                                   [&code](const LanguageSystemModel &l) {
                                       return l.code == code && !l.text.trimmed().isEmpty();
                                   });
            });
        if (filled)
            offered.append(code);
    }
    return offered;
}

QString countryName(const QString &code)
{
    const qsizetype at = countryCodes().indexOf(code);
    // countryCodes and countryNames are matched by position, so an unknown code such as "de" comes
    // back unchanged.
    return at >= 0 ? countryNames().at(at) : code;
}

QList<LanguageSystemCodeModel> &languageSystemCode()
{
    static QList<LanguageSystemCodeModel> table;
    return table;
}

const QList<LanguageSystemModel> &languageSystemData()
{
    return flatList();
}

Result<QList<LanguageSystemCodeModel>> parseLanguageTable(const QByteArray &text)
{
    auto doc = json::parse(text);
    if (!doc.ok())
        return doc.error();
    if (!doc->is_array())
        return makeError(QStringLiteral("json"), QStringLiteral("the translation table is not a list"));
    QList<LanguageSystemCodeModel> table;
    table.reserve(qsizetype(doc->size()));
    // The first entry that fails to decode ends the parse with its own error, and no part of the
    // table is returned.
    for (const Json &e : *doc) {
        auto entry = LanguageSystemCodeModel::fromJson(e);
        if (!entry.ok())
            return entry.error();
        table.append(std::move(entry).value());
    }
    return table;
}

VoidResult loadLanguageTable(const QString &filePath)
{
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("asset"), QStringLiteral("cannot read ") + filePath);
    auto table = parseLanguageTable(f.readAll());
    if (!table.ok())
        return table.error();
    // Assigned only after the whole file decoded, so a failed load keeps the old table. The flat
    // list and index keep their old rows until languageSelect runs.
    languageSystemCode() = std::move(table).value();
    return {};
}

void languageSelect()
{
    QList<LanguageSystemModel> rows;
    const QString &lang = appState().userLanguage;
    const QString fallback = QStringLiteral("en");
    for (const auto &entry : languageSystemCode()) {
        bool found = false;
        // There is no break here, so a language listed twice in one entry gives two rows for the
        // key, both kept in asset order.
        for (const auto &l : entry.langs)
            if (l.code == lang) {
                rows.append(LanguageSystemModel{entry.code.trimmed(), l.text.trimmed()});
                found = true;
            }
        // A key the language lacks shows in English rather than as the raw key.
        if (!found)
            for (const auto &l : entry.langs)
                if (l.code == fallback) {
                    rows.append(LanguageSystemModel{entry.code.trimmed(), l.text.trimmed()});
                    break;
                }
    }
    // The sort is stable, so rows with the same key stay in asset order and the index built below
    // keeps the first of them.
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const LanguageSystemModel &a, const LanguageSystemModel &b) { return a.code < b.code; });
    flatList() = std::move(rows);
    QHash<QString, QString> index;
    index.reserve(flatList().size());
    for (const auto &row : flatList())
        if (!index.contains(row.code))
            index.insert(row.code, row.text);
    flatIndex() = std::move(index);
}

QString language(const QString &key)
{
    // Keys are matched trimmed and lower-cased, so " Save " looks up "save" and, when it is
    // missing, returns "save".
    const QString k = key.trimmed().toLower();
    auto it = flatIndex().constFind(k);
    return it != flatIndex().constEnd() ? it.value() : k;
}

bool hasTranslation(const QString &key)
{
    return flatIndex().contains(key.trimmed().toLower());
}

bool isTableText(const QString &text)
{
    const QString t = text.trimmed();
    // Scans every row and compares each with the trimmed input, case included.
    return std::any_of(flatList().begin(), flatList().end(),
                       [&t](const LanguageSystemModel &row) { return row.text == t; });
}

QString getNameFromJsonLanguage(const QString &jsonText, const QString &code)
{
    auto doc = json::parse(jsonText);
    if (!doc.ok() || !doc->is_array())
        return {};
    // The whole list must have the shape of name records before any of it is used.
    const Json *found = nullptr;
    for (const Json &e : *doc) {
        if (!e.is_object())
            return {};
        const auto c = e.find("code");
        const auto n = e.find("name");
        if (c == e.end() || n == e.end() || !c->is_string() || !n->is_string())
            return {};
        // Only the first matching entry is kept, but the loop goes on, so a later malformed
        // element still makes the result "".
        if (!found && QString::fromStdString(c->get_ref<const std::string &>()) == code)
            found = &e;
    }
    return found ? QString::fromStdString(found->at("name").get_ref<const std::string &>()) : QString();
}

} // namespace zelu
