#include "storeopenlock.h"

#include "common/log.h"
#include "common/translation.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelu
{

namespace
{

constexpr char kLockFdsEnv[] = "ZELUPOS_LOCK_FDS";

// The locks this process holds, by data folder. Never closed: they end with the process.
QHash<QString, int> &heldLocks()
{
    static QHash<QString, int> held;
    return held;
}

// The same, as plain numbers for the child side of a fork, where nothing may allocate.
struct ForkSide {
    std::array<int, 64> fds{};
    int count = 0;
    pid_t parent = 0;
};

ForkSide &forkSide()
{
    static ForkSide side;
    return side;
}

// The data folders themselves this process holds locked, by data folder: a lock file removed or
// replaced while a terminal runs (as one may, told that another account's lock file stops a
// start) leaves the folder locked. Never closed either.
QHash<QString, int> &heldFolders()
{
    static QHash<QString, int> held;
    return held;
}

void keepForChildren(int fd)
{
    ForkSide &side = forkSide();
    if (side.count < int(side.fds.size()))
        side.fds[std::size_t(side.count++)] = fd;
}

void remember(const QString &folder, int fd)
{
    heldLocks().insert(folder, fd);
    keepForChildren(fd);
}

// Takes the folder itself as well, beside its lock file. False when another process holds it: a
// terminal whose lock file is gone or was replaced runs there. A folder that cannot be opened or
// locked so (its lock file was) is logged and left to the lock file.
bool lockFolderItself(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        qCInfo(lcStore).noquote() << "The data folder" << folder
                                  << "cannot be opened to lock it:" << qt_error_string(errno);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        qCInfo(lcStore).noquote() << "The data folder" << folder
                                  << "cannot be locked itself:" << qt_error_string(error);
        return true;
    }
    heldFolders().insert(folder, fd);
    keepForChildren(fd);
    return true;
}

// The lock of the folder itself its terminal handed down beside the lock file, when it did.
void joinFolderItself(const QString &folder)
{
    struct stat wanted {
    };
    if (heldFolders().contains(folder) || ::stat(QFile::encodeName(folder).constData(), &wanted) != 0)
        return;
    for (const QByteArray &text : qgetenv(kLockFdsEnv).split(',')) {
        bool ok = false;
        const int fd = text.toInt(&ok);
        struct stat handed {
        };
        if (!ok || fd < 0 || ::fstat(fd, &handed) != 0 || handed.st_dev != wanted.st_dev ||
            handed.st_ino != wanted.st_ino || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
        heldFolders().insert(folder, fd);
        keepForChildren(fd);
        return;
    }
}

QString lockPath(const QString &dataFolder)
{
    return dataFolder + QLatin1Char('/') + QLatin1String(kDataFolderLockName);
}

QString key(const QString &dataFolder)
{
    return QDir::cleanPath(QDir(dataFolder).absolutePath());
}

// Why what the lock's name holds cannot be the lock, as the key of the cashier's reason; empty for
// a plain file that is nothing but the lock. Taking the lock writes into its file, so a link (of
// either kind) to another file, a folder or a device is never taken.
QString notALockFile(const struct stat &seen)
{
    if (S_ISLNK(seen.st_mode))
        return QStringLiteral("data_folder_lock_is_link");
    if (!S_ISREG(seen.st_mode))
        return QStringLiteral("data_folder_lock_not_a_file");
    if (seen.st_nlink != 1)
        return QStringLiteral("data_folder_lock_hard_link");
    return {};
}

struct OpenedLock {
    int fd = -1;
    int error = 0;    // why it could not be opened
    QString notALock; // what is in its place instead of a lock file (a translation key)
};

// Opens the lock file, made when missing. A lock file is only ever a plain file the terminal made:
// the name is never followed to another file (whose content taking the lock would overwrite),
// anything else in its place refuses the start and is left as it is, and a lock file of ours
// whose rights were taken away gets them back (the lock is in the open file, not in its mode,
// so a terminal that runs keeps it).
OpenedLock openLockFile(const QByteArray &path)
{
    OpenedLock opened;
    // A few times: another start may be making the file at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat seen {
        };
        if (::lstat(path.constData(), &seen) == 0)
            if (opened.notALock = notALockFile(seen); !opened.notALock.isEmpty())
                return opened;
        // Non-blocking and no terminal: what is swapped in after the look is not waited on.
        const int fd =
            ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
        if (fd >= 0) {
            // What was opened, not what the name held a moment before.
            if (::fstat(fd, &seen) != 0) {
                opened.error = errno;
                ::close(fd);
                return opened;
            }
            if (opened.notALock = notALockFile(seen); !opened.notALock.isEmpty()) {
                ::close(fd);
                return opened;
            }
            opened.fd = fd;
            return opened;
        }
        if (attempt == 0)
            opened.error = errno;
        if (::lstat(path.constData(), &seen) != 0 || !notALockFile(seen).isEmpty())
            continue;
        if (seen.st_uid != ::geteuid() || ::chmod(path.constData(), 0600) != 0)
            break;
    }
    return opened;
}

// Whether another process holds the data folder itself: a terminal runs there whatever became of
// its lock file. Asked without taking anything.
bool folderHeldElsewhere(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // lets go of the shared lock when it was taken
    return held;
}

} // namespace

FolderLockResult lockDataFolder(const QString &dataFolder)
{
    const QString folder = key(dataFolder);
    FolderLockResult result{FolderLock::Held, lockPath(folder), 0, {}};
    if (heldLocks().contains(folder))
        return result;
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(result.path);
    const OpenedLock opened = openLockFile(path);
    if (!opened.notALock.isEmpty()) {
        if (folderHeldElsewhere(folder)) {
            qCWarning(lcStore).noquote()
                << QStringLiteral(
                       "Another terminal runs on the data folder %1; its lock file %2 was replaced "
                       "while it ran.")
                       .arg(folder, result.path);
            result.state = FolderLock::Busy;
            return result;
        }
        result.state = FolderLock::Unusable;
        result.reason = opened.notALock;
        qCWarning(lcStore).noquote() << "The data folder's lock" << result.path
                                     << "is not a plain file of its own (" << opened.notALock
                                     << "); it is left as it is.";
        return result;
    }
    if (opened.fd < 0) {
        result.state = FolderLock::Unusable;
        result.error = opened.error;
        qCWarning(lcStore).noquote() << "The data folder's lock" << result.path
                                     << "cannot be made or opened:" << qt_error_string(result.error);
        return result;
    }
    const int fd = opened.fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            // Whose it is, for the log only: the number is never trusted for anything else.
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            ::close(fd);
            qCWarning(lcStore).noquote()
                << QStringLiteral("Another terminal (process %1) runs on the data folder %2.")
                       .arg(n > 0 ? QString::fromLatin1(text, int(n)).trimmed() : QStringLiteral("?"),
                            folder);
            result.state = FolderLock::Busy;
            return result;
        }
        ::close(fd);
        qCWarning(lcStore).noquote() << "The data folder" << folder
                                     << "cannot be locked:" << qt_error_string(error);
        result.state = FolderLock::Unusable;
        result.error = error;
        return result;
    }
    joinFolderItself(folder); // a store child under its terminal's lock whose file went
    if (!heldFolders().contains(folder) && !lockFolderItself(folder)) {
        ::close(fd);
        qCWarning(lcStore).noquote()
            << QStringLiteral("Another terminal runs on the data folder %1; its lock file %2 was removed or "
                              "replaced while it ran.")
                   .arg(folder, result.path);
        result.state = FolderLock::Busy;
        return result;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0)
        qCInfo(lcStore) << "The process id could not be written into the lock.";
    remember(folder, fd);
    return result;
}

QString folderLockRefusal(const FolderLockResult &lock)
{
    return language(QStringLiteral("data_folder_lock_unusable"))
        .arg(QDir::toNativeSeparators(lock.path),
             lock.reason.isEmpty() ? qt_error_string(lock.error) : language(lock.reason));
}

FolderLockResult joinDataFolderLock(const QString &dataFolder)
{
    const QString folder = key(dataFolder);
    if (heldLocks().contains(folder))
        return {FolderLock::Held, lockPath(folder), 0, {}};
    struct stat wanted {
    };
    if (::stat(QFile::encodeName(lockPath(folder)).constData(), &wanted) == 0) {
        for (const QByteArray &text : qgetenv(kLockFdsEnv).split(',')) {
            bool ok = false;
            const int fd = text.toInt(&ok);
            struct stat handed {
            };
            if (!ok || fd < 0 || ::fstat(fd, &handed) != 0 || handed.st_dev != wanted.st_dev ||
                handed.st_ino != wanted.st_ino)
                continue;
            // The open file the terminal locked: taking it again is taking what is held already.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
                remember(folder, fd);
                joinFolderItself(folder);
                return {FolderLock::Held, lockPath(folder), 0, {}};
            }
        }
    }
    return lockDataFolder(folder);
}

void releaseDataFolderLocksForTests()
{
    for (const int fd : std::as_const(heldLocks()))
        ::close(fd);
    heldLocks().clear();
    for (const int fd : std::as_const(heldFolders()))
        ::close(fd);
    heldFolders().clear();
    forkSide().count = 0;
}

void LockInheritance::addTo(QProcessEnvironment &environment)
{
    QStringList fds;
    for (const int fd : std::as_const(heldLocks()))
        fds << QString::number(fd);
    for (const int fd : std::as_const(heldFolders()))
        fds << QString::number(fd);
    if (fds.isEmpty())
        environment.remove(QString::fromLatin1(kLockFdsEnv));
    else
        environment.insert(QString::fromLatin1(kLockFdsEnv), fds.join(u','));
    forkSide().parent = ::getpid();
}

void LockInheritance::childSide()
{
    const ForkSide &side = forkSide();
    for (int i = 0; i < side.count; ++i)
        (void)::fcntl(side.fds[std::size_t(i)], F_SETFD, 0);
    // A child of the store's opening ends with its terminal: a power cut ends both anyway, and a
    // terminal that is killed must not leave a child writing into a folder a later start clears.
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (side.parent != 0 && ::getppid() != side.parent)
        ::_exit(1);
}

} // namespace zelu
