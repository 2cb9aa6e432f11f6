#include "common/keyvaluestore.h"

#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "support/filesizelimit.h"

using namespace zelu;

class TestKeyValueStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void survivesReopen();
    void recoversFromBackup_data();
    void recoversFromBackup();
    void filesAreOwnerOnly();
    void removeMissingKeyIsNoError();
    void failedWriteKeepsPreviousValue_data();
    void failedWriteKeepsPreviousValue();
    void staleTemporariesAreRemoved();
    void shortWriteUnderAFileSizeLimitFails_data();
    void shortWriteUnderAFileSizeLimitFails();
};

// A write killed half-way leaves full copies of the settings (tokens included) beside them; the
// next load removes those and nothing else.
void TestKeyValueStore::staleTemporariesAreRemoved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        KeyValueStore s(path);
        QVERIFY(s.load().ok());
        QVERIFY(s.setText(QStringLiteral("token"), QStringLiteral("secret")).ok());
        QVERIFY(s.setText(QStringLiteral("language"), QStringLiteral("en")).ok()); // makes the backup
    }
    const QStringList stale{QStringLiteral("settings.json.a1B2c3"), QStringLiteral("settings.json.bak.new")};
    const QStringList kept{QStringLiteral("settings.json.notes"), QStringLiteral("other.json.a1B2c3"),
                           QStringLiteral("settings.json.bak")};
    for (const QString &name : stale + kept.mid(0, 2)) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"token":"secret"})");
    }
    KeyValueStore s(path);
    QVERIFY(s.load().ok());
    QCOMPARE(s.text(QStringLiteral("token")).value_or(QString()), QStringLiteral("secret"));
    for (const QString &name : stale)
        QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
}

void TestKeyValueStore::survivesReopen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        KeyValueStore s(path);
        QVERIFY(s.load().ok());
        QVERIFY(s.setText(QStringLiteral("language"), QStringLiteral("en")).ok());
        QVERIFY(s.setValue(QStringLiteral("n"), Json(5)).ok());
    }
    KeyValueStore s(path);
    QVERIFY(s.load().ok());
    QCOMPARE(s.text(QStringLiteral("language")).value_or(QString()), QStringLiteral("en"));
    QVERIFY(s.value(QStringLiteral("n")).value() == Json(5));
    QVERIFY(!s.text(QStringLiteral("n")).has_value()); // a number is not a text
}

void TestKeyValueStore::recoversFromBackup_data()
{
    QTest::addColumn<QByteArray>("damage");
    QTest::newRow("truncated") << QByteArray("{\"language\":\"e");
    QTest::newRow("not an object") << QByteArray("[1,2]");
    QTest::newRow("empty") << QByteArray();
}

void TestKeyValueStore::recoversFromBackup()
{
    QFETCH(QByteArray, damage);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        KeyValueStore s(path);
        QVERIFY(s.load().ok());
        QVERIFY(s.setText(QStringLiteral("language"), QStringLiteral("en")).ok());
        QVERIFY(s.setText(QStringLiteral("token"), QStringLiteral("t")).ok()); // backup now holds "language"
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(damage);
    f.close();

    KeyValueStore s(path);
    const VoidResult loaded = s.load();
    QVERIFY(!loaded.ok()); // reported for the log ...
    QCOMPARE(s.text(QStringLiteral("language")).value_or(QString()),
             QStringLiteral("en")); // ... and recovered
    // The recovered copy is written back, so the next start reads it without complaint.
    KeyValueStore again(path);
    QVERIFY(again.load().ok());
    QCOMPARE(again.text(QStringLiteral("language")).value_or(QString()), QStringLiteral("en"));
}

void TestKeyValueStore::filesAreOwnerOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    KeyValueStore s(path);
    QVERIFY(s.load().ok());
    QVERIFY(s.setText(QStringLiteral("pos_terminal_token"), QStringLiteral("secret")).ok());
    QVERIFY(s.setText(QStringLiteral("usercache"), QStringLiteral("{}")).ok());
    const QStringList files = {path, s.backupPath()};
    for (const QString &p : files)
        QCOMPARE(QFile::permissions(p), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
}

void TestKeyValueStore::removeMissingKeyIsNoError()
{
    QTemporaryDir dir;
    KeyValueStore s(dir.filePath(QStringLiteral("s.json")));
    QVERIFY(s.load().ok());
    QVERIFY(s.remove(QStringLiteral("absent")).ok());
    QVERIFY(s.removeMany({QStringLiteral("a"), QStringLiteral("b")}).ok());
}

void TestKeyValueStore::failedWriteKeepsPreviousValue_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("set") << QStringLiteral("set");
    QTest::newRow("remove") << QStringLiteral("remove");
    QTest::newRow("removeMany") << QStringLiteral("removeMany");
}

void TestKeyValueStore::failedWriteKeepsPreviousValue()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("docs"));
    KeyValueStore s(folder + QStringLiteral("/settings.json"));
    QVERIFY(s.load().ok());
    QVERIFY(s.setText(QStringLiteral("language"), QStringLiteral("en")).ok());

    // The folder turns into a plain file: no write can succeed any more.
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    VoidResult written;
    if (change == QLatin1String("set"))
        written = s.setText(QStringLiteral("language"), QStringLiteral("th"));
    else if (change == QLatin1String("remove"))
        written = s.remove(QStringLiteral("language"));
    else
        written = s.removeMany({QStringLiteral("language"), QStringLiteral("absent")});
    QVERIFY(!written.ok());
    QCOMPARE(s.text(QStringLiteral("language")).value_or(QString()), QStringLiteral("en"));
}

// A write the file system cuts short (a process file-size limit, as a full disk does) is a failed
// write: the value in force stays, and the file in place stays whole, with every value it held,
// for the next start. With the signal the system sends on such a write left as the program's
// start leaves it, rather than ignored by the test, the write fails in the same way and the
// program goes on (by default the signal ends the process).
void TestKeyValueStore::shortWriteUnderAFileSizeLimitFails_data()
{
    QTest::addColumn<int>("before");              // size of the value held before the limit
    QTest::addColumn<int>("after");               // size of the value written under it
    QTest::addColumn<bool>("asTheProgramStarts"); // the signal as the program's start leaves it
    for (const bool started : {false, true}) {
        const char *tail = started ? ", the signal as the program starts" : "";
        QTest::addRow("grows past the limit%s", tail) << 1000 << 20000 << started;
        QTest::addRow("grows just past the limit%s", tail) << 12000 << 13000 << started;
        QTest::addRow("already past the limit, grows%s", tail) << 16000 << 20000 << started;
        QTest::addRow("already past the limit, shrinks a little%s", tail) << 20000 << 16000 << started;
        QTest::addRow("first write past the limit%s", tail) << 0 << 20000 << started;
    }
}

void TestKeyValueStore::shortWriteUnderAFileSizeLimitFails()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(bool, asTheProgramStarts);
    QTemporaryDir dir;
    if (asTheProgramStarts) {
        // The signal's default, then the program's first start-up step, on a data folder of the
        // test's own.
        std::signal(SIGXFSZ, SIG_DFL);
        qputenv("ZELUPOS_DATA_DIR", dir.path().toUtf8());
        paths::protectDataFolder();
    }
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const QString held = QString(before, QLatin1Char('a'));
    {
        KeyValueStore s(path);
        QVERIFY(s.load().ok());
        QVERIFY(s.setText(QStringLiteral("uploadState"), QStringLiteral("posted twice")).ok());
        if (before > 0)
            QVERIFY(s.setText(QStringLiteral("big"), held).ok());
        QFile::remove(s.backupPath()); // the main file alone must stay whole
        VoidResult written;
        {
            testsupport::FileSizeLimit limit(12288, !asTheProgramStarts);
            QVERIFY(limit.ok());
            written = s.setText(QStringLiteral("big"), QString(after, QLatin1Char('b')));
        }
        QVERIFY2(!written.ok(), "a write cut short was reported as done");
        QCOMPARE(s.text(QStringLiteral("big")).value_or(QString()), before > 0 ? held : QString());
    }
    // What the next start reads.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(json::parse(file.readAll()).ok(), "the settings file was left cut short");
    KeyValueStore next(path);
    QVERIFY(next.load().ok());
    QCOMPARE(next.text(QStringLiteral("uploadState")).value_or(QString()), QStringLiteral("posted twice"));
    QCOMPARE(next.text(QStringLiteral("big")).value_or(QString()), before > 0 ? held : QString());
    // No temporary copy is left behind.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("settings.json"));
    left.removeAll(QStringLiteral("settings.json.bak"));
    QCOMPARE(left, QStringList());
}

QTEST_GUILESS_MAIN(TestKeyValueStore)
#include "tst_keyvaluestore.moc"
