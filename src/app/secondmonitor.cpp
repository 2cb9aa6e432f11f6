/*
 * The customer display page is put on the first screen that is not the primary one. start connects
 * the application's screen signals to follow, each passing the current screens and the primary.
 * follow then creates, moves or closes the page held in a QPointer, which becomes null if the page
 * is destroyed elsewhere.
 */
#include "secondmonitor.h"

#include "routes.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zelu::app
{

SecondMonitor::SecondMonitor(QObject *parent) : QObject(parent) {}

SecondMonitor::~SecondMonitor()
{
    // The page is made without a parent, so this is its only owner; deleting a null data() does
    // nothing.
    delete m_display.data();
}

QScreen *SecondMonitor::chooseScreen(const QList<QScreen *> &screens, const QScreen *primary)
{
    for (QScreen *screen : screens)
        if (screen && screen != primary)
            return screen;
    return nullptr;
}

void SecondMonitor::start()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this,
            [this](QScreen *) { follow(QGuiApplication::screens(), QGuiApplication::primaryScreen()); });
    connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen *gone) {
        QList<QScreen *> left = QGuiApplication::screens();
        // The removed screen is taken out of the list in case it is still there, so it is never
        // chosen.
        left.removeAll(gone);
        follow(left, QGuiApplication::primaryScreen());
    });
    connect(app, &QGuiApplication::primaryScreenChanged, this,
            [this](QScreen *primary) { follow(QGuiApplication::screens(), primary); });
    follow(QGuiApplication::screens(), QGuiApplication::primaryScreen());
}

void SecondMonitor::follow(const QList<QScreen *> &screens, const QScreen *primary)
{
    QScreen *target = chooseScreen(screens, primary);
    if (!target) {
        if (m_display) {
            qInfo().noquote() << "customer display closed: no second screen";
            m_display->close();
            m_display->deleteLater();
            m_display.clear();
        }
        return;
    }
    if (!m_display) {
        m_display = generateRoute(routes::internalCustomerDisplay);
        // A close from outside leaves the page alive for follow to show again; only the no-screen
        // branch above deletes it.
        m_display->setAttribute(Qt::WA_DeleteOnClose, false);
        qInfo().noquote() << "customer display opened on" << target->name();
    } else if (m_display->screen() == target && m_display->isVisible()) {
        return;
    }
    m_display->setWindowFlag(Qt::Window);
    m_display->setScreen(target);
    m_display->setGeometry(target->geometry());
    m_display->showFullScreen();
}

} // namespace zelu::app
