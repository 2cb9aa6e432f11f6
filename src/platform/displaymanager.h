#pragma once

#include "common/json.h"

#include <QObject>

#include <functional>

class QScreen;

namespace zelu
{

// Our second-display (presentation) service: it names the screen where the customer display
// goes and carries the messages the terminal passes to the view shown there. The view installs
// itself as the receiver; of the messages sent while no view listens, the last one is handed to
// the next view, so a display opened on a monitor attached later shows what it would have.
class DisplayManager : public QObject
{
    Q_OBJECT
public:
    explicit DisplayManager(QObject *parent = nullptr) : QObject(parent) {}

    // The first screen other than the primary one, or null when there is only one.
    static QScreen *secondScreen();

    void setReceiver(QObject *context, std::function<void(const Json &message)> receiver);
    // Hands the message to the view on the event loop.
    void transferDataToPresentation(const Json &message);
    bool hasReceiver() const { return m_context && m_receiver; }

private:
    QObject *m_context = nullptr;
    std::function<void(const Json &)> m_receiver;
    QMetaObject::Connection m_contextGone;
    Json m_last; // null until a message was sent
};

// The application-wide service, made at first use.
DisplayManager &displayManager();

} // namespace zelu
