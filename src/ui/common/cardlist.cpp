#include "cardlist.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zelu::ui
{

void layOutCardList(QDialog *dialog, const std::function<void(QWidget *panel, QGridLayout *grid)> &fill)
{
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(dialog->windowTitle(), dialog);
    title->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    column->addWidget(title);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    auto *panel = new QWidget(scroll);
    fill(panel, new QGridLayout(panel));
    scroll->setWidget(panel);
    column->addWidget(scroll, 1);
}

} // namespace zelu::ui
