#include "view/screens/products/desktop_product_screen.h"

#include "controller/home_controller.h"
#include "controller/theme_controller.h"
#include "platform/url_launcher.h"
#include "utils/app_navigator.h"
#include "utils/detached_task.h"
#include "utils/icon.h"
#include "utils/my_font.h"
#include "view/screens/desktop/splash_spinner.h"
#include "view/screens/products/product_card.h"
#include "view/screens/products/product_grid.h"
#include "view/screens/products/web_links.h"
#include "view/screens/products/web_view_screen.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
enum BodyPage { Loading, Empty, Grid };
}

DesktopProductScreen::DesktopProductScreen(HomeController& home, UrlLauncher& links, QWidget* parent)
    : QWidget(parent), m_home(home), m_links(links) {
    setObjectName(QStringLiteral("productsPage"));
    setProperty("kind", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    const Theme& theme = ThemeController::current();

    auto* heading = new QLabel(tr("Our Products"), this);
    heading->setObjectName(QStringLiteral("productsHeading"));
    heading->setFont(MyFont::outfitBold(28));
    m_subtitle = new QLabel(tr("Choose the perfect product for your needs"), this);
    m_subtitle->setFont(MyFont::outfitRegular(16));

    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = new SplashSpinner(theme.accent, 36, loading);
    spinner->setObjectName(QStringLiteral("productsSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    auto* empty = new QWidget(m_body);
    empty->setObjectName(QStringLiteral("productsEmpty"));
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(24, 80, 24, 24);
    emptyLayout->setSpacing(16);
    m_emptyIcon = new QLabel(empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    m_emptyText = new QLabel(tr("No products available"), empty);
    m_emptyText->setObjectName(QStringLiteral("noProducts"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setFont(MyFont::outfitMedium(16));
    emptyLayout->addWidget(m_emptyIcon);
    emptyLayout->addWidget(m_emptyText);
    emptyLayout->addStretch(1);
    m_body->addWidget(empty);

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("productsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(scroll);
    holder->setAutoFillBackground(false);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 24);
    m_grid = new ProductGrid(holder);
    m_grid->setObjectName(QStringLiteral("productGrid"));
    holderLayout->addWidget(m_grid);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    scroll->viewport()->setAutoFillBackground(false);
    m_body->addWidget(scroll);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 0);
    layout->setSpacing(6);
    layout->addWidget(heading);
    layout->addWidget(m_subtitle);
    layout->addSpacing(20);
    layout->addWidget(m_body, 1);
    m_body->setCurrentIndex(Loading);
    applyTheme();
}

void DesktopProductScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    startDetached("Products", loadProducts());
}

QCoro::Task<> DesktopProductScreen::loadProducts() {
    QPointer<DesktopProductScreen> self(this);
    QList<Product> products = co_await m_home.fetchProducts();
    if (!self)
        co_return;
    m_products = std::move(products);
    m_loading = false;
    showProducts();
    emit productsLoaded();
}

void DesktopProductScreen::showProducts() {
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
    if (m_links.open(*address))
        return;
    if (Navigator* navigator = appNavigatorKey.navigator())
        navigator->push(new WebViewScreen(*address, m_links));
}

void DesktopProductScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyTheme();
    QWidget::changeEvent(event);
}

void DesktopProductScreen::applyTheme() {
    const Theme& theme = ThemeController::current();
    m_emptyIcon->setPixmap(Icon::pixmap(QStringLiteral("box"), 64, theme.secondaryText, devicePixelRatioF()));
    for (QLabel* label : {m_subtitle, m_emptyText}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.secondaryText);
        label->setPalette(palette);
    }
}
