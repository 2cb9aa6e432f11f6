#pragma once

#include <QObject>
#include <QString>

namespace zelu
{

// The text of the sale screen's number pad: a quantity for the next scan, or a quantity, "X" and
// a barcode to submit. The pad widget shows it and the number-block keys type into it; the sale
// screen state reads it and clears it before every command. The text is never checked here.
class NumPadState : public QObject
{
    Q_OBJECT
public:
    explicit NumPadState(QObject *parent = nullptr) : QObject(parent) {}

    const QString &text() const { return m_text; }
    void addValue(const QString &character);
    // Removes the last character; nothing on an empty text.
    void backspace();
    void clear();
    // Hands the text to `submitted`, then empties it.
    void submit();

Q_SIGNALS:
    // After every change of the text, with the whole new text.
    void changed(const QString &text);
    void submitted(const QString &text);

private:
    QString m_text;
};

} // namespace zelu
