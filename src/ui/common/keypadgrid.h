#pragma once

#include "numpadbutton.h"

#include <QBoxLayout>
#include <QStringList>

#include <functional>

namespace zelu::ui
{

// Rows of keys sharing the height, the keys of a row sharing its width; a key name "backspace" shows the backspace symbol. The
// label of a key is what `labelOf` gives for its name.
QBoxLayout *keypadGrid(QWidget *owner, const QList<QStringList> &rows, const std::function<void(const QString &)> &press,
                       const std::function<QString(const QString &)> &labelOf, int spacing = 4);

QIcon backspaceIcon();

} // namespace zelu::ui
