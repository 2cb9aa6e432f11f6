#include "cardqrfixture.h"
#include "support/screenshot.h"

#include "common/appstate.h"
#include "common/translation.h"
#include "session/sessionhooks.h"
#include "ui/signin/loginbyemployeepage.h"

#include <QListWidget>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zelu;
using standin::CardTerminalStandIn;

// The card-terminal picker of the sign-in page: the machine's serial ports and the terminal
// connected last, listed afresh each time it opens; a tap connects the terminal and remembers it.
class TestCardTerminalPicker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void listsAndConnectsAPseudoTerminal();

private:
    QListWidget *openPicker(ui::LoginByEmployeePage &page);
    QTemporaryDir m_dir;
};

void TestCardTerminalPicker::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testsupport::loadTranslations();
    appState().appStorage = std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("settings.json")));
    platform::installEdcSerialLink();
    // As start-up wires them.
    session::SessionHooks &h = session::sessionHooks();
    h.listCardTerminals = [] { return edc::refreshDriverList(); };
    h.connectCardTerminal = [](const QString &name) { (void)edc::connectToDevice(name); };
    h.connectedCardTerminal = [] { return edc::edcDeviceName(); };
}

QListWidget *TestCardTerminalPicker::openPicker(ui::LoginByEmployeePage &page)
{
    if (auto *old = testsupport::openDialog<QDialog>(QStringLiteral("cardTerminals")))
        old->reject();
    QTest::mouseClick(page.findChild<QToolButton *>(QStringLiteral("cardTerminal")), Qt::LeftButton);
    auto *dialog = testsupport::openDialog<QDialog>(QStringLiteral("cardTerminals"));
    return dialog ? dialog->findChild<QListWidget *>(QStringLiteral("drivers")) : nullptr;
}

void TestCardTerminalPicker::listsAndConnectsAPseudoTerminal()
{
    CardTerminalStandIn terminal;
    QVERIFY(terminal.open());
    edc::edcDeviceName().clear();
    ui::LoginByEmployeePage page;
    page.resize(800, 600);
    page.show();

    auto names = [](QListWidget *list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->data(Qt::UserRole).toString();
        return out;
    };
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << info.portName();

    // Nothing connected and nothing remembered: the machine's serial ports only.
    QListWidget *list = openPicker(page);
    QVERIFY(list);
    QCOMPARE(names(list), ports);

    // The shop's settings name the terminal (as the demo writes them); the picker, opened again,
    // offers it although the port listing does not show a pseudo-terminal.
    QVERIFY(appState().appStorage->setText(edc::kEdcDeviceNameKey, terminal.slavePath()).ok());
    list = openPicker(page);
    QVERIFY(list);
    QCOMPARE(names(list), ports + QStringList{terminal.slavePath()});
    QListWidgetItem *item = list->item(list->count() - 1);
    QVERIFY(!item->text().contains(zelu::language(QStringLiteral("connected"))));
    testsupport::saveScreenshot(list->window(), QStringLiteral("signin_card_terminal_picker"));

    // Remembered for the next start: edcDeviceName and the settings are set again on choosing it.
    QVERIFY(appState().appStorage->setText(edc::kEdcDeviceNameKey, QString()).ok());
    Q_EMIT list->itemClicked(item);
    QCOMPARE(edc::edcDeviceName(), terminal.slavePath());
    QCOMPARE(appState().appStorage->text(edc::kEdcDeviceNameKey).value_or(QString()), terminal.slavePath());
    QCOMPARE(names(list), ports + QStringList{terminal.slavePath()});
    QVERIFY(list->item(list->count() - 1)->text().contains(zelu::language(QStringLiteral("connected"))));
    edc::edcDeviceName().clear();
}

QTEST_MAIN(TestCardTerminalPicker)
#include "tst_cardterminalpicker.moc"
