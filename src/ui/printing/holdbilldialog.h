#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace zelu::printing
{

// Asks the cashier whether to print the summary of an open order and prints it on "พิมพ์".
// Returns the dialog, already open; it deletes itself when closed. A failed print is shown in
// the dialog instead of closing it.
QDialog *confirmAndPrintHoldBill(QWidget *parent, const QString &holdCode);

} // namespace zelu::printing
