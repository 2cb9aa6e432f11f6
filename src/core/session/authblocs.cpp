/*
 * Implements the two session blocs and their value types. Each add() turns an event into one or
 * more states, and publish() stores and emits each one, so listeners see every step, including
 * Loading before a result. Login and logout go through a LoginUserUseCase from the service locator
 * or a default one, while the shop list comes asynchronously from the located shop repository. The
 * toString functions build debug texts named after each kind, and the qHash overloads combine the
 * kind, the message and the optional user or shop, so equal states hash alike.
 */
#include "authblocs.h"

#include "usecases.h"

#include "cloud/shopremoterepository.h"
#include "common/servicelocator.h"

namespace zelu::session
{

namespace
{
const char *kindName(AuthenticationState::Kind k)
{
    switch (k) {
    case AuthenticationState::Kind::Initial: return "AuthenticationInitialState";
    case AuthenticationState::Kind::Loading: return "AuthenticationLoadingState";
    case AuthenticationState::Kind::Error: return "AuthenticationErrorState";
    case AuthenticationState::Kind::Loaded: return "AuthenticationLoadedState";
    case AuthenticationState::Kind::Authenticated: return "AuthenticationAuthenticatedState";
    }
    // Reached only for a value outside the enum, which falls out of the switch.
    return "";
}

const char *kindName(SelectShopState::Kind k)
{
    switch (k) {
    case SelectShopState::Kind::Initial: return "SelectShopInitialState";
    case SelectShopState::Kind::Loading: return "SelectShopLoadingState";
    case SelectShopState::Kind::Error: return "SelectShopBlocErrorState";
    case SelectShopState::Kind::Loaded: return "SelectShopLoadedState";
    case SelectShopState::Kind::Selected: return "SelectShopSubmitSuccessState";
    }
    return "";
}

std::shared_ptr<LoginUserUseCase> loginUseCase()
{
    auto found = serviceLocator().get<LoginUserUseCase>();
    // A registered use case wins; otherwise each call builds its own default instance.
    return found ? found : std::make_shared<LoginUserUseCase>();
}
} // namespace

QString AuthenticationState::toString() const
{
    QString s = QString::fromLatin1(kindName(kind)) + QLatin1Char('(');
    // The message is printed only for Error, and the user whenever one is present. For example, an
    // Error with message x gives "AuthenticationErrorState(message: x)".
    if (kind == Kind::Error)
        s += QStringLiteral("message: ") + message;
    if (user)
        s += QStringLiteral("user: ") + user->toString();
    return s + QLatin1Char(')');
}

QString AuthenticationEvent::toString() const
{
    switch (kind) {
    case Kind::Authenticated:
        return QStringLiteral("AuthenticatedEvent(user: ") + (user ? user->toString() : QString()) + QLatin1Char(')');
    case Kind::LoginWithGoogle:
        return QStringLiteral("LoginWithGoogleEvent()");
    case Kind::UserLogout:
        return QStringLiteral("UserLogoutEvent()");
    }
    return {};
}

QString SelectShopState::toString() const
{
    QString s = QString::fromLatin1(kindName(kind)) + QLatin1Char('(');
    if (kind == Kind::Error)
        s += QStringLiteral("message: ") + message;
    // Shops are listed only for Loaded, even when another kind carries a non-empty list.
    if (kind == Kind::Loaded) {
        QStringList parts;
        for (const auto &user : shops)
            parts.append(user.toString());
        s += QStringLiteral("shops: [") + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (shop)
        s += QStringLiteral("shop: ") + shop->toString();
    return s + QLatin1Char(')');
}

QString SelectShopEvent::toString() const
{
    if (kind == Kind::Started)
        return QStringLiteral("SelectShopStarted()");
    // Any kind other than Started is printed as a Refresh.
    return QStringLiteral("SelectShopRefresh(shop: ") + (shop ? shop->toString() : QString()) + QLatin1Char(')');
}

size_t qHash(const AuthenticationState &s, size_t seed)
{
    // An absent user adds 0. The kind is hashed as its int value.
    return qHashMulti(seed, int(s.kind), s.message, s.user ? qHash(*s.user) : size_t(0));
}

size_t qHash(const SelectShopState &s, size_t seed)
{
    size_t h = qHashMulti(seed, int(s.kind), s.message, s.shop ? cloud::qHash(*s.shop) : size_t(0));
    // Shops are folded in list order, so the same shops in another order hash differently, just as
    // operator== tells the two orders apart.
    for (const auto &shop : s.shops)
        h = qHashMulti(h, cloud::qHash(shop));
    return h;
}

void AuthenticationBloc::publish(AuthenticationState state)
{
    m_state = std::move(state);
    // The state is stored before the emit, so state() already matches inside any slot.
    Q_EMIT stateChanged(m_state);
}

void AuthenticationBloc::add(const AuthenticationEvent &event)
{
    switch (event.kind) {
    case AuthenticationEvent::Kind::Authenticated:
        // An Authenticated event without a user is ignored and publishes nothing.
        if (event.user)
            publish(AuthenticationState::authenticated(*event.user));
        break;
    case AuthenticationEvent::Kind::LoginWithGoogle: {
        publish(AuthenticationState::loading());
        // The login runs synchronously, so Loading and then Loaded or Error are both published
        // within this one call.
        auto result = loginUseCase()->loginWithGoogle();
        publish(result.ok() ? AuthenticationState::loaded(*result) : AuthenticationState::error(result.error().message));
        break;
    }
    case AuthenticationEvent::Kind::UserLogout:
        // A failed logout publishes nothing and keeps the current state.
        if (loginUseCase()->logout())
            publish(AuthenticationState::initial());
        break;
    }
}

void SelectShopBloc::publish(SelectShopState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged(m_state);
}

void SelectShopBloc::add(const SelectShopEvent &event)
{
    if (event.kind == SelectShopEvent::Kind::Refresh) {
        if (!event.shop)
            return;
        // The copy mirrors guidfixed into shopid and name1 into name before it becomes the
        // selected shop. A Refresh without a shop publishes nothing.
        cloud::Shop shop = *event.shop;
        shop.shopid = shop.guidfixed;
        shop.name = shop.name1;
        publish(SelectShopState{SelectShopState::Kind::Selected, {}, {}, shop});
        return;
    }
    // A Started event publishes Loading first. Without a repository it ends at Error right away.
    publish(SelectShopState{SelectShopState::Kind::Loading, {}, {}, {}});
    auto repository = serviceLocator().get<cloud::ShopAuthenticationRepository>();
    if (!repository) {
        publish(SelectShopState{SelectShopState::Kind::Error, QStringLiteral("no shop repository"), {}, {}});
        return;
    }
    // The holder is passed as the context of the reply. The shop users keep the order of the
    // reply.
    repository->listMyShop(this, [this](Result<QList<cloud::ShopUser>> shops) {
        if (shops.ok())
            publish(SelectShopState{SelectShopState::Kind::Loaded, {}, *shops, {}});
        else
            publish(SelectShopState{SelectShopState::Kind::Error, shops.error().message, {}, {}});
    });
}

} // namespace zelu::session
