#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace zelu::session
{
class StartDecision;
}

namespace zelu::ui
{

// The first screen: the maker's logo while the start decision runs; it then replaces itself with
// enrolment or the network address page. When the back office cannot be reached it says so.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);
    // How long the splash waits before deciding; tests shorten it.
    static int &delayMs();

    QString notice() const;
    // What the store's opening is doing, while it checks or recovers the store; else empty.
    QString progress() const;

private:
    session::StartDecision *m_decision;
    QLabel *m_progress;
    QLabel *m_notice;
    QPushButton *m_retry;
};

} // namespace zelu::ui
