#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zelu::ui
{

// Between sign-in and the main menu: starts one master-data pull and opens the menu once it has
// completed. When the pull fails the screen says so and offers to try again or to go on with
// the data already stored, so the terminal never waits without end. When the pull left rows out
// that did not read, it names them (module and keys) and waits for the cashier to go on.
class LoadingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingScreen(QWidget *parent = nullptr);
    // The check interval; tests shorten it.
    static int &checkMs();

    QString failure() const;

private:
    void pull();
    void check();
    void showSkippedRows();

    QTimer m_check;
    QProgressBar *m_indicator;
    QLabel *m_text;
    QLabel *m_failure;
    QPushButton *m_retry;
    QPushButton *m_goOn;
    bool m_pulling = false;
    bool m_holding = false; // the pull left rows out: the screen stays until the cashier goes on
};

} // namespace zelu::ui
