#pragma once

#include "scanburst.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace zelu::ui
{

class PadValueLabel;

// The value of an entry pad as typed, handed to the caller only on confirmation; parsing and
// checking are the caller's.
using PadCallback = std::function<void(const QString &text, const std::optional<QString> &extra)>;

// The numeric entry pad: digits, ".", backspace, cancel, clear and confirm. `NumberPad` shows the
// typed text read as an amount ("##,##0.##", 0 when it is not a number); `NumberPadText` shows it
// as typed. Confirm closes the dialog around the pad first, then calls back, so the callback may
// open another dialog.
class NumberPad : public QWidget
{
    Q_OBJECT
public:
    enum class Display { amount, text };
    struct Options {
        QString title{};
        QWidget *header = nullptr; // taken over
        std::optional<QString> extra{};
        Display display = Display::amount;
        // What the typed text must be to be confirmed: a translated reason when it is refused
        // (the pad then stays open and shows it), empty to take it. None takes anything.
        std::function<QString(const QString &typed)> refuse{};
    };

    NumberPad(Options options, PadCallback onChange, QWidget *parent = nullptr);

    const QString &typed() const { return m_text; }
    // The reason shown for the last refused value or scan, empty when none.
    QString notice() const;
    QString shownValue() const;
    void press(const QString &key); // a digit, ".", or one of "backspace", "cancel", "clear", "confirm"

    // Shows the pad in a dialog over `parent`; returns once the dialog has closed.
    static void exec(QWidget *parent, Options options, PadCallback onChange);

Q_SIGNALS:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();
    void showNotice(const QString &text);

    Options m_options;
    PadCallback m_onChange;
    QString m_text;
    PadValueLabel *m_value = nullptr;
    QLabel *m_notice = nullptr;
    QWidget *m_confirm = nullptr;
    ScanBurst m_burst;
};

// The refusals of the usual pads: a line quantity, and an amount (a price, a payment).
QString refuseQuantity(const QString &typed);
QString refuseAmount(const QString &typed);

// The same pad showing the characters as typed, without title or header.
inline NumberPad::Options numberPadTextOptions()
{
    return {.display = NumberPad::Display::text};
}

// Puts a pad in a modal dialog whose size suits a keypad; the pad's closeRequested closes it.
QDialog *padDialog(QWidget *parent, QWidget *pad, QSize size);

} // namespace zelu::ui
