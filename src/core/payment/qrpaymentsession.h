#pragma once

#include "model/profileqrpaymentmodel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace zelu
{

// The logic behind the QR payment dialog: makes the QR of one provider for one amount (a
// PromptPay payload drawn here, or a QR asked of one of the two gateways), asks the gateway every
// poll interval whether the payment arrived, and counts down. It ends exactly once: paid (the
// gateway confirmed our reference and our amount, or the cashier accepted by hand) or not paid
// (cancelled, or the countdown ran out). Ending stops the checks and the countdown; a check still
// in flight then changes nothing.
class QrPaymentSession : public QObject
{
    Q_OBJECT
public:
    struct Timing {
        int pollMs = 1000;
        int tickMs = 1000; // one countdown second
        int countdownSeconds = 300;
    };

    QrPaymentSession(ProfileQrPaymentModel provider, qint64 satang, QObject *parent = nullptr);
    QrPaymentSession(ProfileQrPaymentModel provider, qint64 satang, const Timing &timing,
                     QObject *parent = nullptr);

    void start();
    void accept(); // the cashier confirms the payment by hand
    void cancel();

    const ProfileQrPaymentModel &provider() const { return m_provider; }
    qint64 satang() const { return m_satang; }
    // What the QR stands for; "" while it is being made (or could not be made).
    const QString &qrText() const { return m_qrText; }
    const QByteArray &picture() const { return m_picture; } // PNG, empty until ready
    bool ready() const { return !m_picture.isEmpty(); }
    // What the checks ask about; "" when there is nothing to check.
    const QString &reference() const { return m_reference; }
    const QString &error() const { return m_error; } // why no QR or no confirmation, for the cashier
    int secondsLeft() const { return m_secondsLeft; }
    bool isFinished() const { return m_finished; }
    int checksSent() const { return m_checksSent; }
    bool checking() const { return m_pollTimer.isActive(); }

    // "05:00", "04:59", ...
    static QString countdownText(int seconds);

Q_SIGNALS:
    void changed();
    void qrReady(); // the QR is on screen: the customer displays may be told
    void finished(bool paid);

private:
    void createQrCode();
    void showPicture(const QString &text, const QByteArray &png);
    void check();
    void onTick();
    void setError(const QString &message);
    void finish(bool paid);

    ProfileQrPaymentModel m_provider;
    qint64 m_satang;
    Timing m_timing;
    QString m_qrText;
    QByteArray m_picture;
    QString m_reference;
    QString m_error;
    int m_secondsLeft;
    int m_checksSent = 0;
    bool m_checkInFlight = false;
    bool m_finished = false;
    QTimer m_pollTimer;
    QTimer m_tickTimer;
};

} // namespace zelu
