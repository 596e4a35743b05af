#include "view/screens/auth/auth_routes.h"

#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/route_table.h"

#include <QCoreApplication>

void registerAuthRoutes() {
    RouteTable::add(QStringLiteral("login"), &AuthRoutes::login);
    // The phrase is only a stand-in for the page's picture in the table.
    RouteTable::add(QStringLiteral("recovery_phrase"),
                    [] { return AuthRoutes::recoveryPhrase(QStringLiteral("XXXXXXXXXXXX")); });
    RouteTable::add(QStringLiteral("setup_2fa"), &AuthRoutes::setup2fa);
}

QWidget* AuthRoutes::login() {
    auto* page = new PlaceholderPage(QCoreApplication::translate("AuthRoutes", "Sign in"));
    page->setObjectName(QStringLiteral("loginScreen"));
    return page;
}
