#pragma once
// The pages of this folder and the typed helpers that build them. Adding a page here is a local change: build it
// in a helper below and add it to the table in registerProductsRoutes().

class QUrl;
class QWidget;
struct MainPageCallbacks;

void registerProductsRoutes();

namespace ProductsRoutes {
/// The "Products" page of the main screen.
QWidget* mainPage(const MainPageCallbacks& callbacks);
/// `url` shown in the client's own web view, on a page of its own.
QWidget* webView(const QUrl& url);
} // namespace ProductsRoutes
