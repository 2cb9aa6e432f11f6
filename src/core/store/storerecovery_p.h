#pragma once

#include <QString>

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
struct RecoveryNote {
    enum class Phase { Salvage, Swap };
    Phase phase = Phase::Salvage;
    QString why;        // for the log: why the store is recovered
    QString cashierKey; // the translation key that tells the cashier why
    QString aside;      // the folder the old store is kept in once the new one takes its place
    // Known in the swap: what the salvage took into the new store.
    std::int64_t copied = 0;
    bool whole = false;
};

QString recoveryNotePath(const QString &folder);
QString stagingFolder(const QString &folder);

// The note beside `folder`, none when no recovery is under way. A note that is there but does not
// read (damaged on disk) is taken for a salvage under way with no reason known.
std::optional<RecoveryNote> readRecoveryNote(const QString &folder);
// Written to a new file that then replaces the old note, and flushed to disk: false when that failed.
bool writeRecoveryNote(const QString &folder, const RecoveryNote &note);
void removeRecoveryNote(const QString &folder);

// Whether `aside` is such a name for `folder`'s old store.
bool isAsideFolderName(const QString &folder, const QString &aside);
// A name for the old store when it is put aside: "<folder>.broken-yyyyMMdd-HHmmss", with a
// counter when that is taken.
QString asideFolderName(const QString &folder);

// Renames `from` to `to` and flushes the folder that holds them, so that the rename outlasts a
// power cut. False when the rename failed.
bool renameDurably(const QString &from, const QString &to);

} // namespace zelu
