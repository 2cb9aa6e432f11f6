/*
 * Checks that PrintQueue leaves at least afterPictureWaitMs between consecutive pictures sent to
 * one printer. Five blank 40-row pictures are queued for a PrinterStandin, with a 2000 ms minimum
 * wait and 1 ms for the other pauses. The time of each pictureSent signal is then recorded, and
 * the gaps between them are checked.
 */
#include "printing/printqueue.h"
#include "printing/queuefiles.h"
#include "printing/ticketimage.h"

#include "printer/printerstandin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::printing;
using zelu::tools::PrinterStandin;

// The pause the queue leaves a printer after each picture is never shorter than asked: a printer
// given the next picture early loses it. Waits of two seconds and more are where a coarse timer
// would cut them short, so this one takes a few seconds.
class TestPrintQueueWait : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void waitAfterPictureIsNeverShort()
    {
        // Set before saving, so the five queue files land in the temporary directory.
        qputenv("ZELUPOS_DATA_DIR", m_dir.path().toUtf8());
        PrinterStandin standin;
        QVERIFY(standin.start());
        PrinterLocalStrongDataModel printer;
        printer.code = QStringLiteral("printer_config_cashier");
        printer.ipAddress = QStringLiteral("127.0.0.1");
        printer.ipPort = standin.port();
        printer.deviceName = QStringLiteral("127.0.0.1:%1").arg(standin.port());
        printer.isConfigConnectSuccess = true;
        constexpr int kPictures = 5;
        for (int n = 0; n < kPictures; ++n) {
            QImage picture(576, 40, QImage::Format_Grayscale8);
            picture.fill(255);
            QVERIFY(savePrintQueueToFile(printer.deviceName, *encodePng(picture)));
        }

        SenderTiming timing;
        timing.connectTimeoutMs = 2000;
        timing.afterConnectMs = 1;
        timing.betweenBandsMs = 1;
        timing.afterLastBandMs = 1;
        timing.afterCutMs = 1;
        // A floor of two seconds falls in the range the class comment names, where a coarse timer
        // could fire early.
        timing.afterPictureMinMs = 2000;
        timing.afterPicturePerThousandRowsMs = 1;
        timing.stallTimeoutMs = 2000;
        // Uses the same function as the queue, so the gaps are checked against the queue's own
        // figure rather than a copy of its formula.
        const int wait = afterPictureWaitMs(40, timing);

        PrintQueue queue;
        queue.setTiming(timing);
        // An empty report callback keeps any failure messages out of the test output.
        queue.report = [](const QString &, const QString &) {};
        QElapsedTimer clock;
        clock.start();
        QList<qint64> sentAt;
        connect(&queue, &PrintQueue::pictureSent, this, [&] { sentAt.append(clock.elapsed()); });
        queue.tick({printer});
        // Each picture is allowed its wait plus three seconds before the test gives up.
        QTRY_COMPARE_WITH_TIMEOUT(sentAt.size(), kPictures, kPictures * (wait + 3000));
        // Starting at 1 checks the four gaps between five pictures, each against the full wait.
        for (int n = 1; n < kPictures; ++n)
            QVERIFY2(sentAt[n] - sentAt[n - 1] >= wait,
                     qPrintable(QStringLiteral("picture %1 followed after %2 ms of %3")
                                    .arg(n + 1)
                                    .arg(sentAt[n] - sentAt[n - 1])
                                    .arg(wait)));
    }
};

QTEST_MAIN(TestPrintQueueWait)
#include "tst_printqueuewait.moc"
