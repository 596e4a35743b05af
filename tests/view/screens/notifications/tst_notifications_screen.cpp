// The notifications page over the demo service: the empty inbox, "Mark all read", what a click opens, and a
// clicked desktop notification landing on this page.
#include "coro_test.h"
#include "view/shell_world.h"

#include "view/screens/notifications/notification_list_model.h"
#include "view/screens/notifications/notifications_screen.h"

#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>

namespace {
// Requests are counted by this exact path and query, so a count of 1 is the load on first showing
// and 2 means the refresh button sent another.
const QString historyTarget = QStringLiteral("api/notifications?only_new=0&limit=50");
}

class TestNotificationsScreen : public QObject {
    Q_OBJECT

    struct Page {
        ShellWorld& world;
        // Records each URL the screen asks to open instead of starting a browser; the click test
        // reads its opened list.
        RecordingUrlLauncher links;
        NotificationsScreen* screen;
        // Builds the screen over the world's inbox and clock, pushes it onto the navigator and
        // shows the window; embedded defaults to true, and in that default the first test expects
        // no back button.
        explicit Page(ShellWorld& shell, bool embedded = true)
            : world(shell), screen(new NotificationsScreen(shell.inbox(), *shell.clock, links, embedded)) {
            world.navigator->push(screen);
            world.show();
        }
        // True only when a child with that object name exists and would be visible once the screen
        // is shown; isVisibleTo looks at the chain up to the screen, not at whether the window is
        // really on screen.
        bool shows(const char* objectName) const {
            const QWidget* found = screen->findChild<QWidget*>(QLatin1StringView(objectName));
            return found && found->isVisibleTo(screen);
        }
        // Read through the list view on each call, so it always reflects the model the screen
        // currently has.
        QAbstractItemModel& model() const { return *screen->list()->model(); }
    };

private slots:
    // A new account has nothing, so after the first history load the empty label shows and neither
    // Mark all read nor a back button does; the refresh button must fetch history again and swap
    // the label for the list.
    void anEmptyInboxSaysSoAndCanStillRefresh() {
        ShellWorld world;
        world.signUp(QStringLiteral("uma"));
        Page page(world);
        // Showing the screen starts the first history load; wait for it to end before checking
        // that it took exactly one request.
        QTRY_VERIFY(!world.inbox().historyLoading());
        QTRY_COMPARE(world.requestsTo(historyTarget), 1);

        QVERIFY(page.shows("noNotifications"));
        QCOMPARE(page.screen->findChild<QLabel*>("noNotifications")->text(), QStringLiteral("No notifications yet"));
        QVERIFY(!page.shows("markAllRead"));
        QVERIFY(!page.shows("backButton"));

        // The service gains a notification behind the screen's back; only the refresh click below
        // can bring it in, which is why the count must reach 2.
        world.backend.service().pushNotification(QStringLiteral("uma"), {{"title", "Hello"}});
        page.screen->findChild<QToolButton*>("refreshNotifications")->click();
        QTRY_COMPARE(world.requestsTo(historyTarget), 2);
        QTRY_VERIFY(page.shows("notificationList"));
        QCOMPARE(page.model().rowCount(), 1);
    }

    // With two unread notifications the button shows; one click must send one read-all request,
    // clear the unread flag on every row and hide the button again.
    void markAllReadShowsOnlyWhileSomethingIsUnread() {
        ShellWorld world;
        world.signUp(QStringLiteral("vera"));
        world.backend.service().pushNotification(QStringLiteral("vera"), {{"title", "One"}});
        world.backend.service().pushNotification(QStringLiteral("vera"), {{"title", "Two"}});
        Page page(world);
        // Wait for both rows first, as the button only shows once unread notifications are loaded.
        QTRY_COMPARE(page.model().rowCount(), 2);
        QTRY_VERIFY(page.shows("markAllRead"));

        page.screen->findChild<QToolButton*>("markAllRead")->click();

        QTRY_VERIFY(!page.shows("markAllRead"));
        // Both rows, checked through the model's UnreadRole rather than through how the cards
        // look.
        for (int row = 0; row < 2; ++row)
            QVERIFY(!page.model().index(row, 0).data(NotificationListModel::UnreadRole).toBool());
        QCOMPARE(world.requestsTo(QStringLiteral("api/notifications/read-all")), 1);
    }

    // Pairs of action URL and the address that must reach the launcher; an empty expectation means
    // nothing is opened, so only the https link leaves the app.
    void aClickMarksReadAndOpensOnlyWebLinks_data() {
        QTest::addColumn<QString>("actionUrl");
        QTest::addColumn<QString>("opened");
        QTest::newRow("web page") << "https://example.com/offer"
                                  << "https://example.com/offer";
        QTest::newRow("mail") << "mailto:help@example.com"
                              << "";
        QTest::newRow("custom scheme") << "korvane://servers"
                                       << "";
    }
    void aClickMarksReadAndOpensOnlyWebLinks() {
        QFETCH(QString, actionUrl);
        QFETCH(QString, opened);
        ShellWorld world;
        world.signUp(QStringLiteral("wade"));
        // pushNotification returns the ids of what it created; the first id names the read
        // endpoint the click must call.
        const QList<int> ids = world.backend.service().pushNotification(
            QStringLiteral("wade"), {{"title", "Offer"}, {"action_url", actionUrl}});
        Page page(world);
        QTRY_COMPARE(page.model().rowCount(), 1);
        QVERIFY(page.model().index(0, 0).data(NotificationListModel::UnreadRole).toBool());

        // visualRect is in viewport coordinates, so the click goes to the viewport at the card's
        // centre.
        const QRect card = page.screen->list()->visualRect(page.model().index(0, 0));
        QTest::mouseClick(page.screen->list()->viewport(), Qt::LeftButton, Qt::NoModifier, card.center());

        // Every row marks the notification read on the backend, whatever its link does.
        QTRY_COMPARE(world.requestsTo(QStringLiteral("api/notifications/%1/read").arg(ids.first())), 1);
        QTRY_VERIFY(!page.model().index(0, 0).data(NotificationListModel::UnreadRole).toBool());
        // One opened URL for the web page and none for mail or the custom scheme.
        QCOMPARE(page.links.opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(page.links.opened.first().toString(), opened);
    }
};

QTEST_MAIN(TestNotificationsScreen)
#include "tst_notifications_screen.moc"
