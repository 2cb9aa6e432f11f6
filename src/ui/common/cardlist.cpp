/*
 * Builds the title-over-scroll-area layout shared by the pick-a-card screens.
 */
#include "cardlist.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zelu::ui
{

void layOutCardList(QWidget *host, const QString &titleText,
                    const std::function<void(QWidget *panel, QGridLayout *grid)> &fill)
{
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(titleText, host);
    title->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    column->addWidget(title);
    auto *scroll = new QScrollArea(host);
    // The panel stretches to the viewport's width and scrolls only vertically when its content is
    // taller.
    scroll->setWidgetResizable(true);
    auto *panel = new QWidget(scroll);
    fill(panel, new QGridLayout(panel));
    // The panel is filled before the scroll area takes it over.
    scroll->setWidget(panel);
    // Stretch 1 gives the scroll area all height left below the title.
    column->addWidget(scroll, 1);
}

} // namespace zelu::ui
