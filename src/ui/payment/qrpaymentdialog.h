#pragma once

#include "payment/qrpaymentsession.h"

#include <QDialog>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zelu::ui
{

// The QR payment dialog: shows the customer the QR of one provider for one amount and follows
// the payment. It closes accepted when the gateway confirmed the payment or the cashier pressed
// "save", rejected on "cancel" or when the countdown ran out. Closing it ends the checks.
class QrPaymentDialog : public QDialog
{
    Q_OBJECT
public:
    QrPaymentDialog(const ProfileQrPaymentModel &provider, qint64 satang, QWidget *parent = nullptr);
    QrPaymentDialog(const ProfileQrPaymentModel &provider, qint64 satang,
                    const QrPaymentSession::Timing &timing, QWidget *parent = nullptr);

    void start();
    QrPaymentSession *session() const { return m_session; }
    QLabel *qrBox() const { return m_qr; }
    QLabel *countdown() const { return m_countdown; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The timing every new dialog takes; tests shorten it.
    static QrPaymentSession::Timing &defaultTiming();

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QrPaymentSession *m_session;
    QBoxLayout *m_top = nullptr;
    QBoxLayout *m_header = nullptr;
    QLabel *m_qr;
    QLabel *m_countdown;
    QLabel *m_error;
    QProgressBar *m_waiting;
    QPushButton *m_save;
    QPushButton *m_cancel;
};

} // namespace zelu::ui
