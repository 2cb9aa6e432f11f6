#pragma once

#include "appstate.h"

namespace zelu {

// Sets the application-wide device kind; this terminal is always a Windows-class desktop.
void getDeviceModel();
bool isDesktopScreen();
bool isTabletScreen();
bool isPhoneDevice();
bool isTabletDevice(); // desktops count as tablets for this test

} // namespace zelu
