/*
 * Sets and classifies the device kind held in appState().deviceMode; each test compares it against
 * a fixed group of DeviceModeEnum values.
 */
#include "devicekind.h"

namespace zelu {

void getDeviceModel() { appState().deviceMode = DeviceModeEnum::windowsDesktop; }

bool isDesktopScreen()
{
    const auto m = appState().deviceMode;
    return m == DeviceModeEnum::windowsDesktop || m == DeviceModeEnum::linuxDesktop || m == DeviceModeEnum::macosDesktop;
}

bool isTabletScreen()
{
    const auto m = appState().deviceMode;
    return m == DeviceModeEnum::androidTablet || m == DeviceModeEnum::ipad;
}

bool isPhoneDevice()
{
    const auto m = appState().deviceMode;
    return m == DeviceModeEnum::iphone || m == DeviceModeEnum::androidPhone;
}

// True for androidTablet, ipad and the three desktops; false for the phones and none.
bool isTabletDevice() { return isTabletScreen() || isDesktopScreen(); }

} // namespace zelu
