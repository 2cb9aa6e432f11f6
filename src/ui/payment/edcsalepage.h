#pragma once

#include "payment/edcsale.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace zelu::ui
{

// The full page of one sale on the card terminal (a card sale or a QR sale): it runs the sale and
// shows the waiting, success or error screen. It closes by itself once the sale is over, except
// after an error, whose screen waits for the cashier's "ยกเลิก". Whoever opens it learns the
// outcome from saleFinished(); only Success paid anything. The page listens to the terminal only
// while it is open: closing it in any way ends the sale and frees the port.
class EdcSalePage : public QDialog
{
    Q_OBJECT
public:
    EdcSalePage(edc::SaleKind kind, qint64 satang, QWidget *parent = nullptr);
    EdcSalePage(edc::SaleKind kind, qint64 satang, const edc::Sale::Timing &timing,
                QWidget *parent = nullptr);
    ~EdcSalePage() override;

    // Runs once, when the terminal approves, before the success screen shows.
    void setOnApproved(std::function<void(const edc::Reply &)> onApproved)
    {
        m_onApproved = std::move(onApproved);
    }
    void start();

    edc::Sale *sale() const { return m_sale; }
    QString screenName() const; // "waiting", "success", "error" or "empty"
    QPushButton *cancelButton() const { return m_cancel; }

    // The timing every new page takes; tests shorten it.
    static edc::Sale::Timing &defaultTiming();

Q_SIGNALS:
    void saleFinished(zelu::edc::SaleStatus status);

protected:
    void done(int result) override;

private:
    void showStatus(edc::SaleStatus status);

    edc::Sale *m_sale;
    std::function<void(const edc::Reply &)> m_onApproved;
    QStackedWidget *m_screens;
    QLabel *m_waitingText;
    QLabel *m_successText;
    QLabel *m_errorText;
    QPushButton *m_cancel;
    bool m_reported = false;
};

} // namespace zelu::ui
