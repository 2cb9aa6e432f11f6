#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace zelu::ui
{

// The keypad of a discount formula: an amount, a percentage or a chain of both separated by
// commas ("10%,20"). It only collects the text; the order engine reads it. Confirm closes the
// dialog, then hands the text over exactly as typed, empty included.
class DiscountPad : public QWidget
{
    Q_OBJECT
public:
    DiscountPad(const QString &title, const QString &header, std::function<void(const QString &)> onChange,
                QWidget *parent = nullptr);

    const QString &value() const { return m_value; }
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
    std::function<void(const QString &)> m_onChange;
    QString m_value;
    QLabel *m_display = nullptr;
};

} // namespace zelu::ui
