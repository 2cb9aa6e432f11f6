#pragma once

// What the crash tests share: the probe program they start, the name of the store it fills, the
// bill numbers it gives and a plain copy of a data folder.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

namespace crashfixture
{

inline const QString kStoreName = QStringLiteral("objectboxcrash");

// The probe this build made, or another one (ZELU_CRASHPROBE) to show what an older build did.
inline QString probe()
{
    const QString other = qEnvironmentVariable("ZELU_CRASHPROBE");
    return other.isEmpty() ? QStringLiteral(CRASHPROBE_PATH) : other;
}

inline QString billNumber(int n)
{
    return QStringLiteral("POS2403-%1").arg(n, 4, 10, QLatin1Char('0'));
}

inline bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

} // namespace crashfixture
