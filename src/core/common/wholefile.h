#pragma once

#include "result.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace zelu
{

// Replaces the file at `path` with `bytes`, whole or not at all. The bytes go to a temporary
// file beside it ("<name>.XXXXXX"), every write is checked to the last byte, the file is flushed
// to the disk and then renamed over the old one. A write the system cuts short (a full disk, a
// process file-size limit) or refuses fails with the reason, the file in place stays as it was
// and the temporary file is removed. The file gets `permissions` less the process's umask.
//
// Errors: "file.io" with the system's words and the path.
VoidResult writeWholeFile(const QString &path, const QByteArray &bytes,
                          QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                                 QFileDevice::WriteOwner);

} // namespace zelu
