/*
 * Start screen: shows the logo and the store-opening progress as it changes, and lets
 * session::StartDecision choose where the terminal goes. The decision's navigate signal replaces
 * every page with its route; its notice signal shows red text, with a retry button only when no
 * shop is stored. Retry hides both and asks the decision to reload.
 */
#include "splashscreen.h"

#include "navigator.h"
#include "pagebits.h"

#include "common/translation.h"
#include "session/startdecision.h"
#include "store/storeopen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::ui
{

// Read in the constructor and handed to StartDecision, so a change applies only to screens built
// afterwards.
int &SplashScreen::delayMs()
{
    static int ms = 1000;
    return ms;
}

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent), m_progress(new QLabel(this)), m_notice(new QLabel(this)), m_retry(new QPushButton(this))
{
    setObjectName(QStringLiteral("SplashScreen"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#SplashScreen { background: #f5f7fa; }"));
    auto *layout = new QVBoxLayout(this);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setPixmap(assetPicture(QStringLiteral("assets/qarnsoft-logo-512.png"), QSize(256, 256), QStringLiteral("Zelu POS")));
    logo->setAlignment(Qt::AlignCenter);
    // What the opening of the store does while it checks or recovers it, which can take a while.
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setWordWrap(true);
    // Empty progress text hides the label, so it leaves no gap under the logo.
    const auto showProgress = [this](const QString &text) {
        m_progress->setText(text);
        m_progress->setVisible(!text.isEmpty());
    };
    // Shown once before connecting, so status that was already set appears at once.
    showProgress(StoreOpeningStatus::instance().text());
    // With the screen as context, the connection ends when the screen is destroyed.
    connect(&StoreOpeningStatus::instance(), &StoreOpeningStatus::changed, this, showProgress);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: #b71c1c;"));
    m_notice->hide();
    m_retry->setObjectName(QStringLiteral("retry"));
    m_retry->setText(language(QStringLiteral("retry")));
    m_retry->hide();
    layout->addStretch();
    layout->addWidget(logo);
    layout->addWidget(m_progress);
    layout->addWidget(m_notice);
    layout->addWidget(m_retry, 0, Qt::AlignCenter);
    layout->addStretch();

    Navigator *nav = navigator();
    auto *auth = nav ? nav->stateHolders().get<session::AuthenticationBloc>().get() : nullptr;
    auto *shops = nav ? nav->stateHolders().get<session::SelectShopBloc>().get() : nullptr;
    // A login-status checker registered in the service locator is used when present, otherwise the
    // default implementation is made here.
    auto check = serviceLocator().get<session::CheckUserLoginStatus>();
    if (!check)
        check = std::make_shared<session::CheckUserLoginStatusImpl>();
    // Parented to the screen, so the decision and its timing end with it.
    m_decision = new session::StartDecision(check, auth, shops, this, delayMs());
    connect(m_decision, &session::StartDecision::navigate, this, [](const QString &route) {
        if (Navigator *n = navigator())
            n->replaceAllWithRoute(route);
    });
    connect(m_decision, &session::StartDecision::notice, this, [this](const QString &text) {
        m_notice->setText(text);
        m_notice->show();
        // Without a stored shop there is nothing to go on with: let the cashier try again.
        m_retry->setVisible(!session::cachedShop().has_value());
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        m_retry->hide();
        m_notice->hide();
        m_decision->reload();
    });
}

// Both accessors return an empty string while their label is hidden, even if it still holds
// earlier text, as after a retry.
QString SplashScreen::progress() const { return m_progress->isVisible() ? m_progress->text() : QString(); }

QString SplashScreen::notice() const { return m_notice->isVisible() ? m_notice->text() : QString(); }

} // namespace zelu::ui
