#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;

namespace zelu::ui
{

// A row of labelled buttons that takes as many rows as its width needs: the commands around the
// sale (held bills (sale only), cash drawer, salesperson, restart, the three bill history screens
// and the main menu) spread over one to three rows by the width available, and more when a label
// would not show whole; the sale screen's row of panel keys, which stays on one row while every
// label fits.
class CommandBar : public QWidget
{
    Q_OBJECT
public:
    struct Command {
        Command(QString key_, std::function<void()> action_, QString text_ = {}, QString styleSheet_ = {})
            : key(std::move(key_)), action(std::move(action_)), text(std::move(text_)),
              styleSheet(std::move(styleSheet_))
        {
        }
        QString key; // translation key, also the button's object name
        std::function<void()> action;
        QString text;       // shown in place of the key's translation when set
        QString styleSheet; // of the button
    };

    // `rowsByWidth`: at least the rows rowsFor() gives for the width, else at least one.
    explicit CommandBar(QWidget *parent = nullptr, bool rowsByWidth = true, int buttonHeight = 36);
    void setCommands(QList<Command> commands);
    int rowCount() const { return m_rows; }
    static int rowsFor(int width) { return width >= 500 ? 1 : width >= 200 ? 2 : 3; }
    // The fewest rows, from `least` on, in which every label shows whole at this width.
    int rowsToFit(int width, int least) const;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    int rowsWanted(int width) const;

    QList<QPushButton *> m_buttons;
    QList<int> m_needed; // the width each button needs for its label
    bool m_rowsByWidth = true;
    int m_buttonHeight = 36;
    int m_rows = 0;
};

} // namespace zelu::ui
