#pragma once

#include "common/servicelocator.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace zelu::ui
{

// How a screen of the sign-in road moves to the next one. The root window implements it.
// "replace all" removes every page first, so "back" cannot return past the new page; "push"
// puts a page above the current one, and pop() removes the top page again.
class Navigator
{
public:
    virtual ~Navigator() = default;
    virtual void replaceAllWithRoute(const QString &route) = 0;
    virtual void replaceAll(QWidget *page) = 0;
    virtual void push(QWidget *page) = 0;
    virtual void pop() = 0;
    // The application-wide state holders (AuthenticationBloc, SelectShopBloc, ...).
    virtual ServiceLocator &stateHolders() = 0;
};

Navigator *navigator();
void setNavigator(Navigator *navigator);

// The root view's state holder of type T, for a screen to use and hand to the views it opens. A
// screen made without a root view (a test, a benchmark) gets one of its own from `make`.
template <typename T, typename Make> std::shared_ptr<T> stateHolder(Make make)
{
    if (Navigator *n = navigator())
        if (std::shared_ptr<T> held = n->stateHolders().template get<T>())
            return held;
    return make();
}

template <typename T> std::shared_ptr<T> stateHolder()
{
    return stateHolder<T>([] { return std::make_shared<T>(); });
}

// Ends the program with the exit code; tests replace it.
std::function<void(int)> &processExit();

} // namespace zelu::ui
