/*
 * Locates the second screen and passes messages to the view shown there. The last message is kept,
 * and replayed when a receiver is installed later.
 */
#include "displaymanager.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>

namespace zelu
{

QScreen *DisplayManager::secondScreen()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != primary)
            return screen;
    return nullptr;
}

void DisplayManager::setReceiver(QObject *context, std::function<void(const Json &)> receiver)
{
    // Drops the old context's destroyed hook, so an earlier context going away cannot clear the
    // new receiver.
    disconnect(m_contextGone);
    m_context = context;
    m_receiver = std::move(receiver);
    if (context)
        m_contextGone = connect(context, &QObject::destroyed, this, [this] {
            m_context = nullptr;
            m_receiver = nullptr;
        });
    // A view installed after messages were sent receives the latest one at once.
    if (hasReceiver() && !m_last.is_null())
        transferDataToPresentation(m_last);
}

void DisplayManager::transferDataToPresentation(const Json &message)
{
    m_last = message;
    if (!hasReceiver())
        return;
    // Queued on the context's thread. The lambda checks m_receiver again because the context may
    // be destroyed before the call runs.
    QMetaObject::invokeMethod(
        m_context,
        [this, message] {
            if (m_receiver)
                m_receiver(message);
        },
        Qt::QueuedConnection);
}

DisplayManager &displayManager()
{
    // Allocated once and never deleted, so it outlives every view that may still reference it.
    static DisplayManager *manager = new DisplayManager();
    return *manager;
}

} // namespace zelu
