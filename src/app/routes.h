#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace zelu::app {

// The named routes of the root view. Screens register themselves under their route name when
// their subsystem is built; names compare exactly, with their case.
namespace routes {
inline const QString splash = QStringLiteral("/");
inline const QString selectIpServer = QStringLiteral("select_ip_server_page");
inline const QString registerPage = QStringLiteral("register_page");
inline const QString loginByEmployee = QStringLiteral("login_by_employee_page");
inline const QString internalCustomerDisplay = QStringLiteral("internal_customer_display");
} // namespace routes

using ScreenFactory = std::function<QWidget *(QWidget *parent)>;

// The route names the root view knows.
bool isKnownRoute(const QString &name);
// Installs the screen of a known route; false for a name outside the table.
bool registerRoute(const QString &name, ScreenFactory factory);
// The page of a route, made now. A name outside the table, or whose screen is not installed,
// gives a plain page with "No route defined for " and the name.
QWidget *generateRoute(const QString &name, QWidget *parent = nullptr);

} // namespace zelu::app
