#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace zelu::ui
{

class TitleBar;

// Employee sign-in with code and password against the local employee table.
class LoginByEmployeePage : public QWidget
{
    Q_OBJECT
public:
    explicit LoginByEmployeePage(QWidget *parent = nullptr);

    QString errorMessage() const;
    // Why the terminal started without the back office, when it did.
    QString notice() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void signIn();
    void askRegisterNewMachine();
    void showCardTerminals();

    TitleBar *m_title;
    QToolButton *m_card;
    QToolButton *m_flag;
    QLabel *m_codeLabel;
    QLabel *m_passwordLabel;
    QLineEdit *m_code;
    QLineEdit *m_password;
    QPushButton *m_close;
    QPushButton *m_signIn;
    QLabel *m_error;
    QLabel *m_notice;
    QVariantAnimation *m_background;
    QColor m_corner;
};

} // namespace zelu::ui
