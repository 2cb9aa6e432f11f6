#pragma once

#include "authblocs.h"
#include "usecases.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace zelu::session
{

// The splash's choice of the first screen, run once after a short wait: enrolment without a
// cached cloud user or when the back office says the user has no shop; otherwise the shop's
// profile is loaded and the network address page opens. When the back office cannot be reached,
// a terminal that knows its shop goes on with its stored data and says so (`notice`), instead of
// being sent back to enrolment.
class StartDecision : public QObject
{
    Q_OBJECT
public:
    StartDecision(std::shared_ptr<CheckUserLoginStatus> check, AuthenticationBloc *auth, SelectShopBloc *shops,
                  QObject *parent = nullptr, int delayMs = 1000);

    void reload();

Q_SIGNALS:
    // Replace the whole navigation stack with this route.
    void navigate(const QString &route);
    // A text for the cashier: the back office was not reached, what the terminal does instead.
    void notice(const QString &text);

private:
    void goOn(const cloud::Shop &shop, bool online);

    std::shared_ptr<CheckUserLoginStatus> m_check;
    AuthenticationBloc *m_auth;
    SelectShopBloc *m_shops;
    QTimer m_timer;
};

// Keeps the shop for a start without the back office; the shop last kept, if any.
void cacheShop(const cloud::Shop &shop);
std::optional<cloud::Shop> cachedShop();

// Opens the store of the shop and loads what the terminal has stored of it (profile, POS
// setting), then tries the back office for the rest; for a start without the back office.
void openStoredShop(const QString &shopId, QObject *context, std::function<void()> done);

} // namespace zelu::session
