#include "ui/printing/holdbilldialog.h"
#include "ui/printing/installprinting.h"

#include "printer/printerstandin.h"
#include "printing/printerlist.h"
#include "printing/printqueue.h"
#include "printing/queuefiles.h"
#include "printing/ticketimage.h"

#include "common/appstate.h"
#include "common/backgroundwork.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::printing;

class TestPrintingWiring : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Set before anything reads the data directory, so the queue folders are made inside the
        // temporary directory.
        qputenv("ZELUPOS_DATA_DIR", m_dir.path().toUtf8());
        auto settings = std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("settings.json")));
        (void)settings->load();
        // The settings store is loaded and installed before installPrinting() runs, and the tests
        // keep that order.
        appState().appStorage = settings;
        installPrinting();
    }

    // The start-up timer drains the queue through the installed tick, only while someone is
    // signed in to a shop.
    void timerTickSendsQueuedPictures()
    {
        tools::PrinterStandin printer;
        QVERIFY(printer.start());
        PrinterLocalStrongDataModel cashier = defaultPrinterRecord(cashierPrinterKey, QStringLiteral("Cashier"));
        cashier.ipAddress = QStringLiteral("127.0.0.1");
        cashier.ipPort = printer.port();
        cashier.deviceName = QStringLiteral("127.0.0.1");
        cashier.isConfigConnectSuccess = true;
        QVERIFY(savePrinterRecord(cashier));
        SenderTiming fast;
        // Every sender delay is cut to 1 ms, so one picture finishes well within the QTRY timeout.
        fast.afterConnectMs = fast.betweenBandsMs = fast.afterLastBandMs = fast.afterCutMs = 1;
        fast.afterPictureMinMs = 1;
        PrintQueue::instance().setTiming(fast);
        // A 576-pixel-wide all-black grayscale strip, PNG-encoded and saved as a single queue
        // file, which gives exactly one job.
        QImage picture(576, 20, QImage::Format_Grayscale8);
        picture.fill(0);
        QVERIFY(savePrintQueueToFile(cashier.deviceName, *encodePng(picture)));

        BackgroundTimers timers;
        // Signed out, the tick must leave the queue alone.
        appState().loginSuccess = false;
        timers.printQueueTick();
        QVERIFY(PrintQueue::instance().foldersInProgress().isEmpty()); // no drain was started
        // A tick drains only when both a sign-in and a shop id are present.
        appState().loginSuccess = true;
        appState().shopId = QStringLiteral("shop");
        timers.printQueueTick();
        QTRY_COMPARE(printer.jobs().size(), 1);
        // The sent picture is removed from the cashier's queue folder, and afterwards the tick's
        // state is no longer busy.
        QTRY_VERIFY(queuedFiles(queueFolderName(cashier.deviceName)).isEmpty());
        QVERIFY(!timers.printQueueState().busy);
    }

    void holdBillDialog()
    {
        QWidget parent;
        QDialog *cancelled = confirmAndPrintHoldBill(&parent, QStringLiteral("0"));
        QVERIFY(cancelled->isVisible());
        // A QPointer becomes null once its object is deleted, so the wait below shows that cancel
        // destroys the dialog rather than only hiding it.
        QPointer<QDialog> watch(cancelled);
        QTest::mouseClick(cancelled->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        QTRY_VERIFY(!watch);

        // Without an open store the order cannot be computed: the dialog says so and stays.
        QDialog *failing = confirmAndPrintHoldBill(&parent, QStringLiteral("0"));
        QTest::mouseClick(failing->findChild<QPushButton *>(QStringLiteral("print")), Qt::LeftButton);
        QVERIFY(failing->isVisible());
        QVERIFY(!failing->findChild<QLabel *>(QStringLiteral("error"))->text().isEmpty());
        // The failing dialog is not deleted by the test itself; reject() closes it.
        failing->reject();
    }
};

QTEST_MAIN(TestPrintingWiring)
#include "tst_printingwiring.moc"
