#include "fullscreen.h"

#include "common/appstate.h"
#include "common/keyvaluestore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zelu::ui
{

namespace
{

QScreen *screenOf(QWidget *window)
{
    QScreen *screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

void enterFullScreen(QWidget *window)
{
    window->showFullScreen();
    if (QScreen *screen = screenOf(window))
        window->setGeometry(screen->geometry());
    appState().fullScreenMode = true;
}

void enterMaximised(QWidget *window)
{
    window->showMaximized();
    if (QScreen *screen = screenOf(window))
        window->setGeometry(screen->availableGeometry());
    appState().fullScreenMode = false;
}

} // namespace

void showOnScreen(QWidget *window)
{
    const auto &settings = appState().appStorage;
    const std::optional<Json> full = settings ? settings->value(QStringLiteral("full_screen")) : std::nullopt;
    if (full && full->is_boolean() && full->get<bool>())
        enterFullScreen(window);
    else
        enterMaximised(window);
}

void switchFullScreen(QWidget *window)
{
    if (appState().fullScreenMode)
        enterMaximised(window);
    else
        enterFullScreen(window);
}

} // namespace zelu::ui
