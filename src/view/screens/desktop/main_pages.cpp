/*
 * Maps each main page to the routes helper of its feature folder and passes the shared callbacks
 * through. The nullptr after the switch is reached only for a value outside the enum.
 */
#include "view/screens/desktop/main_pages.h"

#include "view/screens/account/account_routes.h"
#include "view/screens/home/home_routes.h"
#include "view/screens/notifications/notifications_routes.h"
#include "view/screens/products/products_routes.h"
#include "view/screens/servers/servers_routes.h"
#include "view/screens/settings/settings_routes.h"

QWidget* buildMainPage(MainPage page, const MainPageCallbacks& callbacks) {
    switch (page) {
    case MainPage::Vpn:
        // Every helper gets the same callbacks object by const reference.
        return HomeRoutes::mainPage(callbacks);
    case MainPage::Servers:
        return ServersRoutes::mainPage(callbacks);
    case MainPage::Account:
        return AccountRoutes::mainPage(callbacks);
    case MainPage::Products:
        return ProductsRoutes::mainPage(callbacks);
    case MainPage::Notifications:
        return NotificationsRoutes::mainPage(callbacks);
    case MainPage::Settings:
        return SettingsRoutes::mainPage(callbacks);
    }
    return nullptr;
}
