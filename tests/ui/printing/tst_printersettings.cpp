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
#include <QLabel>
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
    // Started only if cupsd is available; its queue named receipt then sends raw jobs to
    // m_spooled.
    testsupport::PrivateCupsd m_cupsd;
    tools::PrinterStandin m_network;   // answers on 127.0.0.1
    tools::PrinterStandin m_spooled;   // the device of the spooler's queue
    // Created in initTestCase without a parent and deleted in cleanupTestCase.
    PrinterConfigScreen *m_screen = nullptr;

    // Linear search of the scan results by display name; returns -1 when no device has that name.
    int findDevice(PrinterSelectScreen *s, const QString &name)
    {
        for (int i = 0; i < s->devices().size(); ++i)
            if (s->devices().at(i).name == name)
                return i;
        return -1;
    }

    // Clicks the card's connect button and waits up to 10 seconds for the scan to finish; returns
    // null, with no wait, when no selection screen opened.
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

    // What a card shows: its labels, top to bottom.
    QString cardText(int card)
    {
        // Joins the card's label texts with newlines. The card is the connect button's parent
        // widget, so tests can look for an address:port string in it.
        QStringList texts;
        for (QLabel *label : m_screen->connectButton(card)->parentWidget()->findChildren<QLabel *>())
            texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }

    void confirm(PrinterSelectScreen *s)
    {
        // Clicking the success button is what saves the printer and closes the selection screen,
        // as the callers check next.
        QTRY_VERIFY(s->confirmDialog() && s->confirmDialog()->isVisible());
        auto *yes = s->confirmDialog()->findChild<QPushButton *>(QStringLiteral("success"));
        QTRY_VERIFY_WITH_TIMEOUT(yes->isEnabled(), 15000); // once the page reached the printer
        QTest::mouseClick(yes, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points the data directory variable at the temporary directory before any printing code
        // runs.
        qputenv("ZELUPOS_DATA_DIR", m_dir.path().toUtf8());
        auto settings = std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("settings.json")));
        (void)settings->load();
        appState().appStorage = settings;
        QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")));
        appState().userLanguage = QStringLiteral("th");
        // Thai is chosen, so the button texts compared below come from the Thai entries of the
        // language table.
        languageSelect();

        QVERIFY(m_network.start(QHostAddress::LocalHost));
        QVERIFY(m_spooled.start(QHostAddress::LocalHost));
        // The spooler is optional: if cupsd is missing, fails to start or does not take the queue,
        // no server key is stored. addSpoolerPrinter skips only when cupsd is not installed.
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

    // m_screen has no parent, so it is deleted by hand at the end of the run.
    void cleanupTestCase() { delete m_screen; }

    void listShowsTheSlots()
    {
        // Two printer slots exist, so card 2 has no connect button; an empty slot's button reads
        // printer_connect.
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
        // The 58 paper button is saved as paperType 1 and makes the test page 384 dots wide, as
        // checked below.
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
        // The spooler's queue is listed under its queue name, receipt.
        const int receipt = findDevice(s, QStringLiteral("Windows Printer : receipt"));
        QVERIFY2(receipt >= 0, "the spooler's queue is not listed");
        s->choose(receipt);
        QTest::mouseClick(s->testAndSaveButton(), Qt::LeftButton);
        // The job passes through cupsd before it reaches m_spooled, hence the 60-second limit.
        QTRY_COMPARE_WITH_TIMEOUT(m_spooled.jobs().size(), 1, 60000);
        const auto page = tools::decodeEscPosRaster(m_spooled.jobs().at(0));
        QVERIFY(page);
        QVERIFY(page->columnImages); // what every spooler driver passes on
        // The decoded page carries exactly one drawer pulse.
        QCOMPARE(page->drawerPulses, 1);
        confirm(s);
        QTRY_VERIFY(!m_screen->selectScreen());
        const auto ticket = printerList().at(ticketPrinterIndex);
        // Saved as a windows-type connection named after the queue.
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
        // Before a choice the tax form button reads select and its clear button is disabled.
        QCOMPARE(page->formButton(FormRole::tax)->text(), language(QStringLiteral("select")));
        QVERIFY(!page->clearButton(FormRole::tax)->isEnabled());
        QTest::mouseClick(page->formButton(FormRole::tax), Qt::LeftButton);
        QTRY_VERIFY(page->picker() && page->picker()->isVisible());
        auto *list = page->picker()->findChild<QListWidget *>();
        // The picker lists four forms. The second is S-02; a click at the centre of its row in the
        // viewport picks it and closes the picker.
        QCOMPARE(list->count(), 4);
        testsupport::saveScreenshot(page->picker(), QStringLiteral("printer-form-picker"));
        QListWidgetItem *s02 = list->item(1);
        QVERIFY(s02->text().startsWith(QStringLiteral("S-02 : ")));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(s02).center());
        QTRY_VERIFY(!page->picker());
        QCOMPARE(page->formButton(FormRole::tax)->text(), QStringLiteral("S-02"));
        // The tax form choice is stored on the cashier slot.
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
        // The question opens asynchronously, hence the retrying check.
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
        // buildPrinterList on the reopened store must equal the live list in every field that ==
        // compares.
        QCOMPARE(buildPrinterList(&reopened, {}, QStringLiteral("th")), printerList());
    }

    // A printer the scan does not find is typed by its address and port, tested, saved and
    // shown connected; its card's edit button reopens it to move it to another port and paper.
    void typedPrinterIsSavedEditedAndShownConnected()
    {
        // Earlier slots may have left the ticket printer connected; disconnecting and redrawing
        // first lets this test run alone or after them.
        if (printerList().at(ticketPrinterIndex).isConfigConnectSuccess) {
            QVERIFY(disconnectPrinter(ticketPrinterKey));
            m_screen->redraw();
        }
        tools::PrinterStandin typed;
        QVERIFY(typed.start(QHostAddress::LocalHost));
        PrinterSelectScreen *s = openSelection(ticketPrinterIndex);
        QVERIFY(s);
        // A host name is rejected with printer_address_invalid and chooses nothing; only the
        // numeric address below is added.
        s->typedAddress()->setText(QStringLiteral("printer.local"));
        QTest::mouseClick(s->addButton(), Qt::LeftButton);
        QCOMPARE(s->statusLabel()->text(), language(QStringLiteral("printer_address_invalid")));
        QCOMPARE(s->chosen(), -1);
        s->typedAddress()->setText(QStringLiteral("127.0.0.1"));
        s->typedPort()->setText(QString::number(typed.port()));
        QTest::mouseClick(s->addButton(), Qt::LeftButton);
        // Adding by address selects the new device and copies its port into the port field.
        QVERIFY(s->chosen() >= 0);
        QCOMPARE(s->devices().at(s->chosen()).ipAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(s->portField()->text(), QString::number(typed.port()));
        QTest::mouseClick(s->testAndSaveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(typed.jobs().size(), 1, 15000);
        QVERIFY(tools::decodeEscPosRaster(typed.jobs().at(0)));
        confirm(s);
        QTRY_VERIFY(!m_screen->selectScreen());
        PrinterLocalStrongDataModel ticket = printerList().at(ticketPrinterIndex);
        QVERIFY(ticket.isConfigConnectSuccess);
        QCOMPARE(ticket.printerConnectType, PrinterConnectEnum::ip);
        QCOMPARE(ticket.deviceName, QStringLiteral("127.0.0.1"));
        QCOMPARE(ticket.ipPort, qint64(typed.port()));
        QCOMPARE(m_screen->connectButton(ticketPrinterIndex)->text(),
                 language(QStringLiteral("printer_remove")));
        QVERIFY(cardText(ticketPrinterIndex).contains(QStringLiteral("127.0.0.1:%1").arg(typed.port())));

        // Edit: the selection opens at the saved printer with its port and paper.
        QVERIFY(m_screen->editButton(ticketPrinterIndex));
        // Slot 99 does not exist, so it has no edit button.
        QVERIFY(!m_screen->editButton(99));
        QTest::mouseClick(m_screen->editButton(ticketPrinterIndex), Qt::LeftButton);
        s = m_screen->selectScreen();
        QVERIFY(s);
        QVERIFY(s->chosen() >= 0);
        QCOMPARE(s->devices().at(s->chosen()).ipAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(s->portField()->text(), QString::number(typed.port()));
        // The first save did not press the 58 button, so the button reopens unchecked.
        QVERIFY(!s->paper58()->isChecked());
        s->portField()->setText(QString::number(m_network.port()));
        QTest::mouseClick(s->paper58(), Qt::LeftButton);
        // Jobs already recorded by m_network are skipped. Any non-empty job after them is the new
        // test page, since a scan's connection can leave an empty record.
        const qsizetype before = m_network.jobs().size();
        QTest::mouseClick(s->testAndSaveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_network.jobs().cbegin() + before, m_network.jobs().cend(),
                                             [](const QByteArray &job) { return !job.isEmpty(); }),
                                 15000);
        confirm(s);
        QTRY_VERIFY(!m_screen->selectScreen());
        ticket = printerList().at(ticketPrinterIndex);
        // The edit overwrote the port and set paperType 1 from the 58 button.
        QCOMPARE(ticket.ipPort, qint64(m_network.port()));
        QCOMPARE(ticket.paperType, qint64(1));
        QVERIFY(cardText(ticketPrinterIndex).contains(QStringLiteral("127.0.0.1:%1").arg(m_network.port())));
        testsupport::saveScreenshot(m_screen, QStringLiteral("printer-list-typed"));
    }

    // A test page that does not reach the printer says so, and the printer cannot be saved as
    // working: not when nothing listens on the address, not when the printer drops the page.
    void failedTestIsShownAndNothingSaved_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("nothing listens") << int(tools::PrinterStandin::Mode::refuse);
        QTest::newRow("the printer drops the page") << int(tools::PrinterStandin::Mode::drop);
    }
    void failedTestIsShownAndNothingSaved()
    {
        QFETCH(int, mode);
        if (printerList().at(ticketPrinterIndex).isConfigConnectSuccess) {
            QVERIFY(disconnectPrinter(ticketPrinterKey));
            m_screen->redraw();
        }
        // A snapshot of the slot, compared after each attempt to show that nothing was written.
        const PrinterLocalStrongDataModel before = printerList().at(ticketPrinterIndex);
        tools::PrinterStandin dead;
        QVERIFY(dead.start(QHostAddress::LocalHost));
        dead.setMode(tools::PrinterStandin::Mode(mode));
        PrinterSelectScreen *s = openSelection(ticketPrinterIndex);
        QVERIFY(s);
        s->typedAddress()->setText(QStringLiteral("127.0.0.1"));
        s->typedPort()->setText(QString::number(dead.port()));
        QVERIFY(s->addByAddress());
        QTest::mouseClick(s->testAndSaveButton(), Qt::LeftButton);

        QTRY_VERIFY(s->confirmDialog() && s->confirmDialog()->isVisible());
        QDialog *dialog = s->confirmDialog();
        auto *yes = dialog->findChild<QPushButton *>(QStringLiteral("success"));
        auto *said = dialog->findChild<QLabel *>(QStringLiteral("testOutcome"));
        QVERIFY(yes && said);
        const QString failed = language(QStringLiteral("printer_test_failed"));
        // The outcome label ends with printer_test_failed, never with the success text, and the
        // success button stays disabled.
        QTRY_COMPARE_WITH_TIMEOUT(said->text(), failed, 15000);
        QVERIFY(!said->text().contains(language(QStringLiteral("printer_connect_test_success"))));
        QVERIFY(!yes->isEnabled());
        testsupport::saveScreenshot(dialog, QStringLiteral("printer-test-failed"));
        QTest::mouseClick(yes, Qt::LeftButton); // a disabled button saves nothing
        // The selection screen stays open and the slot is unchanged.
        QCOMPARE(m_screen->selectScreen(), s);
        QCOMPARE(printerList().at(ticketPrinterIndex), before);
        QVERIFY(!printerList().at(ticketPrinterIndex).isConfigConnectSuccess);

        // The answer closes the dialog; the screen still says why, and the user may try again.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("fail")), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        // The error label keeps the failure text, and the test button stays visible for another
        // attempt.
        QCOMPARE(s->errorLabel()->text(), failed);
        QVERIFY(s->testAndSaveButton()->isVisible());
        // Rejecting closes the selection screen without saving, so the slot stays as it was
        // before.
        s->reject();
        QTRY_VERIFY(!m_screen->selectScreen());
        QCOMPARE(printerList().at(ticketPrinterIndex), before);
    }
};

QTEST_MAIN(TestPrinterSettings)
#include "tst_printersettings.moc"
