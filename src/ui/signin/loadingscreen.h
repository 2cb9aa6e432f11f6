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
// the data already stored, so the terminal never waits without end.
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

    QTimer m_check;
    QProgressBar *m_indicator;
    QLabel *m_text;
    QLabel *m_failure;
    QPushButton *m_retry;
    QPushButton *m_goOn;
    bool m_pulling = false;
};

} // namespace zelu::ui
