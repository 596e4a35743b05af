/*
 * Shows the product list as a page with a heading, a subtitle and a stacked body that switches
 * between a loading panel, an empty state and a card grid. The first show starts one detached
 * fetch. When the fetch finishes, its result replaces m_products and m_loading clears. The body
 * then switches to the empty state or to freshly built cards, and productsLoaded is emitted. Each
 * card's button calls back into openProductLink, which tries the system launcher first and falls
 * back to pushing an in-app web view.
 */
#include "view/screens/products/desktop_product_screen.h"

#include "controller/account_controller.h"
#include "view/theme/theme_controller.h"
#include "platform/url_launcher.h"
#include "view/navigation/navigator.h"
#include "core/detached_task.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/empty_state.h"
#include "view/screens/products/product_card.h"
#include "view/screens/products/product_grid.h"
#include "view/screens/products/web_links.h"
#include "view/screens/products/products_routes.h"
#include "view/widgets/page_parts.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The values are the stacked widget's page indexes, so the constructor must add the pages in
// exactly this order.
enum BodyPage { Loading, Empty, Grid };
}

DesktopProductScreen::DesktopProductScreen(AccountController& account, UrlLauncher& links, QWidget* parent)
    : PageFrame(Options().onMainBackground().contentWidth(1240).withInsets(QMargins(32, 28, 32, 24)), parent),
      m_account(account), m_links(links) {
    setObjectName(QStringLiteral("productsPage"));
    QLabel* heading = PageParts::heading(tr("Our Products"), content(), 28);
    heading->setObjectName(QStringLiteral("productsHeading"));
    column()->addWidget(heading);
    column()->addWidget(PageParts::subtitle(tr("Choose the perfect product for your needs"), content()));
    column()->addSpacing(16);

    m_body = new QStackedWidget(content());
    m_body->addWidget(makeLoadingPanel(QStringLiteral("productsSpinner"), 80, m_body));
    m_empty =
        new EmptyState(QStringLiteral("box"), tr("No products available"), QStringLiteral("noProducts"), 80, m_body);
    m_empty->setObjectName(QStringLiteral("productsEmpty"));
    m_body->addWidget(m_empty);

    m_grid = new ProductGrid(m_body);
    m_grid->setObjectName(QStringLiteral("productGrid"));
    m_body->addWidget(m_grid);
    column()->addWidget(m_body, 1);
    // The loading panel stays up until loadProducts finishes; nothing switches back to it
    // afterwards.
    m_body->setCurrentIndex(Loading);
}

void DesktopProductScreen::showEvent(QShowEvent* event) {
    PageFrame::showEvent(event);
    // Only the first show loads, so later hides and shows never refetch.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    startDetached("Products", loadProducts());
}

QCoro::Task<> DesktopProductScreen::loadProducts() {
    // The page may be destroyed while the fetch is awaited; the guard lets the coroutine stop
    // without touching any member.
    QPointer<DesktopProductScreen> self(this);
    QList<Product> products = co_await m_account.fetchProducts();
    if (!self)
        co_return;
    m_products = std::move(products);
    m_loading = false;
    showProducts();
    emit productsLoaded();
}

void DesktopProductScreen::showProducts() {
    // An empty list switches to the empty state and leaves the grid's earlier cards as they were.
    if (m_products.isEmpty()) {
        m_body->setCurrentIndex(Empty);
        return;
    }
    QList<QWidget*> cards;
    for (qsizetype i = 0; i < m_products.size(); ++i) {
        cards.append(new ProductCard(m_products[i], static_cast<int>(i),
                                     [this](const QString& link) { openProductLink(link); }));
    }
    m_grid->setCards(cards);
    m_body->setCurrentIndex(Grid);
}

void DesktopProductScreen::openProductLink(const QString& ctaUrl) {
    const std::optional<QUrl> address = productLinkAddress(ctaUrl);
    if (!address)
        return;
    // When the launcher reports success the page stays as it is; otherwise the address opens in
    // the client's own web view, provided a navigator exists.
    if (m_links.open(*address))
        return;
    if (Navigator* navigator = appNavigatorKey.navigator())
        navigator->push(ProductsRoutes::webView(*address));
}

void DesktopProductScreen::applyTheme(const Theme& theme) {
    PageFrame::applyTheme(theme);
    // Passes the theme on to the empty state as well as to the frame.
    m_empty->applyTheme(theme);
}
