#pragma once

#include "numpadbutton.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStringList>

#include <functional>

namespace zelu::ui
{

// Rows of keys sharing the height, the keys of a row sharing its width; a key name "backspace" shows the
// backspace symbol. The label of a key is what `labelOf` gives for its name.
QBoxLayout *keypadGrid(QWidget *owner, const QList<QStringList> &rows,
                       const std::function<void(const QString &)> &press,
                       const std::function<QString(const QString &)> &labelOf, int spacing = 4);

QIcon backspaceIcon();

// The value box of a pad: it never widens the pad, whatever the length of its text; a text too
// long for it shows its end, where the cashier types, after an ellipsis.
class PadValueLabel : public QLabel
{
public:
    explicit PadValueLabel(QWidget *parent = nullptr);
    void setValue(const QString &text);
    const QString &value() const { return m_value; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fit();
    QString m_value;
};

// The pad key a keyboard key stands for: a digit (of any script) or "." (main keys and number
// block alike; a decimal comma is a point), "backspace", "confirm" for either Enter key,
// "cancel" for Escape, or one of the characters of `extra` that the pad has keys for (a pad
// with a key of its own for "," takes it as that key). Empty for any other key.
QString padKeyOf(const QKeyEvent *event, QStringView extra = {});

// Keys of a pad built from plain buttons never take the focus and are never the dialog's
// default, so Enter confirms the pad instead of pressing whichever key was touched last.
void keepKeysOutOfFocus(QWidget *pad);

} // namespace zelu::ui
