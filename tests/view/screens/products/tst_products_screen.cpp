// The products page over the demo service: the cards, a failed list, and where a product's button leads.
#include "coro_test.h"
#include "view/shell_world.h"

#include "controller/account_controller.h"
#include "view/screens/products/desktop_product_screen.h"
#include "view/screens/products/product_card.h"
#include "view/screens/products/web_view_screen.h"
#include "view/widgets/filled_button.h"

#include <QLabel>
#include <QSignalSpy>

class TestProductsScreen : public QObject {
    Q_OBJECT

    struct Page {
        ShellWorld& world;
        // The page's own controller over the world's API client and preferences, so the screen
        // loads products from the demo service.
        AccountController account;
        RecordingUrlLauncher links;
        DesktopProductScreen* screen;
        // The constructor waits until loading ends, so each test starts from a settled list or a
        // settled failure.
        explicit Page(ShellWorld& shell)
            : world(shell), account(*shell.context.apiClient, shell.preferences()),
              screen(new DesktopProductScreen(account, links)) {
            world.navigator->push(screen);
            world.show();
            QTRY_VERIFY(!screen->isLoading());
        }
        QWidget* find(const QString& objectName) const { return screen->findChild<QWidget*>(objectName); }
    };

private slots:
    // The demo service serves three products; cards are named productCard_ with their position, so
    // card 0 is the first product received.
    void productsShowAsCardsInTheOrderReceived() {
        ShellWorld world;
        world.signUp(QStringLiteral("xena"));
        Page page(world);

        QCOMPARE(page.screen->products().size(), 3);
        QVERIFY(page.find("productGrid")->isVisibleTo(page.screen));
        // Every card has a productName label, so three labels means three cards.
        const QList<QLabel*> names = page.screen->findChildren<QLabel*>(QStringLiteral("productName"));
        QCOMPARE(names.size(), 3);
        QCOMPARE(page.find("productCard_0")->findChild<QLabel*>("productName")->text(),
                 QStringLiteral("Korvane Shield"));
        // A product without a button label gets "Get Started".
        QCOMPARE(page.find("productCard_2")->findChild<FilledButton*>("productButton")->text(),
                 QStringLiteral("Get Started"));
    }

    // A 500 on the product list leaves it empty and shows the No products available label rather
    // than the grid.
    void aFailedListShowsNoProducts() {
        ShellWorld world;
        world.signUp(QStringLiteral("yuri"));
        // Every call to the product list answers 500 from here on.
        world.backend.service().setFault(QStringLiteral("api/products"), demo::Fault::answer(500, "{}"));
        Page page(world);

        QVERIFY(page.screen->products().isEmpty());
        QVERIFY(page.find("noProducts")->isVisibleTo(page.screen));
        QCOMPARE(page.screen->findChild<QLabel*>("noProducts")->text(), QStringLiteral("No products available"));
    }

    void aProductLinkGoesToTheBrowserOrElseTheWebView_data() {
        QTest::addColumn<bool>("browserOpens");
        QTest::newRow("browser opens it") << true;
        QTest::newRow("browser fails: in-app web view") << false;
    }
    void aProductLinkGoesToTheBrowserOrElseTheWebView() {
        QFETCH(bool, browserOpens);
        ShellWorld world;
        world.signUp(QStringLiteral("zoe"));
        Page page(world);
        // Decides what the launcher reports back to the screen for each URL it is asked to open.
        page.links.succeeds = browserOpens;
        // Depth before the click, to show whether a web view was pushed.
        const int depth = world.navigator->depth();

        // Without a scheme the link gets "https://"; it stays on this machine, as every test's traffic does.
        const QString link = QStringLiteral("127.0.0.1:%1/page/shield").arg(world.backend.port());
        page.screen->openProductLink(QStringLiteral("  ") + link + QStringLiteral(" "));

        QCOMPARE(page.links.opened.size(), 1);
        QCOMPARE(page.links.opened.first().toString(), QStringLiteral("https://") + link);
        QCOMPARE(world.navigator->depth(), browserOpens ? depth : depth + 1);
        if (!browserOpens) {
            auto* web = qobject_cast<WebViewScreen*>(world.navigator->top());
            QVERIFY(web);
            QCOMPARE(web->title(), QStringLiteral("Web View"));
        }
    }
};

QTEST_MAIN(TestProductsScreen)
#include "tst_products_screen.moc"
