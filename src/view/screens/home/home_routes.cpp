/*
 * Registers the "home" route with the route table; each build of it calls mainPage, which returns
 * a new placeholder page titled with "VPN" translated in the MainPage context.
 */
#include "view/screens/home/home_routes.h"

#include "view/screens/desktop/main_pages.h"
#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/route_table.h"

#include <QCoreApplication>

void registerHomeRoutes() {
    RouteTable::add(QStringLiteral("home"), [] { return HomeRoutes::mainPage({}); });
}

QWidget* HomeRoutes::mainPage(const MainPageCallbacks&) {
    return new PlaceholderPage(QCoreApplication::translate("MainPage", "VPN"));
}
