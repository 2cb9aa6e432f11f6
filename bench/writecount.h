#pragma once

// What this process has handed to write calls so far, as the kernel counts it (/proc/self/io):
// the bytes and the number of calls. The store writes each dirty page of a commit with pwrite or
// pwritev, a run of neighbouring pages in one call, and then its header page; so the difference
// over one commit tells how many pages it wrote and in how many separate writes. Unlike a time,
// it does not depend on how busy the machine's disk is.

#include <QFile>

#include <cstdint>

namespace zelu::bench
{

struct WriteCount {
    std::int64_t bytes = 0;
    std::int64_t calls = 0;

    static WriteCount now()
    {
        WriteCount c;
        QFile io(QStringLiteral("/proc/self/io"));
        if (!io.open(QIODevice::ReadOnly))
            return c;
        for (const QByteArray &line : io.readAll().split('\n')) {
            if (line.startsWith("wchar: "))
                c.bytes = line.mid(7).toLongLong();
            else if (line.startsWith("syscw: "))
                c.calls = line.mid(7).toLongLong();
        }
        return c;
    }
    WriteCount operator-(const WriteCount &o) const { return {bytes - o.bytes, calls - o.calls}; }
    WriteCount &operator+=(const WriteCount &o)
    {
        bytes += o.bytes;
        calls += o.calls;
        return *this;
    }
};

} // namespace zelu::bench
