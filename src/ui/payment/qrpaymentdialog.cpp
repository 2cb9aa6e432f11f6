/*
 * Shows a QR payment for one provider and an amount in satang and mirrors the state of a
 * QrPaymentSession it owns. The session does the work: start() begins it, its changed signal
 * redraws the dialog through refresh, qrReady pushes to the customer displays, and finished closes
 * the dialog as accepted when paid, rejected otherwise. The cancel and save buttons and every
 * other way of closing go to the session first, so the dialog closes once the session has
 * finished. refresh also switches between an upright and a wide layout on each resize.
 */
#include "qrpaymentdialog.h"

#include "cardqrtabs.h"
#include "paywidgets.h"

#include "common/appstate.h"
#include "common/numberformat.h"
#include "common/translation.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

namespace zelu::ui
{

QrPaymentSession::Timing &QrPaymentDialog::defaultTiming()
{
    // One function-local timing shared by every dialog built without one; a change to it holds for
    // each dialog made afterwards.
    static QrPaymentSession::Timing timing;
    return timing;
}

QrPaymentDialog::QrPaymentDialog(const ProfileQrPaymentModel &provider, qint64 satang, QWidget *parent)
    : QrPaymentDialog(provider, satang, defaultTiming(), parent)
{
}

QrPaymentDialog::QrPaymentDialog(const ProfileQrPaymentModel &provider, qint64 satang,
                                 const QrPaymentSession::Timing &timing, QWidget *parent)
    : QDialog(parent), m_session(new QrPaymentSession(provider, satang, timing, this))
{
    setObjectName(QStringLiteral("qrPaymentDialog"));
    setModal(true);

    // "*" stays the title when no QR name matches the user's language.
    QString name = QStringLiteral("*");
    if (provider.qrnames)
        for (const auto &n : *provider.qrnames)
            if (n.code == appState().userLanguage) {
                name = n.name;
                break;
            }
    auto *title = new QLabel(name, this);
    QFont tf = title->font();
    tf.setPointSize(20);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);

    m_countdown = new QLabel(this);
    m_countdown->setObjectName(QStringLiteral("countdown"));
    m_countdown->setAlignment(Qt::AlignCenter);
    m_countdown->setMinimumSize(100, 60);
    QFont cf = m_countdown->font();
    cf.setPointSize(24);
    cf.setBold(true);
    m_countdown->setFont(cf);
    // The amount is turned from satang to baht before formatting.
    auto *amount = new QLabel(language(QStringLiteral("money_amount")) + QStringLiteral(" : ") +
                                  moneyFormat().format(toBaht(satang)) + QLatin1Char(' ') +
                                  language(QStringLiteral("money_symbol")),
                              this);
    amount->setAlignment(Qt::AlignCenter);
    // The QR code text is shown only for PromptPay; for any other kind the label is empty and
    // hidden.
    auto *target =
        new QLabel(provider.kind() == QrPaymentKind::promptPay ? provider.qrcode : QString(), this);
    QFont bf = target->font();
    bf.setBold(true);
    target->setFont(bf);
    target->setAlignment(Qt::AlignCenter);
    target->setVisible(!target->text().isEmpty());

    m_qr = new QLabel(this);
    m_qr->setObjectName(QStringLiteral("qrBox"));
    m_qr->setAlignment(Qt::AlignCenter);
    m_qr->setStyleSheet(
        QStringLiteral("#qrBox { border: 3px solid #1565c0; border-radius: 12px; background: white; }"));
    m_waiting = new QProgressBar(this);
    // A 0 to 0 range makes the bar a busy indicator.
    m_waiting->setRange(0, 0);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("qrError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #c62828;"));

    m_cancel = new QPushButton(QStringLiteral("✕ ") + language(QStringLiteral("cancel")), this);
    m_save = new QPushButton(QStringLiteral("✓ ") + language(QStringLiteral("save")), this);
    // Both buttons talk to the session, not the dialog; the dialog closes only when the session
    // finishes.
    connect(m_cancel, &QPushButton::clicked, m_session, &QrPaymentSession::cancel);
    connect(m_save, &QPushButton::clicked, m_session, &QrPaymentSession::accept);

    auto *header = new QBoxLayout(QBoxLayout::TopToBottom);
    // The two box layouts are kept so refresh can flip their directions.
    m_header = header;
    header->addWidget(title);
    if (!provider.logo.isEmpty()) {
        // The provider name is the logo's fallback text.
        QLabel *logo = pictureLabel(provider.logo, QSize(100, 100), name, this);
        logo->setObjectName(QStringLiteral("providerLogo"));
        header->addWidget(logo, 0, Qt::AlignCenter);
    }
    header->addWidget(m_countdown);
    header->addWidget(
        new QLabel(language(QStringLiteral("time_remaining_to_complete_the_transaction")), this), 0,
        Qt::AlignCenter);
    header->addWidget(amount);
    header->addWidget(target);
    header->addWidget(m_error);
    auto *qrColumn = new QVBoxLayout;
    qrColumn->addWidget(m_qr, 0, Qt::AlignCenter);
    qrColumn->addWidget(m_waiting);
    auto *top = new QBoxLayout(QBoxLayout::LeftToRight);
    m_top = top;
    top->addLayout(header);
    top->addLayout(qrColumn);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addLayout(buttons);

    connect(m_session, &QrPaymentSession::changed, this, &QrPaymentDialog::refresh);
    connect(m_session, &QrPaymentSession::qrReady, this, [] { pushToCustomerDisplays(); });
    connect(m_session, &QrPaymentSession::finished, this,
            [this](bool paid) { QDialog::done(paid ? QDialog::Accepted : QDialog::Rejected); });
    resize(820, 520);
    // The first refresh shows the state before start().
    refresh();
}

// The constructor does not start the session; the owner calls start() once the dialog exists.
void QrPaymentDialog::start()
{
    m_session->start();
    refresh();
}

void QrPaymentDialog::refresh()
{
    m_countdown->setText(QrPaymentSession::countdownText(m_session->secondsLeft()));
    m_error->setText(m_session->error());
    m_error->setVisible(!m_session->error().isEmpty());
    // Waiting while the QR is being made; the picture once it is there.
    m_waiting->setVisible(m_session->qrText().isEmpty() && m_session->error().isEmpty());
    // Upright: the header in one row above a small QR; wide: the header beside a large QR.
    const bool upright = height() >= width();
    m_top->setDirection(upright ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_header->setDirection(upright ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The QR box is 200 pixels square upright and 400 wide.
    const int side = upright ? 200 : 400;
    m_qr->setFixedSize(side, side);
    if (m_session->ready()) {
        QPixmap picture;
        picture.loadFromData(m_session->picture());
        // The QR is drawn onto white, so transparent parts show white.
        QPixmap white(picture.size());
        white.fill(Qt::white);
        {
            QPainter p(&white);
            p.drawPixmap(0, 0, picture);
        }
        // Scaling to side - 16 keeps the picture inside the rounded border, e.g. 384 in the wide
        // layout.
        m_qr->setPixmap(white.scaled(side - 16, side - 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // Until the session is ready the box is emptied.
        m_qr->clear();
    }
}

void QrPaymentDialog::resizeEvent(QResizeEvent *event)
{
    // The base handles the resize first, so refresh reads the new width and height.
    QDialog::resizeEvent(event);
    refresh();
}

void QrPaymentDialog::done(int result)
{
    // Any way of closing ends the session: no check runs after the dialog is gone.
    if (!m_session->isFinished()) {
        // Accepted asks the session to accept; any other result, such as a reject, cancels it.
        if (result == QDialog::Accepted)
            m_session->accept();
        else
            m_session->cancel();
        return; // the session's finished() closes the dialog
    }
    // Once the session has finished, closing goes through as asked.
    QDialog::done(result);
}

} // namespace zelu::ui
