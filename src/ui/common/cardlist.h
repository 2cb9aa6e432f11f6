#pragma once

#include <functional>

#include <QString>

class QGridLayout;
class QWidget;

namespace zelu::ui
{

// Lays out a list of cards to pick from on `host`: the title in large bold type over a scrolling
// panel. `fill` puts the cards into the panel's grid before the panel is shown.
void layOutCardList(QWidget *host, const QString &title,
                    const std::function<void(QWidget *panel, QGridLayout *grid)> &fill);

} // namespace zelu::ui
