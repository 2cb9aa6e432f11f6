#include "fullscreen.h"

#include "common/appstate.h"

#include <QWidget>

namespace zelu::ui {

void switchFullScreen(QWidget *window)
{
    AppState &s = appState();
    if (s.fullScreenMode) {
        window->showNormal();
        s.fullScreenMode = false;
    } else {
        window->showFullScreen();
        s.fullScreenMode = true;
    }
}

} // namespace zelu::ui
