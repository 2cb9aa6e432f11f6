#pragma once

#include "ui/common/scanburst.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;

namespace zelu::ui
{

// A small entry dialog of the card and QR tabs: a title, one field for digits (and a point for
// amounts), "cancel" and "confirm". Opened with open(); the caller reads text() on accepted().
// An amount past 9,999,999.99 is not accepted, and a scanned code ended by its Enter leaves the
// field as it was; either says why under the field.
class CardEntryDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { digits, amount };
    CardEntryDialog(const QString &title, Kind kind, const QString &startText, QWidget *parent);
    QString text() const;
    QLineEdit *field() const { return m_field; }
    // The reason shown for the last refused entry, empty when none.
    QString notice() const;
    // Whether the entry must not be taken (an amount past the bound); shows why when so. "confirm"
    // asks it before accepting; a caller that takes "confirm" over asks it first.
    bool refuseEntry();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNotice(const QString &text);

    Kind m_kind;
    QLineEdit *m_field;
    QLabel *m_notice;
    ScanBurst m_burst;
};

// A confirmation with "cancel" and "confirm"; `confirmed` runs only on confirm. Its text wraps
// to the screen's width, so a long question keeps its buttons on the screen. The dialog shown.
QDialog *askToConfirm(QWidget *parent, const QString &text, std::function<void()> confirmed);
// A message with one "close" button, its text wrapped to the screen's width. The dialog shown.
QDialog *showMessage(QWidget *parent, const QString &text);
// A small dialog never grows wider than the free area of its screen, less a margin.
void fitScreenWidth(QDialog *dialog);

} // namespace zelu::ui
