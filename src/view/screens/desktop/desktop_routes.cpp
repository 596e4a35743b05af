/*
 * Registers the desktop shell's two routes by name and builds their screens from what the route
 * context holds. Building the main screen also starts the servers fetch without waiting for it.
 */
#include "view/screens/desktop/desktop_routes.h"

#include "controller/app_settings_controller.h"
#include "controller/home_controller.h"
#include "core/detached_task.h"
#include "view/theme/theme_controller.h"
#include "service/notification_inbox.h"
#include "view/screens/desktop/desktop_main_screen.h"
#include "view/screens/desktop/desktop_splash_screen.h"
#include "view/screens/notifications/notifications_routing.h"
#include "view/screens/route_context.h"
#include "view/screens/route_table.h"
#include "view/widgets/consent_prompt.h"

void registerDesktopRoutes() {
    // The splash is registered under the shared splashName constant, and the main screen under the
    // literal "main".
    RouteTable::add(DesktopRoutes::splashName, &DesktopRoutes::splash);
    RouteTable::add(QStringLiteral("main"), &DesktopRoutes::mainScreen);
}

QWidget* DesktopRoutes::splash() {
    AppContext& app = RouteContext::app();
    return new DesktopSplashScreen(RouteContext::controller<AppSettingsController>(), *app.preferences,
                                   *app.services->clock, RouteContext::controller<ConsentPrompt>());
}

QWidget* DesktopRoutes::mainScreen() {
    // The catalogue is fetched as the user comes in, not when the servers page is first opened: the VPN page's
    // server card and panel show it too.
    if (auto* home = RouteContext::app().registry.find<HomeController>())
        startDetached("servers refresh", home->connection().getServers());
    // No builder is passed, so the default buildMainPage makes the pages.
    return new DesktopMainScreen(RouteContext::controller<ThemeController>(),
                                 RouteContext::controller<NotificationInbox>(), NotificationsRouting::instance());
}
