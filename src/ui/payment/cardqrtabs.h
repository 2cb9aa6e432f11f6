#pragma once

#include <QString>

#include <functional>

namespace zelu::ui
{

// What the card and QR tabs need of other parts of the terminal. Until they are installed the
// tabs go on without them (and log that they did).
struct CardQrHooks {
    // Pushes the open order to the customer displays; started, not waited for.
    std::function<void()> sendProcessToCustomerDisplay;
};
CardQrHooks &cardQrHooks();
void pushToCustomerDisplays();

// Amounts between the tabs and the payment record: baht in a double, to the satang.
qint64 toSatang(double baht);
double toBaht(qint64 satang);

// Fills the card and QR factories of the payment screen, makes the serial port the card-terminal
// link and connects the terminal connected last. Called once at start-up, after the settings
// store is open.
void installCardAndQrTabs();

} // namespace zelu::ui
