#pragma once

#include <QWidget>

class QLabel;

namespace zelu
{
class NumPadState;
}

namespace zelu::ui
{

// The sale screen's number pad: a quantity for the next scan, or quantity "X" barcode submitted
// with the check key. It shows and edits the pad text the sale screen state keeps.
class PosNumPad : public QWidget
{
    Q_OBJECT
public:
    explicit PosNumPad(NumPadState &state, QWidget *parent = nullptr);

    QString displayed() const;
    void press(const QString &key); // a digit, ".", "X", "backspace", "C" or "check"

private:
    NumPadState &m_state;
    QLabel *m_display;
};

} // namespace zelu::ui
