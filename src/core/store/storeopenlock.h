#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace zelu
{

// One terminal per data folder. The first start takes an exclusive flock() on
// "<data folder>/zelupos.lock" and keeps it for the life of its process; the kernel lets it go when
// the process ends in any way, so a terminal that died never keeps the next one out. A second
// start on the folder finds it taken and ends without touching the store (a double click, or an
// autostart and a start by hand while the splash checks the store).
//
// The children of the store's opening (check, salvage, scan, takeover) inherit the lock's open
// file and work under it: they are not refused by it, they keep it while they run (a child that
// outlives its terminal for a moment still keeps a second start out), and they end with their
// terminal. A child started by anyone else must take the lock itself, and is refused while a
// terminal holds it.
inline constexpr char kDataFolderLockName[] = "zelupos.lock";

enum class FolderLock {
    Held, // this process holds the lock (taken now, or before)
    Busy, // another terminal holds it
    // The lock cannot be taken at all: its file cannot be made or opened by this account (another
    // account's file, a folder that cannot be written) or its filesystem cannot lock. A terminal
    // never runs without the lock: two of them on one folder lose bills. The start is refused.
    Unusable,
};

// What became of taking the lock: its state, and for an unusable lock the file and the system's
// reason (errno).
struct FolderLockResult {
    FolderLock state = FolderLock::Unusable;
    QString path;  // the lock file
    int error = 0; // why it is unusable
    // Or what is in the lock file's place instead of a plain file of its own (a link, a folder),
    // as the key of the cashier's reason.
    QString reason;

    bool operator==(FolderLock other) const { return state == other; }
};

// Takes the lock of `dataFolder` for the rest of the process. Busy while another process holds it.
// The folder itself is locked beside the lock file, so a lock file removed or replaced while a
// terminal runs lets no second terminal in.
// Touches nothing in the folder when the lock cannot be taken, but for making the folder when it
// is missing. A link, a second name of another file or a folder in the place of the lock file is
// never opened through: the lock is unusable (busy while another terminal holds the folder).
FolderLockResult lockDataFolder(const QString &dataFolder);

// What the cashier is told of an unusable lock, translated: which file, why, and what to do.
QString folderLockRefusal(const FolderLockResult &lock);

// The lock of a store child: the one its terminal handed down to it when that is the lock of
// `dataFolder`, otherwise taken as lockDataFolder() does.
FolderLockResult joinDataFolderLock(const QString &dataFolder);

// Lets go of every lock this process holds, for a test that runs terminals on a folder it had
// opened the store of (objectBoxCloseForTests()); never called by the program.
void releaseDataFolderLocksForTests();

// Hands the locks this process holds down to a child about to be started: its environment
// names them, and childSide() (called in the child between fork and exec) keeps them open
// across the exec and ends the child when its terminal ends.
struct LockInheritance {
    static void addTo(QProcessEnvironment &environment);
    static void childSide(); // async-signal-safe
};

} // namespace zelu
