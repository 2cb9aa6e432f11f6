#pragma once

// Runs a test row on an offscreen screen of the size under test.
//
// The offscreen platform gives every process one screen (800x600 unless told otherwise), lets a
// window grow past it and still delivers taps to the part outside, so a window that is too tall
// for the till passes a test that only looks inside the window. A row that names a screen size
// runs on a screen of exactly that size: in this process when its screen already is that size,
// otherwise in a child process of the same test, started for that row alone with the offscreen
// platform configured for one screen of that size. There every window can be held to the
// screen's free area (see windowsOffScreen() in fitcheck.h).
//
//   void TestX::fits()
//   {
//       QFETCH(QSize, size);
//       ZELU_ON_SCREEN_OF(size); // the rest runs on a screen of `size`
//       ...
//   }

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

namespace zelu::testsupport
{

// The size of the screen this process was started on, from ZELU_TEST_SCREEN ("1366x768"); an
// invalid size when the process was not started for a size.
inline QSize requestedScreen()
{
    const QList<QByteArray> parts = qgetenv("ZELU_TEST_SCREEN").split('x');
    if (parts.size() != 2)
        return {};
    return QSize(parts[0].toInt(), parts[1].toInt());
}

// Whether this process's screen is `size`.
inline bool screenIs(QSize size)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->geometry().size() == size;
}

// The offscreen platform's configuration for one screen of `size` at 96 dots per inch, written
// once into the test's build folder.
inline QString screenConfigFile(QSize size)
{
    const QString dir = QStringLiteral(ZELU_BINARY_DIR "/screens");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/offscreen-%1x%2.json").arg(size.width()).arg(size.height());
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QStringLiteral(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true,
 "screens": [{"name": "till", "x": 0, "y": 0, "width": %1, "height": %2,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(size.width())
                       .arg(size.height())
                       .toUtf8());
    }
    return path;
}

// Runs the current row of the current test function in a child process whose only screen is
// `size`; answers why it failed, empty when it passed.
inline QString runRowOnScreen(QSize size)
{
    if (requestedScreen().isValid()) {
        const QSize actual = QGuiApplication::primaryScreen()->geometry().size();
        return QStringLiteral("the offscreen screen is %1x%2, not the %3x%4 asked for")
            .arg(actual.width())
            .arg(actual.height())
            .arg(size.width())
            .arg(size.height());
    }
    const QString config = screenConfigFile(size);
    if (config.isEmpty())
        return QStringLiteral("the screen's configuration could not be written");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("ZELU_TEST_SCREEN"),
               QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    env.remove(QStringLiteral("ZELUPOS_DATA_DIR")); // each process has its own data folder
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QString row = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag())
        row += QLatin1Char(':') + QString::fromUtf8(tag);
    child.start(QCoreApplication::applicationFilePath(), {row});
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("the row did not end within 4 minutes on the %1x%2 screen")
            .arg(size.width())
            .arg(size.height());
    }
    const QString output = QString::fromUtf8(child.readAll());
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        return {};
    QStringList why;
    for (const QString &line : output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("FAIL!")) || line.trimmed().startsWith(QLatin1String("Loc:")) ||
            line.startsWith(QLatin1String("QFATAL")) || line.contains(QLatin1String("Received signal")))
            why << line.trimmed();
    return QStringLiteral("on a %1x%2 screen: %3")
        .arg(size.width())
        .arg(size.height())
        .arg(why.isEmpty() ? output.right(2000) : why.join(u' '));
}

} // namespace zelu::testsupport

// Runs the rest of the test function on a screen of `size`: here when this process's screen is
// that size, otherwise in a child process (the row fails when the child fails).
#define ZELU_ON_SCREEN_OF(size)                                                                              \
    do {                                                                                                     \
        if (!zelu::testsupport::screenIs(size)) {                                                            \
            const QString onScreenFailure = zelu::testsupport::runRowOnScreen(size);                         \
            QVERIFY2(onScreenFailure.isEmpty(), qPrintable(onScreenFailure));                                \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)
