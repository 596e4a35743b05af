#pragma once
// The "Our Products" page of the main window: the service's products as cards that wrap, fetched when the page
// is first shown. A spinner shows while they load; an empty or failed list shows "No products available". A
// card's button opens its link in the browser, or in the client's own web view when the system cannot.

#include "model/product.h"
#include "view/widgets/page_frame.h"

#include <QCoroTask>

class AccountController;
class ProductGrid;
class QLabel;
class EmptyState;
class QStackedWidget;
class UrlLauncher;

class DesktopProductScreen : public PageFrame {
    Q_OBJECT
public:
    DesktopProductScreen(AccountController& account, UrlLauncher& links, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<Product>& products() const { return m_products; }
    /// Opens one product's link.
    void openProductLink(const QString& ctaUrl);

signals:
    void productsLoaded();

protected:
    void showEvent(QShowEvent* event) override;
    void applyTheme(const Theme& theme) override;

private:
    QCoro::Task<> loadProducts();
    void showProducts();

    AccountController& m_account;
    UrlLauncher& m_links;
    QList<Product> m_products;
    bool m_loading = true;
    bool m_shownOnce = false;
    QStackedWidget* m_body;
    EmptyState* m_empty;
    ProductGrid* m_grid;
};
