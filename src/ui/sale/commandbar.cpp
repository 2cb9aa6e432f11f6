/*
 * Lays out command buttons in a grid whose row count follows the bar's width. setCommands builds
 * the buttons and records, for each, the width its label needs; rowsToFit and rowsWanted turn a
 * width into a row count from those widths. relayout places the buttons into that many rows on a
 * grid of twelve columns a button set, and does so only when the count changes. resizeEvent posts
 * relayout to the event loop instead of rebuilding the grid inside the resize that caused it.
 */
#include "commandbar.h"

#include "common/appstate.h"
#include "common/translation.h"

#include <QGridLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <algorithm>

namespace zelu::ui
{

namespace
{

constexpr int kSpacing = 4;

// The width a button needs to show its label whole: the widest line in its own font, and the
// frame and padding its style puts around the label.
int neededWidth(QPushButton *button)
{
    // Polishing first makes fontMetrics and the style read the style sheet's font and padding, so
    // a button with its own sheet is measured as it will be drawn.
    button->ensurePolished(); // a style sheet's font and padding apply from here on
    int text = 0;
    for (const QString &line : button->text().split(QLatin1Char('\n')))
        text = std::max(text, button->fontMetrics().horizontalAdvance(line));
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The style is asked for its contents rect inside a 400-pixel-wide probe; what it takes off
    // that width is the frame and padding, whatever the button's real width. The height is at
    // least 36 even before the button has been sized.
    option.rect = QRect(0, 0, 400, std::max(button->height(), 36));
    const int frame = option.rect.width() -
                      button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    // Two pixels of slack are added on top of the widest line and the frame.
    return text + frame + 2;
}

} // namespace

CommandBar::CommandBar(QWidget *parent, bool rowsByWidth, int buttonHeight)
    : QWidget(parent), m_rowsByWidth(rowsByWidth), m_buttonHeight(buttonHeight)
{
    setObjectName(QStringLiteral("commandBar"));
    auto *grid = new QGridLayout(this);
    grid->setSpacing(kSpacing);
    const int margin = appState().deviceMode == DeviceModeEnum::androidPhone ? 2 : 0;
    grid->setContentsMargins(margin, margin, margin, margin);
}

void CommandBar::setCommands(QList<Command> commands)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    // Only the layout items are deleted here; the buttons are children of the bar and are retired
    // just below.
    while (QLayoutItem *item = grid->takeAt(0))
        delete item;
    for (QPushButton *old : std::as_const(m_buttons)) {
        old->hide(); // not left over the new buttons until it is deleted
        // The old button is deleted only once control returns to the event loop.
        old->deleteLater();
    }
    m_buttons.clear();
    m_needed.clear();
    for (const Command &command : commands) {
        auto *button = new QPushButton(command.text.isEmpty() ? language(command.key) : command.text, this);
        button->setObjectName(command.key);
        button->setMinimumSize(10, m_buttonHeight);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        if (!command.styleSheet.isEmpty())
            button->setStyleSheet(command.styleSheet);
        const auto action = command.action;
        // The action runs queued, after the click has returned, so an action that replaces the
        // commands does not delete this button inside its own signal. An empty action does
        // nothing.
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (action)
                QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
        });
        m_buttons.append(button);
        m_needed.append(neededWidth(button));
    }
    // Zeroing the row count makes relayout place the new buttons even when the count it works out
    // equals the old one.
    m_rows = 0;
    relayout();
}

int CommandBar::rowsToFit(int width, int least) const
{
    const int count = int(m_buttons.size());
    const int widest = m_needed.isEmpty() ? 0 : *std::max_element(m_needed.begin(), m_needed.end());
    const QMargins margins = layout()->contentsMargins();
    const int room = width - margins.left() - margins.right();
    // Example: 7 buttons, widest 90, room 300, least 1. One row gives (300-24)/7 = 39, too narrow;
    // two rows give 4 a row and (300-12)/4 = 72; three rows give 3 a row and (300-8)/3 = 97, which
    // fits.
    int rows = std::max(1, least);
    while (rows < count) {
        const int perRow = (count + rows - 1) / rows;
        if ((room - kSpacing * (perRow - 1)) / perRow >= widest)
            break;
        ++rows;
    }
    // Never more rows than buttons, at least one even with none; at one button a row the loop
    // stops even if that is still too narrow.
    return std::min(rows, std::max(1, count));
}

int CommandBar::rowsWanted(int width) const
{
    return rowsToFit(width, m_rowsByWidth ? rowsFor(width) : 1);
}

QSize CommandBar::minimumSizeHint() const
{
    // Narrower than its widest label it cannot be, even with one button a row.
    const int widest = m_needed.isEmpty() ? 0 : *std::max_element(m_needed.begin(), m_needed.end());
    return QSize(widest, QWidget::minimumSizeHint().height());
}

void CommandBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Posting relayout keeps the grid from being rebuilt while the layout system is still handling
    // this resize.
    if (rowsWanted(width()) != m_rows)
        QTimer::singleShot(0, this, [this] { relayout(); });
}

void CommandBar::relayout()
{
    const int rows = rowsWanted(width());
    // Same row count: the buttons stay where they are.
    if (rows == m_rows)
        return;
    auto *grid = static_cast<QGridLayout *>(layout());
    while (QLayoutItem *item = grid->takeAt(0))
        delete item;
    m_rows = rows;
    const int count = int(m_buttons.size());
    const int perRow = (count + rows - 1) / std::max(1, rows);
    for (int i = 0; i < count; ++i) {
        // Rows are filled in order; a short last row spreads its buttons wider.
        const int row = i / perRow;
        const int inRow = std::min(perRow, count - row * perRow);
        // Every row fills the same perRow*12 columns. Example: 5 buttons in 2 rows gives 3 a row;
        // the first row spans 12 each at columns 0, 12, 24, and the last row's two span 18 each at
        // 0 and 18.
        const int span = perRow * 12 / inRow;
        grid->addWidget(m_buttons[i], row, (i % perRow) * span, 1, span);
        // Buttons made by setCommands after the bar was shown need an explicit show.
        m_buttons[i]->show();
    }
}

} // namespace zelu::ui
