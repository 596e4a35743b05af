#include "view/screens/settings/settings_routes.h"

#include "view/screens/desktop/main_pages.h"
#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/route_table.h"

#include <QCoreApplication>

void registerSettingsRoutes() {
    RouteTable::add(QStringLiteral("settings"), [] { return SettingsRoutes::mainPage({}); });
}

QWidget* SettingsRoutes::mainPage(const MainPageCallbacks&) {
    return new PlaceholderPage(QCoreApplication::translate("MainPage", "Settings"));
}
