#include "view/screens/servers/servers_routes.h"

#include "view/screens/desktop/main_pages.h"
#include "controller/home_controller.h"
#include "view/screens/servers/desktop_servers_screen.h"
#include "view/screens/route_context.h"
#include "view/screens/route_table.h"

void registerServersRoutes() {
    RouteTable::add(QStringLiteral("servers"), [] { return ServersRoutes::mainPage({}); });
}

QWidget* ServersRoutes::mainPage(const MainPageCallbacks& callbacks) {
    return new DesktopServersScreen(RouteContext::controller<HomeController>().connection(), callbacks.showVpnPage);
}
