/*
 * Keeps one process-wide table of named page factories. registerAppRoutes fills it by calling each
 * area's registration function. add replaces the factory of a name already known, and names lists
 * the names in first-registration order. build runs the factory for a name, or returns null for an
 * unknown one.
 */
#include "view/screens/route_table.h"

#include "view/screens/account/account_routes.h"
#include "view/screens/auth/auth_routes.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/home/home_routes.h"
#include "view/screens/notifications/notifications_routes.h"
#include "view/screens/pin/pin_routes.h"
#include "view/screens/products/products_routes.h"
#include "view/screens/servers/servers_routes.h"
#include "view/screens/settings/settings_routes.h"

#include <QList>

#include <utility>

namespace {
// A function-local static, so the table exists on first use, whichever registration runs first.
QList<std::pair<QString, RouteTable::Factory>>& table() {
    static QList<std::pair<QString, RouteTable::Factory>> routes;
    return routes;
}
} // namespace

void RouteTable::add(const QString& name, Factory factory) {
    for (auto& [known, built] : table()) {
        if (known == name) {
            // A repeated name replaces the factory in place, keeping its original position in
            // names().
            built = std::move(factory);
            return;
        }
    }
    table().append({name, std::move(factory)});
}

QStringList RouteTable::names() {
    QStringList result;
    for (const auto& route : table())
        result.append(route.first);
    return result;
}

QWidget* RouteTable::build(const QString& name) {
    for (const auto& [known, factory] : table()) {
        if (known == name)
            return factory();
    }
    return nullptr;
}

// The order matters for duplicates: an area registered later that reuses a name replaces the
// earlier factory.
void registerAppRoutes() {
    registerDesktopRoutes();
    registerAuthRoutes();
    registerPinRoutes();
    registerHomeRoutes();
    registerServersRoutes();
    registerAccountRoutes();
    registerProductsRoutes();
    registerNotificationsRoutes();
    registerSettingsRoutes();
}
