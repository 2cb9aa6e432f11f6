#include "program.h"

#include "routes.h"
#include "secondmonitor.h"
#include "signinscreens.h"
#include "wiring.h"

#include "common/appstate.h"
#include "common/paths.h"
#include "lan/lanpolicy.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"
#include "ui/common/fullscreen.h"

#include <QApplication>

namespace zelu::app
{

std::unique_ptr<Program> startProgram(QApplication &application, const BackgroundTimers::Intervals &intervals)
{
    QApplication::setApplicationName(QStringLiteral("zelupos"));
    QApplication::setOrganizationName(QStringLiteral("Zelu"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    // Before anything is written to the data folder.
    paths::protectDataFolder();
    lan::raiseOpenFileLimit();
    // A damaged store can end the process that walks it: the check runs in a child.
    storeCheckProcess() = StoreCheckProcess{QCoreApplication::applicationFilePath(), {}};
    auto program = std::make_unique<Program>();
    appState().appFlavor = Flavor::ZELUPOS;
    initializeEnvironmentConfig(program->report, program->timers, intervals);
    initializeApp(program->report);
    installSubsystems();

    applyTheme(application);
    installSignInRoutes();
    program->window = std::make_unique<RootWindow>();
    program->window->setWindowTitle(QStringLiteral("Zelu POS"));
    program->window->pushNamed(routes::splash);
    ui::showOnScreen(program->window.get());
    // The customer display goes on a second monitor when there is one, at once and whenever
    // monitors are attached or removed.
    program->secondMonitor = std::make_unique<SecondMonitor>();
    program->secondMonitor->start();
    return program;
}

int runStoreChildIfAsked(const QStringList &arguments)
{
    // A salvage in the child keeps the same version of a bill as one in the terminal would.
    installTerminalStoreHooks();
    return runStoreChild(arguments, terminalModel());
}

} // namespace zelu::app
