// Opening the notifications page from a clicked desktop notification, whatever screen shows at the time.
#include "coro_test.h"
#include "view/shell_world.h"

#include "view/screens/desktop/desktop_main_screen.h"
#include "view/screens/notifications/notifications_screen.h"

namespace {
// This is the exact history request the inbox sends. The tests count hits to it to catch duplicate
// loads.
const QString historyTarget = QStringLiteral("api/notifications?only_new=0&limit=50");

// The world starts with only a splash page on the navigator, so depth is 1 and no main screen
// exists. routing refers to the process-wide NotificationsRouting instance.
struct RoutingWorld : ShellWorld {
    NotificationsRouting& routing = NotificationsRouting::instance();
    RoutingWorld() {
        auto* splash = new QWidget;
        splash->setObjectName(QStringLiteral("splash"));
        navigator->push(splash);
        show();
    }
    // The splash is replaced, not stacked, so depth stays 1. Pending work is then settled before
    // the screen is returned.
    DesktopMainScreen* openMainScreen() {
        auto* screen = makeMainScreen();
        navigator->replace(screen);
        ManualClock::settle();
        return screen;
    }
    // Standalone notification pages are told apart only by their object name.
    int standalonePages() const {
        int count = 0;
        for (QWidget* page : navigator->pages())
            count += page->objectName() == QLatin1StringView("standaloneNotificationsPage") ? 1 : 0;
        return count;
    }
};
} // namespace

class TestNotificationsRouting : public QObject {
    Q_OBJECT
private slots:
    void clicksBeforeTheMainScreenOpenItsPageOnceItShows_data() {
        QTest::addColumn<int>("clicks");
        QTest::newRow("one click") << 1;
        QTest::newRow("two clicks") << 2;
    }
    // Clicks that come before any main screen only leave an open pending, and pushing nothing
    // keeps depth at 1. Once the main screen shows, it selects Notifications and clears the
    // pending flag. With two clicks the history is still fetched once.
    void clicksBeforeTheMainScreenOpenItsPageOnceItShows() {
        QFETCH(int, clicks);
        RoutingWorld world;
        world.signUp(QStringLiteral("routing_user"));
        for (int i = 0; i < clicks; ++i)
            world.routing.requestOpenNotifications();
        QVERIFY(world.routing.isOpenPending());
        QCOMPARE(world.navigator->depth(), 1);

        DesktopMainScreen* screen = world.openMainScreen();
        QCOMPARE(screen->selectedPage(), MainPage::Notifications);
        QVERIFY(!world.routing.isOpenPending());
        QCOMPARE(world.standalonePages(), 0);
        QTRY_VERIFY(!world.inbox().historyLoading());
        // The extra 50 ms wait gives a duplicate history request time to show up before the count
        // is checked.
        QTest::qWait(50);
        QCOMPARE(world.requestsTo(historyTarget), 1);
    }

    // With a main screen showing, a click is applied at once. It uses the embedded page, which has
    // no back button, instead of queuing.
    void aClickWhileTheMainScreenShowsSwitchesAtOnce() {
        RoutingWorld world;
        DesktopMainScreen* screen = world.openMainScreen();
        QCOMPARE(screen->selectedPage(), MainPage::Vpn);
        world.routing.requestOpenNotifications();
        QCOMPARE(screen->selectedPage(), MainPage::Notifications);
        QVERIFY(!world.routing.isOpenPending());
        auto* page = qobject_cast<NotificationsScreen*>(screen->page(MainPage::Notifications));
        QVERIFY(page && page->isEmbedded() && page->isVisible());
        QVERIFY(!page->backButton());
    }

    // With no main screen, opening pushes a standalone page that has a back button. A second open
    // must not stack another copy.
    void withoutAMainScreenTheStandalonePageIsPushedOnce() {
        RoutingWorld world;
        world.routing.openNotificationsScreen();
        QCOMPARE(world.navigator->depth(), 2);
        QCOMPARE(world.standalonePages(), 1);
        auto* page = qobject_cast<NotificationsScreen*>(world.navigator->top());
        QVERIFY(page && !page->isEmbedded() && page->backButton());
        world.routing.openNotificationsScreen();
        QCOMPARE(world.navigator->depth(), 2);
        QCOMPARE(world.standalonePages(), 1);
    }

    // Routing follows the latest main screen. Deleting the older one after the newer exists must
    // not unregister the newer one. Deleting the last screen drops readiness and the page opener,
    // so clicks become pending again.
    void aGoneMainScreenNoLongerReceivesClicks() {
        RoutingWorld world;
        DesktopMainScreen* first = world.openMainScreen();
        // A new sign-in builds the next main screen before the old one goes.
        auto* second = world.makeMainScreen();
        world.navigator->push(second);
        delete first;
        QVERIFY(world.routing.isMainScreenReady());
        world.routing.requestOpenNotifications();
        QCOMPARE(second->selectedPage(), MainPage::Notifications);

        delete second;
        QVERIFY(!world.routing.isMainScreenReady());
        QVERIFY(!world.routing.hasPageOpener());
        world.routing.requestOpenNotifications();
        QVERIFY(world.routing.isOpenPending());
    }
};

QTEST_MAIN(TestNotificationsRouting)
#include "tst_notifications_routing.moc"
