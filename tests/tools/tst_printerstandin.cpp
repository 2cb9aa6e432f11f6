// The stand-in printer program as scripts/run and the shop-day test start it: a stand-in started
// again on the folder of an earlier run numbers its pictures on from the highest there, so what
// the earlier run printed stays for review.

#include "printing/escpos.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{
// SHA-256 of the file's bytes, or an empty array when it cannot be opened; the test hashes files
// before and after the runs to show that none of them was written over.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A 64-pixel-wide white picture of `rows` rows, with one black dot on each even row; for example,
// 10 rows put dots on rows 0, 2, 4, 6 and 8. Its width is the 64 that the "saved" pattern below
// expects.
QImage picture(int rows)
{
    QImage img(64, rows, QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 0; y < rows; y += 2)
        img.scanLine(y)[y % 64] = 0;
    return img;
}
} // namespace

class TestPrinterStandinProgram : public QObject
{
    Q_OBJECT

    // Starts the program on `out`, sends it one print of `rows` rows, takes the file it says it
    // saved ("print N FILE WxH") and stops it.
    void printOnce(const QString &out, int rows, QString &file)
    {
        QProcess program;
        // Output can arrive in pieces, so every read is appended and each pattern is matched
        // against everything said so far.
        QByteArray said;
        connect(&program, &QProcess::readyReadStandardOutput, this,
                [&] { said += program.readAllStandardOutput(); });
        // Port 0 lets the program take a free port, which it reports in its "listening" line.
        program.start(QStringLiteral(ZELU_TOOLS_DIR "/printer/zelu-printer-standin"),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), out});
        const QRegularExpression listening(QStringLiteral("listening 127\\.0\\.0\\.1:(\\d+)"));
        QTRY_VERIFY_WITH_TIMEOUT(listening.match(QString::fromUtf8(said)).hasMatch(), 10000);
        const quint16 port = quint16(listening.match(QString::fromUtf8(said)).captured(1).toUInt());

        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        // One whole print job: initialize, the raster bands of the picture, then feed and cut.
        QByteArray job = printing::escpos::initialize;
        for (const QByteArray &band : printing::escpos::rasterBands(picture(rows)))
            job += band;
        socket.write(job + printing::escpos::feedAndCut);
        socket.disconnectFromHost();

        const QRegularExpression saved(QStringLiteral("print \\d+ (\\S+) 64x(\\d+)"));
        QTRY_VERIFY_WITH_TIMEOUT(saved.match(QString::fromUtf8(said)).hasMatch(), 10000);
        const auto match = saved.match(QString::fromUtf8(said));
        // The program is stopped after each print, so every run in the test is a fresh start on
        // the same folder.
        program.kill();
        QVERIFY(program.waitForFinished(5000));
        // The reported height tells this print's picture apart from any other file in the folder.
        QCOMPARE(match.captured(2).toInt(), rows);
        file = match.captured(1);
    }

private Q_SLOTS:
    void numbersOnFromTheHighestPrint_data()
    {
        QTest::addColumn<QStringList>("there");
        QTest::addColumn<QStringList>("expected"); // the files of two runs, one print each
        QTest::newRow("empty folder") << QStringList{} << QStringList{u"print-0.png"_s, u"print-1.png"_s};
        // Numbers are compared as numbers: print-10 is the highest, not print-2, so the next two
        // runs write print-11 and print-12.
        QTest::newRow("an earlier run's prints, by number not by letter")
            << QStringList{u"print-0.png"_s, u"print-2.png"_s, u"print-10.png"_s}
            << QStringList{u"print-11.png"_s, u"print-12.png"_s};
        // Only names of the form print-<digits>.png count, so none of these moves the numbering
        // off 0.
        QTest::newRow("files that are no prints")
            << QStringList{u"print-x.png"_s, u"notes.txt"_s, u"print-4.jpg"_s, u"print-.png"_s,
                           u"print-3.png.bak"_s}
            << QStringList{u"print-0.png"_s, u"print-1.png"_s};
    }
    void numbersOnFromTheHighestPrint()
    {
        QFETCH(QStringList, there);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QHash<QString, QByteArray> before;
        for (const QString &name : there) {
            const QString path = dir.filePath(name);
            // These pictures are 4 rows high, so they differ in height from new prints, which are
            // 10 or more.
            QVERIFY(picture(4).save(path, "PNG"));
            before.insert(path, fileHash(path));
        }
        QStringList files;
        for (int run = 0; run < expected.size(); ++run) {
            QString file;
            printOnce(dir.path(), 10 + run, file);
            // A failed check inside printOnce only leaves printOnce, so the test has to stop here
            // as well.
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(QFileInfo(file).fileName(), expected.at(run));
            files << file;
        }
        // Each run's picture is still its own.
        for (int run = 0; run < files.size(); ++run)
            QCOMPARE(QImage(files.at(run)).height(), 10 + run);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(fileHash(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(" was written over")));
    }
};

QTEST_GUILESS_MAIN(TestPrinterStandinProgram)
#include "tst_printerstandin.moc"
