/*
 * Drives the sign-in road through real screens in one RootWindow, with hooks replaced for the
 * whole run: a fixed list of two network addresses, a local-server start that only records its
 * address, a first master-data pull that succeeds or fails by m_pullSucceeds, and a process exit
 * that does nothing. QtTest runs the slots in their declared order, and the state they share
 * carries over from case to case: the fixture, the preferences, and the enrolment made by
 * freshStartThroughEnrolmentToTheMenu. Every case that starts at sign-in needs the cached user
 * that this enrolment leaves behind. init gives each case a new window and cleanup destroys it.
 */
#include "sessionfixture.h"
#include "support/fitcheck.h"
#include "support/screenshot.h"
#include "support/textcheck.h"

#include "app/rootwindow.h"
#include "app/routes.h"
#include "app/signinscreens.h"
#include "cloud/shopconfig.h"
#include "common/translation.h"
#include "session/employeesignin.h"
#include "session/networkaddress.h"
#include "session/sessionhooks.h"
#include "session/sessionstate.h"
#include "session/shiftentry.h"
#include "store/entities/userlogin.h"
#include "store/helpers/billhelper.h"
#include "store/storeopen.h"
#include "ui/menu/menuscreen.h"
#include "ui/menu/screenhooks.h"
#include "ui/menu/shiftdialog.h"
#include "ui/signin/employeechangepasswordpage.h"
#include "ui/signin/loadingscreen.h"
#include "ui/signin/loginbyemployeepage.h"
#include "ui/signin/registerposterminalpage.h"
#include "ui/signin/selectipserverpage.h"
#include "ui/signin/selectlanguagescreen.h"
#include "ui/signin/shopname.h"
#include "ui/signin/splashscreen.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zelu;
using namespace Qt::StringLiterals;

// The sign-in road driven through its real screens, offscreen, against the stand-in back office
// and online-ordering service: fresh start, enrolment, address, sign-in, loading, menu; and the
// menu's language, shift and password-change paths. Each screen is saved as a screenshot.
class TestSignInRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    // Declared right after the fixtures, so it runs first among the cases; the later cases rely on
    // the enrolment, store and cached user it leaves.
    void freshStartThroughEnrolmentToTheMenu();
    void splashShowsTheStoreBeingRecovered();
    void singleAddressStartsTheServerOnIt();
    void wrongPasswordGetsOneMessage();
    void defaultPasswordMustBeChanged();
    void languageChangeRelabelsTheMenu();
    void shiftDialogsStoreOneRowEach_data();
    void shiftDialogsStoreOneRowEach();
    void failedFirstPullOffersRetryAndStoredData();
    void titleNamesWhatIsKnown_data();
    void titleNamesWhatIsKnown();
    void keyboardSignsIn_data();
    void keyboardSignsIn();
    void screensFitEverySize_data();
    void screensFitEverySize();
    void everyScreenInTheLanguage_data();
    void everyScreenInTheLanguage();
    void menuOpensItsScreensAndSignsOut();
    void reRegistrationKeepsUnsentRecords();

private:
    // Polls the window's current page until it casts to Page or the timeout passes. The result of
    // qWaitFor is ignored, and a null return is the only sign of a timeout, so callers check it.
    template <typename Page> Page *waitForPage(int timeoutMs = 15000);
    ui::LoginByEmployeePage *startAtSignIn();
    void signIn(ui::LoginByEmployeePage *page, const QString &code, const QString &password);
    ui::MenuScreen *signInToMenu();
    // Looks a child up by object name; it returns null when none matches, and several callers
    // dereference the result directly.
    template <typename T> T *child(QWidget *in, const QString &name);

    testing::SessionFixture m_fx;
    std::unique_ptr<app::RootWindow> m_window;
    // Every address passed to the startLocalServer hook, in call order; cleared in init.
    QStringList m_serverAddresses;
    // Read by the pull hook when a pull starts, not when it answers; init sets it back to true.
    bool m_pullSucceeds = true;
};

template <typename Page> Page *TestSignInRoad::waitForPage(int timeoutMs)
{
    Page *page = nullptr;
    (void)QTest::qWaitFor([&] { return (page = qobject_cast<Page *>(m_window->currentPage())) != nullptr; }, timeoutMs);
    return page;
}

template <typename T> T *TestSignInRoad::child(QWidget *in, const QString &name)
{
    return in->findChild<T *>(name);
}

void TestSignInRoad::initTestCase()
{
    QVERIFY(m_fx.start());
    app::applyTheme(*qApp);
    app::installSignInRoutes();
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().appName = appNameOf(PosVersionEnum::restaurant);
    appState().userLanguage = QStringLiteral("th");
    languageSelect();
    // Zero or short delays let the splash, the enrolment countdown, the address scan and the
    // loading checks finish well within waitForPage's 15 s.
    ui::SplashScreen::delayMs() = 0;
    ui::RegisterPosTerminalPage::tickMs() = 10;
    ui::SelectIpServerPage::scanDelayMs() = 0;
    ui::LoadingScreen::checkMs() = 10;
    // Two interfaces, so the address page has a real choice to offer; the fresh-start case picks
    // the second one, 10.0.0.7.
    session::networkLister() = [] {
        return QList<session::NetworkChoice>{{QStringLiteral("eth0"), QStringLiteral("192.168.1.20")},
                                            {QStringLiteral("wlan0"), QStringLiteral("10.0.0.7")}};
    };
    // Succeeds without starting anything and keeps the address, so a test can check which address
    // was chosen and how many times a start was asked for.
    session::sessionHooks().startLocalServer = [this](const QString &address) -> VoidResult {
        m_serverAddresses.append(address);
        return {};
    };
    session::sessionHooks().firstMasterDataPull = [this](QObject *ctx, std::function<void(VoidResult)> done) {
        // Copied when the pull begins, so a case can change m_pullSucceeds after a pull has
        // started without changing that pull's answer.
        const bool ok = m_pullSucceeds;
        // The answer comes on a later event-loop turn, tied to ctx, as a real pull would; with
        // failure it carries a sync error.
        QTimer::singleShot(0, ctx, [done, ok] {
            done(ok ? VoidResult{} : VoidResult(makeError(QStringLiteral("sync"), QStringLiteral("the back office did not answer"))));
        });
    };
    // The menu's logout would otherwise end the test process.
    ui::processExit() = [](int) {};
}

void TestSignInRoad::init()
{
    m_pullSucceeds = true;
    m_serverAddresses.clear();
    // Each case gets a new 1024x700 window; the route stack and pages of the previous case are
    // gone with the old one.
    m_window = std::make_unique<app::RootWindow>();
    m_window->resize(1024, 700);
    m_window->show();
}

void TestSignInRoad::cleanup()
{
    m_window.reset();
    // Lets events queued by the destroyed window run before the next case starts.
    QTest::qWait(0);
}

// While the store is checked or recovered at the start, which takes a while on a big or damaged
// store, the splash says so and goes on answering; the text goes when the opening has ended.
void TestSignInRoad::splashShowsTheStoreBeingRecovered()
{
    // The old delay is kept and put back at the end; 60 s holds the splash up while its progress
    // text is checked.
    const int delay = ui::SplashScreen::delayMs();
    ui::SplashScreen::delayMs() = 60000; // the splash stays up for the look
    m_window->pushNamed(QStringLiteral("/"));
    auto *splash = qobject_cast<ui::SplashScreen *>(m_window->currentPage());
    QVERIFY(splash);
    QCOMPARE(splash->progress(), QString());
    // The status text is formatted with a sample count of 1,500 records.
    const QString recovering = language(QStringLiteral("store_recovering")).arg(QStringLiteral("1,500"));
    // The splash shows the status at once, with no wait, and clears it again when the status is
    // set to empty.
    StoreOpeningStatus::instance().set(recovering);
    QCOMPARE(splash->progress(), recovering);
    auto *label = splash->findChild<QLabel *>(QStringLiteral("progress"));
    QVERIFY(label);
    QTRY_VERIFY(label->isVisible());
    // The label's rectangle, mapped into window coordinates, must lie wholly inside the window.
    const QRect shown(label->mapTo(m_window.get(), QPoint(0, 0)), label->size());
    QVERIFY2(m_window->rect().contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_00_store_recovering"));
    // Cleared so that no later start shows a stale recovery text.
    StoreOpeningStatus::instance().set(QString());
    QCOMPARE(splash->progress(), QString());
    ui::SplashScreen::delayMs() = delay;
}

void TestSignInRoad::freshStartThroughEnrolmentToTheMenu()
{
    // A fresh terminal: nothing cached, so the splash leads to enrolment.
    (void)appState().preferences->removeMany({QStringLiteral("usercache"), QStringLiteral("pos_terminal_pin_code")});
    // The root route is the splash; with no cached user or PIN it leads on to enrolment.
    m_window->pushNamed(QStringLiteral("/"));
    QVERIFY(qobject_cast<ui::SplashScreen *>(m_window->currentPage()));
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_01_splash"));

    auto *enrol = waitForPage<ui::RegisterPosTerminalPage>();
    QVERIFY(enrol);
    // One PIN in the online-ordering service's list means the enrolment page has registered its
    // PIN there.
    QTRY_COMPARE(m_fx.onlineOrder.pinlist().size(), 1);
    QCOMPARE(enrol->shownPin(), appState().posTerminalPinCode);
    // The PIN is shown one digit per label, eight labels in all.
    QCOMPARE(enrol->findChildren<QLabel *>(QStringLiteral("pinDigit")).size(), 8);
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_02_enrolment"));

    // The stand-in approves the PIN with the sample shop's credentials.
    QVERIFY(m_fx.onlineOrder.approve(enrol->shownPin()));
    // Approving the PIN moves the road on to the address page, which offers one button per listed
    // address.
    auto *address = waitForPage<ui::SelectIpServerPage>();
    QVERIFY(address);
    QTRY_COMPARE(address->findChildren<QPushButton *>(QStringLiteral("address")).size(), 2);
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_03_address"));
    // The second button is 10.0.0.7. The server must be started once, on that address only, and
    // the address kept as the session's server.
    QTest::mouseClick(address->findChildren<QPushButton *>(QStringLiteral("address")).at(1), Qt::LeftButton);
    QCOMPARE(m_serverAddresses, QStringList{QStringLiteral("10.0.0.7")});
    QCOMPARE(session::sessionState().serverIp, QStringLiteral("10.0.0.7"));

    auto *signInPage = waitForPage<ui::LoginByEmployeePage>();
    QVERIFY(signInPage);
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_04_signin"));
    // Employee 001 with password 135790 is the sign-in that succeeds throughout this file.
    signIn(signInPage, QStringLiteral("001"), QStringLiteral("135790"));

    auto *menu = waitForPage<ui::MenuScreen>();
    QVERIFY(menu);
    QVERIFY(appState().loginSuccess);
    QCOMPARE(userLogin()->code, QStringLiteral("001"));
    QTRY_VERIFY(!m_window->findChild<QWidget *>(QStringLiteral("titleBar"))->findChild<QLabel *>(QStringLiteral("title"))->text().isEmpty());
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_06_menu"));
    // The menu replaces the whole stack, so going back does not lead to sign-in.
    QCOMPARE(m_window->routeStack().size(), 1);

    // The next start goes straight to the address page.
    m_window.reset();
    // init is called by hand for a new window that behaves like a new start of the program;
    // cleanup still destroys it later.
    init();
    m_window->pushNamed(QStringLiteral("/"));
    // With the enrolment kept, a new start skips the enrolment page and goes to address selection.
    QVERIFY(waitForPage<ui::SelectIpServerPage>());
}

// With one address there is nothing to choose: the server starts on that address, whatever its
// range, and sign-in opens.
void TestSignInRoad::singleAddressStartsTheServerOnIt()
{
    // The lister is saved and put back, so later cases see two addresses again.
    const auto lister = session::networkLister();
    session::networkLister() = [] {
        return QList<session::NetworkChoice>{{QStringLiteral("eth0"), QStringLiteral("10.0.0.7")}};
    };
    // Entering at the address route with one address must go straight on to sign-in.
    m_window->pushNamed(app::routes::selectIpServer);
    QVERIFY(waitForPage<ui::LoginByEmployeePage>());
    session::networkLister() = lister;
    // The only address is started on, once.
    QCOMPARE(m_serverAddresses, QStringList{QStringLiteral("10.0.0.7")});
}

// Returns null when the preferences hold no cached user, which callers report as needing the first
// case's enrolment.
ui::LoginByEmployeePage *TestSignInRoad::startAtSignIn()
{
    if (!appState().preferences->contains(QStringLiteral("usercache")))
        return nullptr;
    m_window->pushNamed(QStringLiteral("login_by_employee_page"));
    return waitForPage<ui::LoginByEmployeePage>();
}

// Both fields are cleared first, so a second call on the same page does not add to old text. It
// does not wait for the result of the click.
void TestSignInRoad::signIn(ui::LoginByEmployeePage *page, const QString &code, const QString &password)
{
    auto *codeEdit = child<QLineEdit>(page, QStringLiteral("code"));
    auto *passwordEdit = child<QLineEdit>(page, QStringLiteral("password"));
    codeEdit->clear();
    passwordEdit->clear();
    QTest::keyClicks(codeEdit, code);
    QTest::keyClicks(passwordEdit, password);
    QTest::mouseClick(child<QPushButton>(page, QStringLiteral("signIn")), Qt::LeftButton);
}

// Null when there is no cached user, or when the menu does not appear within the wait.
ui::MenuScreen *TestSignInRoad::signInToMenu()
{
    auto *page = startAtSignIn();
    if (!page)
        return nullptr;
    signIn(page, QStringLiteral("001"), QStringLiteral("135790"));
    return waitForPage<ui::MenuScreen>();
}

// The title names the shop and the server address; with no address yet it ends at the shop.
void TestSignInRoad::titleNamesWhatIsKnown_data()
{
    QTest::addColumn<QString>("serverIp");
    QTest::addColumn<QString>("ending");
    // With an address, the title ends with the separator and the address.
    QTest::newRow("address known") << u"10.0.0.7"_s << u" : 10.0.0.7"_s;
    // Without an address only the rule that the title never ends with a colon is checked.
    QTest::newRow("no address") << QString() << QString();
}

void TestSignInRoad::titleNamesWhatIsKnown()
{
    QFETCH(QString, serverIp);
    QFETCH(QString, ending);
    const QString saved = session::sessionState().serverIp;
    // The address is set only while the page is built and then restored, so the title is taken at
    // construction.
    session::sessionState().serverIp = serverIp;
    ui::LoginByEmployeePage page;
    session::sessionState().serverIp = saved;
    const QString title = page.findChild<QWidget *>(u"titleBar"_s)->findChild<QLabel *>(u"title"_s)->text();
    QVERIFY2(!title.trimmed().endsWith(QLatin1Char(':')), qPrintable(title));
    if (!ending.isEmpty())
        QVERIFY2(title.endsWith(ending), qPrintable(title));
}

// The sign-in form from the keyboard alone: Enter in the code moves to the password, Enter in the
// password signs in, Backspace mends a typo.
void TestSignInRoad::keyboardSignsIn_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("Enter signs in") << u"001"_s << u"135790"_s << true;
    // In these strings a backspace character means a Backspace key press: the code ends as 001 and
    // the password as 135790.
    QTest::newRow("backspace mends a typo") << u"0011\b"_s << u"1357900\b"_s << true;
    QTest::newRow("wrong password stays") << u"001"_s << u"000000"_s << false;
}

void TestSignInRoad::keyboardSignsIn()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(bool, signedIn);
    auto *page = startAtSignIn();
    QVERIFY2(page, "needs the enrolment of the first case");
    // Sends each key to whatever has focus at that moment, then Return. The focus therefore has to
    // move by itself: Return in the code field must land in the password field.
    auto type = [this](const QString &keys) {
        for (QChar c : keys) {
            QWidget *target = m_window->focusWidget();
            QVERIFY(target);
            if (c == u'\b')
                QTest::keyClick(target, Qt::Key_Backspace);
            else
                QTest::keyClick(target, c.toLatin1());
        }
        // Return in the password field is what signs in; the form has no click here.
        QTest::keyClick(m_window->focusWidget(), Qt::Key_Return);
    };
    QCOMPARE(m_window->focusWidget(), child<QLineEdit>(page, u"code"_s));
    type(code);
    QCOMPARE(m_window->focusWidget(), child<QLineEdit>(page, u"password"_s));
    type(password);
    if (signedIn) {
        auto *menu = waitForPage<ui::MenuScreen>();
        QVERIFY(menu);
        QVERIFY(appState().loginSuccess);
        QTest::mouseClick(child<QToolButton>(menu, u"signOut"_s), Qt::LeftButton);
    } else {
        QCOMPARE(page->errorMessage(), language(u"user_name_or_password_incorrect"_s));
        QCOMPARE(m_window->currentPage(), page);
    }
    // A new default sign-in object, so the next case starts without this attempt's state.
    session::employeeSignIn() = session::EmployeeSignIn();
}

// The sign-in page and the main menu keep every button inside the window from the smallest
// to the largest screen the terminal runs on.
void TestSignInRoad::screensFitEverySize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("smallestTile");
    // Each screen size has the smallest width the sale tile may take there, so larger screens must
    // give it larger tiles.
    QTest::addRow("1024x768") << QSize(1024, 768) << 100;
    QTest::addRow("1366x768") << QSize(1366, 768) << 160;
    QTest::addRow("1920x1080") << QSize(1920, 1080) << 280;
}

void TestSignInRoad::screensFitEverySize()
{
    QFETCH(QSize, size);
    QFETCH(int, smallestTile);
    const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
    auto *page = startAtSignIn();
    QVERIFY2(page, "needs the enrolment of the first case");
    // Buttons are checked against the row's screen size, once for the sign-in page and once more
    // for the menu.
    QStringList outside = zelu::testsupport::buttonsThatDoNotFit(m_window.get(), size);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u"; "_s)));
    zelu::testsupport::saveScreenshot(m_window.get(), u"fit_signin"_s + suffix);
    auto *menu = signInToMenu();
    QVERIFY(menu);
    outside = zelu::testsupport::buttonsThatDoNotFit(m_window.get(), size);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u"; "_s)));
    // The tiles use the room: on a large screen they grow past the smallest size, and the
    // rows are not left in one corner of a full-HD screen.
    auto *tile = child<QToolButton>(menu, u"item_pos_screen"_s);
    QVERIFY(tile);
    QVERIFY2(tile->width() >= smallestTile, qPrintable(QString::number(tile->width())));
    zelu::testsupport::saveScreenshot(m_window.get(), u"fit_menu"_s + suffix);
    QTest::mouseClick(child<QToolButton>(menu, u"signOut"_s), Qt::LeftButton);
    // Signed out and the sign-in object reset, so the next case starts at sign-in again.
    session::employeeSignIn() = session::EmployeeSignIn();
}

// The sign-in page, the main menu with its popup, the shift dialog, the language list and the
// password change, in Thai and in English: nothing shown is a raw key or in another language.
void TestSignInRoad::everyScreenInTheLanguage_data()
{
    // The rows supply the lang column, one row per language the check covers.
    zelu::testsupport::languageRows();
}

void TestSignInRoad::everyScreenInTheLanguage()
{
    QFETCH(QString, lang);
    appState().userLanguage = lang;
    languageSelect();
    auto *page = startAtSignIn();
    QVERIFY2(page, "needs the enrolment of the first case");
    // Texts that are data rather than interface wording, such as the app name, shop, branch and
    // server address, are passed to untranslated so that they are not flagged.
    QStringList data{appState().appName, ui::companyName(), ui::branchName(),
                     session::sessionState().serverIp, QStringLiteral("Zelu POS")};
    auto check = [&](QWidget *w, const char *where) {
        const QStringList bad = zelu::testsupport::untranslated(zelu::testsupport::shownTexts(w), lang, data);
        QVERIFY2(bad.isEmpty(), qPrintable(QLatin1String(where) + u": "_s + bad.join(u", "_s)));
    };
    check(m_window.get(), "sign-in");
    signIn(page, QStringLiteral("001"), QStringLiteral("135790"));
    auto *menu = waitForPage<ui::MenuScreen>();
    QVERIFY(menu);
    // After sign-in, the user's name and code, the device id and the version label are data too.
    data << userLogin()->name << userLogin()->code << appState().deviceId << ui::companyName()
         << ui::branchName();
    data << menu->findChild<QLabel *>(u"version"_s)->text();
    check(m_window.get(), "menu");
    QStringList popup;
    for (QAction *a : child<QToolButton>(menu, u"popup"_s)->menu()->actions())
        popup << a->text();
    const QStringList badPopup = zelu::testsupport::untranslated(popup, lang, data);
    QVERIFY2(badPopup.isEmpty(), qPrintable(badPopup.join(u", "_s)));

    QTest::mouseClick(child<QToolButton>(menu, u"item_open_shift"_s), Qt::LeftButton);
    auto *shift = menu->findChild<ui::ShiftDialog *>();
    QTRY_VERIFY(shift && shift->isVisible());
    check(shift, "shift dialog");
    shift->reject();

    QTest::mouseClick(child<QToolButton>(menu, u"language"_s), Qt::LeftButton);
    auto *languages = waitForPage<ui::SelectLanguageScreen>();
    QVERIFY(languages);
    // Each offered language is named in its own language, so those names are allowed in every
    // language.
    for (const QString &code : offeredLanguages())
        data << countryName(code); // each language by its own name
    check(languages, "language list");
    QVERIFY(languages->findChild<QPushButton *>(u"language_th"_s));
    // Only offered languages get a button: Thai has one, jp has none.
    QVERIFY(!languages->findChild<QPushButton *>(u"language_jp"_s));
    m_window->pop();

    // Popup entry 3 opens the password change page; entry 1 opens printer settings and entry 9
    // logs out, as the later cases show.
    menu->popupChosen(3);
    auto *change = waitForPage<ui::EmployeeChangePasswordPage>();
    QVERIFY(change);
    check(change, "password change");
    m_window->pop();

    QTest::mouseClick(child<QToolButton>(menu, u"signOut"_s), Qt::LeftButton);
    QVERIFY(waitForPage<ui::LoginByEmployeePage>());
    session::employeeSignIn() = session::EmployeeSignIn();
    // The language is set back to Thai because later cases check Thai wording, such as the
    // re-registration button.
    appState().userLanguage = u"th"_s;
    languageSelect();
}

void TestSignInRoad::wrongPasswordGetsOneMessage()
{
    auto *page = startAtSignIn();
    QVERIFY2(page, "needs the enrolment of the first case");
    signIn(page, QStringLiteral("001"), QStringLiteral("000000"));
    QCOMPARE(page->errorMessage(), language(QStringLiteral("user_name_or_password_incorrect")));
    const QString wrongPassword = page->errorMessage();
    // An unknown code gets the very same message as a wrong password, so the page never tells
    // which of the two was wrong.
    signIn(page, QStringLiteral("nobody"), QStringLiteral("135790"));
    QCOMPARE(page->errorMessage(), wrongPassword);
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_04b_wrong_password"));
    QVERIFY(!appState().loginSuccess);
    QCOMPARE(m_window->currentPage(), page);
    session::employeeSignIn() = session::EmployeeSignIn();
}

void TestSignInRoad::defaultPasswordMustBeChanged()
{
    auto *page = startAtSignIn();
    QVERIFY2(page, "needs the enrolment of the first case");
    // Employee 002 still has a password that must be changed: the user is loaded, but the sign-in
    // does not count as done.
    signIn(page, QStringLiteral("002"), QStringLiteral("480917"));
    auto *dialog = page->findChild<QMessageBox *>(QStringLiteral("mustChangePassword"));
    QVERIFY(dialog);
    QVERIFY(!appState().loginSuccess);
    QCOMPARE(userLogin()->code, QStringLiteral("002"));
    zelu::testsupport::saveScreenshot(dialog, QStringLiteral("signin_04c_must_change"));
    QTest::mouseClick(dialog->button(QMessageBox::Ok), Qt::LeftButton);

    auto *change = waitForPage<ui::EmployeeChangePasswordPage>();
    QVERIFY(change);
    // Requests are cleared so the count below holds only this page's requests.
    m_fx.cloud.standIn.clearRequests();
    QTest::keyClicks(child<QLineEdit>(change, QStringLiteral("oldPassword")), QStringLiteral("480917"));
    QTest::keyClicks(child<QLineEdit>(change, QStringLiteral("newPassword")), QStringLiteral("112233"));
    // The confirmation differs from the new password in its last digit, which gives the mismatch
    // message. The single request counted later shows this attempt sent nothing.
    QTest::keyClicks(child<QLineEdit>(change, QStringLiteral("confirmPassword")), QStringLiteral("112234"));
    QTest::mouseClick(child<QPushButton>(change, QStringLiteral("change")), Qt::LeftButton);
    QCOMPARE(change->errorMessage(), language(QStringLiteral("new_password_not_match")));
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_05_change_password"));

    child<QLineEdit>(change, QStringLiteral("confirmPassword"))->clear();
    QTest::keyClicks(child<QLineEdit>(change, QStringLiteral("confirmPassword")), QStringLiteral("112233"));
    QTest::mouseClick(child<QPushButton>(change, QStringLiteral("change")), Qt::LeftButton);
    // After a change the road returns to sign-in and the user is still not signed in.
    QVERIFY(waitForPage<ui::LoginByEmployeePage>());
    QCOMPARE(m_fx.cloud.standIn.requestsTo(QStringLiteral("/employee/password")).size(), 1);
    QVERIFY(!appState().loginSuccess);
}

void TestSignInRoad::languageChangeRelabelsTheMenu()
{
    auto *menu = signInToMenu();
    QVERIFY2(menu, "needs the enrolment of the first case");
    QVERIFY(menu->itemLabels().contains(language(QStringLiteral("pos_screen"))));
    const QString thaiSale = menu->findChild<QToolButton *>(QStringLiteral("item_pos_screen"))->text();

    QTest::mouseClick(child<QToolButton>(menu, QStringLiteral("language")), Qt::LeftButton);
    auto *chooser = waitForPage<ui::SelectLanguageScreen>();
    QVERIFY(chooser);
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_07_language"));
    QTest::mouseClick(child<QPushButton>(chooser, QStringLiteral("language_en")), Qt::LeftButton);
    QTRY_COMPARE(m_window->currentPage(), static_cast<QWidget *>(menu));
    // The label is relabelled on the menu page that already exists; no new menu is built.
    QTRY_VERIFY(menu->findChild<QToolButton *>(QStringLiteral("item_pos_screen"))->text() != thaiSale);
    QCOMPARE(menu->findChild<QToolButton *>(QStringLiteral("item_pos_screen"))->text(), language(QStringLiteral("pos_screen")));
    // The choice is kept in app storage under "language".
    QCOMPARE(appState().appStorage->text(QStringLiteral("language")), QStringLiteral("en"));
    QTRY_VERIFY(menu->findChild<QToolButton *>(QStringLiteral("item_pos_screen"))->isVisible());
    QTRY_VERIFY(!menu->findChild<QLabel *>(QStringLiteral("title"))->text().isEmpty());
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_08_menu_english"));
    // Back to Thai for the cases that follow.
    QVERIFY(session::chooseLanguage(QStringLiteral("th")).ok());
}

void TestSignInRoad::shiftDialogsStoreOneRowEach_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("amount");
    // The kind numbers: 1 opens a shift, 3 puts cash in, 4 takes cash out, 2 closes a shift. The
    // keys are pressed on the dialog's pad as key_<character>.
    QTest::newRow("open shift") << u"item_open_shift"_s << 1 << u"1500"_s << 1500.0;
    QTest::newRow("cash in") << u"item_add_change_money"_s << 3 << u"200.5"_s << 200.5;
    // A leading point gives 0.5.
    QTest::newRow("cash out") << u"item_withdraw_money"_s << 4 << u".5"_s << 0.5;
    QTest::newRow("close shift") << u"item_close_shift"_s << 2 << u"4820"_s << 4820.0;
}

void TestSignInRoad::shiftDialogsStoreOneRowEach()
{
    QFETCH(QString, item);
    QFETCH(int, kind);
    QFETCH(QString, keys);
    QFETCH(double, amount);
    auto *menu = signInToMenu();
    QVERIFY2(menu, "needs the enrolment of the first case");
    // Existing shift rows are removed so that the dialog's row is the only unsynced one.
    QVERIFY(shiftHelper().box()->removeAll().ok());
    QTest::mouseClick(menu->findChild<QToolButton *>(item), Qt::LeftButton);
    auto *dialog = menu->findChild<ui::ShiftDialog *>();
    QVERIFY(dialog);
    // Only closing a shift and putting cash in offer a remark field.
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("remark")) != nullptr, kind == 2 || kind == 3);
    for (const QChar c : keys)
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("key_") + c), Qt::LeftButton);
    if (auto *remark = dialog->findChild<QLineEdit *>(QStringLiteral("remark")))
        remark->insert(QStringLiteral("เงินทอน"));
    if (kind == 1)
        zelu::testsupport::saveScreenshot(dialog, QStringLiteral("signin_09_shift_open"));
    if (kind == 2)
        zelu::testsupport::saveScreenshot(dialog, QStringLiteral("signin_10_shift_close"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirm")), Qt::LeftButton);

    // The row may be stored after the click returns, so the count is polled until it reaches one.
    QTRY_COMPARE(shiftHelper().selectSyncIsFalse()->size(), size_t(1));
    const ShiftObjectBoxStruct row = shiftHelper().selectSyncIsFalse()->front();
    QCOMPARE(row.doctype, qint64(kind));
    QCOMPARE(row.amount, amount);
    QCOMPARE(row.usercode, QStringLiteral("001"));
    QCOMPARE(row.username, userLogin()->name);
    QCOMPARE(row.remark, (kind == 2 || kind == 3) ? QStringLiteral("เงินทอน") : QString());
}

void TestSignInRoad::failedFirstPullOffersRetryAndStoredData()
{
    // The first pull fails, so loading must stop on a failure and not open the menu.
    m_pullSucceeds = false;
    auto *page = startAtSignIn();
    QVERIFY2(page, "needs the enrolment of the first case");
    signIn(page, QStringLiteral("001"), QStringLiteral("135790"));
    auto *loading = waitForPage<ui::LoadingScreen>();
    QVERIFY(loading);
    QTRY_VERIFY(!loading->failure().isEmpty());
    zelu::testsupport::saveScreenshot(m_window.get(), QStringLiteral("signin_05b_loading_failed"));
    QTest::qWait(50);
    QCOMPARE(m_window->currentPage(), static_cast<QWidget *>(loading)); // no menu without a pull

    m_pullSucceeds = true;
    // With the pull now succeeding, retry reaches the menu.
    QTest::mouseClick(child<QPushButton>(loading, QStringLiteral("retry")), Qt::LeftButton);
    QVERIFY(waitForPage<ui::MenuScreen>());

    // Signed in again with the pull still failing, the cashier may go on with the stored data.
    m_window->pushNamedAndRemoveAll(QStringLiteral("login_by_employee_page"));
    m_pullSucceeds = false;
    page = waitForPage<ui::LoginByEmployeePage>();
    signIn(page, QStringLiteral("001"), QStringLiteral("135790"));
    loading = waitForPage<ui::LoadingScreen>();
    QTRY_VERIFY(!loading->failure().isEmpty());
    // After a failed pull, go-on opens the menu with the data already stored.
    QTest::mouseClick(child<QPushButton>(loading, QStringLiteral("goOn")), Qt::LeftButton);
    QVERIFY(waitForPage<ui::MenuScreen>());
}

void TestSignInRoad::menuOpensItsScreensAndSignsOut()
{
    QList<Json> secondScreen;
    // The hooks record their calls: second-screen messages, printer-list loads, and the modes the
    // sale screen is asked for. The sale screen is a label named saleStub.
    session::sessionHooks().sendToSecondScreen = [&secondScreen](const Json &m) { secondScreen.append(m); };
    int printerLoads = 0;
    cloud::shopConfigHooks().loadPrinter = [&printerLoads](QObject *ctx, std::function<void()> done) {
        ++printerLoads;
        QTimer::singleShot(0, ctx, done);
    };
    QList<PosScreenModeEnum> saleModes;
    ui::screenHooks().saleScreen = [&saleModes](PosScreenModeEnum mode) -> QWidget * {
        saleModes.append(mode);
        auto *page = new QLabel(QStringLiteral("sale"));
        page->setObjectName(QStringLiteral("saleStub"));
        return page;
    };

    auto *menu = signInToMenu();
    QVERIFY2(menu, "needs the enrolment of the first case");
    // Reaching the menu sends the second screen one information message.
    QCOMPARE(secondScreen.size(), 1);
    QVERIFY(secondScreen.first() == Json::parse(R"({"mode":"information"})"));

    // Sale and return open the sale screen; leaving it sends the second display its view again.
    QTest::mouseClick(menu->findChild<QToolButton *>(QStringLiteral("item_pos_return_screen")), Qt::LeftButton);
    QCOMPARE(m_window->currentPage()->objectName(), QStringLiteral("saleStub"));
    QCOMPARE(saleModes, QList<PosScreenModeEnum>{PosScreenModeEnum::posReturn});
    // Leaving the sale screen sends the second screen its view again, the second message.
    m_window->pop();
    QTRY_COMPARE(secondScreen.size(), 2);
    QCOMPARE(m_window->currentPage(), static_cast<QWidget *>(menu));

    // A screen nobody provides yet says so.
    QTest::mouseClick(menu->findChild<QToolButton *>(QStringLiteral("item_connect_staff_client")), Qt::LeftButton);
    QVERIFY(m_window->currentPage()->findChild<QLabel *>(QStringLiteral("message"))->text().contains(QStringLiteral("not available yet")));
    m_window->pop();

    // Printer settings: the printer list is read before the screen opens and again after it closed.
    menu->popupChosen(1);
    QTRY_COMPARE(m_window->currentPage()->objectName(), QStringLiteral("notAvailable"));
    QCOMPARE(printerLoads, 1);
    m_window->pop();
    QTRY_COMPARE(printerLoads, 2);

    // The popup's "logout" ends the program.
    int exitCode = -1;
    ui::processExit() = [&exitCode](int code) { exitCode = code; };
    // Popup entry 9 calls processExit with code 0, caught here in place of ending the test.
    menu->popupChosen(9);
    QCOMPARE(exitCode, 0);
    ui::processExit() = [](int) {};

    // The bar's sign-out leaves only the sign-in page.
    QTest::mouseClick(menu->findChild<QToolButton *>(QStringLiteral("signOut")), Qt::LeftButton);
    QVERIFY(waitForPage<ui::LoginByEmployeePage>());
    // Sign-out leaves the sign-in route alone on the stack, with no user loaded.
    QCOMPARE(m_window->routeStack(), QStringList{QStringLiteral("login_by_employee_page")});
    QVERIFY(!appState().loginSuccess);
    QVERIFY(!userLogin());

    // The hooks capture locals by reference, so they are cleared before those locals go out of
    // scope.
    session::sessionHooks().sendToSecondScreen = nullptr;
    cloud::shopConfigHooks().loadPrinter = nullptr;
    ui::screenHooks().saleScreen = nullptr;
}

void TestSignInRoad::reRegistrationKeepsUnsentRecords()
{
    // The store exists only after the first case's enrolment.
    QVERIFY2(objectBoxStore(), "needs the enrolment of the first case");
    QVERIFY(shiftHelper().box()->removeAll().ok());
    // One shift row that has not been sent, so re-registration has something unsent to protect.
    ShiftObjectBoxStruct unsent;
    unsent.guidfixed = QStringLiteral("SHIFT-UNSENT");
    unsent.doctype = 2;
    unsent.amount = 4820;
    QVERIFY(shiftHelper().insert(unsent).ok());

    // One second per tick keeps the countdown running while the button and dialogs are checked.
    ui::RegisterPosTerminalPage::tickMs() = 1000; // the countdown must still run while we look
    m_window->pushNamed(QStringLiteral("register_page"));
    auto *page = waitForPage<ui::RegisterPosTerminalPage>();
    QVERIFY(page);
    const QString pin = page->shownPin();
    auto *button = page->findChild<QPushButton *>(QStringLiteral("reRegister"));
    QVERIFY(button->isVisible());
    // The language is Thai here, so the button text starts and ends with Thai wording around the
    // remaining seconds.
    QVERIFY(button->text().startsWith(QStringLiteral("ลงทะเบียนใหม่ภายใน : ")));
    QVERIFY(button->text().endsWith(QStringLiteral(" วินาที")));

    QTest::mouseClick(button, Qt::LeftButton);
    auto *dialog = page->findChild<QMessageBox *>(QStringLiteral("reRegisterDialog"));
    QVERIFY(dialog);
    zelu::testsupport::saveScreenshot(dialog, QStringLiteral("signin_02b_reregister"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirm")), Qt::LeftButton);
    QMessageBox *refused = nullptr;
    QTRY_VERIFY((refused = page->findChild<QMessageBox *>(QStringLiteral("reRegisterRefused"))) != nullptr);
    // Re-registration is refused, naming the one unsent record. The PIN stays the same and the row
    // is kept.
    QVERIFY(refused->text().contains(QStringLiteral("1 ")));
    QCOMPARE(page->shownPin(), pin);
    QCOMPARE(shiftHelper().selectSyncIsFalse()->size(), size_t(1));
    QVERIFY(button->isVisible()); // the countdown goes on

    // The row is removed and the 10 ms tick put back for later runs.
    QVERIFY(shiftHelper().box()->removeAll().ok());
    ui::RegisterPosTerminalPage::tickMs() = 10;
}

QTEST_MAIN(TestSignInRoad)
#include "tst_signinroad.moc"
