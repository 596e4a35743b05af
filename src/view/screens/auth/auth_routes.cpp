#include "view/screens/auth/auth_routes.h"

#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/route_table.h"

#include <QCoreApplication>

void registerAuthRoutes() {
    RouteTable::add(QStringLiteral("login"), &AuthRoutes::login);
}

QWidget* AuthRoutes::login() {
    auto* page = new PlaceholderPage(QCoreApplication::translate("AuthRoutes", "Sign in"));
    page->setObjectName(QStringLiteral("loginScreen"));
    return page;
}
