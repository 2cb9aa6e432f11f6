#pragma once

#include "json.h"
#include "result.h"

#include <QString>

#include <map>
#include <optional>
#include <string>

namespace zelu {

// A small key-value store held in one JSON file with a backup copy beside it. Every write is
// flushed at once: the new text goes to a temporary file that is renamed over the main file,
// after the previous good main file became the backup. A main file that cannot be read falls
// back to the backup, then to empty. The file is readable only by the terminal's user (0600),
// because credentials ("token", "apikey", "usercache", "pos_terminal_token") live here.
class KeyValueStore
{
public:
    explicit KeyValueStore(QString filePath);

    // Loads the file; a damaged main file is recovered from the backup. Never fails as a
    // whole: the Result tells what was wrong for the log, and the store is usable anyway.
    VoidResult load();

    std::optional<Json> value(const QString &key) const;
    std::optional<QString> text(const QString &key) const; // only when the value is a text
    bool contains(const QString &key) const;

    // A write the file does not take fails and leaves the values in force as they were.
    VoidResult setValue(const QString &key, const Json &value);
    VoidResult setText(const QString &key, const QString &value) { return setValue(key, json::str(value)); }
    VoidResult remove(const QString &key);
    VoidResult removeMany(const QStringList &keys);

    const QString &filePath() const { return m_path; }
    QString backupPath() const { return m_path + QStringLiteral(".bak"); }

private:
    VoidResult flush();
    VoidResult flushOrRestore(Json before);

    QString m_path;
    Json m_data = Json::object();
};

} // namespace zelu
