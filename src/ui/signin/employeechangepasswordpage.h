#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zelu::ui
{

class TitleBar;

// The signed-in employee's password change: old password, new password twice; the change goes
// to the back office and the employee signs in again afterwards.
class EmployeeChangePasswordPage : public QWidget
{
    Q_OBJECT
public:
    explicit EmployeeChangePasswordPage(QWidget *parent = nullptr);

    QString errorMessage() const;

private:
    void retranslate();
    void change();

    TitleBar *m_title;
    QToolButton *m_flag;
    QLabel *m_company;
    QLabel *m_oldLabel, *m_newLabel, *m_confirmLabel;
    QLineEdit *m_old, *m_new, *m_confirm;
    QLabel *m_error;
    QPushButton *m_change;
};

} // namespace zelu::ui
