/*
 * Writes a file atomically with POSIX calls. The bytes go to a temporary file in the same folder,
 * are checked, flushed and then renamed over the target, so a reader sees either the old file or
 * the new one. modeOf turns Qt permission flags into a mode for fchmod, and failed builds the
 * "file.io" error from an errno value.
 */
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelu
{

namespace
{

Error failed(const QString &what, const QString &path, int error)
{
    return makeError(QStringLiteral("file.io"), what + QStringLiteral(" ") + path + QStringLiteral(": ") +
                                                    QString::fromLocal8Bit(std::strerror(error)));
}

// Maps each of the nine owner, group and other flags to its POSIX bit; ReadOwner|WriteOwner gives
// 0600.
mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t mode = 0;
    mode |= p.testFlag(QFileDevice::ReadOwner) ? S_IRUSR : 0;
    mode |= p.testFlag(QFileDevice::WriteOwner) ? S_IWUSR : 0;
    mode |= p.testFlag(QFileDevice::ExeOwner) ? S_IXUSR : 0;
    mode |= p.testFlag(QFileDevice::ReadGroup) ? S_IRGRP : 0;
    mode |= p.testFlag(QFileDevice::WriteGroup) ? S_IWGRP : 0;
    mode |= p.testFlag(QFileDevice::ExeGroup) ? S_IXGRP : 0;
    mode |= p.testFlag(QFileDevice::ReadOther) ? S_IROTH : 0;
    mode |= p.testFlag(QFileDevice::WriteOther) ? S_IWOTH : 0;
    mode |= p.testFlag(QFileDevice::ExeOther) ? S_IXOTH : 0;
    return mode;
}

} // namespace

VoidResult writeWholeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    // The temporary file sits beside the target, so the rename stays on one file system; mkstemp
    // replaces the six X's in place.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return failed(QStringLiteral("cannot create a file beside"), path, errno);
    auto giveUp = [&temporary, fd](const QString &what, const QString &where, int error) -> VoidResult {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return failed(what, where, error);
    };
    // As any file the program creates: the permissions asked for, less the process's umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, modeOf(permissions) & ~mask) != 0)
        return giveUp(QStringLiteral("cannot set the permissions of"), path, errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A write interrupted by a signal is tried again and is not counted as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) // a file that may not grow answers a short write, then EFBIG
            return giveUp(QStringLiteral("cannot write"), path, n < 0 ? errno : ENOSPC);
        done += n;
    }
    // Flushed before the rename, so the content is on disk before it takes the target's name.
    if (::fsync(fd) != 0)
        return giveUp(QStringLiteral("cannot flush"), path, errno);
    const int closed = ::close(fd);
    if (closed != 0) {
        // errno is saved first because unlink may change it. The descriptor is already closed, so
        // giveUp is not used here.
        const int error = errno;
        ::unlink(temporary.constData());
        return failed(QStringLiteral("cannot close"), path, error);
    }
    if (std::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failed(QStringLiteral("cannot replace"), path, error);
    }
    // The rename itself reaches the disk with its folder.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened or flushed does not fail the call, because the file has
    // already been replaced.
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return {};
}

} // namespace zelu
