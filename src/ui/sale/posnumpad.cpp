/*
 * Builds the sale screen's touch number pad: a bold display label over a four-column key grid,
 * where each key calls press with its own name. press turns a key name into one edit of the shared
 * NumPadState: backspace, clear, submit, or append. press never writes the display itself. The
 * display follows the state's changed signal, so edits made anywhere else show as well. The pad
 * holds the state by reference, so the state must outlive it.
 */
#include "posnumpad.h"

#include "sale/numpadstate.h"
#include "ui/common/keypadgrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zelu::ui
{

using namespace Qt::StringLiterals;

PosNumPad::PosNumPad(NumPadState &state, QWidget *parent) : QWidget(parent), m_state(state), m_display(new QLabel(this))
{
    m_display->setObjectName(QStringLiteral("numPadDisplay"));
    m_display->setMinimumHeight(56);
    m_display->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 32pt; background: #eeeeee; border: 2px solid #1976d2; padding: 2px;"));
    m_display->setText(m_state.text());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(m_display);

    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    const QColor orange(0xf5, 0x7c, 0x00);
    struct Key {
        QString name;
        int row, col, span;
        bool accent;
    };
    // The grid has four rows and four columns. "0" spans two columns in the last row, so that row
    // has three keys and still fills its four cells. accent marks the right-hand column of command
    // keys, which are drawn orange.
    const QList<Key> keys{{u"7"_s, 0, 0, 1, false}, {u"8"_s, 0, 1, 1, false}, {u"9"_s, 0, 2, 1, false}, {u"X"_s, 0, 3, 1, true},
                          {u"4"_s, 1, 0, 1, false}, {u"5"_s, 1, 1, 1, false}, {u"6"_s, 1, 2, 1, false}, {u"backspace"_s, 1, 3, 1, true},
                          {u"1"_s, 2, 0, 1, false}, {u"2"_s, 2, 1, 1, false}, {u"3"_s, 2, 2, 1, false}, {u"C"_s, 2, 3, 1, true},
                          {u"0"_s, 3, 0, 2, false}, {u"."_s, 3, 2, 1, false}, {u"check"_s, 3, 3, 1, true}};
    for (const Key &k : keys) {
        NumPadButton::Options options;
        if (k.name == QStringLiteral("backspace"))
            options.icon = backspaceIcon();
        else
            options.text = k.name == QStringLiteral("check") ? QStringLiteral("✓") : k.name;
        if (k.accent)
            options.background = orange;
        options.padding = 2;
        // The name is copied so the lambda owns its own string instead of referring into the key
        // list, which is destroyed when the constructor returns.
        const QString name = k.name;
        options.onPressed = [this, name] { press(name); };
        auto *button = new NumPadButton(options, this);
        button->setObjectName(QStringLiteral("key_") + k.name);
        button->setMinimumHeight(40); // a finger's width, however little room the screen leaves
        grid->addWidget(button, k.row, k.col, 1, k.span);
    }
    // Equal stretch on every row and column lets the keys share the pad's space evenly as it is
    // resized.
    for (int i = 0; i < 4; ++i) {
        grid->setRowStretch(i, 1);
        grid->setColumnStretch(i, 1);
    }
    column->addLayout(grid, 1);
    connect(&m_state, &NumPadState::changed, this, [this](const QString &text) { m_display->setText(text); });
}

QString PosNumPad::displayed() const { return m_display->text(); }

void PosNumPad::press(const QString &key)
{
    // Any key that is not one of the three commands, including "X" and ".", goes to addValue as
    // text.
    if (key == QStringLiteral("backspace"))
        m_state.backspace();
    else if (key == QStringLiteral("C"))
        m_state.clear();
    else if (key == QStringLiteral("check"))
        m_state.submit();
    else
        m_state.addValue(key);
}

} // namespace zelu::ui
