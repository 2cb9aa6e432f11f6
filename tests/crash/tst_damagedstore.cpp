// Starts the terminal, as a child process, on a store of 300 saved bills damaged in one of many
// ways: cut short, its header pages zeroed, a page overwritten, 16 bytes overwritten, one bit of
// a bill flipped, a note beside it empty, cut or of the wrong kinds. No start stops on the damage;
// a damaged record is taken out alone, a store that cannot be opened or walked is set aside with
// what still reads taken over, a healthy store is never set aside for its notes, no read hands
// out wrong bills without an error, and numbering goes on after every bill given.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace
{

constexpr int kBills = 300;
constexpr int kLines = 750; // bill i has 1 + i % 4 lines
constexpr qint64 kPage = 4096;
const QString kStoreName = QStringLiteral("objectboxcrash");

struct Start {
    bool finished = false; // ended with "done"
    QStringList lines;
};

Start runStart(const QString &dataDir)
{
    Start start;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(CRASHPROBE_PATH), {QStringLiteral("start"), dataDir, QStringLiteral("0")});
    if (!child.waitForFinished(120000))
        child.kill();
    child.waitForFinished(10000);
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            start.lines << QString::fromUtf8(line.trimmed());
    start.finished = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                     start.lines.contains(QStringLiteral("done"));
    return start;
}

QString lineStarting(const QStringList &lines, const QString &head)
{
    for (const QString &line : lines)
        if (line.startsWith(head))
            return line;
    return {};
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

QStringList asideFolders(const QString &dataDir)
{
    return QDir(dataDir).entryList({kStoreName + QStringLiteral(".broken-*")}, QDir::Dirs);
}

} // namespace

class TestDamagedStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_template;
    qint64 m_size = 0;
    QStringList m_summary; // one line per case: what the starts did

private Q_SLOTS:
    void initTestCase();
    void damagedStoreAtStart_data();
    void damagedStoreAtStart();
    void cleanupTestCase();
};

void TestDamagedStore::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_template = m_root.filePath(QStringLiteral("template"));
    QProcess fill;
    fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fill.start(QStringLiteral(CRASHPROBE_PATH),
               {QStringLiteral("fill"), m_template, QString::number(kBills)});
    QVERIFY(fill.waitForFinished(120000));
    QVERIFY(fill.readAllStandardOutput().contains("filled"));
    m_size = QFileInfo(m_template + QLatin1Char('/') + kStoreName + QStringLiteral("/data.mdb")).size();
    QVERIFY(m_size > 40 * kPage);
}

void TestDamagedStore::damagedStoreAtStart_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<qint64>("at");
    QTest::newRow("cut to 0") << QStringLiteral("cut") << qint64(0);
    QTest::newRow("cut to 4 KB") << QStringLiteral("cut") << qint64(4096);
    QTest::newRow("cut to 8 KB") << QStringLiteral("cut") << qint64(8192);
    QTest::newRow("cut to half") << QStringLiteral("half") << qint64(0);
    QTest::newRow("meta pages zeroed") << QStringLiteral("zero") << qint64(0);
    for (int page = 0; page < 20; ++page)
        QTest::addRow("page %d overwritten", page) << QStringLiteral("page") << qint64(page);
    for (int seed = 1; seed <= 20; ++seed)
        QTest::addRow("16 bytes, seed %d", seed) << QStringLiteral("bytes") << qint64(seed);
    // One bit of one bill: in its document number, and near its end.
    QTest::newRow("bit flipped in a bill's number") << QStringLiteral("flip") << qint64(0);
    QTest::newRow("bit flipped near a bill's end") << QStringLiteral("flip") << qint64(40);
    // The note beside the store: empty, cut, or holding wrong kinds.
    QTest::newRow("note empty") << QStringLiteral("note:") << qint64(0);
    QTest::newRow("note cut") << QStringLiteral(R"(note:{"last_doc_number":"POS24)") << qint64(0);
    QTest::newRow("note unsent as text") << QStringLiteral(R"(note:{"unsent_bills":"1"})") << qint64(0);
    QTest::newRow("note unsent as real") << QStringLiteral(R"(note:{"unsent_bills":3.0})") << qint64(0);
    QTest::newRow("note number as number") << QStringLiteral(R"(note:{"last_doc_number":7})") << qint64(0);
    QTest::newRow("opening note left") << QStringLiteral("opening") << qint64(0);
}

void TestDamagedStore::damagedStoreAtStart()
{
    QFETCH(QString, damage);
    QFETCH(qint64, at);
    const QString dataDir = m_root.filePath(
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(copyTree(m_template, dataDir));
    QFile data(dataDir + QLatin1Char('/') + kStoreName + QStringLiteral("/data.mdb"));
    const qint64 pages = m_size / kPage;
    if (damage.startsWith(QLatin1String("note:"))) {
        QFile note(dataDir + QLatin1Char('/') + kStoreName + QStringLiteral(".bills.json"));
        QVERIFY(note.open(QIODevice::WriteOnly | QIODevice::Truncate));
        note.write(damage.mid(5).toUtf8());
    } else if (damage == QLatin1String("opening")) {
        QFile note(dataDir + QLatin1Char('/') + kStoreName + QStringLiteral(".opening"));
        QVERIFY(note.open(QIODevice::WriteOnly));
    } else if (damage == QLatin1String("flip")) {
        QVERIFY(data.open(QIODevice::ReadWrite));
        const QByteArray bytes = data.readAll();
        const qint64 where = bytes.indexOf("POS2403-0150");
        QVERIFY(where > 0);
        QVERIFY(data.seek(where + 11 + at));
        char c = 0;
        QVERIFY(data.getChar(&c));
        QVERIFY(data.seek(where + 11 + at));
        QVERIFY(data.putChar(char(c ^ 0x04)));
        data.close();
    } else if (damage == QLatin1String("cut")) {
        QVERIFY(data.resize(at));
    } else if (damage == QLatin1String("half")) {
        QVERIFY(data.resize(m_size / 2));
    } else {
        QVERIFY(data.open(QIODevice::ReadWrite));
        QRandomGenerator rng(quint32(at * 7919 + 17));
        if (damage == QLatin1String("zero")) {
            data.write(QByteArray(2 * kPage, '\0'));
        } else if (damage == QLatin1String("page")) {
            // Pages spread over the file past its two header pages, filled with noise.
            QByteArray noise(kPage, '\0');
            rng.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
            QVERIFY(data.seek((2 + at * (pages - 2) / 20) * kPage));
            data.write(noise);
        } else {
            QByteArray noise(16, '\0');
            rng.fillRange(reinterpret_cast<quint32 *>(noise.data()), 4);
            QVERIFY(data.seek(qint64(rng.bounded(quint64(m_size - 16)))));
            data.write(noise);
        }
        data.close();
    }

    // No start stops on the damage: the check runs where a crash is survived.
    const Start start = runStart(dataDir);
    QVERIFY2(start.finished, qPrintable(start.lines.join(QLatin1Char('\n'))));
    const QStringList aside = asideFolders(dataDir);
    const QStringList told = start.lines.filter(QRegularExpression(QStringLiteral("^told ")));
    const QString read = lineStarting(start.lines, QStringLiteral("bills "));
    const QRegularExpressionMatch counts =
        QRegularExpression(QStringLiteral("^bills (\\d+) lines (\\d+) bad (\\d+)$")).match(read);
    QString outcome;
    // Numbering goes on after every bill given, whatever was lost: no number twice.
    QCOMPARE(lineStarting(start.lines, QStringLiteral("saved")), QStringLiteral("saved POS2403-0301"));
    if (!aside.isEmpty()) {
        // Set aside, said so, and what still reads taken into a new store.
        QCOMPARE(aside.size(), 1);
        QVERIFY2(!told.isEmpty(), qPrintable(start.lines.join(QLatin1Char('\n'))));
        QVERIFY2(counts.hasMatch() && counts.captured(1).toInt() <= kBills, qPrintable(read));
        outcome = QStringLiteral("set aside, %1 of %2 bills taken over").arg(counts.captured(1)).arg(kBills);
    } else if (!lineStarting(start.lines, QStringLiteral("readerror ")).isEmpty()) {
        QVERIFY2(!told.isEmpty(), qPrintable(start.lines.join(QLatin1Char('\n'))));
        outcome = QStringLiteral("reported on reading");
    } else {
        // Kept in use: every bill that is there is whole, none invented; a bill whose line was
        // the damaged record taken out lacks that line, and only that.
        QVERIFY2(read.endsWith(QLatin1String(" bad 0")) ||
                     (!told.isEmpty() && read.endsWith(QLatin1String(" bad 1"))),
                 qPrintable(read));
        if (told.isEmpty())
            QCOMPARE(read, QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
        else
            QVERIFY2(counts.hasMatch() && counts.captured(1).toInt() >= kBills - 1, qPrintable(read));
        outcome = told.isEmpty()
                      ? QStringLiteral("no effect")
                      : QStringLiteral("%1 bills kept; told: %2").arg(counts.captured(1), told.join(u'|'));
    }
    if (damage == QLatin1String("flip")) {
        // One record out of the way, the rest in use.
        QVERIFY(aside.isEmpty());
        QCOMPARE(read, QStringLiteral("bills %1 lines %2 bad 0").arg(kBills - 1).arg(kLines));
    }
    if (damage == QLatin1String("zero")) {
        // Only the header pages are lost: the pages still hold every bill, whole.
        QCOMPARE(read, QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
    }
    if (damage == QLatin1String("half"))
        QVERIFY2(counts.captured(1).toInt() > 0, qPrintable(read));
    if (damage.startsWith(QLatin1String("note")) || damage == QLatin1String("opening")) {
        // A healthy store is never set aside for its notes.
        QVERIFY(aside.isEmpty());
        QCOMPARE(read, QStringLiteral("bills %1 lines %2 bad 0").arg(kBills).arg(kLines));
    }

    // And the start after that opens without a word.
    const Start next = runStart(dataDir);
    QVERIFY2(next.finished, qPrintable(next.lines.join(QLatin1Char('\n'))));
    m_summary << QStringLiteral("%1: %2").arg(QString::fromLatin1(QTest::currentDataTag()), outcome);
}

void TestDamagedStore::cleanupTestCase()
{
    qInfo().noquote() << QStringLiteral("Damaged stores:\n") + m_summary.join(QLatin1Char('\n'));
}

QTEST_GUILESS_MAIN(TestDamagedStore)
#include "tst_damagedstore.moc"
