#include "commandbar.h"

#include "common/appstate.h"
#include "common/translation.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTimer>

namespace zelu::ui
{

CommandBar::CommandBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commandBar"));
    auto *grid = new QGridLayout(this);
    grid->setSpacing(4);
    const int margin = appState().deviceMode == DeviceModeEnum::androidPhone ? 2 : 0;
    grid->setContentsMargins(margin, margin, margin, margin);
}

void CommandBar::setCommands(QList<Command> commands)
{
    m_commands = std::move(commands);
    m_laidOutFor = -1;
    relayout();
}

void CommandBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (rowsFor(width()) != m_rows)
        QTimer::singleShot(0, this, [this] { relayout(); });
}

void CommandBar::relayout()
{
    const int rows = rowsFor(width());
    if (rows == m_rows && m_laidOutFor == int(m_commands.size()))
        return;
    auto *grid = static_cast<QGridLayout *>(layout());
    while (QLayoutItem *item = grid->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_rows = rows;
    m_laidOutFor = int(m_commands.size());
    const int perRow = (int(m_commands.size()) + rows - 1) / std::max(1, rows);
    for (int i = 0; i < m_commands.size(); ++i) {
        auto *button = new QPushButton(language(m_commands[i].key), this);
        button->setObjectName(m_commands[i].key);
        button->setMinimumSize(10, 36);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        const auto action = m_commands[i].action;
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (action)
                QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
        });
        // Rows are filled in order; a short last row spreads its buttons wider.
        const int row = i / perRow;
        const int inRow = std::min(perRow, int(m_commands.size()) - row * perRow);
        const int span = perRow * 12 / inRow;
        grid->addWidget(button, row, (i % perRow) * span, 1, span);
        button->show();
    }
}

} // namespace zelu::ui
