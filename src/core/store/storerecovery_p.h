#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace zelu
{

// A recovery of the store builds the new store in "<folder>.staging" from the store in
// <folder>, which it leaves as it is, and only when the new store is complete puts the old one
// aside and the new one in its place, by renaming the two folders. What it is doing is kept in
// "<folder>.recovery", written whole or not at all, so that a start after a power cut goes on
// from there: in the salvage it starts again from the untouched store, in the swap it ends the
// swap. A store in <folder> is never one a recovery has only half built.
//
// The swap is done only from a new store this recovery checked whole: it then writes its own id
// into the new store's folder (recoveryMarkerPath()) before the note of the swap names it. A
// note of a swap whose new store does not bear its id (a stale or edited note, a new store left
// by another recovery or copied in from another store) is no swap: the folder is removed and the
// store in place is checked again.
struct RecoveryNote {
    enum class Phase { Salvage, Swap };
    Phase phase = Phase::Salvage;
    QString why;        // for the log: why the store is recovered
    QString cashierKey; // the translation key that tells the cashier why
    QString aside;      // the folder the old store is kept in once the new one takes its place
    // Known in the swap: what the salvage took into the new store.
    std::int64_t copied = 0;
    bool whole = false;
    // Known in the swap: the id of this recovery, borne by the new store it checked; and whether
    // the salvage went through the whole damaged store (false when its time ran out first: what
    // it did not reach is taken over from the store kept aside at later starts).
    QString recovery;
    bool reachedEnd = true;
};

QString recoveryNotePath(const QString &folder);
QString stagingFolder(const QString &folder);

// The note beside `folder`, none when no recovery is under way. A note that does not read (cut or
// emptied on disk, edited) says nothing: it is removed, and the start checks the store in place
// as on any start.
std::optional<RecoveryNote> readRecoveryNote(const QString &folder);
// Written whole to a new file, flushed to disk, then renamed over the old note and the folder
// flushed: false when any of it failed (a full disk), and the old note is then as it was.
bool writeRecoveryNote(const QString &folder, const RecoveryNote &note);
void removeRecoveryNote(const QString &folder);

// Writes `bytes` to `path` as writeRecoveryNote() writes a note.
bool writeFileDurably(const QString &path, const QByteArray &bytes);

// The id a recovery writes into the new store's folder once it checked it whole; empty when
// there is none.
QString recoveryMarkerPath(const QString &storeFolder);
QString readRecoveryMarker(const QString &storeFolder);

// The stores set aside by recoveries that stopped short: "<folder>.takeover" names them, oldest
// first, and each start takes over from the first the records the store in place lacks until it
// has gone through all of it. A note that does not read, or names nothing of ours, is removed.
QString takeoverNotePath(const QString &folder);
QStringList readTakeoverNote(const QString &folder);
bool writeTakeoverNote(const QString &folder, const QStringList &asides); // none: removed
void removeTakeoverNote(const QString &folder);

// Whether `aside` is such a name for `folder`'s old store.
bool isAsideFolderName(const QString &folder, const QString &aside);
// A name for the old store when it is put aside: "<folder>.broken-yyyyMMdd-HHmmss", with a
// counter when that is taken.
QString asideFolderName(const QString &folder);

// Removes a new store left at `folder`: a folder with all in it, or whatever else stands under the
// name (a file, a link, which is never followed). True when nothing is left there.
bool removeNewStore(const QString &folder);

// Renames `from` to `to` and flushes the folder that holds them, so that the rename outlasts a
// power cut. False when the rename failed.
bool renameDurably(const QString &from, const QString &to);

} // namespace zelu
