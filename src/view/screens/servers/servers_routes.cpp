/*
 * Registers the "servers" route. Both the route and mainPage build a placeholder page titled
 * Servers, translated in the MainPage context, and ignore any callbacks.
 */
#include "view/screens/servers/servers_routes.h"

#include "view/screens/desktop/main_pages.h"
#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/route_table.h"

#include <QCoreApplication>

void registerServersRoutes() {
    RouteTable::add(QStringLiteral("servers"), [] { return ServersRoutes::mainPage({}); });
}

QWidget* ServersRoutes::mainPage(const MainPageCallbacks&) {
    return new PlaceholderPage(QCoreApplication::translate("MainPage", "Servers"));
}
