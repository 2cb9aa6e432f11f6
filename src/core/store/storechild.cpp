/*
 * Runs a store child program without blocking: runStoreChildProcess starts the program of
 * storeCheckProcess() with `arguments` appended, hands it the data folder's lock through its
 * environment and feeds its standard output through a LineReader that cuts it into trimmed lines
 * for `line`. A single-shot timer kills the child at the deadline. The finished handler reads what
 * is left, passes on a last line without a newline and reports a ChildEnd. A child that fails to
 * start reports a default ChildEnd.
 */
#include "storechild_p.h"

#include "storeopen.h"
#include "storeopenlock.h"

#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>

namespace zelu
{

namespace
{

// The part of a line read so far; `dropping` while the rest of an overlong line is skipped.
struct LineReader {
    QByteArray partial;
    bool dropping = false;

    // Splits the chunk at each newline and keeps the text after the last one for the next chunk:
    // "ab\ncd" hands "ab" to line and keeps "cd". Lines that are empty after trimming are not
    // passed on.
    void take(const QByteArray &chunk, const std::function<void(const QString &)> &line)
    {
        qsizetype from = 0;
        while (from < chunk.size()) {
            const qsizetype end = chunk.indexOf('\n', from);
            const qsizetype stop = end < 0 ? chunk.size() : end;
            if (!dropping) {
                partial.append(chunk.constData() + from, stop - from);
                // Once the kept text passes kMaxChildLine, the line is given up and `dropping`
                // skips the rest of it until its newline, so memory stays bounded.
                if (partial.size() > kMaxChildLine) {
                    partial.clear();
                    dropping = true;
                }
            }
            if (end < 0)
                return;
            if (!dropping) {
                const QByteArray text = partial.trimmed();
                if (!text.isEmpty() && line)
                    line(QString::fromUtf8(text));
            }
            partial.clear();
            // A newline ends a kept line and a dropped one alike, so the next line starts fresh.
            dropping = false;
            from = end + 1;
        }
    }
};

} // namespace

void runStoreChildProcess(QObject *owner, const QStringList &arguments, qint64 timeoutMs,
                          std::function<void(const QString &line)> line, std::function<void(ChildEnd)> ended)
{
    const StoreCheckProcess &how = storeCheckProcess();
    auto *child = new QProcess(owner);
    auto *limit = new QTimer(child);
    limit->setSingleShot(true);
    // Shared, because the output, timer and finish handlers all use these after this function has
    // returned.
    auto reader = std::make_shared<LineReader>();
    auto end = std::make_shared<ChildEnd>();
    const auto readAll = [child, reader, line] {
        while (child->bytesAvailable() > 0)
            reader->take(child->read(64 * 1024), line);
    };
    QObject::connect(limit, &QTimer::timeout, child, [child, end] {
        end->timedOut = true;
        child->kill();
    });
    QObject::connect(child, &QProcess::readyReadStandardOutput, owner, readAll);
    QObject::connect(child, &QProcess::finished, owner,
                     [child, end, readAll, reader, line, ended](int code, QProcess::ExitStatus status) {
                         readAll();
                         reader->take(QByteArrayLiteral("\n"), line); // a last line without its end
                         end->started = true;
                         // A child killed at the deadline never counts as finished, whatever exit
                         // it reports.
                         end->finished = status == QProcess::NormalExit && code == 0 && !end->timedOut;
                         child->deleteLater();
                         ended(*end);
                     });
    QObject::connect(child, &QProcess::errorOccurred, owner, [child, ended](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return; // a crash or a kill ends in finished()
        child->deleteLater();
        ended(ChildEnd{});
    });
    // The child works under its terminal's lock of the data folder, and ends with it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    LockInheritance::addTo(environment);
    child->setProcessEnvironment(environment);
    child->setChildProcessModifier([] { LockInheritance::childSide(); });
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->setReadChannel(QProcess::StandardOutput);
    child->start(how.program, how.arguments + arguments);
    // QTimer takes an int, so the time is clamped to its range; a negative timeoutMs becomes 0 and
    // fires at once.
    limit->start(int(std::clamp<qint64>(timeoutMs, 0, std::numeric_limits<int>::max())));
}

} // namespace zelu
