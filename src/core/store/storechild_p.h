#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

namespace zelu
{

// How a child of the start ended.
struct ChildEnd {
    bool started = false;  // the program could be started at all
    bool finished = false; // it ended by itself with exit code 0
    bool timedOut = false; // it was ended for running past its time
};

// Runs one child of the store's opening (the program of storeCheckProcess() with its arguments
// and `arguments`) on the event loop: nothing waits for it. Its output is read as it comes and
// handed to `line` a line at a time; a line longer than kMaxChildLine is dropped whole, so a child
// that says too much costs nothing but time. A child still running after `timeoutMs` is killed.
// `ended` is called once, never after `owner` is gone; a child whose owner goes is killed with it.
inline constexpr qsizetype kMaxChildLine = 4096;
void runStoreChildProcess(QObject *owner, const QStringList &arguments, qint64 timeoutMs,
                          std::function<void(const QString &line)> line, std::function<void(ChildEnd)> ended);

} // namespace zelu
