/*
 * A process-wide table maps route names to screen factories, and it accepts only the five names
 * isKnownRoute knows. generateRoute calls the installed factory, or falls back to a message page.
 */
#include "routes.h"

#include "ui/common/messagepage.h"

#include <QHash>

namespace zelu::app {

namespace {
QHash<QString, ScreenFactory> &installed()
{
    static QHash<QString, ScreenFactory> table;
    return table;
}
} // namespace

bool isKnownRoute(const QString &name)
{
    return name == routes::splash || name == routes::selectIpServer || name == routes::registerPage ||
           name == routes::loginByEmployee || name == routes::internalCustomerDisplay;
}

bool registerRoute(const QString &name, ScreenFactory factory)
{
    if (!isKnownRoute(name))
        return false;
    // insert replaces an earlier factory registered under the same name.
    installed().insert(name, std::move(factory));
    return true;
}

QWidget *generateRoute(const QString &name, QWidget *parent)
{
    if (isKnownRoute(name)) {
        auto it = installed().constFind(name);
        if (it != installed().constEnd() && it.value())
            return it.value()(parent);
    }
    return new ui::MessagePage(QStringLiteral("No route defined for ") + name, parent);
}

} // namespace zelu::app
