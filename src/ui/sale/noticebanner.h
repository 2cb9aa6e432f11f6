#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QPushButton;

namespace zelu::ui
{

// The sale screen's banner of problems that arose away from it (a kitchen ticket that did not
// print, a damaged store). While it is on screen it takes every notice as it is posted, so each
// is shown once; notices posted while no sale screen is open wait for the next one. It shows at
// most the latest CashierNotices::kMaxWaiting of them, newest first, a few lines high, until the
// cashier closes it.
class NoticeBanner : public QFrame
{
    Q_OBJECT
public:
    explicit NoticeBanner(QWidget *parent = nullptr);

    QStringList shown() const { return m_shown; }
    QPushButton *closeButton() const { return m_close; }

protected:
    // The screen it sits on coming into view takes the notices that waited.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeNotices();
    void dismiss();

    QStringList m_shown;
    QLabel *m_text = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace zelu::ui
