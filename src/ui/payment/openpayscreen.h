#pragma once

#include "common/appstate.h"

#include <QString>

#include <functional>

class QWidget;

namespace zelu::ui
{

class PayScreenPage;

// Opens the payment screen for the open order `holdCode` over `parent`'s window, as the sale
// screen's pay buttons do: marks the order as being paid, pushes "process" to the customer
// displays, shows the page on tab `initialTab` (0 cash, 2 QR, 3 card) and calls `done` once the
// page closed, with true when the sale was completed (the bill is saved, the table freed, the
// order's command log of this document mode cleared and the active order back at the plain
// sale "0"). Afterwards the order is no longer marked and "process" is pushed again. Returns the
// page, which lives until it closes.
PayScreenPage *openPayScreen(QWidget *parent, const QString &holdCode, PosScreenModeEnum screenMode,
                             int initialTab, std::function<void(bool paid)> done);

} // namespace zelu::ui
