#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;

namespace zelu::ui
{

// A small entry dialog of the card and QR tabs: a title, one field for digits (and a point for
// amounts), "cancel" and "confirm". Opened with open(); the caller reads text() on accepted().
class CardEntryDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { digits, amount };
    CardEntryDialog(const QString &title, Kind kind, const QString &startText, QWidget *parent);
    QString text() const;
    QLineEdit *field() const { return m_field; }

private:
    QLineEdit *m_field;
};

// A confirmation with "cancel" and "confirm"; `confirmed` runs only on confirm.
void askToConfirm(QWidget *parent, const QString &text, std::function<void()> confirmed);
// A message with one "close" button.
void showMessage(QWidget *parent, const QString &text);

} // namespace zelu::ui
