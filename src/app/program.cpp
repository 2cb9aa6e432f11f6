#include "program.h"

#include "routes.h"
#include "secondmonitor.h"
#include "signinscreens.h"
#include "wiring.h"

#include "common/appstate.h"
#include "common/json.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/translation.h"
#include "lan/lanpolicy.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"
#include "store/storeopenlock.h"
#include "ui/common/cashiertext.h"
#include "ui/common/fullscreen.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

namespace zelu::app
{

namespace
{

// The lock of the data folder as this process's start found it.
FolderLockResult &startLock()
{
    static FolderLockResult lock;
    return lock;
}

} // namespace

std::unique_ptr<Program> startProgram(QApplication &application, const BackgroundTimers::Intervals &intervals)
{
    QApplication::setApplicationName(QStringLiteral("zelupos"));
    QApplication::setOrganizationName(QStringLiteral("Zelu"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    // One terminal per data folder, before anything of it is read or written; none without the
    // lock.
    startLock() = lockDataFolder(paths::documentsDir());
    if (startLock() != FolderLock::Held)
        return nullptr;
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

int tellStartRefused()
{
    // The language as the settings hold it, read as a plain file: the terminal that runs owns it.
    QString chosen = QStringLiteral("th");
    QFile settings(paths::documentsDir() + QStringLiteral("/settings.json"));
    if (settings.open(QIODevice::ReadOnly))
        if (const Result<Json> doc = json::parse(settings.read(1 << 20)); doc.ok() && doc->is_object())
            if (const auto it = doc->find("language"); it != doc->end() && it->is_string())
                chosen = json::qstr(it->get<std::string>());
    appState().userLanguage = chosen;
    if (const VoidResult loaded = loadLanguageTable(paths::assetPath(QStringLiteral("assets/language.json")));
        !loaded.ok())
        qCWarning(lcStartup).noquote() << "translation table:" << loaded.error().message;
    languageSelect();
    const bool busy = startLock() == FolderLock::Busy;
    const QString text =
        busy ? language(QStringLiteral("terminal_already_running")) : folderLockRefusal(startLock());
    qCWarning(lcStartup).noquote() << "Not started:" << text;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Zelu POS"), text, QMessageBox::Ok);
    ui::translateButtons(&box);
    bool ok = false;
    const int closeMs = qEnvironmentVariableIntValue("ZELUPOS_NOTICE_CLOSE_MS", &ok);
    QTimer::singleShot(ok && closeMs >= 0 ? closeMs : 10000, &box, &QMessageBox::accept);
    box.exec();
    return busy ? kAlreadyRunningExitCode : kLockUnusableExitCode;
}

int runStoreChildIfAsked(const QStringList &arguments)
{
    // A salvage in the child keeps the same version of a bill as one in the terminal would.
    installTerminalStoreHooks();
    return runStoreChild(arguments, terminalModel());
}

} // namespace zelu::app
