/*
 * Every event delivery runs inside a catch: an exception from a handler is logged as critical, and
 * that delivery returns false instead of unwinding out of exec().
 */
#include "guardedapplication.h"

#include <QDebug>

#include <exception>

namespace zelu::app
{

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        qCritical().noquote() << "an exception reached the event loop and its event was dropped:" << e.what();
    } catch (...) {
        qCritical().noquote() << "an unknown exception reached the event loop and its event was dropped";
    }
    return false;
}

} // namespace zelu::app
