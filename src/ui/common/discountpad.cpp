/*
 * Builds a keypad for typing a discount formula and runs it in a modal dialog. Keys from the
 * on-screen grid and from the keyboard both reach press(), which edits m_value and then calls
 * redraw(). redraw() checks the formula again with checkDiscountFormula, enables or disables the
 * confirm key to match, and shows the reason for a refusal. On confirm, press() copies the text
 * and the callback before emitting closeRequested, then calls the callback. exec() builds the pad,
 * wraps it with padDialog and blocks until the dialog closes.
 */
#include "discountpad.h"

#include "keypadgrid.h"
#include "numberpad.h"

#include "common/entrybounds.h"
#include "common/translation.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zelu::ui
{

using namespace Qt::StringLiterals;

DiscountPad::DiscountPad(const QString &title, const QString &header,
                         std::function<void(const QString &)> onChange, QWidget *parent)
    : QWidget(parent), m_onChange(std::move(onChange))
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(4);
    if (!title.isEmpty()) {
        auto *titleLabel = new QLabel(title, this);
        titleLabel->setObjectName(QStringLiteral("padTitle"));
        titleLabel->setAlignment(Qt::AlignCenter);
        titleLabel->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 32pt;"));
        column->addWidget(titleLabel);
    }
    auto *headerLabel = new QLabel(header, this);
    headerLabel->setObjectName(QStringLiteral("padHeader"));
    headerLabel->setWordWrap(true);
    headerLabel->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20pt;"));
    column->addWidget(headerLabel);
    m_display = new PadValueLabel(this);
    m_display->setObjectName(QStringLiteral("padValue"));
    m_display->setMinimumHeight(56);
    m_display->setStyleSheet(
        QStringLiteral("font-size: 32pt; background: white; border: 2px solid #1976d2; padding: 4px;"));
    column->addWidget(m_display);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("padNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold;"));
    m_notice->hide();
    column->addWidget(m_notice);

    const QList<QStringList> rows{{u"7"_s, u"8"_s, u"9"_s}, {u"4"_s, u"5"_s, u"6"_s},
                                  {u"1"_s, u"2"_s, u"3"_s}, {u"0"_s, u"."_s, u"backspace"_s},
                                  {u","_s, u"%"_s},         {u"cancel"_s, u"clear"_s, u"confirm"_s}};
    // Single-character names such as "7", "." or "%" are shown as they are; longer names such as
    // "confirm" are looked up with language().
    auto labelOf = [](const QString &name) { return name.size() == 1 ? name : language(name); };
    column->addLayout(keypadGrid(
                          this, rows, [this](const QString &key) { press(key); }, labelOf),
                      1);
    // keypadGrid names each key "key_" plus its name, so this finds the confirm button; redraw()
    // calls m_confirm without a null check, so the rows must keep a "confirm" key.
    m_confirm = findChild<QWidget *>(QStringLiteral("key_confirm"));
    // StrongFocus lets the pad itself hold the keyboard focus, so typed keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Sets the display and the confirm key's state for the empty starting value.
    redraw();
}

void DiscountPad::keyPressEvent(QKeyEvent *event)
{
    // A code scanned while the pad is open is no discount: what the pad held before it stays.
    if (m_burst.keepOut(event, m_value, [this] {
            redraw();
            showNotice(language(QStringLiteral("scan_not_a_value")));
        }))
        return;
    // The comma is the pad's own key here: it chains the parts of a formula.
    const QString key = padKeyOf(event, u",%");
    if (key.isEmpty())
        return QWidget::keyPressEvent(event);
    event->accept();
    press(key);
}

void DiscountPad::redraw()
{
    m_display->setValue(m_value);
    // A formula that would be refused cannot be confirmed, by the key or by Enter; the reason
    // is on show as soon as there is something to refuse.
    const Result<QString> checked = checkDiscountFormula(m_value);
    // A Result holding an error converts to false, which disables the confirm key.
    m_confirm->setEnabled(bool(checked));
    // An empty value hides the notice even when it is refused, so a freshly opened pad shows no
    // error; "10%," would show the refusal reason.
    showNotice(checked || m_value.isEmpty() ? QString() : checked.error().message);
}

QString DiscountPad::notice() const
{
    // showNotice sets the text and the visibility together, so a hidden label means no current
    // notice.
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void DiscountPad::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void DiscountPad::setValue(const QString &character)
{
    // Appends rather than replaces: pressing "1" then "0" gives "10".
    m_value += character;
    redraw();
}

void DiscountPad::backspace()
{
    // Backspace on an empty value does nothing and skips the redraw.
    if (m_value.isEmpty())
        return;
    m_value.chop(1);
    redraw();
}

void DiscountPad::press(const QString &key)
{
    if (key == QStringLiteral("backspace")) {
        backspace();
    } else if (key == QStringLiteral("clear")) {
        m_value.clear();
        redraw();
    } else if (key == QStringLiteral("cancel")) {
        Q_EMIT closeRequested();
    } else if (key == QStringLiteral("confirm")) {
        // Checked again here because Enter reaches press("confirm") through keyPressEvent even
        // while the confirm key is disabled.
        if (Result<QString> checked = checkDiscountFormula(m_value); !checked)
            return showNotice(checked.error().message);
        // The text and callback are copied before closeRequested, so nothing after the emit reads
        // members of a pad whose dialog has been asked to close.
        const QString text = m_value;
        auto callback = m_onChange;
        Q_EMIT closeRequested();
        if (callback)
            callback(text);
    } else {
        setValue(key);
    }
}

void DiscountPad::exec(QWidget *parent, const QString &title, const QString &header,
                       std::function<void(const QString &)> onChange)
{
    // Created without a parent; padDialog reparents it into the dialog, which then owns it.
    auto *pad = new DiscountPad(title, header, std::move(onChange));
    QPointer<QDialog> dialog = padDialog(parent, pad, {440, 500});
    // Both cancel and confirm end the dialog through accept.
    connect(pad, &DiscountPad::closeRequested, dialog, &QDialog::accept);
    // Blocks in a nested event loop; the confirm callback runs inside press() before this call
    // returns.
    dialog->exec();
}

} // namespace zelu::ui
