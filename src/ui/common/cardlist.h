#pragma once

#include <functional>

class QDialog;
class QGridLayout;
class QWidget;

namespace zelu::ui
{

// Lays out a dialog that lists cards to pick from: its window title in large bold type over a
// scrolling panel. `fill` puts the cards into the panel's grid before the panel is shown.
void layOutCardList(QDialog *dialog, const std::function<void(QWidget *panel, QGridLayout *grid)> &fill);

} // namespace zelu::ui
