#pragma once

#include "numpadbutton.h"

#include <QGridLayout>
#include <QStringList>

#include <functional>

namespace zelu::ui
{

// Rows of equal keys sharing the height; a key name "backspace" shows the backspace symbol. The
// label of a key is what `labelOf` gives for its name.
QGridLayout *keypadGrid(QWidget *owner, const QList<QStringList> &rows, const std::function<void(const QString &)> &press,
                        const std::function<QString(const QString &)> &labelOf, int spacing = 4);

QIcon backspaceIcon();

} // namespace zelu::ui
