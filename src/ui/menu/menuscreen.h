#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QToolButton;

namespace zelu::ui
{

class TitleBar;

// The terminal's home screen while an employee is signed in: sale and return, the shift and
// cash-movement dialogs, staff-device pairing, printer settings, password change, language,
// full screen, sign-out and the end of the program.
class MenuScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MenuScreen(QWidget *parent = nullptr);

    // Builds the three rows of items again, in the current language.
    void rebuildScreen();
    // Items per row for a window width: one per 120 pixels, at least one.
    static int columnsFor(int width);
    // The labels of the items, row by row (for tests and screen readers).
    QStringList itemLabels() const;
    // Opens the shift dialog of a kind 1 to 4.
    void showDialogShiftAndMoney(int kind);
    // Runs a choice of the popup menu: 1 printer settings, 3 password change, 9 end the program.
    void popupChosen(int value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Item {
        QString key;
        QString picture;
        QString symbol; // drawn when the picture is not shipped
        std::function<void()> action;
    };
    void retitle();
    void layoutRows();
    void showFullScreenIcon();
    void push(QWidget *page, bool thenSecondScreen = false);
    void signOut();

    TitleBar *m_title;
    QToolButton *m_fullScreen;
    QToolButton *m_flag;
    QToolButton *m_popup;
    QLabel *m_employee;
    QLabel *m_version;
    QWidget *m_rows;
    QList<QList<Item>> m_items;
    QList<QGridLayout *> m_grids;
    bool m_profileLoaded = false;
    int m_columns = 0;
    int m_side = 0;
};

} // namespace zelu::ui
