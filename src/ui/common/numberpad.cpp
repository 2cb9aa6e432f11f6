/*
 * Number keypad for amounts or plain text, plus the helpers shared by the pads. Keys from the grid
 * and from the keyboard both reach press(), which edits m_text and redraws. redraw() formats the
 * text for display according to Options::display and asks the optional refuse check whether
 * confirming is allowed. refuseQuantity and refuseAmount are checks that fit Options::refuse.
 * padDialog wraps any pad in a modal dialog that deletes itself when closed, and the discount pad
 * uses it too.
 */
#include "numberpad.h"

#include "keypadgrid.h"

#include "common/entrybounds.h"
#include "common/numberformat.h"
#include "common/numberinput.h"
#include "common/translation.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zelu::ui
{

using namespace Qt::StringLiterals;

NumberPad::NumberPad(Options options, PadCallback onChange, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_onChange(std::move(onChange))
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(4);
    // The title and the header are shown only in amount display; text display shows just the value
    // and the keys.
    const bool amount = m_options.display == Display::amount;
    if (amount && !m_options.title.isEmpty()) {
        auto *title = new QLabel(m_options.title, this);
        title->setObjectName(QStringLiteral("padTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral(
            "font-weight: bold; font-size: 24pt; background: #bbdefb; border: 1px solid grey;"));
        column->addWidget(title);
        column->addSpacing(10);
    }
    if (amount && m_options.header) {
        // The pad takes ownership of the caller's header widget.
        m_options.header->setParent(this);
        column->addWidget(m_options.header);
    }
    m_value = new PadValueLabel(this);
    m_value->setObjectName(QStringLiteral("padValue"));
    // Amounts are right-aligned and text is left-aligned.
    m_value->setAlignment((amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    m_value->setStyleSheet(QStringLiteral(
        "font-weight: bold; font-size: 32pt; background: white; border: 2px solid #1976d2; padding: 4px;"));
    column->addWidget(m_value);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("padNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold;"));
    m_notice->hide();
    column->addWidget(m_notice);

    const QList<QStringList> rows{{u"7"_s, u"8"_s, u"9"_s},
                                  {u"4"_s, u"5"_s, u"6"_s},
                                  {u"1"_s, u"2"_s, u"3"_s},
                                  {u"0"_s, u"."_s, u"backspace"_s},
                                  {u"cancel"_s, u"clear"_s, u"confirm"_s}};
    auto labelOf = [](const QString &name) { return name.size() == 1 ? name : language(name); };
    column->addLayout(keypadGrid(
                          this, rows, [this](const QString &key) { press(key); }, labelOf),
                      1);
    // redraw() uses m_confirm without a null check, so the rows must keep a "confirm" key.
    m_confirm = findChild<QWidget *>(QStringLiteral("key_confirm"));
    setFocusPolicy(Qt::StrongFocus);
    redraw();
}

void NumberPad::keyPressEvent(QKeyEvent *event)
{
    // A code scanned while the pad is open is no value: what the pad held before it stays.
    if (m_burst.keepOut(event, m_text, [this] {
            redraw();
            showNotice(language(QStringLiteral("scan_not_a_value")));
        }))
        return;
    // With no extra characters, a typed comma comes back as ".", so "1,5" becomes "1.5".
    const QString key = padKeyOf(event);
    if (key.isEmpty())
        return QWidget::keyPressEvent(event);
    event->accept();
    press(key);
}

QString NumberPad::notice() const
{
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void NumberPad::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

QString refuseQuantity(const QString &typed)
{
    // Empty or blank input passes.
    if (typed.trimmed().isEmpty())
        return {}; // nothing typed changes nothing
    const Result<double> qty = calcTextToNumber(typed);
    // Text that does not parse as a number is refused with the not-positive message.
    if (!qty)
        return language(QStringLiteral("quantity_not_positive"));
    // Zero passes without reaching checkQuantity.
    if (*qty == 0)
        return {}; // 0 changes nothing either, as the callers take it
    const Result<double> checked = checkQuantity(*qty);
    return checked ? QString() : checked.error().message;
}

QString refuseAmount(const QString &typed)
{
    // Unlike refuseQuantity, empty text gets no early pass; the result rests on amountFromText
    // alone.
    const Result<double> amount = amountFromText(typed);
    return amount ? QString() : amount.error().message;
}

QString NumberPad::shownValue() const
{
    if (m_options.display == Display::text)
        return m_text;
    // In amount display, text that does not parse, empty text included, is shown as a formatted 0.
    const std::optional<double> value = parseDecimal(m_text);
    return moneyFormat().format(value.value_or(0.0));
}

void NumberPad::redraw()
{
    m_value->setValue(shownValue());
    // What would be refused cannot be confirmed, by the key or by Enter; the reason is on show
    // as soon as there is something typed to refuse.
    const QString reason = m_options.refuse ? m_options.refuse(m_text) : QString();
    m_confirm->setEnabled(reason.isEmpty());
    // Empty text hides the notice even when the confirm key is disabled.
    showNotice(m_text.isEmpty() ? QString() : reason);
}

void NumberPad::press(const QString &key)
{
    if (key == QStringLiteral("backspace")) {
        // Backspace on empty text returns before the redraw.
        if (m_text.isEmpty())
            return;
        m_text.chop(1);
    } else if (key == QStringLiteral("clear")) {
        m_text.clear();
    } else if (key == QStringLiteral("cancel")) {
        Q_EMIT closeRequested();
        // Returns without a redraw because the pad is closing.
        return;
    } else if (key == QStringLiteral("confirm")) {
        // Checked again because Enter reaches press("confirm") directly, even while the key is
        // disabled.
        if (m_options.refuse) {
            if (const QString reason = m_options.refuse(m_text); !reason.isEmpty())
                return showNotice(reason);
        }
        // The text, extra and callback are copied before closeRequested, so the callback does not
        // read members of a pad whose dialog has been asked to close.
        const QString text = m_text;
        const std::optional<QString> extra = m_options.extra;
        PadCallback callback = m_onChange;
        Q_EMIT closeRequested();
        if (callback)
            callback(text, extra);
        return;
    } else {
        // Any other key is appended with no length limit; PadValueLabel elides a long value on
        // screen.
        m_text += key;
    }
    redraw();
}

QDialog *padDialog(QWidget *parent, QWidget *pad, QSize size)
{
    auto *dialog = new QDialog(parent);
    dialog->setModal(true);
    // Closing the dialog deletes it, and the pad with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(8, 8, 8, 8);
    // Reparenting gives the dialog ownership of the pad.
    pad->setParent(dialog);
    layout->addWidget(pad);
    dialog->resize(size);
    // The keyboard types into the pad from the start; Enter confirms it.
    pad->setFocus();
    return dialog;
}

void NumberPad::exec(QWidget *parent, Options options, PadCallback onChange)
{
    auto *pad = new NumberPad(std::move(options), std::move(onChange));
    QPointer<QDialog> dialog = padDialog(parent, pad, {420, 600});
    // Cancel and confirm both end the dialog through accept.
    connect(pad, &NumberPad::closeRequested, dialog, &QDialog::accept);
    // Blocks until the dialog closes; the confirm callback has already run inside press() by the
    // time this returns.
    dialog->exec();
}

} // namespace zelu::ui
