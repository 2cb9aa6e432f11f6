// A table's dishes go to the kitchen's printer queue and their lines are marked sent: a kill
// (SIGKILL) between any two steps of that write, and the next start, cook each dish once. A child
// (crashprobe kitchen) runs the order pipeline on a data folder of its own with two dishes of one
// ticket each; it is cut at one step, then started again on the same folder, and the tickets in
// the kitchen printer's queue are counted against the dishes.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{

// A start of the probe on `dataDir`, cut where `cutAt` says (none when empty); its lines, with
// "killed" when it ended by a signal.
QStringList start(const QString &dataDir, const QString &cutAt)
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
    child.start(QStringLiteral(CRASHPROBE_PATH), {u"kitchen"_s, dataDir, u"0"_s});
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
    QTest::addColumn<QString>("cutAt");
    QTest::newRow("after the first ticket") << u"kitchen ticket stored#1"_s;
    QTest::newRow("after the second ticket") << u"kitchen ticket stored#2"_s;
    QTest::newRow("after the lines were marked") << u"kitchen lines marked"_s;
    QTest::newRow("after the tickets joined the queue") << u"kitchen tickets released"_s;
    QTest::newRow("after the kitchen run, before the pipeline's own mark") << u"kitchen run done"_s;
    QTest::newRow("not cut") << QString();
}

// However the first start ends, the start after it leaves each dish cooked once: two tickets in
// the queue for two dishes, none held back, both lines marked sent. A third start cooks nothing more.
void TestKitchenCrash::eachDishIsCookedOnceWhereverTheWriteIsCut()
{
    QFETCH(QString, cutAt);
    QTemporaryDir dataDir;
    QVERIFY(dataDir.isValid());
    const QStringList first = start(dataDir.path(), cutAt);
    if (!cutAt.isEmpty()) {
        QVERIFY2(first.contains(u"cut at "_s + cutAt), qPrintable(first.join(u" | "_s)));
        QVERIFY2(first.contains(u"killed"_s), qPrintable(first.join(u" | "_s)));
    }
    for (int restart = 0; restart < 2; ++restart) {
        const QStringList next = start(dataDir.path(), QString());
        QVERIFY2(next.contains(u"done"_s), qPrintable(next.join(u" | "_s)));
        QCOMPARE(lineStarting(next, u"cooked"_s), u"cooked 2 held 0 unsent 0 dishes 2"_s);
    }
}

QTEST_GUILESS_MAIN(TestKitchenCrash)
#include "tst_kitchencrash.moc"
