#include "view/screens/desktop/main_pages.h"

#include "app_context.h"
#include "controller/home_controller.h"
#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/home/desktop_home_screen.h"
#include "view/screens/servers/desktop_servers_screen.h"

QWidget* buildMainPage(MainPage page, const MainPageCallbacks& callbacks) {
    AppContext* context = AppContext::current();
    HomeController* home = findInRegistry<HomeController>();
    if (context && home) {
        if (page == MainPage::Vpn)
            return new DesktopHomeScreen(home->connection(), *context->services->clock);
        if (page == MainPage::Servers)
            return new DesktopServersScreen(home->connection(), callbacks.showVpnPage);
    }
    for (const NavigationItem& item : navigationItems()) {
        if (item.page == page)
            return new PlaceholderPage(item.label);
    }
    return nullptr;
}
