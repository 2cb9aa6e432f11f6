#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace zelu::session
{
class Enrolment;
}

namespace zelu::ui
{

// Terminal enrolment: shows the PIN to give to the shop's administrator and waits for its
// approval; for the first seconds it offers to register the machine anew.
class RegisterPosTerminalPage : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterPosTerminalPage(QWidget *parent = nullptr);
    // The poll and countdown tick; tests shorten it.
    static int &tickMs();

    session::Enrolment *enrolment() const { return m_enrolment; }
    QString shownPin() const;

private:
    void redraw();
    void askReRegistration();
    void showSnack(const QString &text);

    session::Enrolment *m_enrolment;
    QHBoxLayout *m_pinRow;
    QPushButton *m_reRegister;
    QProgressBar *m_waiting;
    QLabel *m_waitingText;
    QLabel *m_snack;
    QString m_drawnPin;
};

} // namespace zelu::ui
