#pragma once

// Finds the buttons of a screen that a cashier cannot reach at a given window size: shown but
// lying outside the window, or squeezed too small to touch. A button inside a scroll area
// counts as reachable when the scroll area itself lies inside the window.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QStringList>
#include <QWidget>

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

// Lays the window out at `size` and lists every visible button that does not fit, with where it
// lies; an empty list when all fit. A window that cannot shrink to `size` is a fault as well.
inline QStringList buttonsOutside(QWidget *window, QSize size, int minSide = 12)
{
    window->resize(size);
    if (!window->isVisible())
        window->show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    QStringList out;
    if (window->size() != size)
        out.append(QStringLiteral("the window is %1x%2, not %3x%4")
                       .arg(window->width())
                       .arg(window->height())
                       .arg(size.width())
                       .arg(size.height()));
    const QRect bounds(QPoint(0, 0), size);
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(window) || b->window() != window)
            continue;
        QWidget *decides = reachVia(b, window);
        const QRect at(decides->mapTo(window, QPoint(0, 0)), decides->size());
        const bool small = decides == b && (b->width() < minSide || b->height() < minSide);
        if (!bounds.contains(at) || small) {
            const QString name = b->objectName().isEmpty() ? b->text() : b->objectName();
            out.append(QStringLiteral("%1 at %2,%3 %4x%5")
                           .arg(name.isEmpty() ? QString::fromLatin1(b->metaObject()->className()) : name)
                           .arg(at.x())
                           .arg(at.y())
                           .arg(at.width())
                           .arg(at.height()));
        }
    }
    return out;
}

} // namespace zelu::testsupport
