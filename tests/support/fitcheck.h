#pragma once

// Finds the buttons of a screen that a cashier cannot use at a given window size: shown but
// lying outside the window, squeezed too small to touch, covered by another widget, or too
// narrow for their text. A button inside a scroll area counts as reachable when the scroll area
// itself lies inside the window.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace zelu::testsupport
{

// The widget whose place decides whether `w` can be reached: `w`, or the outermost scroll area
// around it.
inline QWidget *reachVia(QWidget *w, QWidget *window)
{
    QWidget *decides = w;
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p))
            decides = area;
    return decides;
}

// The part of `w` that can show, in the window's coordinates: its rectangle cut by each of its
// parents' (a scrolled list shows only what lies in its viewport).
inline QRect shownRect(QWidget *w, QWidget *window)
{
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return shown & window->rect();
}

// Whether `over` is painted after, so above, `under`: siblings paint in the order of their
// parent's children, and a widget with everything inside it.
inline bool paintedAbove(QWidget *over, QWidget *under)
{
    for (QWidget *a = under; a; a = a->parentWidget()) {
        QWidget *b = over;
        while (b && b->parentWidget() != a->parentWidget())
            b = b->parentWidget();
        if (b && a->parentWidget()) {
            const QObjectList &siblings = a->parentWidget()->children();
            return siblings.indexOf(b) > siblings.indexOf(a);
        }
    }
    return false;
}

// The text as a button shows it, line by line (one '&' marks a shortcut and is not drawn).
inline QStringList buttonLines(const QAbstractButton *b)
{
    QString text = b->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.split(QLatin1Char('\n'));
}

// How many pixels the button's text is wider than the room its style gives it; 0 when it fits.
inline int textOverflow(QAbstractButton *b)
{
    if (b->text().trimmed().isEmpty())
        return 0;
    int needed = 0;
    for (const QString &line : buttonLines(b))
        needed = std::max(needed, b->fontMetrics().horizontalAdvance(line));
    int room = 0;
    if (auto *push = qobject_cast<QPushButton *>(b)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        if (!push->icon().isNull())
            room -= push->iconSize().width() + 4;
    } else if (auto *tool = qobject_cast<QToolButton *>(b)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return 0;
        room = tool->contentsRect().width() -
               2 * tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
            room -= tool->iconSize().width() + 4;
    } else {
        return 0; // check boxes and radio buttons are laid out by their own rules
    }
    return std::max(0, needed - room);
}

// The shown widget, outside the button and not around it, that lies over a part of it wider and
// higher than a few pixels; null when none does.
inline QWidget *coveredBy(QAbstractButton *b, QWidget *window, const QList<QWidget *> &shown)
{
    const QRect at = shownRect(b, window);
    for (QWidget *w : shown) {
        if (w == b || w->isAncestorOf(b) || b->isAncestorOf(w))
            continue;
        const QRect overlap = at & shownRect(w, window);
        if (overlap.width() > 3 && overlap.height() > 3 && paintedAbove(w, b))
            return w;
    }
    return nullptr;
}

inline QString describe(QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            name = b->text();
    return name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name;
}

// Lays the window out at `size` and lists every visible button that a cashier cannot use, with
// why; an empty list when all can be. A window that cannot shrink to `size` is a fault as well.
inline QStringList buttonsThatDoNotFit(QWidget *window, QSize size, int minSide = 12)
{
    window->resize(size);
    if (!window->isVisible())
        window->show();
    // Layouts that change with the width (a row of keys taking a second row) settle over a few
    // rounds of posted events.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::sendPostedEvents();
    QStringList out;
    if (window->size() != size)
        out.append(QStringLiteral("the window is %1x%2, not %3x%4")
                       .arg(window->width())
                       .arg(window->height())
                       .arg(size.width())
                       .arg(size.height()));
    QList<QWidget *> shown;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window) && w->window() == window)
            shown.append(w);
    const QRect bounds(QPoint(0, 0), size);
    for (QWidget *w : shown) {
        auto *b = qobject_cast<QAbstractButton *>(w);
        if (!b)
            continue;
        QWidget *decides = reachVia(b, window);
        const QRect at(decides->mapTo(window, QPoint(0, 0)), decides->size());
        const bool small = decides == b && (b->width() < minSide || b->height() < minSide);
        if (!bounds.contains(at) || small) {
            out.append(QStringLiteral("%1 at %2,%3 %4x%5")
                           .arg(describe(b))
                           .arg(at.x())
                           .arg(at.y())
                           .arg(at.width())
                           .arg(at.height()));
            continue;
        }
        if (shownRect(b, window).isEmpty())
            continue; // scrolled out of sight: reached by scrolling
        if (QWidget *over = coveredBy(b, window, shown))
            out.append(QStringLiteral("%1 covered by %2").arg(describe(b), describe(over)));
        if (const int over = textOverflow(b))
            out.append(
                QStringLiteral("%1: the text is %2 px wider than the button").arg(describe(b)).arg(over));
    }
    return out;
}

// Taps `w` as a finger would: a press and a release in the middle of the part of it that shows,
// given to its window, so that whatever lies on top at that point takes the tap (a label on a
// button, a widget over it). Answers why the tap could not land on `w`, empty when it did.
inline QString tap(QWidget *w)
{
    QWidget *window = w->window();
    const QRect shown = shownRect(w, window);
    if (!w->isVisible() || shown.isEmpty())
        return QStringLiteral("%1 does not show").arg(describe(w));
    const QPoint at = shown.center();
    QWidget *hit = window->childAt(at);
    if (hit != w && !w->isAncestorOf(hit))
        return QStringLiteral("%1 lies under %2")
            .arg(describe(w), hit ? describe(hit) : QStringLiteral("nothing"));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    return {};
}

// Every window on show that does not lie inside its screen's free area, with its frame and the
// area: the offscreen platform lets a window outgrow its screen, a till's screen does not.
// Run on a screen of the size under test (screensize.h).
inline QStringList windowsOffScreen()
{
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
            continue;
        const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        const QRect free = screen->availableGeometry();
        const QRect frame = w->frameGeometry();
        if (!free.contains(frame))
            out.append(QStringLiteral("%1 is %2x%3 at %4,%5 on a free area of %6x%7 at %8,%9")
                           .arg(describe(w))
                           .arg(frame.width())
                           .arg(frame.height())
                           .arg(frame.x())
                           .arg(frame.y())
                           .arg(free.width())
                           .arg(free.height())
                           .arg(free.x())
                           .arg(free.y()));
    }
    return out;
}

// Whether a cashier can use `w` by touch: it shows, whole, inside its window and on the screen,
// at least `minHeight` pixels high, and nothing lies over its centre. Answers why not, empty
// when it can. cashierTaps() also gives the tap.
inline QString cashierReaches(QWidget *w, int minHeight = 40)
{
    if (!w)
        return QStringLiteral("the control is missing");
    QWidget *window = w->window();
    const QRect shown = shownRect(w, window);
    if (!w->isVisible() || shown.isEmpty())
        return QStringLiteral("%1 does not show").arg(describe(w));
    if (shown.size() != w->size())
        return QStringLiteral("%1 shows only %2x%3 of its %4x%5")
            .arg(describe(w))
            .arg(shown.width())
            .arg(shown.height())
            .arg(w->width())
            .arg(w->height());
    if (w->height() < minHeight)
        return QStringLiteral("%1 is %2 px high").arg(describe(w)).arg(w->height());
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
    if (!screen->availableGeometry().contains(onScreen))
        return QStringLiteral("%1 lies at %2,%3 %4x%5, off the screen")
            .arg(describe(w))
            .arg(onScreen.x())
            .arg(onScreen.y())
            .arg(onScreen.width())
            .arg(onScreen.height());
    QWidget *hit = window->childAt(shown.center());
    if (hit != w && !w->isAncestorOf(hit))
        return QStringLiteral("%1 lies under %2")
            .arg(describe(w), hit ? describe(hit) : QStringLiteral("nothing"));
    return {};
}

inline QString cashierTaps(QWidget *w, int minHeight = 40)
{
    const QString why = cashierReaches(w, minHeight);
    return why.isEmpty() ? tap(w) : why;
}

} // namespace zelu::testsupport
