#include "view/screens/home/home_routes.h"

#include "view/screens/desktop/main_pages.h"
#include "controller/home_controller.h"
#include "view/screens/home/desktop_home_screen.h"
#include "view/screens/route_context.h"
#include "view/screens/route_table.h"

void registerHomeRoutes() {
    RouteTable::add(QStringLiteral("home"), [] { return HomeRoutes::mainPage({}); });
}

QWidget* HomeRoutes::mainPage(const MainPageCallbacks&) {
    return new DesktopHomeScreen(RouteContext::controller<HomeController>().connection(),
                                 *RouteContext::app().services->clock);
}
