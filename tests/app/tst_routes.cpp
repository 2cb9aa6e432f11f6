/*
 * Checks the route table and the root window. Route names match exactly. An unknown name builds a
 * message page and cannot be given a builder, while a builder installed for a known name is what
 * pushNamed shows. The tests also cover the window's route history, state holders made on first
 * use, and full-screen switching, which goes through appState and the settings store. appState is
 * shared by all tests, so the last test puts fullScreenMode and appStorage back.
 */
#include "app/rootwindow.h"
#include "app/routes.h"

#include "common/serverbloc.h"
#include "ui/common/fullscreen.h"
#include "ui/common/messagepage.h"
#include "common/appstate.h"

#include "common/keyvaluestore.h"

#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::app;
using namespace Qt::StringLiterals;

class TestRoutes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unknownRoutes_data();
    void unknownRoutes();
    void installedScreenIsShown();
    void removeAllClearsHistory();
    void stateHolderMadeOnFirstUse();
    void fullScreenTogglesBack();
    void windowFillsItsScreen_data();
    void windowFillsItsScreen();
};

void TestRoutes::unknownRoutes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::newRow("register_page") << u"register_page"_s << true;
    // Matching is exact: a capital letter or a trailing blank makes a name unknown.
    QTest::newRow("capital letter") << u"Register_page"_s << false;
    QTest::newRow("trailing blank") << u"register_page "_s << false;
    QTest::newRow("splash") << u"/"_s << true;
    QTest::newRow("second display") << u"internal_customer_display"_s << true;
    QTest::newRow("main menu is opened directly") << u"main_menu"_s << false;
    QTest::newRow("empty") << u""_s << false;
}

void TestRoutes::unknownRoutes()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QCOMPARE(isKnownRoute(name), known);
    if (known)
        return;
    // Nothing else owns the returned page, so unique_ptr deletes it. For "main_menu" the text is
    // "No route defined for main_menu".
    std::unique_ptr<QWidget> page(generateRoute(name));
    auto *message = qobject_cast<ui::MessagePage *>(page.get());
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("No route defined for ") + name);
    // registerRoute returns false for a name outside the route table.
    QVERIFY(!registerRoute(name, [](QWidget *p) { return new QWidget(p); }));
}

void TestRoutes::installedScreenIsShown()
{
    // The builder gets the parent it must hang its widget under.
    QVERIFY(registerRoute(routes::selectIpServer, [](QWidget *p) {
        auto *w = new QLabel(QStringLiteral("select ip"), p);
        w->setObjectName(QStringLiteral("selectIp"));
        return w;
    }));
    RootWindow window;
    window.pushNamed(routes::selectIpServer);
    QCOMPARE(window.currentPage()->objectName(), QStringLiteral("selectIp"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Zelu POS"));
}

void TestRoutes::removeAllClearsHistory()
{
    RootWindow window;
    window.pushNamed(routes::splash);
    window.pushNamed(routes::selectIpServer);
    window.pushNamedAndRemoveAll(routes::loginByEmployee);
    QCOMPARE(window.routeStack(), QStringList{routes::loginByEmployee});
    // Popping a history of one entry leaves that entry in place.
    window.pop(); // nothing to go back to
    QCOMPARE(window.routeStack(), QStringList{routes::loginByEmployee});
}

void TestRoutes::stateHolderMadeOnFirstUse()
{
    RootWindow window;
    QVERIFY(window.stateHolders().isRegistered<ServerBloc>());
    // The type is known to the holders, but nothing is built until the first get, which later gets
    // then return again.
    QVERIFY(!window.stateHolders().isMade<ServerBloc>());
    auto bloc = window.stateHolders().get<ServerBloc>();
    QVERIFY(window.stateHolders().isMade<ServerBloc>());
    QCOMPARE(bloc, window.stateHolders().get<ServerBloc>());
    QCOMPARE(bloc->state(), ServerBloc::State::ServerInitial);
    // serverSelect on its own leaves the state unchanged; only serverSelectFinish moves it to
    // ServerSelectStop.
    bloc->serverSelect();
    QCOMPARE(bloc->state(), ServerBloc::State::ServerInitial);
    bloc->serverSelectFinish();
    QCOMPARE(bloc->state(), ServerBloc::State::ServerSelectStop);
}

void TestRoutes::fullScreenTogglesBack()
{
    RootWindow window;
    window.show();
    // Two toggles must bring the window back to whatever state it started in.
    const bool before = window.isFullScreen();
    QCOMPARE(appState().fullScreenMode, false);
    ui::switchFullScreen(&window);
    QCOMPARE(appState().fullScreenMode, true);
    QVERIFY(window.windowState().testFlag(Qt::WindowFullScreen));
    ui::switchFullScreen(&window);
    QCOMPARE(appState().fullScreenMode, false);
    QCOMPARE(window.isFullScreen(), before);
}

// The window opens maximised on its screen, or full screen by the setting, and the toggle sets
// the geometry itself, so the window fills the screen even with no window manager to do it.
void TestRoutes::windowFillsItsScreen_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("no setting") << QVariant() << false;
    QTest::newRow("full screen") << QVariant(true) << true;
    QTest::newRow("not full screen") << QVariant(false) << false;
    QTest::newRow("a text is not a yes") << QVariant(u"true"_s) << false;
}

void TestRoutes::windowFillsItsScreen()
{
    QFETCH(QVariant, setting);
    QFETCH(bool, fullScreen);
    QTemporaryDir dir;
    appState().appStorage = std::make_shared<KeyValueStore>(dir.filePath(u"settings.json"_s));
    // A boolean is stored as a JSON boolean, any other valid value as text, and the "no setting"
    // row stores nothing. The text "true" must not turn full screen on.
    if (setting.typeId() == QMetaType::Bool)
        QVERIFY(appState().appStorage->setValue(u"full_screen"_s, Json(setting.toBool())).ok());
    else if (setting.isValid())
        QVERIFY(appState().appStorage->setText(u"full_screen"_s, setting.toString()).ok());
    // An earlier test may have left full-screen mode on.
    appState().fullScreenMode = false;

    RootWindow window;
    ui::showOnScreen(&window);
    QScreen *screen = window.screen();
    QVERIFY(screen);
    QCOMPARE(appState().fullScreenMode, fullScreen);
    // In full screen the window itself covers the whole screen. Maximised, its frame fits the
    // available area, which leaves out any panels.
    QCOMPARE(fullScreen ? window.geometry() : window.frameGeometry(), fullScreen ? screen->geometry() : screen->availableGeometry());
    ui::switchFullScreen(&window);
    QCOMPARE(appState().fullScreenMode, !fullScreen);
    QCOMPARE(!fullScreen ? window.geometry() : window.frameGeometry(), !fullScreen ? screen->geometry() : screen->availableGeometry());
    ui::switchFullScreen(&window);
    QCOMPARE(appState().fullScreenMode, fullScreen);
    QCOMPARE(fullScreen ? window.geometry() : window.frameGeometry(), fullScreen ? screen->geometry() : screen->availableGeometry());
    // The store's folder is removed when the test returns, so the shared store is dropped for
    // later tests.
    appState().fullScreenMode = false;
    appState().appStorage.reset();
}

QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
