/*
 * Call available() first, then start(), which needs a valid temporary folder, picks the port,
 * writes both configuration files and waits for the daemon; server(), addRawQueue() and errorLog()
 * are used only after that. The destructor runs stop() before the members go away, and m_dir is
 * destroyed after m_process, so the daemon is ended before its folder is removed.
 */
#pragma once

// A print spooler of the test's own: cupsd on a free loopback port with its configuration,
// spool and logs in a temporary folder, started by the test and stopped with it. Queues are
// added with lpadmin against that server only.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace zelu::testsupport {

class PrivateCupsd
{
public:
    PrivateCupsd() = default;
    ~PrivateCupsd() { stop(); }

    // Looks for cupsd only at its fixed path and for lpadmin on the search path.
    static bool available()
    {
        return QFile::exists(QStringLiteral("/usr/sbin/cupsd")) && !QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty();
    }

    // Starts the daemon and waits until it answers on its port.
    bool start()
    {
        if (!m_dir.isValid())
            return false;
        {
            // Listening on port 0 makes the system pick a free port; the probe closes at the end
            // of this block so that cupsd can bind the same port.
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return false;
            m_port = probe.serverPort();
        }
        const QString root = m_dir.path();
        for (const char *sub : {"conf", "cache", "state", "spool", "log", "tmp"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        // The daemon hands jobs to its backends as the "lp" user, who must reach the folders.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        writeFile(QStringLiteral("conf/cupsd.conf"),
                  QStringLiteral("Listen 127.0.0.1:%1\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow from 127.0.0.1\n  </Limit>\n</Policy>\n")
                      .arg(m_port));
        writeFile(QStringLiteral("conf/cups-files.conf"),
                  QStringLiteral("ServerRoot %1/conf\nCacheDir %1/cache\nStateDir %1/state\nRequestRoot %1/spool\n"
                                 "TempDir %1/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                 "PageLog %1/log/page_log\nSystemGroup root\n")
                      .arg(root));
        m_process.setProgram(QStringLiteral("/usr/sbin/cupsd"));
        // -f keeps cupsd in the foreground so that QProcess owns it and stop() can end it; -c and
        // -s name the two files written above.
        m_process.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/conf/cupsd.conf"),
                                QStringLiteral("-s"), root + QStringLiteral("/conf/cups-files.conf")});
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        // At most 100 rounds of a connect wait of up to 100 ms plus a 50 ms pause, about 15 s in
        // all; a daemon that exits, for example over a bad configuration, ends the wait at once.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(100))
                return true;
            if (m_process.state() != QProcess::Running)
                return false;
            QTest::qWait(50);
        }
        return false;
    }

    void stop()
    {
        // Asks the daemon to end and allows it 5 s before killing it.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(2000);
            }
        }
    }

    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // Adds an enabled raw queue whose device is `deviceUri` (such as socket://127.0.0.1:PORT).
    bool addRawQueue(const QString &name, const QString &deviceUri)
    {
        QProcess lpadmin;
        // -E enables the queue and lets it accept jobs; the raw model hands the job's bytes to the
        // device unchanged.
        lpadmin.start(QStringLiteral("lpadmin"), {QStringLiteral("-h"), server(), QStringLiteral("-p"), name, QStringLiteral("-E"),
                                                  QStringLiteral("-v"), deviceUri, QStringLiteral("-m"), QStringLiteral("raw")});
        // A run that is still going after 10 s, crashes or exits with a nonzero code counts as a
        // failure.
        return lpadmin.waitForFinished(10000) && lpadmin.exitStatus() == QProcess::NormalExit && lpadmin.exitCode() == 0;
    }

    QString errorLog() const
    {
        // The same path that ErrorLog names in cups-files.conf; the answer is empty while that
        // file does not exist.
        QFile f(m_dir.filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    void writeFile(const QString &relative, const QString &text)
    {
        QFile f(m_dir.filePath(relative));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }

    // Declared before m_process, so it is destroyed after the process.
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace zelu::testsupport
