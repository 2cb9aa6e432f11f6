#pragma once

class QWidget;

namespace zelu::ui
{

// Shows the root window on its screen: maximised to the screen's free area, or full screen
// when the setting "full_screen" is true. The geometry is set as well as the window state, so
// the window fills the screen even where no window manager acts on the state.
void showOnScreen(QWidget *window);

// Toggles the window in and out of full screen and keeps appState().fullScreenMode in step;
// leaving full screen brings the window back maximised.
void switchFullScreen(QWidget *window);

} // namespace zelu::ui
