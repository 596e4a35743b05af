#include "view/screens/account/account_routes.h"

#include "view/screens/desktop/main_pages.h"
#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/route_table.h"

#include <QCoreApplication>

void registerAccountRoutes() {
    RouteTable::add(QStringLiteral("account"), [] { return AccountRoutes::mainPage({}); });
}

QWidget* AccountRoutes::mainPage(const MainPageCallbacks&) {
    return new PlaceholderPage(QCoreApplication::translate("MainPage", "Account"));
}
