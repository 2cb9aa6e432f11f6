// The terminal program itself, started twice on one data folder (offscreen): the second start
// tells the cashier, in the language of the settings, that the terminal already runs there and
// ends without writing anything of the folder; the first goes on. Once the first is killed, the
// kernel has let its lock go and the next start runs.

#include "common/appstate.h"
#include "common/translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace zelu;

namespace
{

// The process that holds the lock of `dataDir`, as its lock file names it.
qint64 lockHolder(const QString &dataDir)
{
    QFile lock(dataDir + QStringLiteral("/zelupos.lock"));
    return lock.open(QIODevice::ReadOnly) ? lock.readAll().trimmed().toLongLong() : 0;
}

// What the data folder holds, with each file's size and time of change.
QStringList folderState(const QString &dataDir)
{
    QStringList state;
    for (const QFileInfo &entry :
         QDir(dataDir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        state << QStringLiteral("%1 %2 %3")
                     .arg(entry.fileName())
                     .arg(entry.size())
                     .arg(entry.lastModified().toMSecsSinceEpoch());
    return state;
}

} // namespace

class TestSecondStart : public QObject
{
    Q_OBJECT

private:
    QProcessEnvironment environment(const QString &dataDir) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELUPOS_DATA_DIR"), dataDir);
        env.insert(QStringLiteral("ZELUPOS_ASSETS_DIR"), QStringLiteral(ZELU_SOURCE_DIR "/assets"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{message}"));
        env.insert(QStringLiteral("ZELUPOS_NOTICE_CLOSE_MS"), QStringLiteral("200"));
        return env;
    }

private Q_SLOTS:
    void secondStartIsRefused_data();
    void secondStartIsRefused();
    void aLockFileTamperedWithStillKeepsOneTerminal_data();
    void aLockFileTamperedWithStillKeepsOneTerminal();
    void aLockItCannotTakeRefusesTheStart_data();
    void aLockItCannotTakeRefusesTheStart();
};

void TestSecondStart::secondStartIsRefused_data()
{
    QTest::addColumn<QString>("languageCode");
    QTest::newRow("Thai") << QStringLiteral("th");
    QTest::newRow("English") << QStringLiteral("en");
}

void TestSecondStart::secondStartIsRefused()
{
    QFETCH(QString, languageCode);
    QTemporaryDir dataDir;
    QVERIFY(dataDir.isValid());
    {
        QFile settings(dataDir.filePath(QStringLiteral("settings.json")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral(R"({"language":"%1"})").arg(languageCode).toUtf8());
    }
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = languageCode;
    languageSelect();

    QProcess first;
    first.setProcessEnvironment(environment(dataDir.path()));
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(ZELUPOS_PROGRAM), {});
    QVERIFY(first.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(dataDir.path()), first.processId(), 30000);

    const QStringList before = folderState(dataDir.path());
    QProcess second;
    second.setProcessEnvironment(environment(dataDir.path()));
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(ZELUPOS_PROGRAM), {});
    QVERIFY(second.waitForFinished(60000));
    const QString said = QString::fromUtf8(second.readAll());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 3);
    QVERIFY2(said.contains(language(QStringLiteral("terminal_already_running"))), qPrintable(said));
    QVERIFY(first.state() == QProcess::Running);
    QCOMPARE(lockHolder(dataDir.path()), first.processId());
    // The first may write its own files meanwhile; the second wrote nothing of the settings.
    QCOMPARE(folderState(dataDir.path()).filter(QStringLiteral("settings.json")),
             before.filter(QStringLiteral("settings.json")));

    // A terminal that dies keeps nobody out: the kernel ends its lock with it.
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QProcess third;
    third.setProcessEnvironment(environment(dataDir.path()));
    third.setProcessChannelMode(QProcess::ForwardedChannels);
    third.start(QStringLiteral(ZELUPOS_PROGRAM), {});
    QVERIFY(third.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(dataDir.path()), third.processId(), 30000);
    QVERIFY(third.state() == QProcess::Running);
    third.kill();
    QVERIFY(third.waitForFinished(10000));
}

void TestSecondStart::aLockFileTamperedWithStillKeepsOneTerminal_data()
{
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<bool>("whileRunning");
    QTest::newRow("no access before the start") << QStringLiteral("mode") << false;
    QTest::newRow("no access while a terminal runs") << QStringLiteral("mode") << true;
    // As one may after being told that another account's lock file stops the start.
    QTest::newRow("removed while a terminal runs") << QStringLiteral("removed") << true;
    QTest::newRow("replaced by a link while a terminal runs") << QStringLiteral("link") << true;
    QTest::newRow("replaced by a hard link while a terminal runs") << QStringLiteral("hardlink") << true;
}

// Whatever was made of the lock file, one terminal runs on the folder, and nothing the lock's
// name points at is written.
void TestSecondStart::aLockFileTamperedWithStillKeepsOneTerminal()
{
    QFETCH(QString, tamper);
    QFETCH(bool, whileRunning);
    if (tamper == QLatin1String("mode") && ::geteuid() == 0)
        QSKIP("the owner's rights do not hold for root");
    QTemporaryDir dataDir;
    QVERIFY(dataDir.isValid());
    const QString lockPath = dataDir.filePath(QStringLiteral("zelupos.lock"));
    const QByteArray settingsText = R"({"language":"en"})";
    {
        QFile settings(dataDir.filePath(QStringLiteral("settings.json")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(settingsText);
    }
    const auto spoil = [&] {
        if (tamper == QLatin1String("folder"))
            return QDir(dataDir.path()).mkdir(QStringLiteral("zelupos.lock"));
        if (tamper == QLatin1String("removed"))
            return QFile::remove(lockPath);
        if (tamper == QLatin1String("link"))
            return (!QFileInfo::exists(lockPath) || QFile::remove(lockPath)) &&
                   QFile::link(dataDir.filePath(QStringLiteral("settings.json")), lockPath);
        if (tamper == QLatin1String("hardlink"))
            return (!QFileInfo::exists(lockPath) || QFile::remove(lockPath)) &&
                   ::link(QFile::encodeName(dataDir.filePath(QStringLiteral("settings.json"))).constData(),
                          QFile::encodeName(lockPath).constData()) == 0;
        if (!QFileInfo::exists(lockPath)) {
            QFile made(lockPath);
            if (!made.open(QIODevice::WriteOnly))
                return false;
        }
        return QFile::setPermissions(lockPath, QFileDevice::Permissions());
    };
    if (!whileRunning)
        QVERIFY(spoil());

    QProcess first;
    first.setProcessEnvironment(environment(dataDir.path()));
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(ZELUPOS_PROGRAM), {});
    QVERIFY(first.waitForStarted(10000));
    const auto endFirst = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(10000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo(lockPath).isSymLink() && QFileInfo(lockPath).isFile() &&
                                 QFileInfo(lockPath).size() > 0 &&
                                 QFileInfo(lockPath).permissions() != QFileDevice::Permissions(),
                             30000);
    if (whileRunning)
        QVERIFY(spoil());

    QProcess second;
    second.setProcessEnvironment(environment(dataDir.path()));
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(ZELUPOS_PROGRAM), {});
    const bool ended = second.waitForFinished(20000);
    if (!ended) {
        second.kill();
        second.waitForFinished(10000);
    }
    QVERIFY2(ended, "a second terminal ran on the folder");
    QCOMPARE(second.exitCode(), 3);
    QFile settings(dataDir.filePath(QStringLiteral("settings.json")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().startsWith(settingsText.left(settingsText.size() - 1)));
}

void TestSecondStart::aLockItCannotTakeRefusesTheStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the key of the reason the cashier is told, when it is ours
    QTest::newRow("another account's lock file") << QStringLiteral("owner") << QString();
    QTest::newRow("a data folder it cannot write") << QStringLiteral("folder") << QString();
    QTest::newRow("a folder in the lock's place, in a data folder it cannot write")
        << QStringLiteral("both") << QStringLiteral("data_folder_lock_not_a_file");
    // The lock's name never leads the start to write into another file, nor is what it holds
    // moved out of the way: someone put it there.
    QTest::newRow("a folder in the lock's place")
        << QStringLiteral("in place folder") << QStringLiteral("data_folder_lock_not_a_file");
    QTest::newRow("a link to the settings")
        << QStringLiteral("link") << QStringLiteral("data_folder_lock_is_link");
    QTest::newRow("a hard link to the settings")
        << QStringLiteral("hardlink") << QStringLiteral("data_folder_lock_hard_link");
    QTest::newRow("a dangling link") << QStringLiteral("dangling")
                                     << QStringLiteral("data_folder_lock_is_link");
}

// A lock the terminal cannot open or make never lets it run without one: the start is refused
// with the reason and what to do, in the language of the settings, and nothing in the data
// folder changes. Run as root, the terminal is started without the rights that pass over the
// owner's (setpriv drops them), so that a file of another account stops it as it stops anyone.
void TestSecondStart::aLockItCannotTakeRefusesTheStart()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const bool root = ::geteuid() == 0;
    if (kind == QLatin1String("owner") && !root)
        QSKIP("only root can give the lock file to another account");
    const bool byRights =
        kind == QLatin1String("owner") || kind == QLatin1String("folder") || kind == QLatin1String("both");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (root && byRights && setpriv.isEmpty())
        QSKIP("setpriv is needed to start the terminal without root's rights over files");
    const uid_t stranger = 65534; // nobody

    QTemporaryDir dataDir;
    QVERIFY(dataDir.isValid());
    const QString lockPath = dataDir.filePath(QStringLiteral("zelupos.lock"));
    {
        QFile settings(dataDir.filePath(QStringLiteral("settings.json")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"language":"en"})");
    }
    const QByteArray folder = QFile::encodeName(dataDir.path());
    const QByteArray settingsFile = QFile::encodeName(dataDir.filePath(QStringLiteral("settings.json")));
    const QByteArray lockFile = QFile::encodeName(lockPath);
    if (kind == QLatin1String("in place folder")) {
        QVERIFY(QDir(dataDir.path()).mkdir(QStringLiteral("zelupos.lock")));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(::symlink(settingsFile.constData(), lockFile.constData()) == 0);
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(::symlink(QFile::encodeName(dataDir.filePath(QStringLiteral("elsewhere"))).constData(),
                          lockFile.constData()) == 0);
    } else if (kind == QLatin1String("hardlink")) {
        QVERIFY(::link(settingsFile.constData(), lockFile.constData()) == 0);
    } else if (kind == QLatin1String("owner")) {
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("4242\n");
        lock.close();
        QVERIFY(::chown(QFile::encodeName(lockPath).constData(), stranger, stranger) == 0);
        QVERIFY(::chmod(QFile::encodeName(lockPath).constData(), 0600) == 0);
    } else {
        if (kind == QLatin1String("both"))
            QVERIFY(QDir(dataDir.path()).mkdir(QStringLiteral("zelupos.lock")));
        // Root loses the folder by its owner; anyone else by its mode.
        if (root)
            QVERIFY(::chown(folder.constData(), stranger, stranger) == 0);
        QVERIFY(::chmod(folder.constData(), 0555) == 0);
    }
    const auto giveBack = qScopeGuard([&] { (void)::chmod(folder.constData(), 0700); });
    const QStringList before = folderState(dataDir.path());

    QProcess start;
    start.setProcessEnvironment(environment(dataDir.path()));
    start.setProcessChannelMode(QProcess::MergedChannels);
    if (root && byRights)
        start.start(setpriv, {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                              QStringLiteral("--inh-caps=-dac_override,-dac_read_search"),
                              QStringLiteral(ZELUPOS_PROGRAM)});
    else
        start.start(QStringLiteral(ZELUPOS_PROGRAM), {});
    const bool ended = start.waitForFinished(20000);
    if (!ended) {
        start.kill();
        start.waitForFinished(10000);
    }
    const QString said = QString::fromUtf8(start.readAll());
    QVERIFY2(ended, qPrintable(QStringLiteral("the terminal ran without its lock: ") + said));
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.exitCode(), 4);

    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("en");
    languageSelect();
    const QString told = language(QStringLiteral("data_folder_lock_unusable"));
    QVERIFY2(said.contains(told.section(QStringLiteral("%1"), 0, 0)), qPrintable(said));
    QVERIFY2(said.contains(lockPath), qPrintable(said));
    QVERIFY2(said.contains(told.section(QStringLiteral("%2"), 1)), qPrintable(said));
    if (!reason.isEmpty())
        QVERIFY2(said.contains(language(reason)), qPrintable(said));
    QCOMPARE(folderState(dataDir.path()), before);
    QFile settings(QFile::decodeName(settingsFile));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), QByteArray(R"({"language":"en"})"));
}

QTEST_GUILESS_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
