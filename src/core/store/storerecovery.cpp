#include "storerecovery_p.h"

#include "common/json.h"
#include "common/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace zelu
{

namespace
{

void syncFolderOf(const QString &path)
{
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

QString recoveryNotePath(const QString &folder)
{
    return folder + QStringLiteral(".recovery");
}

QString stagingFolder(const QString &folder)
{
    return folder + QStringLiteral(".staging");
}

std::optional<RecoveryNote> readRecoveryNote(const QString &folder)
{
    QFile file(recoveryNotePath(folder));
    if (!file.exists())
        return std::nullopt;
    RecoveryNote note;
    const Result<Json> doc =
        file.open(QIODevice::ReadOnly) ? json::parse(file.read(64 * 1024)) : Result<Json>(Json());
    const auto text = [&doc](const char *key) {
        const auto it = doc->find(key);
        return it != doc->end() && it->is_string() ? json::qstr(it->get<std::string>()) : QString();
    };
    if (!doc.ok() || !doc->is_object()) {
        qCWarning(lcStore).noquote() << QStringLiteral(
                                            "The recovery note %1 does not read; the recovery starts again.")
                                            .arg(recoveryNotePath(folder));
        note.why = QStringLiteral("a recovery was under way");
        note.cashierKey = QStringLiteral("store_put_aside");
        note.aside = asideFolderName(folder);
        return note;
    }
    note.phase =
        text("phase") == QLatin1String("swap") ? RecoveryNote::Phase::Swap : RecoveryNote::Phase::Salvage;
    note.why = text("why");
    note.cashierKey = text("cashier_key");
    note.aside = text("aside");
    if (const auto copied = doc->find("copied"); copied != doc->end() && copied->is_number_integer())
        note.copied = std::clamp<std::int64_t>(copied->get<std::int64_t>(), 0, std::int64_t(1) << 40);
    if (const auto whole = doc->find("whole"); whole != doc->end() && whole->is_boolean())
        note.whole = whole->get<bool>();
    // The old store goes beside the new one under a name of ours, nowhere else, whatever the
    // note says; a note without one gets a new name.
    if (!isAsideFolderName(folder, note.aside)) {
        if (!note.aside.isEmpty())
            qCWarning(lcStore).noquote() << QStringLiteral("The recovery note %1 names %2 for the old store; "
                                                           "a name beside the store is taken instead.")
                                                .arg(recoveryNotePath(folder), note.aside);
        note.aside = asideFolderName(folder);
    }
    if (note.cashierKey != QLatin1String("store_came_back_empty"))
        note.cashierKey = QStringLiteral("store_put_aside");
    return note;
}

bool writeRecoveryNote(const QString &folder, const RecoveryNote &note)
{
    Json doc = Json::object();
    doc["phase"] = note.phase == RecoveryNote::Phase::Swap ? "swap" : "salvage";
    doc["why"] = json::str(note.why);
    doc["cashier_key"] = json::str(note.cashierKey);
    doc["aside"] = json::str(note.aside);
    doc["copied"] = note.copied;
    doc["whole"] = note.whole;
    QSaveFile file(recoveryNotePath(folder));
    if (!file.open(QIODevice::WriteOnly) || file.write(json::dump(doc)) < 0 || !file.commit()) {
        qCWarning(lcStore) << "Cannot write" << recoveryNotePath(folder);
        return false;
    }
    syncFolderOf(recoveryNotePath(folder));
    return true;
}

void removeRecoveryNote(const QString &folder)
{
    QFile::remove(recoveryNotePath(folder));
    syncFolderOf(recoveryNotePath(folder));
}

bool isAsideFolderName(const QString &folder, const QString &aside)
{
    static const QRegularExpression stamp(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.broken-\\d{8}-\\d{6}(-\\d{1,6})?")));
    return aside.startsWith(folder) && stamp.match(aside.mid(folder.size())).hasMatch();
}

QString asideFolderName(const QString &folder)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = folder + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
    return target;
}

bool renameDurably(const QString &from, const QString &to)
{
    if (!QDir().rename(from, to))
        return false;
    syncFolderOf(to);
    return true;
}

} // namespace zelu
