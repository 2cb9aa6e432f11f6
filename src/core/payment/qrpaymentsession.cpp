/*
 * Runs one QR payment for an amount in satang. start makes the QR, then counts down and polls the
 * provider until the payment is confirmed, time runs out or the cashier decides. createQrCode
 * takes one of three routes by provider kind: a PromptPay payload made locally, a picture from the
 * Thai QR gateway, or a wallet gateway QR drawn here. Only the gateway routes record the reference
 * that check polls, and each status reply passes through isPaidFor. finish ends the session once,
 * and callbacks that arrive after the end are ignored.
 */
#include "qrpaymentsession.h"

#include "gbprimepay.h"
#include "lugentpay.h"
#include "promptpay.h"

#include "common/qrimage.h"
#include "common/randomstring.h"

#include <QDebug>

namespace zelu
{

using namespace gateway;

QrPaymentSession::QrPaymentSession(ProfileQrPaymentModel provider, qint64 satang, QObject *parent)
    : QrPaymentSession(std::move(provider), satang, Timing{}, parent)
{
}

// Both timers are connected here but only started by start; the countdown begins at
// timing.countdownSeconds.
QrPaymentSession::QrPaymentSession(ProfileQrPaymentModel provider, qint64 satang, const Timing &timing,
                                   QObject *parent)
    : QObject(parent), m_provider(std::move(provider)), m_satang(satang), m_timing(timing),
      m_secondsLeft(timing.countdownSeconds)
{
    connect(&m_pollTimer, &QTimer::timeout, this, &QrPaymentSession::check);
    connect(&m_tickTimer, &QTimer::timeout, this, &QrPaymentSession::onTick);
}

QString QrPaymentSession::countdownText(int seconds)
{
    // Negative values show as zero: 125 gives "02:05" and -3 gives "00:00".
    seconds = qMax(0, seconds);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void QrPaymentSession::start()
{
    // The timers start before the request goes out, so the countdown runs while the gateway has
    // not yet answered; a poll before a reference exists does nothing.
    m_tickTimer.start(m_timing.tickMs);
    m_pollTimer.start(m_timing.pollMs);
    createQrCode();
}

void QrPaymentSession::createQrCode()
{
    // Checked here for every provider, before any gateway would receive the amount.
    if (m_satang <= 0) {
        setError(QStringLiteral("A QR is made only for an amount above zero"));
        return;
    }
    switch (m_provider.kind()) {
    case QrPaymentKind::promptPay: {
        // This route never sets m_reference, so check never polls it; only accept, cancel or the
        // countdown end it.
        const auto payload = promptpay::payload(m_provider.qrcode, m_satang);
        if (!payload) {
            setError(payload.error().message);
            return;
        }
        const auto png = toQrImageData(*payload);
        if (!png) {
            setError(png.error().message);
            return;
        }
        showPicture(*payload, *png);
        return;
    }
    case QrPaymentKind::thaiQr: {
        // The reference sent is built from a random text, but polling uses the referenceNo the
        // gateway returns.
        const QString reference = GBPrimePay::genRefUnixTimeNow(generateRandomString());
        GBPrimePay::fromSettings().generateImageThaiQRPayment(
            reference, m_satang, this, [this](Result<GBPaymentGenQRResponse> reply) {
                // The reply can arrive after accept, cancel or the timeout; the session then stays
                // as it ended.
                if (m_finished)
                    return;
                if (!reply) {
                    setError(reply.error().message);
                    return;
                }
                // A result other than "00", or a reply without a picture, shows as an error with
                // the gateway's message; polling stays idle because no reference was set.
                if (reply->resultCode != QLatin1String("00") || reply->image.isEmpty()) {
                    setError(QStringLiteral("The Thai QR gateway did not give a QR: ") +
                             reply->resultMessage);
                    return;
                }
                m_reference = reply->referenceNo;
                showPicture(QStringLiteral("GB PrimePay Thai QR"), reply->image);
            });
        return;
    }
    case QrPaymentKind::aliPay:
    case QrPaymentKind::trueMoney:
    case QrPaymentKind::linePay: {
        // The QR kinds map one to one onto wallets, with linePay as the remaining case.
        const Wallet wallet = m_provider.kind() == QrPaymentKind::aliPay      ? Wallet::aliPay
                              : m_provider.kind() == QrPaymentKind::trueMoney ? Wallet::trueMoney
                                                                              : Wallet::linePay;
        LugentPay::fromSettings().createTransaction(
            wallet, LugentPay::createReferenceWithUnixTimeNow(), m_satang, this,
            [this](Result<QRPaymentResponse> reply) {
                if (m_finished)
                    return;
                if (!reply) {
                    setError(reply.error().message);
                    return;
                }
                if (!reply->isApproved() || reply->qrCode.isEmpty()) {
                    setError(QStringLiteral("The wallet gateway refused the QR: ") + reply->res_desc);
                    return;
                }
                // The wallet gateway returns text, so the picture is drawn here from qrCode.
                const auto png = toQrImageData(reply->qrCode);
                if (!png) {
                    setError(png.error().message);
                    return;
                }
                m_reference = reply->transactionId;
                showPicture(reply->qrCode, *png);
            });
        return;
    }
    case QrPaymentKind::none:
        setError(QStringLiteral("This QR provider is not supported"));
        return;
    }
}

void QrPaymentSession::showPicture(const QString &text, const QByteArray &png)
{
    m_qrText = text;
    m_picture = png;
    // A new picture clears any earlier error, and changed is emitted before qrReady.
    m_error.clear();
    Q_EMIT changed();
    Q_EMIT qrReady();
}

void QrPaymentSession::check()
{
    // Only one check runs at a time: a poll tick while the last reply is pending is skipped, so
    // slow replies never pile up.
    if (m_finished || m_reference.isEmpty() || m_checkInFlight)
        return;
    // The reference is copied so the reply is matched against the reference that was asked about,
    // even if m_reference changes meanwhile.
    const QString reference = m_reference;
    auto conclude = [this](Result<bool> paid) {
        // Cleared before the m_finished test, so the flag never stays set after a late reply.
        m_checkInFlight = false;
        if (m_finished)
            return;
        if (!paid) {
            if (paid.error().code == QLatin1String("gateway.mismatch")) {
                // A confirmation that is not ours: stop asking, the cashier decides.
                m_pollTimer.stop();
                setError(paid.error().message);
            } else {
                // Network and format errors are only logged; the next poll tick tries again.
                qInfo().noquote() << "QR status check failed, asking again:" << paid.error().message;
            }
            return;
        }
        // false means not yet paid, and nothing happens until the next poll.
        if (*paid)
            finish(true);
    };

    if (m_provider.kind() == QrPaymentKind::thaiQr) {
        // The provider record carries the merchant's credentials for its checks; the settings
        // stand in when it has none.
        const QString secret = m_provider.accessCode.value_or(settingText(kGbSecretKeyKey));
        // An empty token on the provider falls back to the setting as well.
        const QString token = m_provider.token.isEmpty() ? settingText(kGbTokenKey) : m_provider.token;
        if (secret.isEmpty()) {
            // Without a secret the status cannot be asked, so polling stops for good while the
            // countdown goes on.
            m_pollTimer.stop();
            setError(
                QStringLiteral("No secret key is set for the Thai QR gateway; confirm the payment by hand"));
            return;
        }
        m_checkInFlight = true;
        // Counts the requests sent, including those whose reply never arrives.
        ++m_checksSent;
        GBPrimePay(settingText(kGbBaseUrlKey), token, secret)
            .inquiryQRPayment(reference, this,
                              [this, reference, conclude](Result<GBInquiryPaymentResponse> reply) {
                                  if (!reply) {
                                      conclude(reply.error());
                                      return;
                                  }
                                  conclude(reply->isPaidFor(reference, m_satang));
                              });
        return;
    }
    m_checkInFlight = true;
    ++m_checksSent;
    LugentPay::fromSettings().inquiryPayment(
        reference, this, [this, reference, conclude](Result<InquiryPaymentResponse> reply) {
            if (!reply) {
                conclude(reply.error());
                return;
            }
            conclude(reply->isPaidFor(reference, m_satang));
        });
}

void QrPaymentSession::onTick()
{
    if (m_finished)
        return;
    // One count per tick, whatever tickMs is: with countdownSeconds 3, the third tick reaches 0
    // and ends the session unpaid.
    --m_secondsLeft;
    Q_EMIT changed();
    if (m_secondsLeft <= 0)
        finish(false);
}

void QrPaymentSession::setError(const QString &message)
{
    // An error neither ends the session nor stops the countdown; it stays until a new picture
    // clears it.
    m_error = message;
    qWarning().noquote() << "QR payment:" << message;
    Q_EMIT changed();
}

void QrPaymentSession::accept()
{
    finish(true);
}
void QrPaymentSession::cancel()
{
    finish(false);
}

void QrPaymentSession::finish(bool paid)
{
    // Only the first call counts, so a timeout after accept, or accept after a timeout, changes
    // nothing.
    if (m_finished)
        return;
    m_finished = true;
    // Both timers stop so no further poll or tick runs; changed is emitted before finished so the
    // view is current when it hears the outcome.
    m_pollTimer.stop();
    m_tickTimer.stop();
    Q_EMIT changed();
    Q_EMIT finished(paid);
}

} // namespace zelu
