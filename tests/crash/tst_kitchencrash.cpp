// A table's dishes go to the kitchen's printer queue and their lines are marked sent: a kill
// (SIGKILL) between any two steps of that write, and the next start, cook each dish once. A child
// (crashprobe kitchen) runs the order pipeline on a data folder of its own with two dishes of one
// ticket each; it is cut at one step, then started again on the same folder, and the tickets in
// the kitchen printer's queue are counted against the dishes. The same when a staff device's close
// bills the dishes before they were cooked and sends them to the kitchen itself.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{

// A start of the probe on `dataDir`, cut where `cutAt` says (none when empty); its lines, with
// "killed" when it ended by a signal.
QStringList start(const QString &dataDir, const QString &cutAt, const QString &sender = u"0"_s)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"CRASHPROBE_CUT_AT"_s);
    if (!cutAt.isEmpty())
        env.insert(u"CRASHPROBE_CUT_AT"_s, cutAt);
    env.insert(u"ZELUPOS_ASSETS_DIR"_s, QStringLiteral(ZELU_SOURCE_DIR "/assets"));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(CRASHPROBE_PATH), {u"kitchen"_s, dataDir, sender});
    if (!child.waitForStarted(10000))
        return {u"not started"_s};
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(10000);
        return {u"hung"_s};
    }
    QStringList lines;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line.trimmed());
    if (child.exitStatus() != QProcess::NormalExit)
        lines << u"killed"_s;
    return lines;
}

QString lineStarting(const QStringList &lines, const QString &prefix)
{
    for (const QString &line : lines)
        if (line.startsWith(prefix))
            return line;
    return {};
}

} // namespace

class TestKitchenCrash : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachDishIsCookedOnceWhereverTheWriteIsCut_data();
    void eachDishIsCookedOnceWhereverTheWriteIsCut();
};

void TestKitchenCrash::eachDishIsCookedOnceWhereverTheWriteIsCut_data()
{
    QTest::addColumn<QString>("sender"); // the order pipeline, or a staff device's close
    QTest::addColumn<QString>("cutAt");
    for (const QString &sender : {u"0"_s, u"close"_s}) {
        const char *by = sender == u"0"_s ? "pipeline" : "device's close";
        QTest::addRow("%s, after the first ticket", by) << sender << u"kitchen ticket stored#1"_s;
        QTest::addRow("%s, after the second ticket", by) << sender << u"kitchen ticket stored#2"_s;
        QTest::addRow("%s, after the lines were marked", by) << sender << u"kitchen lines marked"_s;
        QTest::addRow("%s, after the tickets joined the queue", by)
            << sender << u"kitchen tickets released"_s;
        QTest::addRow("%s, after the kitchen run, before its caller's next write", by)
            << sender << u"kitchen run done"_s;
        QTest::addRow("%s, not cut", by) << sender << QString();
    }
}

// However the first start ends, the start after it leaves each dish cooked once: two tickets in
// the queue for two dishes, none held back, no line left unsent. A third start cooks nothing more.
void TestKitchenCrash::eachDishIsCookedOnceWhereverTheWriteIsCut()
{
    QFETCH(QString, sender);
    QFETCH(QString, cutAt);
    QTemporaryDir dataDir;
    QVERIFY(dataDir.isValid());
    const QStringList first = start(dataDir.path(), cutAt, sender);
    if (!cutAt.isEmpty()) {
        QVERIFY2(first.contains(u"cut at "_s + cutAt), qPrintable(first.join(u" | "_s)));
        QVERIFY2(first.contains(u"killed"_s), qPrintable(first.join(u" | "_s)));
    }
    for (int restart = 0; restart < 2; ++restart) {
        const QStringList next = start(dataDir.path(), QString());
        QVERIFY2(next.contains(u"done"_s), qPrintable(next.join(u" | "_s)));
        QCOMPARE(lineStarting(next, u"cooked"_s), u"cooked 2 held 0 unsent 0"_s);
    }
}

QTEST_GUILESS_MAIN(TestKitchenCrash)
#include "tst_kitchencrash.moc"
