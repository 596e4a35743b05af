// The "Servers" page with the real controller and engine on the simulated Windows host and the demo service:
// picks, the count and search, a failed refresh and the keyboard.
#include "controller/connection/connection_world.h"
#include "data/api/endpoints.h"
#include "view/server_pick.h"
#include "service/vpn_stage.h"
#include "view/transition/animation_policy.h"
#include "view/screens/servers/desktop_servers_screen.h"
#include "view/screens/servers/server_catalogue_list.h"
#include "view/screens/servers/server_list_model.h"
#include "view/screens/servers/server_list_view.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

struct ServersPage {
    explicit ServersPage(ConnectionWorld& world) {
        window.resize(800, 700);
        // The page is a child of `window`, so it is deleted with the window. Its geometry is set
        // from the window's rect before the window is shown.
        page = new DesktopServersScreen(
            world.connection(), [this] { ++backToVpn; }, &window);
        page->setGeometry(window.rect());
        window.show();
    }
    ServerListView& view() const { return page->list().view(); }
    ServerListModel& model() const { return page->list().model(); }
    /// The row of server `id`, opening its group when needed; -1 when it is not listed.
    int rowOf(qint64 id) {
        // The search runs in two passes. The first pass returns a visible match directly. For each
        // collapsed group header whose members include the id, it activates the header to open it,
        // which inserts rows that the loop may reach later in the same pass. The second pass only
        // searches the opened list. If neither pass finds the id, the result is -1.
        for (int pass = 0; pass < 2; ++pass) {
            for (int row = 0; row < model().rowCount(); ++row) {
                const ServerListRow& entry = model().row(row);
                // Rows with a negative `server` index hold no server, such as group headers, and
                // are skipped. Only server rows are compared by id.
                if (entry.server >= 0 && model().server(entry.server).id.toInteger() == id)
                    return row;
                if (pass == 0 && entry.kind == ServerListRow::Kind::Header && !model().isExpanded(entry.group)) {
                    for (int member : model().group(entry.group).members) {
                        if (model().server(member).id.toInteger() == id)
                            view().activateRow(row);
                    }
                }
            }
        }
        return -1;
    }
    void click(int row) {
        // The click lands on the centre of the row's rect inside the viewport, so the view's own
        // mouse handling runs as it does for a user.
        QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, view().visualRect(model().index(row)).center());
    }
    QWidget window;
    DesktopServersScreen* page = nullptr;
    int backToVpn = 0;
};

} // namespace

class TestServersScreen : public QObject {
    Q_OBJECT
private slots:
    // `init` runs before every test function, so each test starts with animations switched off.
    void init() { Animations::setEnabled(false); }

    // `addPickRows` supplies the `connected`, `pick` and `expect` columns that `picks` fetches
    // below.
    void picks_data() { addPickRows(); }
    void picks() {
        QFETCH(bool, connected);
        QFETCH(qint64, pick);
        QFETCH(QString, expect);
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        ServersPage servers(world);
        // Rows can only be looked up once the list has stopped loading.
        QVERIFY(world.waitReal([&] { return !servers.page->list().isLoading(); }));
        if (connected) {
            // In the connected rows, server 101 is saved as the selection and the world runs until
            // the VPN reports Connected. The pick then happens over a live connection.
            connection.saveSelectedServer(world.server(101));
            QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Connected; }));
        }
        // Clearing the recorded states leaves `verifyPickEffect` with only what the pick itself
        // caused.
        world.states.clear();
        const int row = servers.rowOf(pick);
        QVERIFY(row >= 0);
        servers.click(row);
        // A pick must call the back callback exactly once.
        QCOMPARE(servers.backToVpn, 1);
        verifyPickEffect(world, pick, expect);
    }

    // Opened after start-up fetched the catalogue, the page shows that list at once and asks for none again; with
    // no list yet it fetches one itself.
    void aPageOpenedLaterShowsTheFetchedList() {
        ConnectionWorld world;
        world.start();
        world.server(101); // start-up's fetch
        // The number of requests to the servers endpoint is recorded before the page exists. If it
        // is the same after the wait below, the page asked for nothing itself.
        const qsizetype fetched = world.backend.requestsTo(QString(Endpoint::servers)).size();
        QVERIFY(fetched > 0);
        ServersPage servers(world);
        QVERIFY(!servers.page->list().isLoading());
        QVERIFY(servers.model().rowCount() > 0);
        QVERIFY(servers.view().isVisible());
        // This gives the page time to send any request it would make on its own.
        QTest::qWait(100);
        QCOMPARE(world.backend.requestsTo(QString(Endpoint::servers)).size(), fetched);
    }

    // A refresh that fails keeps the list on screen and ends the spinner.
    void failedRefreshKeepsTheList() {
        ConnectionWorld world;
        world.start();
        ServersPage servers(world);
        QVERIFY(world.waitReal([&] { return !servers.page->list().isLoading(); }));
        const int rows = servers.model().rowCount();
        QVERIFY(rows > 0);
        // The refresh is answered with a 500 after 200 ms. That delay keeps the spinner observably
        // on right after the click, before the failure arrives.
        demo::Fault failure = demo::Fault::answer(500);
        failure.delayMs = 200;
        world.backend.service().setFault(QStringLiteral("api/servers"), failure);
        QTest::mouseClick(servers.page->findChild<QToolButton*>(QStringLiteral("serversRefresh")), Qt::LeftButton);
        // This check runs synchronously after the click and relies on the 200 ms delay.
        QVERIFY(servers.page->list().isLoading());
        QVERIFY(world.waitReal([&] { return !servers.page->list().isLoading(); }));
        // The row count matches the one before the refresh, so the failed refresh did not clear
        // the model.
        QCOMPARE(servers.model().rowCount(), rows);
        QVERIFY(servers.view().isVisible());
    }

    void countFollowsTheSearch() {
        ConnectionWorld world;
        world.start();
        ServersPage servers(world);
        QVERIFY(world.waitReal([&] { return !servers.page->list().isLoading(); }));
        // The count text has no singular form: one match reads "1 servers available".
        const int total = static_cast<int>(world.connection().servers().size());
        QCOMPARE(servers.page->countText(), QStringLiteral("%1 servers available").arg(total));
        // `keyClicks` appends to the field. The capitalised query must match exactly one server.
        // Adding "x" then matches none, and the empty-state widget appears.
        QTest::keyClicks(&servers.page->search(), QStringLiteral("GERMANY #2"));
        QCOMPARE(servers.page->countText(), QStringLiteral("1 servers available"));
        QTest::keyClicks(&servers.page->search(), QStringLiteral("x"));
        QCOMPARE(servers.page->countText(), QStringLiteral("0 servers available"));
        QVERIFY(servers.page->findChild<QWidget*>(QStringLiteral("serverListEmpty"))->isVisible());
    }

    // Tab goes from the search into the list; the arrows move; Enter opens a group or picks a server.
    void keyboardPicksAServer() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        ServersPage servers(world);
        QVERIFY(world.waitReal([&] { return !servers.page->list().isLoading(); }));
        // The window is activated and events are processed so focus settles on the page's first
        // field before it is checked.
        servers.window.activateWindow();
        QApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), &servers.page->search()); // the first field when the page shows
        QTest::keyClick(&servers.page->search(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &servers.view());
        // Tab lands on row 0, which is a group header. Return on a header opens it, so the row
        // count grows.
        QCOMPARE(servers.view().currentIndex().row(), 0);
        QVERIFY(servers.model().row(0).kind == ServerListRow::Kind::Header);
        const int rows = servers.model().rowCount();
        QTest::keyClick(&servers.view(), Qt::Key_Return); // opens the group
        QVERIFY(servers.model().rowCount() > rows);
        // Down moves into the opened group, whose first row must be a server. `Key_Enter` (the
        // keypad key, unlike the `Return` above) picks it.
        QTest::keyClick(&servers.view(), Qt::Key_Down);
        const std::optional<Server> target = servers.model().serverAt(servers.view().currentIndex().row());
        QVERIFY(target);
        QTest::keyClick(&servers.view(), Qt::Key_Enter);
        QCOMPARE(servers.backToVpn, 1);
        // The server picked by keyboard becomes the controller's selection.
        QCOMPARE(connection.selectedServer()->id, target->id);
    }
};

QTEST_MAIN(TestServersScreen)
#include "tst_servers_screen.moc"
