/*
 * Keeps the small files beside a store folder that let an interrupted recovery go on after a
 * restart: a JSON recovery note, a JSON takeover note listing old stores put aside, and a marker
 * id inside a new store. Every note is written through writeFileDurably (fresh temporary file,
 * fsync, rename over the target, fsync of the parent folder), so a reader sees the old note or the
 * new one whole. Readers trust little: a note that does not parse is removed, aside names are
 * accepted only in the "<folder>.broken-<stamp>" form, and unknown keys fall back to fixed values.
 * Removals and renames use lstat and flush the parent folder, so links are never followed and the
 * change outlasts a power cut.
 */
#include "storerecovery_p.h"

#include "common/json.h"
#include "common/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelu
{

namespace
{

// Flushes the folder holding `path` so that a create, rename or unlink in it reaches the disk;
// when the folder cannot be opened the step is skipped and the caller learns nothing of it.
void syncFolderOf(const QString &path)
{
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// Removes the note at `path`. What is no file of ours under its name (a folder, made by a hand
// or a copy) is moved aside under another name, so that the note can be written again.
void removeNote(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat seen {
    };
    // lstat does not follow links, so only a real folder is moved aside; a link or file under the
    // name falls to the plain removal below. The milliseconds in the new name keep it apart from
    // folders moved aside before.
    if (::lstat(name.constData(), &seen) == 0 && S_ISDIR(seen.st_mode)) {
        const QByteArray aside =
            name + ".not-a-note-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        if (::rename(name.constData(), aside.constData()) == 0)
            qCWarning(lcStore).noquote() << "The folder" << path << "stood where a note goes; it is kept as"
                                         << QFile::decodeName(aside);
    } else {
        QFile::remove(path);
    }
    // Flushed even when nothing stood there, so the removal is on disk before the caller goes on.
    syncFolderOf(path);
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
    // At most 64 KiB is parsed; when the file cannot be opened the document is a null Json, which
    // the object check below treats like a note that does not parse.
    const Result<Json> doc =
        file.open(QIODevice::ReadOnly) ? json::parse(file.read(64 * 1024)) : Result<Json>(Json());
    // Dereferences `doc`, so it is called only after the check below has proved it an object; a
    // missing or non-string key reads as an empty string.
    const auto text = [&doc](const char *key) {
        const auto it = doc->find(key);
        return it != doc->end() && it->is_string() ? json::qstr(it->get<std::string>()) : QString();
    };
    if (!doc.ok() || !doc->is_object()) {
        // Notes are written whole or not at all: one that does not read was never ours, and
        // what it might have said is no reason to put a store aside.
        qCWarning(lcStore).noquote()
            << QStringLiteral(
                   "The recovery note %1 does not read; it is removed and the store checked as it is.")
                   .arg(recoveryNotePath(folder));
        // Closed before removal so the open handle does not outlive the file.
        file.close();
        removeRecoveryNote(folder);
        return std::nullopt;
    }
    // Anything but "swap", a missing phase among them, means salvage, which starts again from the
    // untouched store.
    note.phase =
        text("phase") == QLatin1String("swap") ? RecoveryNote::Phase::Swap : RecoveryNote::Phase::Salvage;
    note.why = text("why");
    note.cashierKey = text("cashier_key");
    note.aside = text("aside");
    if (const auto copied = doc->find("copied"); copied != doc->end() && copied->is_number_integer())
        note.copied = std::clamp<std::int64_t>(copied->get<std::int64_t>(), 0, std::int64_t(1) << 40);
    if (const auto whole = doc->find("whole"); whole != doc->end() && whole->is_boolean())
        note.whole = whole->get<bool>();
    note.recovery = text("recovery");
    // A missing or non-boolean value keeps the default of true.
    if (const auto end = doc->find("reached_end"); end != doc->end() && end->is_boolean())
        note.reachedEnd = end->get<bool>();
    // The old store goes beside the new one under a name of ours, nowhere else, whatever the
    // note says; a note without one gets a new name.
    if (!isAsideFolderName(folder, note.aside)) {
        if (!note.aside.isEmpty())
            qCWarning(lcStore).noquote() << QStringLiteral("The recovery note %1 names %2 for the old store; "
                                                           "a name beside the store is taken instead.")
                                                .arg(recoveryNotePath(folder), note.aside);
        note.aside = asideFolderName(folder);
    }
    // Only two keys can reach the cashier: anything else, the empty key included, becomes
    // "store_put_aside".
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
    doc["recovery"] = json::str(note.recovery);
    doc["reached_end"] = note.reachedEnd;
    return writeFileDurably(recoveryNotePath(folder), json::dump(doc));
}

bool writeFileDurably(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".new";
    // A new file of its own: whatever an earlier run or a hand left under the name (a link to
    // another file among them) goes, and is never written through.
    (void)::unlink(temporary.constData());
    // O_EXCL with O_NOFOLLOW fails if anything came back under the temporary name after the
    // unlink, so the bytes go only into a file this call made, readable by the owner alone.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    // Loops because write may take fewer bytes than asked: EINTR retries the same offset, while an
    // error or a zero-byte write ends the loop as a failure.
    for (qsizetype at = 0; written && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        at += n > 0 ? n : 0;
    }
    // The data is flushed before the rename, so the target name never points at bytes not yet on
    // disk.
    written = written && ::fsync(fd) == 0;
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    written = written && ::rename(temporary.constData(), target.constData()) == 0;
    // On any failure the temporary file is removed and the target keeps its old content.
    if (!written) {
        qCWarning(lcStore).noquote() << "Cannot write" << path << ":" << qt_error_string(errno);
        (void)::unlink(temporary.constData());
        return false;
    }
    syncFolderOf(path);
    return true;
}

QString recoveryMarkerPath(const QString &storeFolder)
{
    return storeFolder + QStringLiteral("/recovery.id");
}

QString readRecoveryMarker(const QString &storeFolder)
{
    QFile file(recoveryMarkerPath(storeFolder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 64 bytes are read, as Latin-1 with surrounding whitespace trimmed; a missing marker
    // gives an empty string.
    return QString::fromLatin1(file.read(64)).trimmed();
}

QString takeoverNotePath(const QString &folder)
{
    return folder + QStringLiteral(".takeover");
}

QStringList readTakeoverNote(const QString &folder)
{
    QFile file(takeoverNotePath(folder));
    if (!file.exists())
        return {};
    const Result<Json> doc =
        file.open(QIODevice::ReadOnly) ? json::parse(file.read(64 * 1024)) : Result<Json>(Json());
    QStringList named;
    if (doc.ok() && doc->is_object())
        if (const auto asides = doc->find("asides"); asides != doc->end() && asides->is_array())
            for (const Json &aside : *asides)
                if (aside.is_string())
                    named << json::qstr(aside.get<std::string>());
    // Only a store kept aside beside this one, under a name of ours, is ever read.
    QStringList kept;
    // Keeps the note's order, oldest first, dropping duplicates, names not of the aside form and
    // folders that no longer exist.
    for (const QString &aside : std::as_const(named))
        if (isAsideFolderName(folder, aside) && QDir(aside).exists() && !kept.contains(aside))
            kept << aside;
    // A note left with nothing usable is removed, and the caller gets an empty list.
    if (kept.isEmpty()) {
        qCWarning(lcStore).noquote() << "The takeover note" << takeoverNotePath(folder)
                                     << "names no store kept aside; it is removed.";
        file.close();
        removeTakeoverNote(folder);
    }
    return kept;
}

bool writeTakeoverNote(const QString &folder, const QStringList &asides)
{
    // An empty list removes the note rather than writing one, and counts as success.
    if (asides.isEmpty()) {
        removeTakeoverNote(folder);
        return true;
    }
    Json list = Json::array();
    for (const QString &aside : asides)
        list.push_back(json::str(aside));
    Json doc = Json::object();
    doc["asides"] = list;
    return writeFileDurably(takeoverNotePath(folder), json::dump(doc));
}

void removeTakeoverNote(const QString &folder)
{
    removeNote(takeoverNotePath(folder));
}

void removeRecoveryNote(const QString &folder)
{
    removeNote(recoveryNotePath(folder));
}

bool isAsideFolderName(const QString &folder, const QString &aside)
{
    // Anchored, so the whole rest of the name must be ".broken-" with an 8-digit and a 6-digit
    // group and an optional counter of up to 6 digits; the prefix test is literal, so a relative
    // and an absolute spelling of the same folder do not match.
    static const QRegularExpression stamp(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.broken-\\d{8}-\\d{6}(-\\d{1,6})?")));
    return aside.startsWith(folder) && stamp.match(aside.mid(folder.size())).hasMatch();
}

QString asideFolderName(const QString &folder)
{
    // The stamp has one-second resolution: a second aside in the same second gets "-2", then "-3",
    // checked against what exists on disk.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = folder + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
    return target;
}

bool removeNewStore(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat seen {
    };
    // When nothing can be found at the name, success means only that nothing is there (ENOENT);
    // any other lstat error is a failure.
    if (::lstat(name.constData(), &seen) != 0)
        return errno == ENOENT;
    // A link is taken away, never what it points at (the store in place, it may be).
    if (!S_ISDIR(seen.st_mode))
        return ::unlink(name.constData()) == 0;
    return QDir(folder).removeRecursively();
}

bool renameDurably(const QString &from, const QString &to)
{
    // Only the folder holding `to` is flushed after the rename.
    if (!QDir().rename(from, to))
        return false;
    syncFolderOf(to);
    return true;
}

} // namespace zelu
