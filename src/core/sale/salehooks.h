#pragma once

#include "order/posholdprocessmodel.h"

#include "common/appstate.h"
#include "common/result.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zelu
{

// What the sale screen needs of neighbours that are built beside it. Start-up fills these when
// it wires the subsystems together; every member left empty answers "not available yet" (a
// failed Result, which the screen shows to the cashier) or does nothing where nothing is lost.
struct SaleHooks {
    // Uploads the snapshot of the tables and table states to the back office; not waited for.
    std::function<void()> uploadTableState;
    // Marks the remote terminals that show this hold as out of date, so that the next recompute
    // also replays their hold and sends it to them.
    std::function<void(const QString &holdCode)> markRemoteTerminalsStale;
    // Pushes the active open order to the customer displays; not waited for.
    std::function<void()> sendProcessToCustomerDisplay;

    // Opens the payment screen for the open order on the given tab (0 cash, 2 QR, 3 card) and
    // reports, when it closes, whether the order was paid. The screen waits for `done`.
    std::function<void(PosScreenModeEnum mode, PosHoldProcessModel &order, int tab, int docMode,
                       QWidget *parent, std::function<void(bool paid)> done)>
        openPayment;
    // Prints the saved bill (reprint, with the top text) or its full tax invoice (on the full form).
    std::function<VoidResult(const QString &docNumber, PosScreenModeEnum mode, const QString &topText, bool fullTaxInvoice)>
        printBill;
    // Asks whether to print the summary slip of an open order and prints it.
    std::function<void(QWidget *parent, const QString &holdCode)> printHoldBill;
    // Opens the main menu as the only page, closing the sale screen.
    std::function<void(QWidget *saleScreen)> openMainMenu;
    // The ready state of the cashier printer for the title bar; none when no printer is set up.
    std::function<std::optional<bool>()> cashierPrinterReady;
};

SaleHooks &saleHooks();

// Set while a sale screen is open: the local network service calls it after a remote change to
// an open order (with that order's code, which the screen does not need) to redraw the screen.
std::function<void(const QString &holdCode)> &posScreenRefresh();

// The failure a hook left empty answers with.
Error notAvailableYet(const QString &what);

} // namespace zelu
