#include "bootstrap.h"
#include "rootwindow.h"
#include "routes.h"
#include "signinscreens.h"
#include "wiring.h"

#include "common/appstate.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelupos"));
    QApplication::setOrganizationName(QStringLiteral("Zelu"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    zelu::appState().appFlavor = zelu::Flavor::ZELUPOS;
    zelu::BackgroundTimers timers;
    zelu::app::StartupReport report;
    zelu::app::initializeEnvironmentConfig(report, timers);
    zelu::app::initializeApp(report);
    zelu::app::installSubsystems();

    zelu::app::applyTheme(application);
    zelu::app::installSignInRoutes();
    zelu::app::RootWindow window;
    window.setWindowTitle(QStringLiteral("Zelu POS"));
    window.pushNamed(zelu::app::routes::splash);
    window.show();
    return application.exec();
}
