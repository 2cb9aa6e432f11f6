#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zelu::ui
{

class TitleBar;

// Chooses the network address of the local server, starts the server and opens employee
// sign-in. With a single network interface it chooses by itself.
class SelectIpServerPage : public QWidget
{
    Q_OBJECT
public:
    explicit SelectIpServerPage(QWidget *parent = nullptr);
    // The wait before the interfaces are listed; tests shorten it.
    static int &scanDelayMs();

private:
    void listed();
    void choose(const QString &address);

    TitleBar *m_title;
    QLabel *m_scanning;
    QVBoxLayout *m_buttons;
};

} // namespace zelu::ui
