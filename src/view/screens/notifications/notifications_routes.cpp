#include "view/screens/notifications/notifications_routes.h"

#include "platform/url_launcher.h"
#include "service/notification_inbox.h"
#include "view/screens/desktop/main_pages.h"
#include "view/screens/notifications/notifications_screen.h"
#include "view/screens/route_context.h"
#include "view/screens/route_table.h"

void registerNotificationsRoutes() {
    RouteTable::add(QStringLiteral("notifications"), [] { return NotificationsRoutes::mainPage({}); });
    RouteTable::add(QStringLiteral("notifications_standalone"), &NotificationsRoutes::standalonePage);
}

namespace {
NotificationsScreen* build(bool embedded) {
    return new NotificationsScreen(RouteContext::controller<NotificationInbox>(), *RouteContext::app().services->clock,
                                   UrlLauncher::current(), embedded);
}
} // namespace

QWidget* NotificationsRoutes::mainPage(const MainPageCallbacks&) {
    return build(true);
}

QWidget* NotificationsRoutes::standalonePage() {
    return build(false);
}
