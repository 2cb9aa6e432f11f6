#pragma once

#include "cardentrydialog.h"

#include "common/entrybounds.h"

#include <QString>

#include <functional>
#include <vector>

class QPushButton;
class QVBoxLayout;
class QWidget;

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

// Amounts between the tabs and the payment record: baht in a double, to the satang (toSatang
// is the shared conversion of common/entrybounds.h).
double toBaht(qint64 satang);

// Empties a tab's column: each widget leaves the tab at once (so nothing finds the old form) and
// is deleted once its events ran.
void clearColumn(QVBoxLayout *column);

// The delete button of a line of the tab `tab`, inside `parent`.
QPushButton *lineDeleteButton(QWidget *tab, QWidget *parent, std::function<void()> onClick);

// Asks `question`; on confirm removes line `index` of `lines`, a list of the working payment
// record, when it is still there, and calls `changed`.
template <typename Line>
void confirmLineRemoval(QWidget *tab, const QString &question, std::vector<Line> &lines, int index,
                        std::function<void()> changed)
{
    askToConfirm(tab, question, [&lines, index, changed = std::move(changed)] {
        if (index < 0 || index >= int(lines.size()))
            return;
        lines.erase(lines.begin() + index);
        changed();
    });
}

// Fills the card and QR factories of the payment screen, makes the serial port the card-terminal
// link and connects the terminal connected last. Called once at start-up, after the settings
// store is open.
void installCardAndQrTabs();

} // namespace zelu::ui
