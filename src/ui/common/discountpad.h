#pragma once

#include "scanburst.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace zelu::ui
{

class PadValueLabel;

// The keypad of a discount formula: an amount, a percentage or a chain of both separated by
// commas ("10%,20"). It only collects the text; the order engine reads it. Confirm closes the
// dialog, then hands the text over exactly as typed, empty included; a formula with an amount
// or a percentage past the bounds is refused with a reason and the pad stays open.
class DiscountPad : public QWidget
{
    Q_OBJECT
public:
    DiscountPad(const QString &title, const QString &header, std::function<void(const QString &)> onChange,
                QWidget *parent = nullptr);

    const QString &value() const { return m_value; }
    // The reason shown for the last refused formula or scan, empty when none.
    QString notice() const;
    void setValue(const QString &character);
    void backspace();
    void press(const QString &key);

    // Shows the pad in a dialog 500 high over `parent`; returns once the dialog has closed.
    static void exec(QWidget *parent, const QString &title, const QString &header,
                     std::function<void(const QString &)> onChange);

Q_SIGNALS:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showNotice(const QString &text);
    void redraw();

    std::function<void(const QString &)> m_onChange;
    QString m_value;
    PadValueLabel *m_display = nullptr;
    QLabel *m_notice = nullptr;
    QWidget *m_confirm = nullptr;
    ScanBurst m_burst;
};

} // namespace zelu::ui
