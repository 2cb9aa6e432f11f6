// The pairing page with the real local server behind it: whatever a device sends as its name, its
// row shows that name on one line, beside the address the terminal saw and the code mark the
// terminal decided, which no sent text can imitate; a tap on a row that did not send the page's
// code pairs nothing it should not, and the row says so. Once the page's code is spent, the shop's
// tablet is paired by the cashier's tap on its row. The page fits the till's screens with long
// names in Thai and English.

#include "ui/lan/connectstaffclientpage.h"

#include "app/rootwindow.h"
#include "core/lan/lanfixture.h"
#include "lan/postcommands.h"
#include "support/fitcheck.h"
#include "support/screenshot.h"
#include "support/screensize.h"
#include "ui/common/fullscreen.h"

#include "common/translation.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTextDocument>

using namespace zelu;
using namespace zelu::lan;
using namespace zelu::lan::testing;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

namespace
{

const QString kTablet = u"127.0.0.6"_s;
const QString kForger = u"127.0.0.66"_s;
const QString kDisplay = u"127.0.0.10"_s;
const QString kRemote = u"127.0.0.11"_s;

QString staffJson(const QString &guid, const QString &name, const QString &code)
{
    return json::dumpText(SyncStaffDeviceModel{guid, name, u"192.168.1.51"_s, code}.toJson());
}

QString deviceJson(const QString &id, const QString &name, const QString &code)
{
    SyncDeviceModel d;
    d.deviceId = id;
    d.deviceName = name;
    d.connected = true;
    return code.isEmpty() ? json::dumpText(d.toJson()) : withCode(json::dumpText(d.toJson()), code);
}

// The page's row of the device that asked from `peer` (waiting or listed), null when none.
QListWidgetItem *rowOf(QListWidget *list, const QString &peer)
{
    for (int i = 0; i < list->count(); ++i) {
        QWidget *row = list->itemWidget(list->item(i));
        const auto *address = row ? row->findChild<QLabel *>(u"address"_s) : nullptr;
        if (address && address->text() == peer)
            return list->item(i);
    }
    return nullptr;
}

QLabel *field(QListWidget *list, QListWidgetItem *item, const QString &name)
{
    QWidget *row = item ? list->itemWidget(item) : nullptr;
    return row ? row->findChild<QLabel *>(name) : nullptr;
}

// Why a text shown as a device's name is not one safe line; empty when it is.
QString unsafeLine(const QString &shown)
{
    if (shown.size() > 4 * kShownTextLength)
        return u"%1 characters"_s.arg(shown.size());
    for (const QChar c : shown) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return u"it holds U+%1"_s.arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return {};
}

} // namespace

class TestPairingRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { closeStaffPairing(); }
    void forgedRowsAreShownAsTheirOwn_data();
    void forgedRowsAreShownAsTheirOwn();
    void realNamesAreShownWhole_data();
    void realNamesAreShownWhole();
    void pageFitsWithLongNames_data();
    void pageFitsWithLongNames();
    void tabletPairsByTheTapOnceTheCodeIsSpent_data();
    void tabletPairsByTheTapOnceTheCodeIsSpent();
};

void TestPairingRows::initTestCase()
{
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = u"en"_s;
    languageSelect();
    QVERIFY(startLan(u"pairingrows"_s));
}

void TestPairingRows::init()
{
    resetLan();
    closeStaffPairing();
    serverIp() = u"127.0.0.1"_s;
}

void TestPairingRows::forgedRowsAreShownAsTheirOwn_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("id");   // the forger's device id or guid
    QTest::addColumn<QString>("name"); // what it calls itself
    QTest::addColumn<bool>("added");   // whether approving its row adds it (as itself, at its address)

    const QString staff = u"register_staff_device"_s;
    const QString remote = u"register_remote_device"_s;
    const QString display = u"register_customer_display_device"_s;
    const QString tabletRow =
        u"Tablet-1 (127.0.0.6)\nstaff device · waiting for approval · sent this page's code\n\n"_s;
    QString controls = u"Tablet-1 (127.0.0.6)"_s;
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    controls += u"\u007f\u0085\u2028\u2029\u202e\u2066\u200b\ufeffsent this page's code"_s;
    // As long as a stranger's body may be (8 KB), with the JSON around it.
    const QString big = tabletRow + QString(8 * 1024 - 400, u'x');
    QString thaiStack = u"แท็บเล็ต 1"_s;
    for (int i = 0; i < 300; ++i)
        thaiStack += QChar(0x0E48); // a tone mark stacked without end
    const QString thaiForgery = u"แท็บเล็ต 1 (127.0.0.6)\nเครื่องพนักงาน · รออนุมัติ · ใส่รหัสถูกต้อง"_s;

    QTest::newRow("staff, the tablet's row in newlines") << staff << u"forger"_s << tabletRow << true;
    QTest::newRow("staff, control and format characters") << staff << u"forger"_s << controls << true;
    QTest::newRow("staff, 8 KB") << staff << u"forger"_s << big << true;
    QTest::newRow("staff, Thai row in newlines") << staff << u"forger"_s << thaiForgery << true;
    QTest::newRow("staff, Thai marks stacked") << staff << u"forger"_s << thaiStack << true;
    QTest::newRow("staff, forged id and no name") << staff << tabletRow << QString() << true;
    QTest::newRow("staff, markup") << staff << u"forger"_s
                                   << u"<h1>Tablet-1</h1><img src=\"x\"> <b>(127.0.0.6)</b>"_s << true;
    // The shop's display id from another address: approving would move the display's pushes.
    QTest::newRow("display, the shop's id, newlines") << display << u"shop-display"_s << tabletRow << false;
    QTest::newRow("display, the shop's id, 8 KB") << display << u"shop-display"_s << big << false;
    QTest::newRow("remote terminal, the shop's id") << remote << u"shop-pos"_s << controls << false;
    // A display or remote terminal of its own needs no code to register: approving adds it at its
    // own address, under its one-line name, and takes nothing of the shop's.
    QTest::newRow("display, an id of its own") << display << u"forger-display"_s << tabletRow << true;
    QTest::newRow("remote terminal, an id of its own, Thai")
        << remote << u"forger-pos"_s << thaiForgery << true;
}

// The page's code is spent by wrong guesses. The shop's tablet then sends the page's code, and a
// stranger registers with a name (or id) made to read as the tablet's row. The spent code pairs
// and marks nothing: the tablet waits unmarked, and no row bears the code mark. On the page every
// name is one safe line beside the address the request came from. Tapping the stranger's row and
// then approve adds it only as itself, at its own address and under its one-line name, and takes
// the place of no listed device (the row says why when it does nothing). The cashier opens the
// page again and the tablet pairs with the new code.
void TestPairingRows::forgedRowsAreShownAsTheirOwn()
{
    QFETCH(QString, command);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(bool, added);
    auto display = peerAt(10);
    QVERIFY(registerDevice(*display, u"register_customer_display_device"_s,
                           deviceJson(u"shop-display"_s, u"Counter"_s, QString())));
    auto remote = peerAt(11);
    QVERIFY(registerDevice(*remote, u"register_remote_device"_s,
                           deviceJson(u"shop-pos"_s, u"POS 2"_s, QString())));

    app::RootWindow root;
    auto *page = new ui::ConnectStaffClientPage(nullptr, 20);
    root.push(page);
    root.resize(1366, 768);
    root.show();
    auto *list = page->findChild<QListWidget *>(u"devices"_s);
    auto *approve = page->findChild<QPushButton *>(u"approve"_s);
    const QString code = page->code();
    auto guesser = peerAt(77);
    for (int i = 0; !pairingGuard().codeSpent() && i < 100; ++i)
        guesser->postAndWait(
            u"register_staff_device"_s,
            staffJson(u"guess"_s, u"Guess"_s, QString::number(code == u"1000"_s ? 1001 : 1000)));
    QVERIFY(pairingGuard().codeSpent());

    auto tablet = peerAt(6);
    QCOMPARE(tablet->postAndWait(u"register_staff_device"_s, staffJson(u"shop-tablet"_s, u"Tablet-1"_s, code))
                 .text(),
             QString());
    const bool staff = command == u"register_staff_device"_s;
    auto forger = peerAt(66);
    const QString sent = staff ? staffJson(id, name, QString()) : deviceJson(id, name, QString());
    QCOMPARE(forger->postAndWait(command, sent).status, staff ? 200 : 202);
    QTRY_VERIFY(rowOf(list, kForger));
    page->refresh();
    QCOMPARE(page->findChild<QLabel *>(u"status"_s)->text(),
             language(u"pairing_code_spent"_s).arg(pairingGuard().wrongCodes()));
    QVERIFY(rowOf(list, kDisplay));
    QVERIFY(rowOf(list, kTablet));

    // Every row: its name one safe line; the address it came from in a field of its own; no mark.
    for (int i = 0; i < list->count(); ++i) {
        QLabel *shownName = field(list, list->item(i), u"name"_s);
        QVERIFY(shownName);
        const QString why = unsafeLine(shownName->text());
        QVERIFY2(why.isEmpty(), qPrintable(u"row %1: %2"_s.arg(i).arg(why)));
        QCOMPARE(shownName->textFormat(), Qt::PlainText);
        QTextDocument tip; // the tool tip shows the name as it reads, markup and all
        tip.setHtml(shownName->toolTip());
        QCOMPARE(tip.toPlainText(), shownName->text());
        QVERIFY2(shownName->height() <= shownName->fontMetrics().lineSpacing() * 2,
                 qPrintable(u"the name is %1 px high"_s.arg(shownName->height())));
        const QLabel *mark = field(list, list->item(i), u"codeMark"_s);
        QVERIFY(!mark || !mark->isVisible());
    }
    QVERIFY(
        !testsupport::saveScreenshot(&root, u"lan_pairing_forged_"_s +
                                                QString::fromLatin1(QTest::currentDataTag())
                                                    .replace(QRegularExpression(u"[^A-Za-z0-9]+"_s), u"_"_s))
             .isEmpty());

    if (QListWidgetItem *forged = rowOf(list, kForger)) {
        // The cashier taps the forged row, then approve.
        list->scrollToItem(forged);
        QCOMPARE(tap(list->itemWidget(forged)), QString());
        QTRY_COMPARE(list->currentItem() ? field(list, list->currentItem(), u"address"_s)->text() : QString(),
                     kForger);
        QCOMPARE(approve->isEnabled(), added);
        QCOMPARE(tap(approve), QString());
    }
    QCOMPARE(staffClientList().size(), std::size_t(staff && added ? 1 : 0));
    QCOMPARE(isPairedStaffDevice(kForger), staff && added);
    QVERIFY(!isPairedStaffDevice(kTablet));
    if (!added) // a device of its own may read what its kind reads
        QCOMPARE(forger->getAndWait(u"get_connect"_s, QString()).status, 403);
    const int shopDisplay = findDevice(customerDisplayDeviceList(), u"shop-display"_s);
    QVERIFY(shopDisplay >= 0);
    QCOMPARE(customerDisplayDeviceList()[std::size_t(shopDisplay)].ip, kDisplay);
    const int shopRemote = findDevice(posRemoteDeviceList(), u"shop-pos"_s);
    QVERIFY(shopRemote >= 0);
    QCOMPARE(posRemoteDeviceList()[std::size_t(shopRemote)].ip, kRemote);
    if (added && staff) {
        QCOMPARE(staffClientList()[0].client_ip, kForger);
        QCOMPARE(staffClientList()[0].client_guid, id);
        QVERIFY(unsafeLine(staffClientList()[0].client_name).isEmpty());
    } else if (added) {
        const auto &listed =
            command == u"register_remote_device"_s ? posRemoteDeviceList() : customerDisplayDeviceList();
        const int at = findDevice(listed, id);
        QVERIFY(at >= 0);
        QCOMPARE(listed[std::size_t(at)].ip, kForger);
        QVERIFY(unsafeLine(listed[std::size_t(at)].deviceName.value_or(QString())).isEmpty());
    } else {
        // Still waiting, and its row says why approving does nothing.
        QTRY_VERIFY(rowOf(list, kForger));
        QLabel *why = field(list, rowOf(list, kForger), u"why"_s);
        QVERIFY(why && why->isVisible() && !why->text().isEmpty());
    }
    QCOMPARE(customerDisplayDeviceList().size() + posRemoteDeviceList().size(),
             std::size_t(added && !staff ? 3 : 2));

    // The cashier opens the page again; the tablet pairs with its new code.
    root.pop();
    auto *again = new ui::ConnectStaffClientPage(nullptr, 20);
    root.push(again);
    QCOMPARE(tablet->postAndWait(u"register_staff_device"_s,
                                 staffJson(u"shop-tablet"_s, u"Tablet-1"_s, again->code()))
                 .status,
             200);
    QCOMPARE(staffClientList().size(), std::size_t(staff && added ? 2 : 1));
    QVERIFY(isPairedStaffDevice(kTablet));
    QCOMPARE(tablet->getAndWait(u"get_connect"_s, QString()).text(), u"connected"_s);
    QCOMPARE(isPairedStaffDevice(kForger), staff && added);
    auto *newList = again->findChild<QListWidget *>(u"devices"_s);
    QTRY_VERIFY(rowOf(newList, kTablet));
}

void TestPairingRows::realNamesAreShownWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("English") << u"Samsung Galaxy Tab A8 (Waiter 2)"_s;
    QTest::newRow("Thai") << u"แท็บเล็ต โต๊ะหน้า ชั้นสอง ผู้จัดการ"_s;
    QTest::newRow("Thai and digits") << u"เครื่องลูก ๑๒ - ครัวร้อน"_s;
}

// A device's own name, as shops name their tablets, is shown as it was sent.
void TestPairingRows::realNamesAreShownWhole()
{
    QFETCH(QString, name);
    ui::ConnectStaffClientPage page(nullptr, 20);
    page.resize(1366, 700);
    page.show();
    auto tablet = peerAt(6);
    const auto reply = tablet->postAndWait(u"register_staff_device"_s, staffJson(u"g1"_s, name, page.code()));
    QCOMPARE(reply.status, 200);
    auto *list = page.findChild<QListWidget *>(u"devices"_s);
    QTRY_VERIFY(rowOf(list, kTablet));
    QCOMPARE(field(list, rowOf(list, kTablet), u"name"_s)->text(), name);
    QCOMPARE(staffClientList()[0].client_name, name);
}

void TestPairingRows::pageFitsWithLongNames_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)})
        for (const QString &lang : {u"th"_s, u"en"_s})
            QTest::addRow("%s %dx%d", qPrintable(lang), size.width(), size.height()) << lang << size;
}

// Paired devices and many waiting ones with names of the longest kept, Thai and English: the page
// lies inside the screen, every control whole, and each row's address, marks and the reason
// approving does nothing inside the list and never cut.
void TestPairingRows::pageFitsWithLongNames()
{
    QFETCH(QString, lang);
    QFETCH(QSize, size);
    ZELU_ON_SCREEN_OF(size);
    appState().userLanguage = lang;
    languageSelect();
    const QString thai = QString(u"แท็บเล็ตโต๊ะหน้าชั้นสองผู้จัดการ"_s).repeated(4);
    const QString english = QString(u"Waiter tablet by the window "_s).repeated(4);
    app::RootWindow root;
    auto *page = new ui::ConnectStaffClientPage(nullptr, 20);
    root.push(page);
    ui::showOnScreen(&root);
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    for (int i = 0; i < 3; ++i) {
        auto peer = peerAt(20 + i);
        QVERIFY(peer->postAndWait(u"register_staff_device"_s,
                                  staffJson(u"g%1"_s.arg(i), i % 2 ? english : thai, page->code()))
                    .status == 200);
    }
    auto remote = peerAt(30);
    QCOMPARE(
        remote->postAndWait(u"register_remote_device"_s, deviceJson(u"pos-2"_s, thai, page->code())).status,
        200);
    // The shop's remote terminal moving here with the page's code waits, marked, for the cashier.
    auto movingWithCode = peerAt(40);
    QCOMPARE(movingWithCode
                 ->postAndWait(u"register_remote_device"_s, deviceJson(u"pos-2"_s, english, page->code()))
                 .status,
             202);
    for (int i = 0; i < lanSettings().pairingWrongCodes; ++i)
        pairingGuard().wrongCode();
    // A staff device that asks once the code is spent waits for the cashier.
    auto waitingStaff = peerAt(43);
    QCOMPARE(
        waitingStaff->postAndWait(u"register_staff_device"_s, staffJson(u"g9"_s, thai, page->code())).text(),
        QString());
    auto waitingDisplay = peerAt(41);
    QCOMPARE(waitingDisplay
                 ->postAndWait(u"register_customer_display_device"_s, deviceJson(u"pos-2"_s, thai, QString()))
                 .status,
             202);
    // The shop's remote terminal's id from another address, and many more waiting without the code.
    auto movingRemote = peerAt(42);
    QCOMPARE(
        movingRemote->postAndWait(u"register_remote_device"_s, deviceJson(u"pos-2"_s, english, QString()))
            .status,
        202);
    std::vector<std::unique_ptr<standin::PeerStandIn>> crowd;
    for (int i = 0; i < 24; ++i) {
        crowd.push_back(peerAt(100 + i));
        QCOMPARE(crowd.back()
                     ->postAndWait(u"register_customer_display_device"_s,
                                   deviceJson(u"w%1"_s.arg(i), i % 2 ? english : thai, QString()))
                     .status,
                 202);
    }
    auto *list = page->findChild<QListWidget *>(u"devices"_s);
    QTRY_COMPARE(list->count(), 32);
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();

    const QString tag = u"_%1_%2x%3"_s.arg(lang).arg(size.width()).arg(size.height());
    QVERIFY(!saveScreenshot(&root, u"fit_lan_pairing"_s + tag).isEmpty());
    const QStringList off = windowsOffScreen();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u"; "_s)));
    const QStringList unfit = buttonsThatDoNotFit(&root, root.size());
    QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join(u"; "_s)));
    for (const QString &button : {u"approve"_s, u"refuse"_s, u"remove"_s})
        QCOMPARE(cashierReaches(page->findChild<QPushButton *>(button)), QString());
    // What the page says of the spent code is whole.
    const QLabel *status = page->findChild<QLabel *>(u"status"_s);
    QVERIFY(status->isVisible());
    QVERIFY(status->height() >= status->heightForWidth(status->width()));
    const QRect viewport(list->viewport()->mapTo(&root, QPoint(0, 0)), list->viewport()->size());
    for (int i = 0; i < list->count(); ++i) {
        list->scrollToItem(list->item(i));
        QCoreApplication::processEvents();
        for (const QString &name :
             {u"name"_s, u"address"_s, u"kind"_s, u"state"_s, u"codeMark"_s, u"why"_s}) {
            QLabel *label = field(list, list->item(i), name);
            if ((name == u"codeMark"_s || name == u"why"_s) && (!label || !label->isVisible()))
                continue; // a waiting row's marks, where it has them
            QVERIFY2(label, qPrintable(u"row %1 has no %2"_s.arg(i).arg(name)));
            const QRect at(label->mapTo(&root, QPoint(0, 0)), label->size());
            QVERIFY2(viewport.contains(at),
                     qPrintable(u"row %1: the %2 lies at %3,%4 %5x%6 outside the list"_s.arg(i)
                                    .arg(name)
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(at.width())
                                    .arg(at.height())));
            // What the terminal writes is never cut: on its one line, or on the lines it wraps to.
            if (name != u"name"_s && label->wordWrap())
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(u"row %1: the %2 \"%3\" is cut"_s.arg(i).arg(name, label->text())));
            else if (name != u"name"_s)
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <=
                             label->contentsRect().width(),
                         qPrintable(u"row %1: the %2 \"%3\" is cut"_s.arg(i).arg(name, label->text())));
        }
    }
}

void TestPairingRows::tabletPairsByTheTapOnceTheCodeIsSpent_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1024, 768), QSize(1366, 768)})
        for (const QString &lang : {u"th"_s, u"en"_s})
            QTest::addRow("%s %dx%d", qPrintable(lang), size.width(), size.height()) << lang << size;
}

// A stranger spends the code as soon as the page shows it. The page says so, and by how many
// guesses, in the cashier's language and whole on the screen. The shop's tablet sends the code it
// reads: it is listed, unmarked, under its name at its own address, beside the stranger's row of
// the same name; the cashier taps the tablet's row and approve, and the tablet is paired (its next
// request is answered as a paired device's) while the stranger is not.
void TestPairingRows::tabletPairsByTheTapOnceTheCodeIsSpent()
{
    QFETCH(QString, lang);
    QFETCH(QSize, size);
    ZELU_ON_SCREEN_OF(size);
    appState().userLanguage = lang;
    languageSelect();
    const auto english = qScopeGuard([] {
        appState().userLanguage = u"en"_s;
        languageSelect();
    });
    app::RootWindow root;
    auto *page = new ui::ConnectStaffClientPage(nullptr, 20);
    root.push(page);
    ui::showOnScreen(&root);
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    const QString code = page->code();
    auto stranger = peerAt(77);
    for (int i = 0; !pairingGuard().codeSpent() && i < 100; ++i)
        QCOMPARE(stranger
                     ->postAndWait(u"register_staff_device"_s,
                                   staffJson(u"spender"_s, u"Tablet-1"_s,
                                             QString::number(code == u"1000"_s ? 1001 : 1000)))
                     .status,
                 200);
    QVERIFY(pairingGuard().codeSpent());
    QCOMPARE(stranger->postAndWait(u"register_staff_device"_s, staffJson(u"spender"_s, u"Tablet-1"_s, code))
                 .text(),
             QString());
    auto tablet = peerAt(6);
    const QString sent = staffJson(u"shop-tablet"_s, u"Tablet-1"_s, code);
    QCOMPARE(tablet->postAndWait(u"register_staff_device"_s, sent).text(), QString());

    auto *list = page->findChild<QListWidget *>(u"devices"_s);
    QTRY_VERIFY(rowOf(list, kTablet) && rowOf(list, u"127.0.0.77"_s));
    auto *status = page->findChild<QLabel *>(u"status"_s);
    QCOMPARE(status->text(), language(u"pairing_code_spent"_s).arg(lanSettings().pairingWrongCodes));
    QVERIFY(status->text().contains(QString::number(lanSettings().pairingWrongCodes)));
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    QVERIFY(!saveScreenshot(
                 &root, u"lan_pairing_spent_tap_%1_%2x%3"_s.arg(lang).arg(size.width()).arg(size.height()))
                 .isEmpty());
    const QStringList off = windowsOffScreen();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u"; "_s)));
    const QStringList unfit = buttonsThatDoNotFit(&root, root.size());
    QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join(u"; "_s)));
    // What the page says of the spent code is whole, inside the window.
    QVERIFY(status->isVisible());
    QVERIFY2(status->height() >= status->heightForWidth(status->width()),
             qPrintable(u"the status is %1 px high for %2"_s.arg(status->height())
                            .arg(status->heightForWidth(status->width()))));
    QVERIFY(
        QRect(QPoint(0, 0), root.size()).contains(QRect(status->mapTo(&root, QPoint(0, 0)), status->size())));
    for (QListWidgetItem *row : {rowOf(list, kTablet), rowOf(list, u"127.0.0.77"_s)}) {
        const QLabel *mark = field(list, row, u"codeMark"_s);
        QVERIFY(!mark || !mark->isVisible());
    }

    // The cashier taps the tablet's row, then approve.
    auto *approve = page->findChild<QPushButton *>(u"approve"_s);
    list->scrollToItem(rowOf(list, kTablet));
    QCOMPARE(tap(list->itemWidget(rowOf(list, kTablet))), QString());
    QTRY_COMPARE(list->currentItem() ? field(list, list->currentItem(), u"address"_s)->text() : QString(),
                 kTablet);
    QVERIFY(approve->isEnabled());
    QCOMPARE(cashierReaches(approve), QString());
    QCOMPARE(tap(approve), QString());
    QVERIFY(isPairedStaffDevice(kTablet));
    QVERIFY(!isPairedStaffDevice(u"127.0.0.77"_s));
    const auto again = tablet->postAndWait(u"register_staff_device"_s, sent);
    QCOMPARE(again.status, 200);
    QCOMPARE(tablet->getAndWait(u"get_connect"_s, QString()).text(), u"connected"_s);
    QCOMPARE(stranger->getAndWait(u"get_connect"_s, QString()).status, 403);
    QCOMPARE(staffClientList().size(), std::size_t(1));
}

QTEST_MAIN(TestPairingRows)
#include "tst_pairingrows.moc"
