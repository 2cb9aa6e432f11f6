#pragma once

#include "common/result.h"

#include <QString>

class QMessageBox;

namespace zelu::ui
{

// What the cashier reads of a failure: the error's own text when it is worded for the cashier
// (a text of the translation table), otherwise the translation of `key`. The technical detail
// goes to the log either way, never to the screen.
QString cashierMessage(const Error &error, const QString &key);

// Gives the standard buttons of a message box the texts of the translation table, so a Thai
// dialog has no English "OK".
void translateButtons(QMessageBox *box);

} // namespace zelu::ui
