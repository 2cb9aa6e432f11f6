#pragma once

#include "common/appstate.h"

#include <QWidget>

#include <functional>

namespace zelu::ui
{

// The screens the main menu opens that other parts of the terminal provide. Each makes a new
// page (the menu pushes it and is shown again once the page is destroyed). A member left empty
// opens a page that says the screen is not available yet.
struct ScreenHooks {
    std::function<QWidget *(PosScreenModeEnum mode)> saleScreen;
    std::function<QWidget *()> printerSettings;
    std::function<QWidget *()> staffPairing;
};

ScreenHooks &screenHooks();

// The page of a hook, or the "not available yet" page named after the screen.
QWidget *makeScreen(const std::function<QWidget *()> &make, const QString &what);

} // namespace zelu::ui
