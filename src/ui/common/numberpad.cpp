#include "numberpad.h"

#include "keypadgrid.h"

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
    const bool amount = m_options.display == Display::amount;
    if (amount && !m_options.title.isEmpty()) {
        auto *title = new QLabel(m_options.title, this);
        title->setObjectName(QStringLiteral("padTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 24pt; background: #bbdefb; border: 1px solid grey;"));
        column->addWidget(title);
        column->addSpacing(10);
    }
    if (amount && m_options.header) {
        m_options.header->setParent(this);
        column->addWidget(m_options.header);
    }
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("padValue"));
    m_value->setAlignment((amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    m_value->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 32pt; background: white; border: 2px solid #1976d2; padding: 4px;"));
    column->addWidget(m_value);

    const QList<QStringList> rows{{u"7"_s, u"8"_s, u"9"_s},
                                  {u"4"_s, u"5"_s, u"6"_s},
                                  {u"1"_s, u"2"_s, u"3"_s},
                                  {u"0"_s, u"."_s, u"backspace"_s},
                                  {u"cancel"_s, u"clear"_s, u"confirm"_s}};
    auto labelOf = [](const QString &name) {
        return name.size() == 1 ? name : language(name);
    };
    column->addLayout(keypadGrid(this, rows, [this](const QString &key) { press(key); }, labelOf), 1);
    setFocusPolicy(Qt::StrongFocus);
    redraw();
}

void NumberPad::keyPressEvent(QKeyEvent *event)
{
    const QString key = padKeyOf(event);
    if (key.isEmpty())
        return QWidget::keyPressEvent(event);
    event->accept();
    press(key);
}

QString NumberPad::shownValue() const
{
    if (m_options.display == Display::text)
        return m_text;
    const std::optional<double> value = parseDecimal(m_text);
    return moneyFormat().format(value.value_or(0.0));
}

void NumberPad::redraw() { m_value->setText(shownValue()); }

void NumberPad::press(const QString &key)
{
    if (key == QStringLiteral("backspace")) {
        if (m_text.isEmpty())
            return;
        m_text.chop(1);
    } else if (key == QStringLiteral("clear")) {
        m_text.clear();
    } else if (key == QStringLiteral("cancel")) {
        Q_EMIT closeRequested();
        return;
    } else if (key == QStringLiteral("confirm")) {
        const QString text = m_text;
        const std::optional<QString> extra = m_options.extra;
        PadCallback callback = m_onChange;
        Q_EMIT closeRequested();
        if (callback)
            callback(text, extra);
        return;
    } else {
        m_text += key;
    }
    redraw();
}

QDialog *padDialog(QWidget *parent, QWidget *pad, QSize size)
{
    auto *dialog = new QDialog(parent);
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(8, 8, 8, 8);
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
    connect(pad, &NumberPad::closeRequested, dialog, &QDialog::accept);
    dialog->exec();
}

} // namespace zelu::ui
