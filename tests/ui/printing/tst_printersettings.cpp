#include "ui/printing/formselectpage.h"
#include "ui/printing/installprinting.h"
#include "ui/printing/printerconfigscreen.h"
#include "ui/printing/printerselectscreen.h"

#include "platform/spooler.h"
#include "printer/printerstandin.h"
#include "printing/printerlist.h"
#include "support/privatecupsd.h"
#include "support/screenshot.h"

#include "common/appstate.h"
#include "common/translation.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zelu;
using namespace zelu::printing;

class TestPrinterSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    testsupport::PrivateCupsd m_cupsd;
    tools::PrinterStandin m_network;   // answers on 127.0.0.1
    tools::PrinterStandin m_spooled;   // the device of the spooler's queue
    PrinterConfigScreen *m_screen = nullptr;

    int findDevice(PrinterSelectScreen *s, const QString &name)
    {
        for (int i = 0; i < s->devices().size(); ++i)
            if (s->devices().at(i).name == name)
                return i;
        return -1;
    }

    PrinterSelectScreen *openSelection(int card)
    {
        QTest::mouseClick(m_screen->connectButton(card), Qt::LeftButton);
        PrinterSelectScreen *s = m_screen->selectScreen();
        if (s) {
            QSignalSpy scanned(s, &PrinterSelectScreen::scanFinished);
            scanned.wait(10000);
        }
        return s;
    }

    void confirm(PrinterSelectScreen *s)
    {
        QTRY_VERIFY(s->confirmDialog() && s->confirmDialog()->isVisible());
        QTest::mouseClick(s->confirmDialog()->findChild<QPushButton *>(QStringLiteral("success")), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ZELUPOS_DATA_DIR", m_dir.path().toUtf8());
        auto settings = std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("settings.json")));
        (void)settings->load();
        appState().appStorage = settings;
        QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")));
        appState().userLanguage = QStringLiteral("th");
        languageSelect();

        QVERIFY(m_network.start(QHostAddress::LocalHost));
        QVERIFY(m_spooled.start(QHostAddress::LocalHost));
        if (testsupport::PrivateCupsd::available() && m_cupsd.start() &&
            m_cupsd.addRawQueue(QStringLiteral("receipt"), QStringLiteral("socket://127.0.0.1:%1").arg(m_spooled.port())))
            QVERIFY(settings->setText(platform::spoolerServerKey, m_cupsd.server()));
        installPrinting();

        m_screen = new PrinterConfigScreen;
        m_screen->resize(800, 520);
        m_screen->setScanHosts({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                                QStringLiteral("8.8.8.8")},
                               m_network.port());
        m_screen->show();
    }

    void cleanupTestCase() { delete m_screen; }

    void listShowsTheSlots()
    {
        QCOMPARE(printerList().size(), 2);
        QVERIFY(m_screen->connectButton(0) && m_screen->connectButton(1) && !m_screen->connectButton(2));
        QCOMPARE(m_screen->connectButton(0)->text(), language(QStringLiteral("printer_connect")));
        QVERIFY(m_screen->formButton());
        testsupport::saveScreenshot(m_screen, QStringLiteral("printer-list-empty"));
    }

    void addNetworkPrinterFoundByScan()
    {
        PrinterSelectScreen *s = openSelection(cashierPrinterIndex);
        QVERIFY(s);
        const int found = findDevice(s, QStringLiteral("IP Printer : 127.0.0.1"));
        QVERIFY2(found >= 0, "the stand-in printer was not found");
        QCOMPARE(findDevice(s, QStringLiteral("IP Printer : 127.0.0.2")), -1);
        QCOMPARE(findDevice(s, QStringLiteral("IP Printer : 8.8.8.8")), -1); // never scanned
        s->choose(found);
        QCOMPARE(s->portField()->text(), QStringLiteral("9100"));
        testsupport::saveScreenshot(s, QStringLiteral("printer-select"));

        s->portField()->setText(QStringLiteral("91x0"));
        QTest::mouseClick(s->testAndSaveButton(), Qt::LeftButton);
        QVERIFY(!s->confirmDialog()); // a port that is no number tests nothing

        s->portField()->setText(QString::number(m_network.port()));
        QTest::mouseClick(s->paper58(), Qt::LeftButton);
        QTest::mouseClick(s->testAndSaveButton(), Qt::LeftButton);
        // The scan's own connection left an empty record; the test page is the next one.
        QTRY_VERIFY_WITH_TIMEOUT(!m_network.jobs().isEmpty() && !m_network.jobs().last().isEmpty(), 15000);
        QCOMPARE(m_network.jobs().first(), QByteArray());
        const auto page = tools::decodeEscPosRaster(m_network.jobs().last());
        QVERIFY(page);
        QCOMPARE(page->picture.width(), 384);
        confirm(s);
        QTRY_VERIFY(!m_screen->selectScreen());

        const auto cashier = printerList().at(cashierPrinterIndex);
        QVERIFY(cashier.isConfigConnectSuccess);
        QCOMPARE(cashier.printerConnectType, PrinterConnectEnum::ip);
        QCOMPARE(cashier.deviceName, QStringLiteral("127.0.0.1"));
        QCOMPARE(cashier.ipPort, qint64(m_network.port()));
        QCOMPARE(cashier.paperType, qint64(1));
        QCOMPARE(m_screen->connectButton(0)->text(), language(QStringLiteral("printer_remove")));
    }

    void addSpoolerPrinter()
    {
        if (!testsupport::PrivateCupsd::available())
            QSKIP("cupsd is not installed (scripts/setup installs it)");
        PrinterSelectScreen *s = openSelection(ticketPrinterIndex);
        QVERIFY(s);
        const int receipt = findDevice(s, QStringLiteral("Windows Printer : receipt"));
        QVERIFY2(receipt >= 0, "the spooler's queue is not listed");
        s->choose(receipt);
        QTest::mouseClick(s->testAndSaveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_spooled.jobs().size(), 1, 60000);
        QVERIFY(tools::decodeEscPosRaster(m_spooled.jobs().at(0).chopped(5))); // the drawer pulse follows the cut
        confirm(s);
        QTRY_VERIFY(!m_screen->selectScreen());
        const auto ticket = printerList().at(ticketPrinterIndex);
        QCOMPARE(ticket.printerConnectType, PrinterConnectEnum::windows);
        QCOMPARE(ticket.deviceName, QStringLiteral("receipt"));
        QVERIFY(ticket.isConfigConnectSuccess);
        testsupport::saveScreenshot(m_screen, QStringLiteral("printer-list"));
    }

    void chooseReceiptForm()
    {
        QTest::mouseClick(m_screen->formButton(), Qt::LeftButton);
        FormSelectPage *page = m_screen->formPage();
        QVERIFY(page);
        QCOMPARE(page->formButton(FormRole::tax)->text(), language(QStringLiteral("select")));
        QVERIFY(!page->clearButton(FormRole::tax)->isEnabled());
        QTest::mouseClick(page->formButton(FormRole::tax), Qt::LeftButton);
        QTRY_VERIFY(page->picker() && page->picker()->isVisible());
        auto *list = page->picker()->findChild<QListWidget *>();
        QCOMPARE(list->count(), 4);
        testsupport::saveScreenshot(page->picker(), QStringLiteral("printer-form-picker"));
        QListWidgetItem *s02 = list->item(1);
        QVERIFY(s02->text().startsWith(QStringLiteral("S-02 : ")));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(s02).center());
        QTRY_VERIFY(!page->picker());
        QCOMPARE(page->formButton(FormRole::tax)->text(), QStringLiteral("S-02"));
        QCOMPARE(printerList().at(cashierPrinterIndex).formTaxCode, QStringLiteral("S-02"));
        testsupport::saveScreenshot(page, QStringLiteral("printer-forms"));

        // Dismissing the picker keeps the choice.
        QTest::mouseClick(page->formButton(FormRole::tax), Qt::LeftButton);
        QTRY_VERIFY(page->picker());
        page->picker()->reject();
        QTRY_VERIFY(!page->picker());
        QCOMPARE(printerList().at(cashierPrinterIndex).formTaxCode, QStringLiteral("S-02"));
        page->accept();
        QTRY_VERIFY(!m_screen->formPage());
    }

    void removePrinterAndRestart()
    {
        // The question names the printer; cancelling it keeps the printer connected.
        QTest::mouseClick(m_screen->connectButton(ticketPrinterIndex), Qt::LeftButton);
        QTRY_VERIFY(m_screen->removeConfirm());
        const QString asked = m_screen->removeConfirm()->text();
        QVERIFY2(asked.contains(printerList().at(ticketPrinterIndex).name), qPrintable(asked));
        QTest::mouseClick(m_screen->removeConfirm()->findChild<QPushButton *>(QStringLiteral("cancel")),
                          Qt::LeftButton);
        QTRY_VERIFY(!m_screen->removeConfirm());
        QVERIFY(printerList().at(ticketPrinterIndex).isConfigConnectSuccess);

        QTest::mouseClick(m_screen->connectButton(ticketPrinterIndex), Qt::LeftButton);
        QTRY_VERIFY(m_screen->removeConfirm());
        QTest::mouseClick(m_screen->removeConfirm()->findChild<QPushButton *>(QStringLiteral("confirm")),
                          Qt::LeftButton);
        QTRY_COMPARE(m_screen->connectButton(ticketPrinterIndex)->text(), language(QStringLiteral("printer_connect")));
        const auto ticket = printerList().at(ticketPrinterIndex);
        QVERIFY(!ticket.isConfigConnectSuccess);
        QCOMPARE(ticket.deviceName, QStringLiteral("receipt")); // kept for a later reconnection

        // What a restart reads back from the settings file is what the screens left.
        KeyValueStore reopened(appState().appStorage->filePath());
        (void)reopened.load();
        QCOMPARE(buildPrinterList(&reopened, {}, QStringLiteral("th")), printerList());
    }
};

QTEST_MAIN(TestPrinterSettings)
#include "tst_printersettings.moc"
