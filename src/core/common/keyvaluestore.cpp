#include "keyvaluestore.h"

#include "wholefile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zelu
{

namespace
{

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

Result<Json> readObjectFile(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return makeError(QStringLiteral("settings.absent"), QStringLiteral("no file ") + path);
    if (!f.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("settings.io"), QStringLiteral("cannot read ") + path);
    auto doc = json::parse(f.readAll());
    if (!doc.ok() || !doc->is_object())
        return makeError(QStringLiteral("settings.corrupt"), QStringLiteral("not a JSON object: ") + path);
    return doc;
}

// Temporary files a write leaves when the process is killed half-way: "<name>.XXXXXX" beside the
// settings file, "<name>.bak.XXXXXX" beside the backup and the older "<name>.bak.new". Each is a full
// copy of the settings, tokens included, so none may stay behind.
void removeStaleTemporaries(const QString &path, const QString &backup)
{
    const QFileInfo info(path);
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QRegularExpression backupPattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QFileInfo(backup).fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QDir dir = info.absoluteDir();
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if ((pattern.match(name).hasMatch() || backupPattern.match(name).hasMatch()) &&
            dir.filePath(name) != backup)
            QFile::remove(dir.filePath(name));
    }
    QFile::remove(backup + QStringLiteral(".new"));
}

} // namespace

KeyValueStore::KeyValueStore(QString filePath) : m_path(std::move(filePath)) {}

VoidResult KeyValueStore::load()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    removeStaleTemporaries(m_path, backupPath());
    auto main = readObjectFile(m_path);
    if (main.ok()) {
        m_data = std::move(main).value();
        QFile::setPermissions(m_path, kOwnerOnly);
        return {};
    }
    auto backup = readObjectFile(backupPath());
    if (backup.ok()) {
        m_data = std::move(backup).value();
        // Put the recovered copy back as the main file so the next start reads it directly.
        const VoidResult written = flush();
        if (main.error().code == QLatin1String("settings.absent"))
            return written;
        return makeError(main.error().code,
                         main.error().message + QStringLiteral("; recovered from the backup copy"));
    }
    m_data = Json::object();
    if (main.error().code == QLatin1String("settings.absent"))
        return {};
    return main.error();
}

std::optional<Json> KeyValueStore::value(const QString &key) const
{
    auto it = m_data.find(key.toStdString());
    if (it == m_data.end())
        return std::nullopt;
    return *it;
}

std::optional<QString> KeyValueStore::text(const QString &key) const
{
    auto v = value(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

bool KeyValueStore::contains(const QString &key) const
{
    return m_data.contains(key.toStdString());
}

VoidResult KeyValueStore::setValue(const QString &key, const Json &value)
{
    Json before = m_data;
    m_data[key.toStdString()] = value;
    return flushOrRestore(std::move(before));
}

VoidResult KeyValueStore::remove(const QString &key)
{
    return removeMany({key});
}

VoidResult KeyValueStore::removeMany(const QStringList &keys)
{
    Json before = m_data;
    bool changed = false;
    for (const QString &k : keys)
        changed |= m_data.erase(k.toStdString()) > 0;
    return changed ? flushOrRestore(std::move(before)) : VoidResult{};
}

VoidResult KeyValueStore::flushOrRestore(Json before)
{
    // A change the file did not take is not in force either, so what the terminal reads is what
    // the next start reads.
    VoidResult written = flush();
    if (!written.ok())
        m_data = std::move(before);
    return written;
}

VoidResult KeyValueStore::flush()
{
    // Keep the last good main file as the backup before replacing it. The copy is written whole
    // beside the backup and renamed over it, so a failed copy (a full disk) leaves the previous
    // backup in place.
    if (auto good = readObjectFile(m_path); good.ok()) {
        QFile main(m_path);
        if (main.open(QIODevice::ReadOnly)) {
            const QByteArray copy = main.readAll();
            main.close();
            if (const VoidResult kept = writeWholeFile(backupPath(), copy, kOwnerOnly); !kept.ok())
                qWarning().noquote() << "settings: backup copy not refreshed:" << kept.error().message;
        }
    }
    // Every byte and the rename are checked: a write cut short is a failed write, and the main
    // file stays whole.
    const VoidResult written = writeWholeFile(m_path, json::dump(m_data), kOwnerOnly);
    if (!written.ok())
        return makeError(QStringLiteral("settings.io"), written.error().message);
    return {};
}

} // namespace zelu
