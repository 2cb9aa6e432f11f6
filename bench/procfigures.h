#pragma once

// What the kernel tells of a process: its memory and the processor time it used. `process` is a
// process id, or "self".

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

namespace zelu::bench
{

// MiB of one line ("VmRSS:" resident, "VmHWM:" peak resident) of the process's status; 0 when
// it cannot be read.
inline double statusMiB(const QString &process, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return double(line.mid(field.size()).trimmed().split(' ').value(0).toLongLong()) / 1024.0;
    return 0;
}

// Seconds of processor time the process has used so far, its own and the kernel's for it.
inline double processorSeconds(const QString &process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the program's name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(fields.value(11).toLongLong() + fields.value(12).toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

} // namespace zelu::bench
