// The main screen: the sidebar's widths and toggle, the unread badge, and the six pages, each built when first shown.
#include "coro_test.h"
#include "view/shell_world.h"

#include "view/screens/desktop/desktop_main_screen.h"
#include "view/screens/desktop/main_sidebar.h"
#include "view/screens/desktop/nav_entry.h"

#include <QJsonDocument>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

namespace {
// The history request's target, query string included. answerHistoryWith sets the stubbed answer
// for it, and the Notifications test counts requests to it, so both go by this one string.
const QString historyTarget = QStringLiteral("api/notifications?only_new=0&limit=50");

// A ShellWorld whose main screen is pushed onto the navigator and shown. The helpers find children
// by object name and give null if a name changes, and the tests use what they return without a
// check.
struct MainWorld : ShellWorld {
    DesktopMainScreen* screen = nullptr;
    // The builder defaults to the real one; a test passes its own to see which pages get built and
    // when. processEvents lets the first layout and the first page settle before any check runs.
    void open(MainPageBuilder builder = buildMainPage) {
        screen = makeMainScreen(std::move(builder));
        navigator->push(screen);
        show();
        QApplication::processEvents();
    }
    QToolButton* toggle() const { return screen->findChild<QToolButton*>(QStringLiteral("sidebarToggle")); }
    NavEntry* entry(MainPage page) const { return screen->sidebar()->entry(page); }
    QLabel* badge() const { return screen->findChild<QLabel*>(QStringLiteral("notificationBadge")); }
    // Makes the service answer the history with 200 and a success body that carries only the count
    // and an empty list, so only the count can move the badge. For example, 5 gives
    // {"status":"success","data":{"unread_count":5,"notifications":[]}}.
    void answerHistoryWith(int unread) {
        const QJsonObject body{{"status", "success"},
                               {"data", QJsonObject{{"unread_count", unread}, {"notifications", QJsonArray()}}}};
        backend.service().setFault(historyTarget, demo::Fault::answer(200, QJsonDocument(body).toJson()));
    }
};
} // namespace

class TestMainScreen : public QObject {
    Q_OBJECT
private slots:
    // Each row gives whether the user collapses the sidebar, and the width the sidebar must have
    // once the window is wide again.
    void sidebarFollowsTheWindowAndTheToggle_data() {
        QTest::addColumn<bool>("collapse");
        QTest::addColumn<int>("wideWindowWidth");
        QTest::newRow("expanded") << false << MainSidebar::wideWidth;
        QTest::newRow("collapsed by the user") << true << MainSidebar::narrowWidth;
    }
    // The window is narrow at 800 pixels and wide at 801. Narrow forces the narrow sidebar and
    // hides the toggle, whatever the user chose. Wide brings back the choice the user made before,
    // so isWide() equals !collapse.
    void sidebarFollowsTheWindowAndTheToggle() {
        QFETCH(bool, collapse);
        QFETCH(int, wideWindowWidth);
        MainWorld world;
        world.open();
        QCOMPARE(world.screen->sidebar()->width(), MainSidebar::wideWidth);
        QVERIFY(world.toggle()->isVisible());
        if (collapse)
            world.toggle()->click();
        QCOMPARE(world.screen->sidebar()->width(), wideWindowWidth);

        world.resizeWindow(800);
        QCOMPARE(world.screen->sidebar()->width(), MainSidebar::narrowWidth);
        QVERIFY(!world.toggle()->isVisible());
        QVERIFY(!world.screen->sidebar()->isWide());

        world.resizeWindow(801);
        QCOMPARE(world.screen->sidebar()->width(), wideWindowWidth);
        QVERIFY(world.toggle()->isVisible());
        QCOMPARE(world.screen->sidebar()->isWide(), !collapse);
    }

    // 0 hides the badge, 1 to 99 show the number, and 100 and more show "99+".
    void theBadgeFollowsTheUnreadCount_data() {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("five") << 5 << QStringLiteral("5");
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("hundred") << 100 << QStringLiteral("99+");
    }
    // A count of 0 alone cannot prove that the badge hides, since the badge is already hidden
    // before the first load. So that row first answers 3 to make the badge show, then answers 0.
    void theBadgeFollowsTheUnreadCount() {
        QFETCH(int, unread);
        QFETCH(QString, text);
        MainWorld world;
        world.signUp(QStringLiteral("badge_user"));
        world.answerHistoryWith(unread == 0 ? 3 : unread);
        world.open();
        // With the answer stubbed but not yet loaded, the badge stays hidden.
        QVERIFY(world.badge()->isHidden());
        QVERIFY(runTask(world.inbox().loadHistory()));
        if (unread == 0) { // from some to none: the badge goes away again
            QVERIFY(world.badge()->isVisible());
            world.answerHistoryWith(0);
            QVERIFY(runTask(world.inbox().loadHistory()));
            QVERIFY(world.badge()->isHidden());
            return;
        }
        QVERIFY(world.badge()->isVisible());
        QCOMPARE(world.badge()->text(), text);
    }

    // Each click on Notifications loads the history again, also when that page is already
    // selected. Another page loads nothing.
    void selectingNotificationsReloadsTheHistoryEveryTime() {
        MainWorld world;
        world.signUp(QStringLiteral("history_user"));
        world.open();
        QCOMPARE(world.requestsTo(historyTarget), 0);
        world.entry(MainPage::Notifications)->click();
        QCOMPARE(world.screen->selectedPage(), MainPage::Notifications);
        // The test waits for the load to end as well as for the request, so the second click does
        // not land while a load is still running.
        QTRY_VERIFY(world.requestsTo(historyTarget) == 1 && !world.inbox().historyLoading());
        world.entry(MainPage::Notifications)->click();
        QTRY_VERIFY(world.requestsTo(historyTarget) == 2 && !world.inbox().historyLoading());
        world.entry(MainPage::Settings)->click();
        // The 50 ms give a stray request time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(world.requestsTo(historyTarget), 2);
    }

    // The builder records each page it builds and keeps the callbacks given to Servers, so the
    // test can call showVpnPage as that page would.
    void aPageIsBuiltWhenFirstSelectedAndThenKept() {
        MainWorld world;
        QList<MainPage> built;
        MainPageCallbacks given;
        world.open([&](MainPage page, const MainPageCallbacks& callbacks) {
            built.append(page);
            if (page == MainPage::Servers)
                given = callbacks;
            return new QWidget;
        });
        // Opening builds only the VPN page, and that page is selected.
        QCOMPARE(built, QList<MainPage>({MainPage::Vpn}));
        QVERIFY(!world.screen->page(MainPage::Servers));
        QCOMPARE(world.screen->selectedPage(), MainPage::Vpn);
        QVERIFY(world.entry(MainPage::Vpn)->isSelected());
        // The QPointers go null if a page is deleted, so the later checks also show that leaving a
        // page keeps it.
        QPointer<QWidget> vpnPage = world.screen->page(MainPage::Vpn);
        world.entry(MainPage::Servers)->click();
        QPointer<QWidget> serversPage = world.screen->page(MainPage::Servers);
        QVERIFY(serversPage && serversPage->isVisible());
        // The builder returns an unnamed widget, so the "page_Servers" name comes from the screen.
        QCOMPARE(serversPage->objectName(), QStringLiteral("page_Servers"));
        QVERIFY(!vpnPage->isVisible());
        QVERIFY(world.entry(MainPage::Servers)->isSelected());
        QVERIFY(!world.entry(MainPage::Vpn)->isSelected());

        given.showVpnPage(); // the servers page reports a picked server
        QCOMPARE(world.screen->selectedPage(), MainPage::Vpn);
        QVERIFY(vpnPage && vpnPage->isVisible());
        QVERIFY(world.entry(MainPage::Vpn)->isSelected());

        // Coming back finds the same pages; nothing is built twice.
        world.entry(MainPage::Servers)->click();
        world.entry(MainPage::Settings)->click();
        world.entry(MainPage::Servers)->click();
        // Servers and Settings are each built once, and Servers is not built again on later
        // visits.
        QCOMPARE(built, QList<MainPage>({MainPage::Vpn, MainPage::Servers, MainPage::Settings}));
        QCOMPARE(world.screen->page(MainPage::Servers), serversPage.data());
        QVERIFY(serversPage->isVisible());
    }

    // QColor::name() gives lower-case hex, so the test makes it upper case before comparing. The
    // pages' background is #F5F5F5 in light mode and #121212 in dark mode.
    void thePageAreaFollowsTheTheme() {
        MainWorld world;
        world.open();
        auto* pages = world.screen->findChild<QStackedWidget*>(QStringLiteral("mainPages"));
        QCOMPARE(pages->palette().color(QPalette::Window).name().toUpper(), QStringLiteral("#F5F5F5"));
        // The next check follows without any event processing, so the palette must change while
        // setDarkMode runs.
        world.context.registry.find<ThemeController>()->setDarkMode(true);
        QCOMPARE(pages->palette().color(QPalette::Window).name().toUpper(), QStringLiteral("#121212"));
    }
};

QTEST_MAIN(TestMainScreen)
#include "tst_main_screen.moc"
