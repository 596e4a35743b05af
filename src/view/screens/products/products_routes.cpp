#include "view/screens/products/products_routes.h"

#include "view/screens/desktop/main_pages.h"
#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/route_table.h"

#include <QCoreApplication>

void registerProductsRoutes() {
    RouteTable::add(QStringLiteral("products"), [] { return ProductsRoutes::mainPage({}); });
}

QWidget* ProductsRoutes::mainPage(const MainPageCallbacks&) {
    return new PlaceholderPage(QCoreApplication::translate("MainPage", "Products"));
}
