#pragma once

#include "client.h"

#include <QObject>
#include <QString>

namespace zelu::cloud
{

// The largest shop logo we take, in bytes, and in pixels per side.
inline constexpr qint64 kLogoMaxBytes = 2 * 1024 * 1024;
inline constexpr int kLogoMaxSide = 4096;

// Fetches a shop logo with a plain GET (no credentials) and puts it in `filePath`. The file is
// replaced only by an HTTP 200 reply from an http or https address whose body is a picture within
// the limits above, written to a temporary file first and renamed over the old one; any other
// outcome leaves the old logo as it was and answers an error.
void downloadLogo(const QString &address, const QString &filePath, QObject *context,
                  std::function<void(VoidResult)> done);

} // namespace zelu::cloud
