#pragma once

#include <QWidget>

#include <functional>

namespace zelu::ui
{

// The labelled commands around the sale: held bills (sale only), cash drawer, salesperson,
// restart, the three bill history screens and the main menu, spread over one to three rows by
// the width available.
class CommandBar : public QWidget
{
    Q_OBJECT
public:
    struct Command {
        QString key; // translation key, also the button's object name
        std::function<void()> action;
    };

    explicit CommandBar(QWidget *parent = nullptr);
    void setCommands(QList<Command> commands);
    int rowCount() const { return m_rows; }
    static int rowsFor(int width) { return width >= 500 ? 1 : width >= 200 ? 2 : 3; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QList<Command> m_commands;
    int m_rows = 0;
    int m_laidOutFor = -1;
};

} // namespace zelu::ui
