#pragma once

#include "printing/printersetup.h"

#include <QDialog>
#include <QString>

class QPushButton;
class QToolButton;

namespace zelu::printing
{

// Chooses the receipt forms of the cashier printer for the summary, the abbreviated and the full
// tax invoice. Each choice is saved in the printer's record at once.
class FormSelectPage : public QDialog
{
    Q_OBJECT
public:
    explicit FormSelectPage(QString printerCode, QWidget *parent = nullptr);

    QPushButton *formButton(FormRole role) const { return m_buttons[int(role)]; }
    QToolButton *clearButton(FormRole role) const { return m_clear[int(role)]; }
    // The picker open for a role, while it is open.
    QDialog *picker() const { return m_picker; }

private:
    void redraw();
    void pick(FormRole role);

    QString m_code;
    QPushButton *m_buttons[3] = {};
    QToolButton *m_clear[3] = {};
    QDialog *m_picker = nullptr;
};

} // namespace zelu::printing
