#pragma once

class QWidget;

namespace zelu::ui {

// Toggles the window in and out of full screen and keeps appState().fullScreenMode in step.
void switchFullScreen(QWidget *window);

} // namespace zelu::ui
