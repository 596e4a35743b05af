#include "view/screens/desktop/desktop_routes.h"

#include "utils/app_navigator.h"
#include "view/screens/desktop/desktop_splash_screen.h"

void registerDesktopRoutes() {
    Navigator::registerRoute(AppRoute::splash, [](const QVariantMap&) { return new DesktopSplashScreen; });
}
