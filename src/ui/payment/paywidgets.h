#pragma once

// Small controls the payment tabs share: the keypad dialog, the field button, the bank picker,
// the delete confirmation, the due-date picker, a caption-and-value block and a bank logo.

#include "store/entities/bankobjectboxstruct.h"
#include "ui/common/keypadgrid.h"
#include "ui/common/scanburst.h"

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

class QLineEdit;

namespace zelu::ui
{

// A keypad dialog for an amount (shown in the money format, right-aligned, at most two
// decimals, at most 9,999,999.99) or for a text of digits and points (shown as typed). Confirm
// closes it and hands over the typed text; cancel closes it without. It is opened window-modal
// and not waited for. An amount refuses a scanned code with a reason and puts back what it held
// before; a digit past the bound empties it, and neither the confirm key nor Enter takes
// anything until it is cleared or taken back. A digit text takes a scan (a coupon's code).
class PayNumberPad : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Amount, DigitText };

    PayNumberPad(const QString &title, Mode mode, QWidget *parent);
    static PayNumberPad *ask(QWidget *parent, const QString &title, Mode mode,
                             std::function<void(const QString &text)> onConfirm,
                             std::function<void()> onClosed = {});

    QString text() const { return m_text; }
    // The reason shown for the last refused key or scan, empty when none.
    QString notice() const;
    void press(const QString &key); // "0"-"9", ".", "back", "clear", "cancel", "confirm"

Q_SIGNALS:
    void confirmed(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showText();
    void showNotice(const QString &text);

    Mode m_mode;
    QString m_text;
    PadValueLabel *m_display;
    QLabel *m_notice;
    QPushButton *m_confirm = nullptr;
    ScanBurst m_burst;
    // A digit went past the bound since the amount was last taken back or cleared: the amount
    // was emptied and nothing is confirmed until then.
    bool m_cut = false;
    bool m_cutBeforeBurst = false;
};

// A tall button that shows a value above its caption.
class PayFieldButton : public QPushButton
{
    Q_OBJECT
public:
    PayFieldButton(const QString &caption, QWidget *parent, int valuePointSize = 24);
    void setValue(const QString &value);
    QString value() const;

private:
    QLabel *m_value;
    QLabel *m_caption;
};

// The bank field of a form: a tall button showing the picked bank's logo above its name, or the
// words "bank name" while none is picked.
class BankButton : public QPushButton
{
    Q_OBJECT
public:
    explicit BankButton(QWidget *parent);
    void showBank(const QString &code, const QString &name);

private:
    QLabel *m_logo = nullptr;
    QLabel *m_name;
};

// A caption in small grey above a value in green.
QWidget *detailsBlock(const QString &caption, const QString &value, QWidget *parent);

// Fills a tab with one resizable scroll area, edge to edge, and returns the column inside it.
QVBoxLayout *scrollingColumn(QWidget *tab);

// A picture of a bank, a card scheme or a QR provider by its address: a picture shipped with the
// terminal ("assets/..."), a local file (a path or a file: address), or an http or https address,
// which is fetched in the background through the image cache. `ready` gets the picture at once
// when it is on hand, later (unless `context` is gone) when it arrives, and never when there is
// none to be had.
void requestPicture(const QString &address, QObject *context, std::function<void(const QPixmap &)> ready);
// A label of that size showing the picture of `address`, scaled to fit; until the picture is
// there, or when there is none, it shows `fallbackText` on a plain tile.
QLabel *pictureLabel(const QString &address, const QSize &size, const QString &fallbackText, QWidget *parent);

// A button with a picture (or its fallback text, when that is not empty) above its caption.
QPushButton *pictureButton(const QString &address, const QSize &size, const QString &fallbackText,
                           const QString &caption, QWidget *parent);

// The logo of a bank of the local bank table (its picture, or its code on a plain tile).
QLabel *bankLogoLabel(const QString &bankCode, QWidget *parent);

// The bank choice: every bank of the local bank table in stored order.
void pickBank(QWidget *parent, std::function<void(const BankObjectBoxStruct &bank)> onPicked);

// Asks the question with "cancel" and "confirm"; runs onConfirm only for "confirm".
void confirmDelete(QWidget *parent, const QString &question, std::function<void()> onConfirm);

// A calendar from 1 January ten years back to 1 January ten years on, starting on `initial`.
// Picking a day hands it over; dismissing it hands nothing.
void pickDate(QWidget *parent, const QDate &initial, std::function<void(const QDate &date)> onPicked,
              std::function<void()> onClosed = {});

// A form amount typed on the keypad: the text read as a number, 0 when it does not read.
double typedAmount(const QString &text);

} // namespace zelu::ui
