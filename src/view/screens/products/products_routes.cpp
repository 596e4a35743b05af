/*
 * Registers the "products" and "web_view" routes by name and builds their pages, taking the
 * account controller and the launcher from the shared route context.
 */
#include "view/screens/products/products_routes.h"

#include "controller/account_controller.h"
#include "platform/url_launcher.h"
#include "controller/backend_links.h"
#include "view/screens/desktop/main_pages.h"
#include "view/screens/products/desktop_product_screen.h"
#include "view/screens/products/web_view_screen.h"
#include "view/screens/route_context.h"
#include "view/screens/route_table.h"

#include <QUrl>

void registerProductsRoutes() {
    RouteTable::add(QStringLiteral("products"), [] { return ProductsRoutes::mainPage({}); });
    RouteTable::add(QStringLiteral("web_view"), [] {
        // The named "web_view" route carries no address of its own, so it opens the privacy
        // address built from the client's preferences.
        return ProductsRoutes::webView(QUrl(BackendLinks::legalPrivacyUrl(*RouteContext::app().preferences)));
    });
}

// The callbacks are not used; the page needs only the controller and the launcher.
QWidget* ProductsRoutes::mainPage(const MainPageCallbacks&) {
    return new DesktopProductScreen(RouteContext::controller<AccountController>(), UrlLauncher::current());
}

QWidget* ProductsRoutes::webView(const QUrl& url) {
    return new WebViewScreen(url, UrlLauncher::current());
}
