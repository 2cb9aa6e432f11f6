#pragma once

// The screens as the screen benchmarks drive them: one turn of the event loop, and the sale
// screen as the terminal opens it.

#include "common/appstate.h"
#include "store/helpers/posloghelper.h"
#include "ui/sale/posscreen.h"
#include "ui/sale/scannerlistener.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

namespace zelu::bench
{

// The events a turn of the event loop would handle: posted events, deferred deletes, the paint.
inline void runPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The whole sale screen as the terminal opens it, 1366 by 768, on the tablet arrangement
// (catalogue beside the order list), the category row holding the top level, for plain sale "0".
inline std::unique_ptr<ui::PosScreen> openSaleScreen()
{
    appState().activeHoldCode = QStringLiteral("0");
    (void)posLogHelper().deleteByHoldCode(QStringLiteral("0"));
    auto screen = std::make_unique<ui::PosScreen>(PosScreenModeEnum::posSale);
    screen->resize(1366, 768);
    screen->setArrangement(ui::PosScreen::Arrangement::tablet);
    screen->scanner()->isOnTop = [] { return true; };
    screen->show();
    screen->activateWindow();
    for (int i = 0; i < 5; ++i)
        runPosted();
    screen->setFocus(); // keys go to the scanner, not into a text field
    return screen;
}

} // namespace zelu::bench
