/*
 * Adds the two notification routes to the global route table and builds their pages. The
 * main-screen page is a placeholder titled "Notifications" and ignores its callbacks.
 */
#include "view/screens/notifications/notifications_routes.h"

#include "view/screens/desktop/main_pages.h"
#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/notifications/standalone_notifications_page.h"
#include "view/screens/route_table.h"

#include <QCoreApplication>

void registerNotificationsRoutes() {
    // The route factory takes no arguments, so default callbacks are passed.
    RouteTable::add(QStringLiteral("notifications"), [] { return NotificationsRoutes::mainPage({}); });
    RouteTable::add(QStringLiteral("notifications_standalone"), &NotificationsRoutes::standalonePage);
}

QWidget* NotificationsRoutes::mainPage(const MainPageCallbacks&) {
    return new PlaceholderPage(QCoreApplication::translate("MainPage", "Notifications"));
}

QWidget* NotificationsRoutes::standalonePage() {
    return new StandaloneNotificationsPage;
}
