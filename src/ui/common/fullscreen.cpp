/*
 * Places top-level windows on their screen. A window is shown full screen or maximised according
 * to the "full_screen" setting, and it can be toggled between the two, with
 * appState().fullScreenMode recording which state is in force. Frameless pages are sized over the
 * window that owns them. screenOf falls back to the primary screen, so these helpers also work for
 * a window that has no screen yet.
 */
#include "fullscreen.h"

#include "common/appstate.h"
#include "common/keyvaluestore.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace zelu::ui
{

namespace
{

QScreen *screenOf(const QWidget *window)
{
    QScreen *screen = window->screen();
    // A window without a screen of its own is placed on the primary screen.
    return screen ? screen : QGuiApplication::primaryScreen();
}

void enterFullScreen(QWidget *window)
{
    // The geometry is set before the state changes, so the window covers the screen even if the
    // state is not acted on.
    if (QScreen *screen = screenOf(window))
        window->setGeometry(screen->geometry());
    window->showFullScreen();
    appState().fullScreenMode = true;
}

void enterMaximised(QWidget *window)
{
    window->showMaximized();
    // The frame, where there is one, stays inside the screen's free area.
    if (QScreen *screen = screenOf(window); screen && window->frameGeometry() != screen->availableGeometry()) {
        const QRect frame = window->frameGeometry();
        const QRect inner = window->geometry();
        window->setGeometry(screen->availableGeometry().adjusted(inner.left() - frame.left(), inner.top() - frame.top(),
                                                                 inner.right() - frame.right(),
                                                                 inner.bottom() - frame.bottom()));
    }
    appState().fullScreenMode = false;
}

} // namespace

void showOnScreen(QWidget *window)
{
    const auto &settings = appState().appStorage;
    // Missing storage, a missing key or a value that is not a boolean all lead to the maximised
    // window.
    const std::optional<Json> full = settings ? settings->value(QStringLiteral("full_screen")) : std::nullopt;
    if (full && full->is_boolean() && full->get<bool>())
        enterFullScreen(window);
    else
        enterMaximised(window);
}

void switchFullScreen(QWidget *window)
{
    if (appState().fullScreenMode)
        enterMaximised(window);
    else
        enterFullScreen(window);
}

QRect freeAreaOf(const QWidget *window)
{
    QScreen *screen = window ? screenOf(window) : QGuiApplication::primaryScreen();
    // The fixed 1280×800 rectangle is used only when no screen is found at all.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

void coverOwnerWindow(QWidget *page, const QWidget *owner)
{
    page->setWindowFlag(Qt::FramelessWindowHint);
    // The owner's client area (a maximised window's frame already lies inside the free area);
    // without an owner, the free area of the screen.
    const QRect free = freeAreaOf(owner ? owner->window() : page);
    // The owner's rectangle is clipped to the free area of its screen.
    QRect area = owner ? owner->window()->geometry() & free : free;
    // An owner lying wholly outside the free area gives an empty intersection; the page then takes
    // the whole free area.
    if (area.isEmpty())
        area = free;
    page->setGeometry(area);
    // SetNoConstraint stops the layout from pushing its minimum size onto the window's geometry.
    if (QLayout *layout = page->layout())
        layout->setSizeConstraint(QLayout::SetNoConstraint);
}

} // namespace zelu::ui
