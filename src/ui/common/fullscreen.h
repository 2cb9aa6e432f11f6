#pragma once

class QRect;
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

// The part of the window's screen that windows may use (the screen without its panels).
QRect freeAreaOf(const QWidget *window);

// Places a frameless page window (the payment screen, the card terminal's page) over the
// window it was opened from, inside that window's screen, and keeps its size from following its
// content: the page lays itself out in the space it is given and never grows past the screen.
void coverOwnerWindow(QWidget *page, const QWidget *owner);

} // namespace zelu::ui
